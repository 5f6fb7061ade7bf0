/*
 * Converts a decoded picture to the chosen pixel layout and puts a PVR header in front of it.
 * PVRWriter::fileData first gets the pixels from convertPixels, because the header records their
 * length, then fills the header field by field and appends them. Compressed formats are handed to
 * PVRTCEncoder; the others are packed here pixel by pixel.
 */
#include "PVRWriter.h"

#include "PVRTCEncoder.h"

namespace {

// Thirteen 32-bit fields, at offsets 0 to 48.
constexpr uint32_t kPVRHeaderLength = 52;
constexpr uint32_t kPVRTag = 0x21525650; // "PVR!" read little-endian

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

void append16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Channel masks for the header, red, green, blue, alpha.
struct Masks {
    uint32_t red, green, blue, alpha;
};

// Masks apply to a pixel read as a little-endian integer, so red, the first byte of RGBA8888, is
// the lowest byte, while the 16-bit formats have red at the top.
Masks masksOf(PVRWriter::Format format)
{
    switch (format) {
    case PVRWriter::Format::RGBA8888:
        return { 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000 };
    case PVRWriter::Format::RGBA4444:
        return { 0xF000, 0x0F00, 0x00F0, 0x000F };
    case PVRWriter::Format::RGB565:
        return { 0xF800, 0x07E0, 0x001F, 0 };
    case PVRWriter::Format::A8:
        return { 0, 0, 0, 0xFF };
    case PVRWriter::Format::PVRTC4:
    case PVRWriter::Format::PVRTC2:
        return { 0, 0, 0, 1 }; // alpha, when the picture has any transparency
    }
    return {};
}

} // namespace

// Matches exactly, case included.
std::optional<PVRWriter::Format> PVRWriter::formatNamed(std::string_view name)
{
    if (name == "rgba8888")
        return Format::RGBA8888;
    if (name == "rgba4444")
        return Format::RGBA4444;
    if (name == "rgb565")
        return Format::RGB565;
    if (name == "a8")
        return Format::A8;
    if (name == "pvrtc4")
        return Format::PVRTC4;
    if (name == "pvrtc2")
        return Format::PVRTC2;
    return std::nullopt;
}

uint32_t PVRWriter::bitsPerPixel(Format format)
{
    switch (format) {
    case Format::RGBA8888:
        return 32;
    case Format::RGBA4444:
    case Format::RGB565:
        return 16;
    case Format::A8:
        return 8;
    case Format::PVRTC4:
        return 4;
    case Format::PVRTC2:
        return 2;
    }
    return 0;
}

bool PVRWriter::isCompressed(Format format)
{
    return format == Format::PVRTC4 || format == Format::PVRTC2;
}

std::vector<uint8_t> PVRWriter::convertPixels(const platform::Image& image, Format format, bool premultiply)
{
    const std::vector<uint8_t>& source = image.pixels();
    if (isCompressed(format)) {
        // Recurses once at most, since RGBA8888 takes the uncompressed path. The encoder is also
        // told about the scaling, so that it keeps colours within their alpha.
        std::vector<uint8_t> pixels = premultiply ? convertPixels(image, Format::RGBA8888, true) : source;
        return PVRTCEncoder::encode(pixels, image.pixelWidth(), image.pixelHeight(), bitsPerPixel(format), premultiply);
    }
    std::vector<uint8_t> out;
    // Four source bytes a pixel: 16384 bytes are 4096 pixels, or 8192 bytes as RGB565.
    out.reserve(source.size() / 4 * bitsPerPixel(format) / 8);
    for (size_t i = 0; i + 3 < source.size(); i += 4) {
        uint32_t r = source[i], g = source[i + 1], b = source[i + 2], a = source[i + 3];
        if (premultiply) {
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 100. Alpha 255 leaves the
            // colour unchanged and alpha 0 clears it.
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        switch (format) {
        case Format::RGBA8888:
            out.insert(out.end(), { uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a) });
            break;
        case Format::RGBA4444:
            // Low bits are cut off, not rounded: 0x12, 0x34, 0x56, 0x78 become 0x1357, stored as
            // 57 13.
            append16(out, (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4);
            break;
        case Format::RGB565:
            // Green keeps six bits, the others five: 255, 128, 0 becomes 0xFC00.
            append16(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            break;
        case Format::A8:
            out.push_back(uint8_t(a));
            break;
        case Format::PVRTC4:
        case Format::PVRTC2:
            break; // encoded above
        }
    }
    return out;
}

// When the encoder returns nothing, the result is a bare header with data length 0, so callers
// check the sides first.
std::vector<uint8_t> PVRWriter::fileData(const platform::Image& image, Format format, bool premultiply)
{
    std::vector<uint8_t> pixels = convertPixels(image, format, premultiply);
    Masks masks = masksOf(format);
    std::vector<uint8_t> file(kPVRHeaderLength, 0);
    put32(file, 0, kPVRHeaderLength);
    put32(file, 4, image.pixelHeight());
    put32(file, 8, image.pixelWidth());
    put32(file, 12, 0); // levels beyond the first
    put32(file, 16, uint32_t(format));
    put32(file, 20, uint32_t(pixels.size()));
    put32(file, 24, bitsPerPixel(format));
    put32(file, 28, masks.red);
    put32(file, 32, masks.green);
    put32(file, 36, masks.blue);
    bool opaque = true;
    // Looks at the picture's own alpha bytes and stops at the first that isn't 255. Only the
    // compressed formats use the answer.
    for (size_t i = 3; i < image.pixels().size() && opaque; i += 4)
        opaque = image.pixels()[i] == 255;
    put32(file, 40, isCompressed(format) && opaque ? 0 : masks.alpha);
    put32(file, 44, kPVRTag);
    put32(file, 48, 1); // one surface
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}
