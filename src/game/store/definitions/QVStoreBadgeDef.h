#pragma once

// A badge drawn on store cells and buttons ("StoreBadgeDef"): its image, text size,
// colour, centre and rotation. A badge may serve special uses ("store_inventory",
// "arriving_pet", "current_page", "dream_building", ...): as the definitions load,
// each badge is filed under the uses it names, and a screen asks for one of them at
// random. The data reset empties that file.

#include "game/model/definitions/QVGameDef.h"
#include "platform/foundation/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QVStoreBadgeDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVStoreBadgeDef, "StoreBadgeDef")
public:
    bool initWithDictionary(const platform::Value& record) override;

    // One of the badges filed under the special use, chosen uniformly; none when none is.
    static Ref<QVStoreBadgeDef> getSpecialBadgeDef(std::string_view specialUsage);
    static void resetSpecialBadgeCache();
    // The badges filed under the use, in load order (a badge naming it twice is there twice).
    static std::vector<LDefinitionProxy<QVStoreBadgeDef>> specialBadgeDefs(std::string_view specialUsage);

    // The UI asset image of the background image name (none when missing).
    Ref<platform::Image> badgeImage() const;
    const std::string& backgroundImageName() const { return m_backgroundImageName; }
    int32_t fontSize() const { return m_fontSize; }
    platform::Color badgeTextColor() const;
    uint32_t packedTextColor() const { return m_textColor; }
    const platform::Point& badgeTextOffset() const { return m_textCenter; }
    // Degrees; the badge view turns its text counter-clockwise by it.
    int32_t badgeTextRotation() const { return m_textRotation; }
    const std::vector<std::string>& specialUsage() const { return m_specialUsage; }

private:
    int32_t m_fontSize = 0;
    std::string m_backgroundImageName;
    int32_t m_textRotation = 0;
    uint32_t m_textColor = 0;
    platform::Point m_textCenter;
    std::vector<std::string> m_specialUsage;
};
