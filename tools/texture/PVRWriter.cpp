#include "PVRWriter.h"

namespace {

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
    }
    return {};
}

} // namespace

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
    }
    return 0;
}

std::vector<uint8_t> PVRWriter::convertPixels(const platform::Image& image, Format format, bool premultiply)
{
    const std::vector<uint8_t>& source = image.pixels();
    std::vector<uint8_t> out;
    out.reserve(source.size() / 4 * bitsPerPixel(format) / 8);
    for (size_t i = 0; i + 3 < source.size(); i += 4) {
        uint32_t r = source[i], g = source[i + 1], b = source[i + 2], a = source[i + 3];
        if (premultiply) {
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        switch (format) {
        case Format::RGBA8888:
            out.insert(out.end(), { uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a) });
            break;
        case Format::RGBA4444:
            append16(out, (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4);
            break;
        case Format::RGB565:
            append16(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            break;
        case Format::A8:
            out.push_back(uint8_t(a));
            break;
        }
    }
    return out;
}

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
    put32(file, 40, masks.alpha);
    put32(file, 44, kPVRTag);
    put32(file, 48, 1); // one surface
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}
