/*
 * Builds small TGA files byte by byte, writes them to disk and checks what tgaLoad makes of them.
 * Each case goes from a header and body through tgaFile to load, which hands back an image that
 * frees itself. Good files are compared by status and pixel bytes, damaged ones by status alone.
 * Every load overwrites the same image.tga, so these tests cannot run side by side in one
 * directory.
 */
#include "view/engine/textures/TGAlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// QUILLVALE_HOME must be set before the tests run: getenv gives null for a missing variable, and a
// std::string cannot be built from that.
std::string tgaTempPath(const std::string& name)
{
    return std::string(std::getenv("QUILLVALE_HOME")) + "/" + name;
}

// The defaults describe an uncompressed 24-bit image, so a case names only what differs.
// Designated initialisers must keep the order of these fields.
struct TGAHeader {
    uint8_t type = 2;
    int16_t width = 0;
    int16_t height = 0;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
};

std::vector<uint8_t> tgaFile(const TGAHeader& header, const std::vector<uint8_t>& body)
{
    // The bytes left at zero declare no image ID and no colour map, so the body starts right at
    // byte 18.
    std::vector<uint8_t> file(18, 0);
    file[2] = header.type;
    file[12] = uint8_t(header.width);
    // Sizes are stored low byte first. The unsigned cast keeps the bit pattern of a negative size:
    // -2 becomes 0xFE, 0xFF.
    file[13] = uint8_t(uint16_t(header.width) >> 8);
    file[14] = uint8_t(header.height);
    file[15] = uint8_t(uint16_t(header.height) >> 8);
    file[16] = header.depth;
    file[17] = header.descriptor;
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

struct TGADeleter {
    void operator()(tImageTGA* image) const { tgaDestroy(image); }
};
using TGAImage = std::unique_ptr<tImageTGA, TGADeleter>;

TGAImage load(const std::vector<uint8_t>& file)
{
    std::string path = tgaTempPath("image.tga");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before tgaLoad opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return TGAImage(tgaLoad(path.c_str()));
}

std::vector<uint8_t> pixelsOf(const tImageTGA& image)
{
    // Call this only on an image that loaded: the length comes from its own fields, e.g. 2 x 1 at
    // 24 bits gives 6 bytes.
    size_t length = size_t(image.width) * size_t(image.height) * (image.pixelDepth / 8);
    return std::vector<uint8_t>(image.imageData.get(), image.imageData.get() + length);
}

} // namespace

TEST(Engine_TGA, RawImagesComeBackInFileRowOrderAsRGB)
{
    struct Case {
        const char* name;
        TGAHeader header;
        std::vector<uint8_t> body;
        std::vector<uint8_t> pixels;
    } cases[] = {
        { "24-bit BGR", { .width = 2, .height = 1, .depth = 24 }, { 1, 2, 3, 4, 5, 6 }, { 3, 2, 1, 6, 5, 4 } },
        { "32-bit BGRA", { .width = 1, .height = 2, .depth = 32 }, { 1, 2, 3, 9, 4, 5, 6, 8 },
            { 3, 2, 1, 9, 6, 5, 4, 8 } },
        { "grayscale", { .type = 3, .width = 3, .height = 1, .depth = 8 }, { 7, 8, 9 }, { 7, 8, 9 } },
        { "top-down rows reversed", { .width = 1, .height = 3, .depth = 24, .descriptor = 0x20 },
            { 1, 1, 1, 2, 2, 2, 3, 3, 3 }, { 3, 3, 3, 2, 2, 2, 1, 1, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGAImage image = load(tgaFile(c.header, c.body));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->status, TGA_OK);
        EXPECT_EQ(image->width, c.header.width);
        EXPECT_EQ(image->height, c.header.height);
        EXPECT_EQ(image->pixelDepth, c.header.depth);
        // This holds for the 0x20 descriptor too, since its rows have already been put in the
        // other order.
        EXPECT_EQ(image->flipped, 0);
        EXPECT_EQ(pixelsOf(*image), c.pixels);
    }
}

TEST(Engine_TGA, RunLengthPacketsExpandToTheirPixels)
{
    // A run of 3 of (1,2,3), a raw packet of 2 pixels, a run of 2 that the image cuts to 1.
    std::vector<uint8_t> body = { 0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x81, 10, 11, 12 };
    // The top bit of a packet byte marks a run and the low seven bits hold the count less one:
    // 0x82 is a run of 3. The 3 x 2 image has one pixel left after 3 + 2.
    TGAImage image = load(tgaFile({ .type = 10, .width = 3, .height = 2, .depth = 24 }, body));
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(pixelsOf(*image), (std::vector<uint8_t> { 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10 }));
}

TEST(Engine_TGA, DamagedOrUnsupportedFilesGiveAStatus)
{
    // Twelve bytes fill 2 x 2 at 24 bits, so the type cases below cannot fail for lack of data.
    std::vector<uint8_t> fourPixels(12, 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int32_t status;
    } cases[] = {
        { "truncated header", std::vector<uint8_t>(10, 0), TGA_ERROR_READING_FILE },
        { "pixels cut short", tgaFile({ .width = 2, .height = 2 }, { 1, 2, 3, 4, 5 }), TGA_ERROR_READING_FILE },
        { "dimensions far beyond the data", tgaFile({ .width = 3000, .height = 3000 }, fourPixels),
            TGA_ERROR_READING_FILE },
        { "dimensions beyond any image we load", tgaFile({ .width = 30000, .height = 30000, .depth = 32 }, fourPixels),
            TGA_ERROR_MEMORY },
        { "run-length data cut short", tgaFile({ .type = 10, .width = 2, .height = 2 }, { 0x81, 1, 2, 3 }),
            TGA_ERROR_READING_FILE },
        { "run-length image far beyond what its packets can hold",
            tgaFile({ .type = 10, .width = 3000, .height = 3000 }, { 0xFF, 1, 2, 3 }), TGA_ERROR_READING_FILE },
        { "run-length pixel cut short", tgaFile({ .type = 10, .width = 2, .height = 2 }, { 0x03, 1, 2, 3, 4 }),
            TGA_ERROR_READING_FILE },
        { "indexed colour", tgaFile({ .type = 1, .width = 2, .height = 2 }, fourPixels), TGA_ERROR_INDEXED_COLOR },
        { "unknown type", tgaFile({ .type = 9, .width = 2, .height = 2 }, fourPixels), TGA_ERROR_UNSUPPORTED_TYPE },
        { "negative width", tgaFile({ .width = -2, .height = 2 }, fourPixels), TGA_ERROR_UNSUPPORTED_TYPE },
        { "depth not whole bytes", tgaFile({ .width = 2, .height = 2, .depth = 12 }, fourPixels),
            TGA_ERROR_UNSUPPORTED_TYPE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGAImage image = load(c.file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, c.status);
    }
    // A file that cannot be opened still yields an image object, which carries the status and no
    // pixels.
    TGAImage missing(tgaLoad(tgaTempPath("missing.tga").c_str()));
    EXPECT_EQ(missing->status, TGA_ERROR_FILE_OPEN);
    EXPECT_EQ(missing->imageData, nullptr);
}
