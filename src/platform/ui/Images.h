#pragma once

// Images for views: by name from the bundle (cached, the "@2x" file preferred on a
// screen of scale 2), by file (not cached), mirrored, and stretchable images whose
// caps keep their size while the middle stretches.

#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"

#include <string>

namespace platform {

class GraphicsContext;

class Images {
public:
    // None when the bundle has no such image or it cannot be decoded (logged).
    static Ref<Image> imageNamed(const std::string& name);
    // A file named "...@2x.png" has scale 2.
    static Expected<Ref<Image>> imageWithContentsOfFile(const std::string& path);
    // The pixels turned left to right.
    static Ref<Image> mirroredImage(const Image& image);
    // Forgets the cached named images (memory warnings, tests).
    static void purgeNamedImages();
    // How many named images are cached now.
    static size_t namedImageCount();
};

// An image drawn with fixed caps: the left cap keeps its width, the column after it
// stretches, and the rest is the right cap (the same for top and bottom). A cap of 0
// stretches the whole image along that axis.
class StretchableImage final : public Object {
public:
    StretchableImage(Ref<Image> image, float leftCapWidth, float topCapHeight);
    static Ref<StretchableImage> stretchableImageWithLeftCapWidth_topCapHeight(
        Ref<Image> image, float leftCapWidth, float topCapHeight)
    {
        return makeRef<StretchableImage>(std::move(image), leftCapWidth, topCapHeight);
    }
    const Ref<Image>& image() const { return m_image; }
    float leftCapWidth() const { return m_leftCapWidth; }
    float topCapHeight() const { return m_topCapHeight; }
    void drawInRect(GraphicsContext& context, const Rect& rect) const;

private:
    Ref<Image> m_image;
    float m_leftCapWidth;
    float m_topCapHeight;
};

} // namespace platform
