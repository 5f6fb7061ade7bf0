#pragma once

// Images made from resources of the resource cache. Only files already present are
// read: nothing here downloads or checks a file.
//
// UI asset images are resources under "ui_assets/" (standard resolution) and
// "ui_assets-hd/" (high resolution), asked for by a plain file name ("Icon_Gift" or
// "Icon_Gift.png"; no extension means ".png"). A scale-2 screen takes the
// high-resolution folder; so does a tablet when the caller prefers it. Decoded
// images are kept in the shared image cache under "<folder><name>_<scale>.<extension>",
// so an asset is decoded once while it stays there.

#include "platform/graphics/Image.h"

namespace platform {
class ImageView;
}

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace UIImage {

// Resource images: on a scale-2 screen the "@2x" variant of the name (before the dot
// of its extension) when the manifest lists one, at the screen's scale.
Ref<platform::Image> imageWithCachedResource(const std::string& name);
Ref<platform::Image> initWithCachedResource(const std::string& name);
Ref<platform::Image> imageWithCachedResource_scale_orientation(
    const std::string& name, float scale, platform::ImageOrientation orientation);
Ref<platform::Image> initWithCachedResource_scale_orientation(
    const std::string& name, float scale, platform::ImageOrientation orientation);

// The main screen's scale, 1 where it reports none.
float imageScale();
std::string sdAssetPath(); // "ui_assets/"
std::string hdAssetPath(); // "ui_assets-hd/"
// The high-resolution folder when imageScale() is exactly 2.
std::string imageAssetPath();

Ref<platform::Image> assetImageNamed(const std::string& name);
Ref<platform::Image> assetImageNamed_useHdOnIPad(const std::string& name, bool useHdOnIPad);
Ref<platform::Image> unscaledAssetImageNamed(const std::string& name);
Ref<platform::Image> assetImageNamed_withScale_useHdOnIPad(const std::string& name, float scale, bool useHdOnIPad);
// The asset's bytes; `name` carries its extension.
std::optional<std::vector<uint8_t>> assetImageDataNamed_useHdOnIPad(const std::string& name, bool useHdOnIPad);

} // namespace UIImage

namespace UIImageView {

// Fetches the resource through the shared resource cache (downloading and checking it
// when needed) and shows the image its file holds. The placeholder, when given, shows
// at once; a fetch or a file that fails leaves the view as it is. The view is kept
// until the fetch has ended. Main thread only.
void setImageResource(platform::ImageView& view, const std::string& name);
void setImageResource_placeholder(platform::ImageView& view, const std::string& name, Ref<platform::Image> placeholder);

} // namespace UIImageView
