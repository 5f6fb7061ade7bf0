/*
 * Runs images through the PNG and JPEG codecs and checks the pixels, sizes and error codes that
 * come out. Small images are built in memory or taken from the byte arrays here, so no files are
 * needed. PNG has to return every byte unchanged, while JPEG only has to come close. The damage
 * tests start from the same good data, cut or alter it, and expect either a specific error or, for
 * random damage, an outcome whose buffer size still fits its dimensions.
 */
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using platform::Image;
using platform::ImageErrorCode;
using platform::ImageFormat;
using platform::ImageOrientation;

namespace {

// 2 x 1 RGBA, written by hand (zlib and CRC outside libpng): opaque red, then blue at
// half alpha.
const std::vector<uint8_t> kRedBluePNG
    = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
          0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00,
          0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x42, 0x0D, 0x00, 0x0F, 0x7A, 0x03,
          0x7E, 0x77, 0xE9, 0x7F, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 };

// A well-formed start announcing 100000 x 100000 pixels (40 GB decoded).
const std::vector<uint8_t> kHugePNGHeader = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA8, 0x52,
    0x0B, 0xC8, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x40, 0x05, 0x00, 0x00, 0x10,
    0x00, 0x01, 0x39, 0xBD, 0x8F, 0x65, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 };

// The buffer holds four bytes per pixel in R, G, B, A order, rows without padding: 16 x 8 pixels
// make 512 bytes.
Ref<Image> solidImage(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), { r, g, b, a });
    return makeRef<Image>(width, height, std::move(pixels));
}

std::vector<uint8_t> jpegOfSolidColour()
{
    Ref<Image> image = solidImage(16, 8, 200, 40, 90, 255);
    auto jpeg = image->jpegData(0.9f);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that has one. After a failed encoding the caller gets an empty vector.
    EXPECT_TRUE(jpeg.hasValue());
    return jpeg.valueOr({});
}

} // namespace

TEST(Graphics_Image, PNGDecodesToStraightRGBARowsWithScaleAndOrientation)
{
    auto image = Image::decode(kRedBluePNG, 2, ImageOrientation::Right);

    ASSERT_TRUE(image.hasValue()) << image.error().description();
    EXPECT_EQ((*image)->pixelWidth(), 2u);
    EXPECT_EQ((*image)->pixelHeight(), 1u);
    EXPECT_EQ((*image)->bytesPerRow(), 8u);
    // Colours stay unmultiplied by alpha: the half-transparent blue reads 255, where a
    // premultiplied buffer would hold 128.
    EXPECT_EQ((*image)->pixels(), (std::vector<uint8_t> { 255, 0, 0, 255, 0, 0, 255, 128 }));
    // 2 x 1 pixels at scale 2, turned a quarter: 0.5 x 1 points.
    EXPECT_EQ((*image)->size(), (platform::Size { 0.5f, 1.0f }));
}

TEST(Graphics_Image, PNGEncodingRoundTripsEveryPixel)
{
    std::vector<uint8_t> pixels;
    // Alpha runs 15, 31 and so on up to 239 over the 15 pixels, so none is fully opaque or fully
    // clear. Premultiplying anywhere on the way would round the colours and fail the exact
    // comparison.
    for (int i = 0; i < 3 * 5; ++i)
        pixels.insert(pixels.end(), { uint8_t(i * 17), uint8_t(255 - i), uint8_t(i * 3), uint8_t(i * 16 + 15) });
    auto source = makeRef<Image>(3, 5, pixels);

    auto png = source->pngData();
    ASSERT_TRUE(png.hasValue());
    auto decoded = Image::decode(*png);
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ((*decoded)->pixels(), pixels);
}

TEST(Graphics_Image, JPEGDecodesCloseToTheEncodedColourAndOpaque)
{
    std::vector<uint8_t> jpeg = jpegOfSolidColour();
    ASSERT_EQ(Image::formatOfData(jpeg), ImageFormat::JPEG);

    auto image = Image::decode(jpeg);
    ASSERT_TRUE(image.hasValue()) << image.error().description();
    EXPECT_EQ((*image)->pixelWidth(), 16u);
    EXPECT_EQ((*image)->pixelHeight(), 8u);
    const std::vector<uint8_t>& px = (*image)->pixels();
    // Steps one pixel of four bytes at a time. JPEG is lossy, hence the tolerance of 4 on the
    // colours; it carries no alpha, so that byte must be exactly 255.
    for (size_t i = 0; i < px.size(); i += 4) {
        EXPECT_NEAR(px[i], 200, 4);
        EXPECT_NEAR(px[i + 1], 40, 4);
        EXPECT_NEAR(px[i + 2], 90, 4);
        EXPECT_EQ(px[i + 3], 255);
    }
}

TEST(Graphics_Image, DamagedOrHostileDataIsRefusedWithAnError)
{
    std::vector<uint8_t> jpeg = jpegOfSolidColour();
    std::vector<uint8_t> pngBadCRC = kRedBluePNG;
    // Flipping a byte in place keeps the length right, so the decoder has to notice the content
    // itself.
    pngBadCRC[45] ^= 0xFF; // inside the compressed pixels
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        ImageErrorCode code;
    };
    // The code depends on how far the data gets: an unrecognised start is UnknownFormat, while a
    // recognised one that breaks off or fails later is Damaged. Three marker bytes are already
    // enough to count as JPEG. TooLarge has to come from the announced size.
    const Case cases[] = {
        { "empty", {}, ImageErrorCode::UnknownFormat },
        { "text", { 'h', 'e', 'l', 'l', 'o' }, ImageErrorCode::UnknownFormat },
        { "PNG signature only", { kRedBluePNG.begin(), kRedBluePNG.begin() + 8 }, ImageErrorCode::Damaged },
        { "PNG cut in its pixels", { kRedBluePNG.begin(), kRedBluePNG.begin() + 50 }, ImageErrorCode::Damaged },
        { "PNG with damaged pixels", pngBadCRC, ImageErrorCode::Damaged },
        { "PNG announcing 100000 x 100000", kHugePNGHeader, ImageErrorCode::TooLarge },
        { "JPEG marker only", { 0xFF, 0xD8, 0xFF }, ImageErrorCode::Damaged },
        { "JPEG cut in half", { jpeg.begin(), jpeg.begin() + jpeg.size() / 2 }, ImageErrorCode::Damaged },
    };
    for (const Case& c : cases) {
        auto image = Image::decode(c.data);
        ASSERT_FALSE(image.hasValue()) << c.name;
        EXPECT_EQ(image.error().domain, platform::ImageErrorDomain) << c.name;
        EXPECT_EQ(image.error().code, static_cast<int64_t>(c.code)) << c.name << ": " << image.error().description();
    }
}

TEST(Graphics_Image, RandomDamageNeverCrashesTheDecoders)
{
    const std::vector<uint8_t> jpeg = jpegOfSolidColour();
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    uint32_t state = 12345;
    // A linear congruential generator; the arithmetic is unsigned and wraps modulo 2^32, which is
    // well defined.
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (const std::vector<uint8_t>* original : { &kRedBluePNG, &jpeg }) {
        for (int round = 0; round < 200; ++round) {
            // Each round damages a fresh copy, so the flips do not pile up from one round to the
            // next.
            std::vector<uint8_t> damaged = *original;
            // Each pass flips one bit. The offset of 8 spares the opening bytes, which include the
            // whole PNG signature; otherwise many rounds would be turned away as an unknown format
            // before reaching a decoder.
            for (int flips = 0; flips < 3; ++flips)
                damaged[8 + next() % (damaged.size() - 8)] ^= static_cast<uint8_t>(1u << (next() % 8));
            auto image = Image::decode(damaged); // either outcome; sanitizers watch the reads
            if (image) {
                // Data that still decodes must yield a buffer matching its own dimensions, since
                // later code indexes the pixels by them.
                EXPECT_EQ((*image)->pixels().size(), (*image)->bytesPerRow() * (*image)->pixelHeight());
            }
        }
    }
}
