// PVRTC decoded in software: blocks written by hand against the format's rules,
// pictures through the content tool's encoder and back, damaged data, and PVRTC
// files drawn on the real GL (which has no PVRTC of its own).

#include "view/engine/textures/ccPVRTC.h"

#include "PVRTCEncoder.h"

#include "base/core/LLogger.h"
#include "platform/gl/GL.h"
#include "support/LogLines.h"
#include "support/TextureTestSupport.h"
#include "view/engine/textures/CCTexturePVR.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

void pvrtcPut32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// A level of blocksX x blocksY blocks; `block` gives each block's modulation and colour words.
std::vector<uint8_t> pvrtcLevelOfBlocks(
    uint32_t blocksX, uint32_t blocksY, const std::function<std::pair<uint32_t, uint32_t>(uint32_t, uint32_t)>& block)
{
    std::vector<uint8_t> data(size_t(blocksX) * blocksY * 8);
    for (uint32_t by = 0; by < blocksY; ++by) {
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            auto [modulation, colour] = block(bx, by);
            size_t offset = size_t(ccPVRTCBlockIndex(bx, by, blocksX, blocksY)) * 8;
            pvrtcPut32(data, offset, modulation);
            pvrtcPut32(data, offset + 4, colour);
        }
    }
    return data;
}

std::vector<uint8_t> decodedPVRTC(
    const std::vector<uint8_t>& data, uint32_t width, uint32_t height, uint32_t bpp, bool hasAlpha = true)
{
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(ccDecodePVRTC(data.data(), data.size(), width, height, bpp, hasAlpha, &pixels));
    return pixels;
}

struct PVRTCTexel {
    uint32_t x, y;
    uint8_t r, g, b, a;
};

void expectPVRTCTexels(const std::vector<uint8_t>& pixels, uint32_t width, const std::vector<PVRTCTexel>& texels)
{
    for (const PVRTCTexel& t : texels) {
        SCOPED_TRACE(testing::Message() << "pixel (" << t.x << ", " << t.y << ")");
        const uint8_t* p = &pixels[(size_t(t.y) * width + t.x) * 4];
        EXPECT_EQ((std::vector<int> { p[0], p[1], p[2], p[3] }), (std::vector<int> { t.r, t.g, t.b, t.a }));
    }
}

// Test pictures, RGBA rows top first.
using PVRTCPicture = std::function<std::vector<uint8_t>(uint32_t x, uint32_t y)>;

std::vector<uint8_t> paintPicture(uint32_t width, uint32_t height, const PVRTCPicture& picture)
{
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint8_t channel : picture(x, y))
                rgba.push_back(channel);
    return rgba;
}

std::vector<uint8_t> pvrtcFile(
    uint32_t width, uint32_t height, uint32_t bpp, bool alpha, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> file(52, 0);
    pvrtcPut32(file, 0, 52);
    pvrtcPut32(file, 4, height);
    pvrtcPut32(file, 8, width);
    pvrtcPut32(file, 16, bpp == 4 ? 0x19 : 0x18);
    pvrtcPut32(file, 20, uint32_t(data.size()));
    pvrtcPut32(file, 24, bpp);
    pvrtcPut32(file, 40, alpha ? 1 : 0);
    pvrtcPut32(file, 44, 0x21525650);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace

// Worked by hand from the format's rules (see ccPVRTC.h): 8 x 8 pixels, 2 x 2 blocks.
TEST(Engine_PVRTC, FourBitBlocksGiveTheTexelsTheFormatDefines)
{
    // Every block's A is opaque black; only block (0, 0) has a B, opaque red (31). Every
    // pixel is fully B, so the picture is block (0, 0)'s share of the bilinear weights
    // (out of 16), times 255: its own colour at (2, 2), a quarter of it in the corner
    // across the wrap.
    std::vector<uint8_t> spread = pvrtcLevelOfBlocks(2, 2, [](uint32_t bx, uint32_t by) {
        uint32_t b = bx == 0 && by == 0 ? 0xFC00u : 0x8000u;
        return std::pair { 0xFFFFFFFFu, b << 16 | 0x8000u };
    });
    expectPVRTCTexels(decodedPVRTC(spread, 8, 8, 4), 8,
        {
            { 2, 2, 255, 0, 0, 255 }, // weight 16
            { 3, 2, 191, 0, 0, 255 }, // 12: 191.25
            { 5, 5, 16, 0, 0, 255 }, // 1: 15.94
            { 6, 6, 0, 0, 0, 255 }, // 0
            { 7, 2, 64, 0, 0, 255 }, // 4, through the wrap to the right
            { 0, 0, 64, 0, 0, 255 }, // 4, from across both wraps
        });

    // All blocks alike: A translucent (alpha 4 -> 8 of 15, red 15 -> 31, green 0, blue
    // 7 -> 31), B opaque green (31). Row 0 holds the codes 0 to 3, every other pixel code 0.
    const uint32_t colours = 0x83E0u << 16 | 0x4F0Eu;
    for (bool punchThrough : { false, true }) {
        SCOPED_TRACE(punchThrough ? "punch-through" : "standard");
        std::vector<uint8_t> data = pvrtcLevelOfBlocks(2, 2, [&](uint32_t, uint32_t) {
            return std::pair { 0xE4u, colours | (punchThrough ? 1u : 0u) };
        });
        std::vector<uint8_t> pixels = decodedPVRTC(data, 8, 8, 4);
        if (!punchThrough) {
            expectPVRTCTexels(pixels, 8,
                {
                    { 0, 0, 255, 0, 255, 136 }, // A: alpha 8/15
                    { 1, 0, 159, 96, 159, 181 }, // 3/8 of B: 159.375, 95.625, alpha 10.625/15
                    { 2, 0, 96, 159, 96, 210 }, // 5/8: alpha 12.375/15
                    { 3, 0, 0, 255, 0, 255 }, // B
                    { 6, 5, 255, 0, 255, 136 },
                });
        } else {
            expectPVRTCTexels(pixels, 8,
                {
                    { 0, 0, 255, 0, 255, 136 },
                    { 1, 0, 128, 128, 128, 196 }, // half: 127.5, alpha 11.5/15 = 195.5
                    { 2, 0, 128, 128, 128, 0 }, // half, punched through
                    { 3, 0, 0, 255, 0, 255 },
                });
        }
        // Without alpha the same texels are opaque.
        std::vector<uint8_t> opaque = decodedPVRTC(data, 8, 8, 4, false);
        EXPECT_EQ(opaque[2 * 4 + 3], 255);
        EXPECT_EQ(opaque[2 * 4 + 0], pixels[2 * 4 + 0]);
    }
}

// Worked by hand: 16 x 8 pixels, 2 x 2 blocks of 8 x 4, all alike. A is opaque blue
// (blue 15 -> 31), B opaque white, so red shows each pixel's weight: 255 x w / 8.
TEST(Engine_PVRTC, TwoBitBlocksGiveTheTexelsTheFormatDefines)
{
    const uint32_t colours = 0xFFFFu << 16 | 0x801Eu;
    auto level = [&](uint32_t modulation, bool interpolated) {
        return pvrtcLevelOfBlocks(2, 2, [&](uint32_t, uint32_t) {
            return std::pair { modulation, colours | (interpolated ? 1u : 0u) };
        });
    };
    auto red = [](uint8_t value) { return PVRTCTexel { 0, 0, value, value, 255, 255 }; };
    auto at = [](uint32_t x, uint32_t y, PVRTCTexel t) { return t.x = x, t.y = y, t; };

    // One bit a pixel: the first four of row 0 are B.
    expectPVRTCTexels(decodedPVRTC(level(0x0F, false), 16, 8, 2), 16,
        { at(3, 0, red(255)), at(4, 0, red(0)), at(0, 1, red(0)), at(11, 4, red(255)) });

    // Stored codes (x + y even): (0,0) 2 (low bit clear: all four neighbours; weight by
    // the high bit: 8), (4,0) 1 (3), (6,0) 3 (8), (3,1) 2 (5), every other 0.
    expectPVRTCTexels(decodedPVRTC(level(0x8D2, true), 16, 8, 2), 16,
        {
            at(0, 0, red(255)), at(4, 0, red(96)), // 3/8: 95.625
            at(3, 1, red(159)), at(1, 0, red(64)), // (8 + 0 + 0 + 0) / 32
            at(3, 0, red(64)), // (0 + 3 + 0 + 5) / 32
            at(5, 0, red(88)), // (3 + 8 + 0 + 0) / 32: 87.66
            at(7, 0, red(128)), // (8 + 8, the right one from the next block) / 32
            at(0, 1, red(64)), // left across the wrap is 0, above 8
            at(2, 1, red(40)), // 5 / 32: 39.84
            at(4, 1, red(64)), // (5 + 0 + 3 + 0) / 32
        });

    // (0,0) 1 and (4,0) 3: both low bits set, the neighbours above and below; (2,0) 2 (5).
    expectPVRTCTexels(decodedPVRTC(level(0x39, true), 16, 8, 2), 16,
        {
            at(0, 0, red(0)), // flag, high bit clear
            at(4, 0, red(255)), // flag, high bit set
            at(4, 1, red(128)), // (8 + 0) / 16
            at(2, 1, red(80)), // (5 + 0) / 16: 79.69
            at(1, 0, red(0)),
        });

    // (0,0) 1 and (4,0) 2: the neighbours beside; (2,0) 2 (5).
    expectPVRTCTexels(decodedPVRTC(level(0x29, true), 16, 8, 2), 16,
        {
            at(1, 0, red(80)), // (0 + 5) / 16
            at(3, 0, red(207)), // (5 + 8) / 16: 207.19
            at(4, 1, red(0)),
        });
}

TEST(Engine_PVRTC, BlocksLieInMortonOrder)
{
    // y's bit first, then x's; the longer side's remaining bits above.
    EXPECT_EQ(ccPVRTCBlockIndex(0, 1, 4, 4), 1u);
    EXPECT_EQ(ccPVRTCBlockIndex(1, 0, 4, 4), 2u);
    EXPECT_EQ(ccPVRTCBlockIndex(3, 2, 4, 4), 14u);
    EXPECT_EQ(ccPVRTCBlockIndex(5, 1, 8, 2), 11u); // 1 | 2 (x bit 0) | (5 >> 1) << 2
    EXPECT_EQ(ccPVRTCBlockIndex(1, 6, 2, 8), 14u);
    EXPECT_EQ(ccPVRTCLevelLength(32, 32, 4), 512u);
    EXPECT_EQ(ccPVRTCLevelLength(32, 32, 2), 256u);
    EXPECT_EQ(ccPVRTCLevelLength(2, 1, 4), 32u); // never fewer than 2 x 2 blocks
    EXPECT_EQ(ccPVRTCLevelLength(8, 8, 2), 32u);
    EXPECT_EQ(ccPVRTCLevelLength(8, 8, 3), 0u);
}

TEST(Engine_PVRTC, EncodedPicturesComeBackWithinTheFormatsPrecision)
{
    struct Case {
        const char* name;
        PVRTCPicture picture;
        int maxError; // any channel of any pixel
        double meanError; // over all channels and pixels
        bool premultiplied = false;
    } cases[] = {
        { "flat opaque",
            [](uint32_t, uint32_t) {
                return std::vector<uint8_t> { 200, 120, 40, 255 };
            },
            4, 4 },
        // 3 bits of alpha (steps of 34) and 4 of colour.
        { "flat translucent",
            [](uint32_t, uint32_t) {
                return std::vector<uint8_t> { 60, 30, 90, 136 };
            },
            9, 9 },
        // Rising and falling again, as PVRTC's blocks wrap around at the edges.
        { "gradient",
            [](uint32_t x, uint32_t y) {
                uint32_t across = x < 16 ? x : 31 - x, down = y < 16 ? y : 31 - y;
                return std::vector<uint8_t> { uint8_t(across * 16), uint8_t(down * 16),
                    uint8_t(240 - across * 8 - down * 6), 255 };
            },
            32, 4 },
        { "hard edges",
            [](uint32_t x, uint32_t y) {
                uint8_t v = ((x / 8) + (y / 8)) % 2 ? 255 : 0;
                return std::vector<uint8_t> { v, v, v, 255 };
            },
            8, 2 },
        // Squares that do not line up with the blocks.
        { "hard edges across blocks",
            [](uint32_t x, uint32_t y) {
                uint8_t v = ((x + 3) / 6 + (y + 1) / 6) % 2 ? 230 : 20;
                return std::vector<uint8_t> { v, uint8_t(v / 2), 40, 255 };
            },
            8, 2 },
        { "alpha",
            [](uint32_t x, uint32_t) {
                return x < 16 ? std::vector<uint8_t> { 200, 40, 0, 255 } : std::vector<uint8_t> { 0, 0, 0, 0 };
            },
            8, 2, true },
    };
    for (const Case& c : cases) {
        for (uint32_t bpp : { 4u, 2u }) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << bpp << " bpp");
            std::vector<uint8_t> source = paintPicture(32, 32, c.picture);
            std::vector<uint8_t> data = PVRTCEncoder::encode(source, 32, 32, bpp, c.premultiplied);
            ASSERT_EQ(data.size(), ccPVRTCLevelLength(32, 32, bpp));
            std::vector<uint8_t> pixels = decodedPVRTC(data, 32, 32, bpp);
            ASSERT_EQ(pixels.size(), source.size());
            int worst = 0;
            double total = 0;
            for (size_t i = 0; i < pixels.size(); ++i) {
                int error = std::abs(int(pixels[i]) - int(source[i]));
                worst = std::max(worst, error);
                total += error;
            }
            // The 2 bpp blocks cover twice the pixels with the same colours: edges blur more.
            double meanBound = bpp == 4 ? c.meanError : c.meanError * 1.5;
            EXPECT_LE(worst, c.maxError);
            EXPECT_LE(total / double(pixels.size()), meanBound);
            if (std::string(c.name) == "alpha") {
                // Away from the edge (and from its copy across the wrap) alpha is kept
                // exactly, and the colours never exceed it.
                for (uint32_t y = 0; y < 32; ++y) {
                    for (uint32_t x : { 4u, 8u, 11u, 20u, 24u, 27u }) {
                        const uint8_t* p = &pixels[(size_t(y) * 32 + x) * 4];
                        EXPECT_EQ(p[3], x < 16 ? 255 : 0) << x << ", " << y;
                    }
                }
                for (size_t i = 0; i < pixels.size(); i += 4)
                    EXPECT_TRUE(pixels[i] <= pixels[i + 3] && pixels[i + 1] <= pixels[i + 3]) << i / 4;
            }
        }
    }
}

TEST(Engine_PVRTC, DamagedDataIsRefusedWithoutReadingPastIt)
{
    // Exactly as long as the level: an over-read would leave the vector (AddressSanitizer).
    std::vector<uint8_t> exact(ccPVRTCLevelLength(16, 16, 4), 0x5A);
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(ccDecodePVRTC(exact.data(), exact.size(), 16, 16, 4, true, &pixels));
    EXPECT_EQ(pixels.size(), 16u * 16 * 4);
    struct Case {
        const char* name;
        size_t length;
        uint32_t width, height, bpp;
    } cases[] = {
        { "one byte short", exact.size() - 1, 16, 16, 4 },
        { "empty", 0, 16, 16, 4 },
        { "width not a power of two", exact.size(), 12, 16, 4 },
        { "height not a power of two", exact.size(), 16, 0, 4 },
        { "three bits per pixel", exact.size(), 16, 16, 3 },
        { "larger than any texture", exact.size(), 1u << 15, 1u << 15, 2 },
        { "more pixels than the data holds", exact.size(), 32, 16, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pixels.assign(3, 0);
        EXPECT_FALSE(ccDecodePVRTC(exact.data(), c.length, c.width, c.height, c.bpp, true, &pixels));
        EXPECT_TRUE(pixels.empty());
    }
    EXPECT_FALSE(ccDecodePVRTC(nullptr, 512, 16, 16, 4, true, &pixels));
}

namespace {

class Engine_PVRTCTexture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void SetUp() override
    {
        // Mesa has no PVRTC; the texture paths must decode it here.
        ASSERT_FALSE(CCConfiguration::sharedConfiguration()->supportsPVRTC());
        LLogger::sharedLogger().addReporter_withName(*m_log, "pvrtc-test");
    }
    void TearDown() override
    {
        LLogger::sharedLogger().removeReporterNamed("pvrtc-test");
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    static Ref<CCTexture2D> loadPVR(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = textureTestPath(name);
        writeTestFile(path, bytes);
        Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
        return texture->initWithPVRFile_format(path, {}) ? texture : Ref<CCTexture2D>();
    }

    Ref<testsupport::LogLines> m_log = makeRef<testsupport::LogLines>();
};

// A 32 x 32 picture: four quadrants, a soft ring and a clear corner (premultiplied).
std::vector<uint8_t> pvrtcSamplePicture()
{
    return paintPicture(32, 32, [](uint32_t x, uint32_t y) {
        double dx = x - 15.5, dy = y - 15.5;
        double ring = std::exp(-std::pow(std::sqrt(dx * dx + dy * dy) - 9, 2) / 8);
        uint8_t r = x < 16 ? 220 : 30, g = y < 16 ? 200 : 60;
        uint8_t b = uint8_t(40 + 200 * ring);
        if (x >= 24 && y >= 24)
            return std::vector<uint8_t> { 0, 0, 0, 0 };
        return std::vector<uint8_t> { r, g, b, 255 };
    });
}

} // namespace

TEST_F(Engine_PVRTCTexture, FileIsDrawnAsItsDecodedPicture)
{
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    std::vector<uint8_t> picture = pvrtcSamplePicture();
    for (uint32_t bpp : { 4u, 2u }) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> data = PVRTCEncoder::encode(picture, 32, 32, bpp, true);
        for (const char* name : { "picture.pvr", "picture.pvr.ccz" }) {
            SCOPED_TRACE(name);
            std::vector<uint8_t> file = pvrtcFile(32, 32, bpp, true, data);
            if (std::string(name).ends_with(".ccz")) {
                uLongf length = compressBound(uLong(file.size()));
                std::vector<uint8_t> body(length);
                compress(body.data(), &length, file.data(), uLong(file.size()));
                std::vector<uint8_t> ccz = { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0 };
                for (int shift = 24; shift >= 0; shift -= 8)
                    ccz.push_back(uint8_t(file.size() >> shift));
                ccz.insert(ccz.end(), body.begin(), body.begin() + long(length));
                file = ccz;
            }
            Ref<CCTexture2D> texture = loadPVR(name, file);
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture->pixelFormat(), bpp == 4 ? kTexturePixelFormat_PVRTC4 : kTexturePixelFormat_PVRTC2);
            EXPECT_TRUE(texture->hasPremultipliedAlpha());
            EXPECT_EQ(texture->pixelsWide(), 32u);
            // Drawn texel for pixel it shows exactly what the decoder makes, which is the picture.
            std::vector<uint8_t> drawn = drawnPixels(*texture, 32, 32);
            EXPECT_EQ(drawn, decodedPVRTC(data, 32, 32, bpp));
            double total = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                total += std::abs(int(drawn[i]) - int(picture[i]));
            EXPECT_LE(total / double(drawn.size()), bpp == 4 ? 10.0 : 18.0);
        }
    }
}

TEST_F(Engine_PVRTCTexture, EveryMipLevelIsDecoded)
{
    // 16 x 16 with five levels, each a flat colour of its own; drawn with mipmaps at the
    // level's size, the GL samples that level.
    const std::vector<std::vector<uint8_t>> colours
        = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 0, 255 }, { 0, 255, 255, 255 } };
    std::vector<uint8_t> data;
    for (uint32_t level = 0, side = 16; level < colours.size(); ++level, side /= 2) {
        std::vector<uint8_t> flat = paintPicture(side, side, [&](uint32_t, uint32_t) { return colours[level]; });
        std::vector<uint8_t> encoded = PVRTCEncoder::encode(flat, side, side, 4, false);
        data.insert(data.end(), encoded.begin(), encoded.end());
    }
    Ref<CCTexture2D> texture = loadPVR("levels.pvr", pvrtcFile(16, 16, 4, false, data));
    ASSERT_TRUE(texture);
    for (uint32_t level = 0, side = 16; level < colours.size(); ++level, side /= 2) {
        SCOPED_TRACE(level);
        GLuint target = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(side), GLsizei(side), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        std::vector<uint8_t> pixels;
        {
            testsupport::TextureFramebuffer framebuffer(target);
            glViewport(0, 0, GLsizei(side), GLsizei(side));
            glDisable(GL_BLEND);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrthof(0, GLfloat(side), 0, GLfloat(side), -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            texture->setTexParameters({ GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE });
            texture->drawInRect(CGRectMake(0, 0, float(side), float(side)));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
            pixels = testsupport::TextureFramebuffer::readPixels(side, side);
        }
        glDeleteTextures(1, &target);
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), colours[level]);
        EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), colours[level]);
    }
}

TEST_F(Engine_PVRTCTexture, DamagedFilesAreRefusedWithALogLine)
{
    std::vector<uint8_t> data = PVRTCEncoder::encode(pvrtcSamplePicture(), 32, 32, 4, true);
    std::vector<uint8_t> shortLevel = pvrtcFile(32, 32, 4, true, data);
    shortLevel.resize(shortLevel.size() - 8);
    pvrtcPut32(shortLevel, 20, uint32_t(data.size() - 8));
    std::vector<uint8_t> claimsMore = pvrtcFile(32, 32, 4, true, data);
    pvrtcPut32(claimsMore, 20, uint32_t(data.size() + 64));
    std::vector<uint8_t> shortSecondLevel = pvrtcFile(32, 32, 4, true, data);
    shortSecondLevel.insert(shortSecondLevel.end(), 100, 0); // level 1 needs 128 bytes
    pvrtcPut32(shortSecondLevel, 20, uint32_t(data.size() + 100));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        { "level cut short", shortLevel, "needs more than the 504 bytes held" },
        { "second level cut short", shortSecondLevel, "level 1 of 16x16 at 4 bits per pixel" },
        { "header claims more than the file", claimsMore, "the file holds 512" },
        { "not a power of two", pvrtcFile(32, 24, 4, true, data), "power" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->lines.clear();
        EXPECT_FALSE(loadPVR("damaged.pvr", c.bytes));
        EXPECT_TRUE(m_log->mentions(c.logged)) << (m_log->lines.empty() ? "" : m_log->lines.front());
    }
    EXPECT_TRUE(loadPVR("whole.pvr", pvrtcFile(32, 32, 4, true, data)));
}

TEST_F(Engine_PVRTCTexture, RawDataIsDecodedAtItsLevel)
{
    std::vector<uint8_t> picture = pvrtcSamplePicture();
    std::vector<uint8_t> data = PVRTCEncoder::encode(picture, 32, 32, 2, false);
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    ASSERT_TRUE(texture->initWithPVRTCData_level_bpp_hasAlpha_length_pixelFormat(
        data.data(), 0, 2, false, 32, kTexturePixelFormat_PVRTC2));
    EXPECT_EQ(texture->pixelFormat(), kTexturePixelFormat_PVRTC2);
    // Without alpha every texel is opaque, the clear corner too.
    EXPECT_EQ(drawnPixels(*texture, 32, 32), decodedPVRTC(data, 32, 32, 2, false));
    EXPECT_EQ(drawnPixels(*texture, 32, 32)[(31 * 32 + 31) * 4 + 3], 255);

    Ref<CCTexture2D> uneven = makeRef<CCTexture2D>();
    EXPECT_FALSE(uneven->initWithPVRTCData_level_bpp_hasAlpha_length_pixelFormat(
        data.data(), 0, 2, false, 24, kTexturePixelFormat_PVRTC2));
    EXPECT_EQ(uneven->name(), 0u);
}
