#pragma once

// A decoded bitmap: RGBA, 8 bits a channel, alpha not premultiplied, rows top to
// bottom with no padding. An image has a scale (pixels per point: 2 for the "@2x"
// files) and an orientation that says how the pixels are to be turned for display.
// Immutable once made, so it may be shared between threads.
//
// Decoding takes PNG and JPEG data. Damaged or hostile data is refused with an error
// in ImageErrorDomain, never a crash: sizes are checked before anything is allocated,
// and a truncated file is refused rather than shown half grey.

#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

inline constexpr const char* ImageErrorDomain = "ImageErrorDomain";

enum class ImageErrorCode : int64_t {
    UnknownFormat = 1, // neither PNG nor JPEG
    Damaged = 2, // the decoder or encoder refused the data
    TooLarge = 3, // beyond kMaxImageSide or kMaxImagePixels
};

enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

enum class ImageFormat { Unknown, PNG, JPEG };

class Image final : public Object {
public:
    static constexpr uint32_t kMaxImageSide = 16384;
    static constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;
    static constexpr size_t kBytesPerPixel = 4;

    // `pixels` holds width * height * 4 bytes (asserted).
    Image(uint32_t pixelWidth, uint32_t pixelHeight, std::vector<uint8_t> pixels, float scale = 1,
        ImageOrientation orientation = ImageOrientation::Up);

    // The format the data's signature names.
    static ImageFormat formatOfData(std::span<const uint8_t> data);
    static Expected<Ref<Image>> decode(
        std::span<const uint8_t> data, float scale = 1, ImageOrientation orientation = ImageOrientation::Up);

    uint32_t pixelWidth() const { return m_pixelWidth; }
    uint32_t pixelHeight() const { return m_pixelHeight; }
    size_t bytesPerRow() const { return static_cast<size_t>(m_pixelWidth) * kBytesPerPixel; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    float scale() const { return m_scale; }
    ImageOrientation orientation() const { return m_orientation; }
    // In points, as displayed: pixels over the scale, turned for a left or right orientation.
    Size size() const;

    // A stretchable image: the same pixels drawn with fixed caps (the left cap keeps its
    // width, the point after it stretches, the rest is the right cap; the same for the
    // top and bottom; a cap of 0 stretches that axis whole). Usable wherever an image is.
    Ref<Image> stretchableImageWithLeftCapWidth_topCapHeight(float leftCapWidth, float topCapHeight) const;
    float leftCapWidth() const { return m_leftCapWidth; }
    float topCapHeight() const { return m_topCapHeight; }
    bool isStretchable() const { return m_leftCapWidth > 0 || m_topCapHeight > 0; }

    // Encoding (the pixels as they are; the orientation is not written).
    Expected<std::vector<uint8_t>> pngData() const;
    // quality from 0 (smallest) to 1 (best); alpha is dropped.
    Expected<std::vector<uint8_t>> jpegData(float quality) const;

    std::string description() const override;

private:
    uint32_t m_pixelWidth;
    uint32_t m_pixelHeight;
    std::vector<uint8_t> m_pixels;
    float m_scale;
    ImageOrientation m_orientation;
    float m_leftCapWidth = 0;
    float m_topCapHeight = 0;
};

} // namespace platform
