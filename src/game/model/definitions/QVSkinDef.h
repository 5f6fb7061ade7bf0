#pragma once

// The look of a building ("SkinDef"): sprite, footprint and the props fixed to it;
// roads ("RoadSkinDef") pick one of sixteen pieces by their neighbours. Icons and
// portraits are rendered off screen and kept in the shared image cache.

#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/definitions/QVGameDef.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One prop fixed to a building: an animation hung at a named point of the sprite.
struct QVSkinDefAttachment {
    std::string attachPointName;
    std::string attachObjectId;
    static QVSkinDefAttachment initWithAttachPoint_attachObjectId(std::string point, std::string object)
    {
        return { std::move(point), std::move(object) };
    }
    bool operator==(const QVSkinDefAttachment&) const = default;
};

class QVSkinDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVSkinDef, "SkinDef")
public:
    using ImageCompletion = std::function<void(Ref<platform::Image>)>;

    bool initWithDictionary(const platform::Value& record) override;

    static LDefinitionProxy<QVSkinDef> getSkinDefByName(std::string identifier)
    {
        return proxyWithIdentifier(std::move(identifier));
    }

    virtual std::string spriteKey() const { return m_spriteKey; }
    int32_t isoWidth() const { return m_isoWidth; }
    int32_t isoHeight() const { return m_isoHeight; }
    const std::vector<QVSkinDefAttachment>& attachments() const { return m_attachments; }
    std::string name() const { return localizedStringWithKey("display_name"); }
    std::string pluralName() const { return localizedStringWithKey("display_name_plural"); }

    // The cached render, or none while it renders (a later call finds it).
    Ref<platform::Image> menuIconImage() const;
    Ref<platform::Image> fullSizeImage() const;
    // The icon at once when it is cached, else when its rendering completes (none when
    // the generator cannot render it).
    void fetchMenuIconImage(ImageCompletion completion) const;

    Ref<platform::Image> imageForDelightTarget() const { return fullSizeImage(); }
    std::string nameForDelightTarget() const { return name(); }

protected:
    const std::string& recordSpriteKey() const { return m_spriteKey; }

private:
    std::string m_spriteKey;
    int32_t m_isoWidth = 0;
    int32_t m_isoHeight = 0;
    std::vector<QVSkinDefAttachment> m_attachments;
};

class QVRoadSkinDef : public QVSkinDef {
    QV_DECLARE_DEFINITION(QVRoadSkinDef, "RoadSkinDef")
public:
    // The store icon piece.
    std::string spriteKey() const override { return recordSpriteKey() + "_0000"; }
    // The piece for a neighbour mask (bit 0 = x-1, 1 = y+1, 2 = x+1, 3 = y-1); only the
    // low four bits count.
    std::string getNodeKeyWithRoadMatrix(uint32_t mask) const;
};

// Shared by pets and skins: the image cache entry under the key, else a render whose
// completion stores it there and then calls `then` (when given) with the image.
namespace QVRenderedImage {
using Render = std::function<void(QVImageGeneratorServices::Completion)>;
Ref<platform::Image> cachedOrRender(const std::string& key, const Render& render);
void fetch(const std::string& key, const Render& render, std::function<void(Ref<platform::Image>)> then);
} // namespace QVRenderedImage
