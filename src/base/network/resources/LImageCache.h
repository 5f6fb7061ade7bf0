#pragma once

// The one in-memory cache of decoded images ("ImageCache"), bounded by their byte
// cost: bytes per row times pixel height. Past the cost limit the least recently used
// images leave, and a memory warning empties it. Menus, the HUD and definitions keep their images here.

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LImageCache final : public platform::Object {
public:
    // The limits the application sets at start-up: screens of scale above 1 get 24 MiB.
    static constexpr size_t kHighResolutionCostLimit = 25165824;
    static constexpr size_t kStandardCostLimit = 6291456;
    static size_t costLimitForScale(float scale);

    // Made once, on first use; lives for the process (the data reset empties it).
    static LImageCache& sharedCache();

    // Empties itself at every memory warning.
    LImageCache();
    ~LImageCache() override;

    // Stores the image at its cost.
    void setImage_forKey(platform::Image& image, std::string_view key);
    Ref<platform::Image> objectForKey(std::string_view key) { return m_images->objectForKey(key); }
    void removeObjectForKey(std::string_view key) { m_images->removeObjectForKey(key); }
    void removeAllObjects() { m_images->removeAllObjects(); }
    // Empties the cache, saying how many images went.
    void didReceiveMemoryWarning();

    // The costs of the images held now, so that replaced and evicted ones are never
    // counted twice.
    uint32_t usedCost() const;
    size_t totalCostLimit() const { return m_images->totalCostLimit(); }
    void setTotalCostLimit(size_t limit) { m_images->setTotalCostLimit(limit); }
    // The cache underneath, for code that stores images with NSCache::setImage_forKey.
    platform::ImageCache& images() { return *m_images; }

    const std::string& name() const { return m_name; }
    std::string description() const override;

private:
    std::string m_name = "ImageCache";
    Ref<platform::ImageCache> m_images;
};
