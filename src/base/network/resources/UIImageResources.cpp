/*
 * Makes images from resources and hands them to callers or image views. The UIImage functions read
 * files already present and return none for a missing one, while the UIImageView functions fetch,
 * downloading if needed, and set the image when the bytes arrive. Asset images add a folder chosen
 * by screen scale or device and go through the shared image cache before any file is read. Names
 * that are not assets skip that lookup and are read at each call.
 */
#include "base/network/resources/UIImageResources.h"

#include "base/network/resources/LImageCache.h"
#include "base/network/resources/LResourceCache.h"

#include "base/core/UIImageHelpers.h"
#include "base/core/UIScreenHelpers.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/ui/ImageView.h"

namespace {

// The extension of the name's last component, without its dot; empty when it has none.
std::string pathExtension(const std::string& name)
{
    size_t componentStart = name.rfind('/');
    componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
    size_t dot = name.rfind('.');
    // A dot that opens the component or lies in a folder name does not count: ".icon" and
    // "v1.2/icon" both give an empty extension, while "anim.json.gz" gives "gz".
    if (dot == std::string::npos || dot <= componentStart)
        return {};
    return name.substr(dot + 1);
}

std::string firstPathComponent(const std::string& name)
{
    return name.substr(0, name.find('/'));
}

std::string assetFolder(bool useHdOnIPad)
{
    // On an iPad the flag picks the HD folder whatever the screen scale; elsewhere it changes
    // nothing and the scale decides.
    if (useHdOnIPad && platform::DeviceProfile::current().idiom == platform::UserInterfaceIdiom::Pad)
        return UIImage::hdAssetPath();
    return UIImage::imageAssetPath();
}

} // namespace

namespace UIImage {

Ref<platform::Image> imageWithCachedResource(const std::string& name)
{
    float scale = imageScale();
    std::string chosen = name;
    // Exactly 2 is asked for, so a screen of scale 3 uses the name as given.
    if (scale == 2) {
        std::string extension = pathExtension(name);
        std::string highResolution = extension.empty()
            ? name + "@2x"
            : name.substr(0, name.size() - extension.size() - 1) + "@2x." + extension;
        // The manifest decides, not the screen alone: an unlisted variant leaves the plain name,
        // whose image is still made at scale 2.
        if (LResourceCache::sharedCache()->manifest().entryForName(highResolution))
            chosen = highResolution;
    }
    return initWithCachedResource_scale_orientation(chosen, scale, platform::ImageOrientation::Up);
}

Ref<platform::Image> initWithCachedResource(const std::string& name)
{
    return imageWithCachedResource(name);
}

Ref<platform::Image> imageWithCachedResource_scale_orientation(
    const std::string& name, float scale, platform::ImageOrientation orientation)
{
    // This reads a present file and starts no download, so a resource that is listed but not yet
    // fetched gives no image.
    std::optional<std::vector<uint8_t>> data = LResourceCache::sharedCache()->dataForCachedResource(name);
    if (!data)
        return {};
    return initWithData_scale_orientation_cached(*data, scale, orientation, true);
}

Ref<platform::Image> initWithCachedResource_scale_orientation(
    const std::string& name, float scale, platform::ImageOrientation orientation)
{
    return imageWithCachedResource_scale_orientation(name, scale, orientation);
}

float imageScale()
{
    float scale = UIScreen::mainScreen().scale;
    // Falls back to 1 so that a screen reporting zero or less never passes such a scale on to
    // image making.
    return scale > 0 ? scale : 1.0f;
}

std::string sdAssetPath()
{
    return "ui_assets/";
}

std::string hdAssetPath()
{
    return "ui_assets-hd/";
}

std::string imageAssetPath()
{
    return imageScale() == 2 ? hdAssetPath() : sdAssetPath();
}

Ref<platform::Image> assetImageNamed(const std::string& name)
{
    return assetImageNamed_withScale_useHdOnIPad(name, imageScale(), false);
}

Ref<platform::Image> assetImageNamed_useHdOnIPad(const std::string& name, bool useHdOnIPad)
{
    return assetImageNamed_withScale_useHdOnIPad(name, imageScale(), useHdOnIPad);
}

Ref<platform::Image> unscaledAssetImageNamed(const std::string& name)
{
    // Just the image's scale is fixed at 1. The folder still follows the screen, so at screen
    // scale 2 the HD file is read and its size in points equals its size in pixels.
    return assetImageNamed_withScale_useHdOnIPad(name, 1.0f, false);
}

Ref<platform::Image> assetImageNamed_withScale_useHdOnIPad(const std::string& name, float scale, bool useHdOnIPad)
{
    std::string extension = pathExtension(name);
    std::string component = firstPathComponent(name);
    std::string file = name;
    // A bare "icon" is read as "icon.png"; a name with an extension keeps its own.
    if (extension.empty()) {
        file += ".png";
        extension = "png";
    }
    std::string key
        = platform::stringWithFormat("%@%@_%.1f.%@", assetFolder(useHdOnIPad), component, double(scale), extension);
    LImageCache& cache = LImageCache::sharedCache();
    if (Ref<platform::Image> cached = cache.objectForKey(key))
        return cached;
    std::optional<std::vector<uint8_t>> data = assetImageDataNamed_useHdOnIPad(file, useHdOnIPad);
    if (!data)
        return {};
    Ref<platform::Image> image
        = initWithData_scale_orientation_cached(*data, scale, platform::ImageOrientation::Up, true);
    // A failed decode is not stored, and neither is a missing file above, so the next call tries
    // again.
    if (image)
        cache.setImage_forKey(*image, key);
    return image;
}

std::optional<std::vector<uint8_t>> assetImageDataNamed_useHdOnIPad(const std::string& name, bool useHdOnIPad)
{
    // Both folder names end in "/", so the name is joined on directly and must not start with one.
    return LResourceCache::sharedCache()->dataForCachedResource(assetFolder(useHdOnIPad) + name);
}

} // namespace UIImage

namespace UIImageView {

void setImageResource(platform::ImageView& view, const std::string& name)
{
    // With no placeholder the view keeps its present image until the new one is ready.
    setImageResource_placeholder(view, name, nullptr);
}

void setImageResource_placeholder(platform::ImageView& view, const std::string& name, Ref<platform::Image> placeholder)
{
    // Set before the fetch starts, so the placeholder cannot cover an image the fetch delivers.
    if (placeholder)
        view.setImage(std::move(placeholder));
    // The block holds this strong reference, which keeps the view alive until a fetch that ends
    // later has delivered.
    Ref<platform::ImageView> shown { view };
    LResourceCache::sharedCache()->fetchResourceData_didFinishBlock(
        name, [shown](const std::optional<std::vector<uint8_t>>& data) {
            // A failed fetch leaves the placeholder or the earlier image in place, as do bytes
            // that make no image.
            if (!data)
                return;
            // A file path carries no scale: the image is made at scale 1.
            if (Ref<platform::Image> image
                = UIImage::initWithData_scale_orientation_cached(*data, 1, platform::ImageOrientation::Up, true))
                shown->setImage(std::move(image));
        });
}

} // namespace UIImageView
