// PVR images uploaded into context tiles on real GL: a turned tile holds the image
// turned, read back pixel by pixel through its frame rectangle; odd widths are
// padded inside the tile's own room; damaged files and images larger than their
// tile are refused without touching the texture.

#include "view/world/textures/LTTextureLoading.h"

#include "base/core/LLogger.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"
#include "support/TemporaryFolder.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// An RGBA4444 PVR v2 file whose pixel (c, r) has red c + 1, green r + 1, opaque.
std::vector<uint8_t> markedPVR4444(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file(kLTPVRHeaderSize + size_t(width) * height * 2, 0);
    auto put = [&](size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) {
            file[at + i] = uint8_t(value >> (8 * i));
        }
    };
    put(0, 52);
    put(4, height);
    put(8, width);
    put(16, 0x10);
    put(20, width * height * 2);
    put(40, 0xF);
    std::memcpy(file.data() + 44, "PVR!", 4);
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
            const uint16_t pixel = uint16_t(((c + 1) << 12) | ((r + 1) << 8) | 0x000F);
            file[kLTPVRHeaderSize + (size_t(r) * width + c) * 2] = uint8_t(pixel);
            file[kLTPVRHeaderSize + (size_t(r) * width + c) * 2 + 1] = uint8_t(pixel >> 8);
        }
    }
    return file;
}

class World_LTTextureLoading : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void SetUp() override
    {
        platform::GLCapabilities pinned = platform::GLCapabilities::probe();
        pinned.maxTextureSize = 256;
        platform::GLCapabilities::pin(pinned);
        context = LTContextCreate(0xFFFFFFFFu, 2, 4, 8, 8);
    }
    void TearDown() override
    {
        LTContextFree(context);
        platform::GLCapabilities::unpin();
    }
    // The texture's RGBA pixel at (x, y), read back through a framebuffer.
    std::array<uint8_t, 4> pixelAt(LTTextureRef texture, uint32_t x, uint32_t y)
    {
        if (m_readBack.empty()) {
            m_readBack = testsupport::readTextureLevel0(texture->glName, texture->size.width, texture->size.height);
        }
        const size_t at = (size_t(y) * texture->size.width + x) * 4;
        return { m_readBack[at], m_readBack[at + 1], m_readBack[at + 2], m_readBack[at + 3] };
    }
    // A tile that only fits turned: a 128 x 121 tile leaves a 128 x 7 strip of its zone.
    LTTileRef turnedTile(uint32_t width, uint32_t height)
    {
        EXPECT_TRUE(LTContextAddTile(context, "filler", 128, 121, kLTPixelFormatRGBA4444, 0));
        auto tile = LTContextAddTile(context, "turned", width, height, kLTPixelFormatRGBA4444, 0);
        EXPECT_TRUE(tile);
        EXPECT_TRUE(tile && LTTileIsRotated(*tile));
        return tile ? *tile : nullptr;
    }
    LTContextRef context = nullptr;
    std::vector<uint8_t> m_readBack;
};

std::array<uint8_t, 4> expectedPixel(uint32_t c, uint32_t r)
{
    return { uint8_t((c + 1) * 17), uint8_t((r + 1) * 17), 0, 255 };
}

// In a process of its own: keeps to two of the CPUs it may use, then starts GL, loads a
// 4444 tile and draws it one texel to a pixel, filtered linearly and without blending,
// into a 565 frame with a depth and stencil buffer (the game's own frame), modulated by
// white vertex colours as a sprite is. Exits 0 when
// every pixel shows its texel's colour, as far as 565 holds it.
[[noreturn]] void drawA4444TileIntoA565FrameOnTwoCPUs()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++kept;
        }
    }
    sched_setaffinity(0, sizeof two, &two);
    auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        std::_Exit(2);
    };
    auto gl = platform::GLContext::createHeadless(16, 16);
    if (!gl)
        fail("no headless GL context");
    platform::GLCapabilities caps = platform::GLCapabilities::probe();
    caps.maxTextureSize = 256;
    platform::GLCapabilities::pin(caps);
    LTContextRef context = LTContextCreate(0xFFFFFFFFu, 2, 4, 8, 8);
    constexpr uint32_t kSide = 12;
    auto tile = LTContextAddTile(context, "ground", kSide, kSide, kLTPixelFormatRGBA4444, 0);
    if (!tile || LTTileIsRotated(*tile))
        fail("the tile was not placed upright");
    const std::vector<uint8_t> file = markedPVR4444(kSide, kSide);
    if (!LTTileLoadPVRData(*tile, file.data(), file.size(), false))
        fail("the tile was not loaded");
    const LTZoneRef zone = LTTileGetZone(*tile);
    const LTTextureRef texture = LTTileGetTexture(*tile);
    const float x0 = float(zone->offset.x + (*tile)->offset.x), y0 = float(zone->offset.y + (*tile)->offset.y);
    const float tw = float(texture->size.width), th = float(texture->size.height);

    const platform::GLFramebufferFunctions& fbo = platform::glFramebufferFunctions();
    GLuint framebuffer = 0, buffers[2] = {};
    fbo.genFramebuffers(1, &framebuffer);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    fbo.genRenderbuffers(2, buffers);
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, buffers[0]);
    fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGB565_OES, kSide, kSide);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, buffers[0]);
    fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, buffers[1]);
    fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH24_STENCIL8_OES, kSide, kSide);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, buffers[1]);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_STENCIL_ATTACHMENT_OES, GL_RENDERBUFFER_OES, buffers[1]);
    if (fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        fail("no 565 framebuffer");

    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, float(kSide), 0, float(kSide), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const float s0 = x0 / tw, s1 = (x0 + kSide) / tw, t0 = y0 / th, t1 = (y0 + kSide) / th;
    const GLfloat vertices[] = { 0, 0, float(kSide), 0, 0, float(kSide), float(kSide), float(kSide) };
    const GLfloat coords[] = { s0, t0, s1, t0, s0, t1, s1, t1 };
    // White and opaque, as a sprite's vertices are.
    const GLubyte colours[16] = { 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 };
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> shown(size_t(kSide) * kSide * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    for (uint32_t r = 0; r < kSide; ++r) {
        for (uint32_t c = 0; c < kSide; ++c) {
            const uint8_t* pixel = &shown[(size_t(r) * kSide + c) * 4];
            const std::array<uint8_t, 4> want = expectedPixel(c, r);
            // 565 keeps 5 bits of red and blue, 6 of green.
            if (std::abs(int(pixel[0]) - want[0]) > 8 || std::abs(int(pixel[1]) - want[1]) > 4 || pixel[2] > 8) {
                std::fprintf(stderr, "pixel (%u, %u) shows %u %u %u where the texel is %u %u %u\n", c, r, pixel[0],
                    pixel[1], pixel[2], want[0], want[1], want[2]);
                std::_Exit(1);
            }
        }
    }
    std::_Exit(0);
}

} // namespace

TEST_F(World_LTTextureLoading, TurnedTileSamplesTheSourcePixelsThroughItsFrame)
{
    for (bool evenWidth : { false, true }) {
        SCOPED_TRACE(evenWidth ? "even widths" : "any width");
        LTContextZero(context);
        m_readBack.clear();
        // A 6 x 9 image: turned it is 9 wide, odd, so padded to 10 when widths must be even.
        LTTileRef tile = turnedTile(LTTileSideForImageSide(6, evenWidth), LTTileSideForImageSide(9, evenWidth));
        ASSERT_NE(tile, nullptr);
        const std::vector<uint8_t> file = markedPVR4444(6, 9);
        auto loaded = LTTileLoadPVRData(tile, file.data(), file.size(), evenWidth);
        ASSERT_TRUE(loaded) << loaded.error().description();

        auto frame = LTTileInsertFrame(tile, "whole", { 0, 0 }, { 6, 9 }, false);
        ASSERT_TRUE(frame);
        const LTRecti rect = LTFrameGetTextureRect(*frame);
        // Turned clockwise: source row r is texture column rect.x + 8 - r, source column c is row rect.y + c.
        for (uint32_t r = 0; r < 9; ++r) {
            for (uint32_t c = 0; c < 6; ++c) {
                ASSERT_EQ(
                    pixelAt(LTTileGetTexture(tile), rect.origin.x + 8 - r, rect.origin.y + c), expectedPixel(c, r))
                    << c << ", " << r;
            }
        }
    }
}

// Mesa's software renderer (22.3) draws an RGBA4444 texture filtered linearly without
// blending into a 565 frame as plain white when the process may use two CPUs: on such a
// machine the town's ground and the backdrop's opaque parts showed white. Tiles of 4444
// files are held as RGBA8888, which it draws right.
TEST(World_LTTextureDrawing, A4444TileDrawsInItsColoursIntoThe565FrameOnTwoCPUs)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "this process may use only one CPU";
    // A process of its own, started afresh: the driver reads the CPUs it has when GL starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawA4444TileIntoA565FrameOnTwoCPUs(), ::testing::ExitedWithCode(0), "");
}

TEST_F(World_LTTextureLoading, OddWidthIsPaddedInsideTheTile)
{
    auto tile = LTContextAddTile(context, "odd", LTTileSideForImageSide(5, true), 4, kLTPixelFormatRGBA4444, 0);
    ASSERT_TRUE(tile);
    ASSERT_FALSE(LTTileIsRotated(*tile));
    EXPECT_EQ((*tile)->placedSize, (LTSizei { 6, 4 }));
    const std::vector<uint8_t> file = markedPVR4444(5, 4);
    ASSERT_TRUE(LTTileLoadPVRData(*tile, file.data(), file.size(), true));
    const LTZoneRef zone = LTTileGetZone(*tile);
    const uint32_t x0 = zone->offset.x + (*tile)->offset.x, y0 = zone->offset.y + (*tile)->offset.y;
    EXPECT_EQ(pixelAt(LTTileGetTexture(*tile), x0 + 4, y0 + 3), expectedPixel(4, 3));
    EXPECT_EQ(pixelAt(LTTileGetTexture(*tile), x0 + 5, y0 + 3), (std::array<uint8_t, 4> { 0, 0, 0, 0 }));
}

TEST_F(World_LTTextureLoading, FilesThatCannotGoIntoTheirTileAreRefused)
{
    auto tile = LTContextAddTile(context, "t", 5, 4, kLTPixelFormatRGBA4444, 0);
    ASSERT_TRUE(tile);
    const std::vector<uint8_t> good = markedPVR4444(5, 4);
    std::vector<uint8_t> badTag = good;
    badTag[44] = 'X';
    std::vector<uint8_t> rgba8888 = good;
    rgba8888[16] = 0x12;
    const std::vector<uint8_t> tooLarge = markedPVR4444(7, 4);
    const std::vector<uint8_t> shortFile(good.begin(), good.begin() + 60);
    const struct {
        const char* name;
        const std::vector<uint8_t>& file;
        bool evenWidth;
        LTTextureLoadErrorCode code;
    } cases[] = {
        { "wrong tag", badTag, false, kLTTextureLoadErrorBadPVR },
        { "header only", std::vector<uint8_t>(good.begin(), good.begin() + 51), false, kLTTextureLoadErrorBadPVR },
        { "pixels cut short", shortFile, false, kLTTextureLoadErrorBadPVR },
        { "another pixel format", rgba8888, false, kLTTextureLoadErrorWrongFormat },
        { "wider than the tile", tooLarge, false, kLTTextureLoadErrorLargerThanTile },
        // The tile was not made even: padding would write into the neighbour.
        { "padding beyond the tile", good, true, kLTTextureLoadErrorLargerThanTile },
    };
    for (const auto& c : cases) {
        auto loaded = LTTileLoadPVRData(*tile, c.file.data(), c.file.size(), c.evenWidth);
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().code, c.code) << c.name;
    }
    EXPECT_FALSE(LTTileLoadPVRFile(*tile, 2, "/nonexistent/qv-textures/a.pvr.ccz", false));
}

// What the loader says: a wrong tag nothing; an error GL had before the upload, as that
// error; a file of several levels tries every level, and a context texture holds only the
// first, so the second fails with its level named.
TEST_F(World_LTTextureLoading, WhatTheUploadLogs)
{
    auto tile = LTContextAddTile(context, "t", 4, 4, kLTPixelFormatRGBA4444, 0);
    ASSERT_TRUE(tile);
    Ref<testsupport::LogLines> log = makeRef<testsupport::LogLines>();
    LLogger::sharedLogger().addReporter_withName(*log, "test");
    std::vector<uint8_t> badTag = markedPVR4444(4, 4);
    badTag[44] = 'X';
    EXPECT_FALSE(LTTileLoadPVRData(*tile, badTag.data(), badTag.size(), false));
    EXPECT_TRUE(log->lines.empty()) << log->lines.front();

    glEnable(0xFFFF); // an error left behind: GL_INVALID_ENUM
    const std::vector<uint8_t> good = markedPVR4444(4, 4);
    EXPECT_TRUE(LTTileLoadPVRData(*tile, good.data(), good.size(), false));
    EXPECT_TRUE(log->mentions("OpenGL error 0x0500 in LTLoadPVRData")) << ::testing::PrintToString(log->lines);

    // The same picture with a second level of 2 x 2 after it.
    std::vector<uint8_t> twoLevels = good;
    twoLevels.resize(twoLevels.size() + 2 * 2 * 2, 0xFF);
    const uint32_t dataLength = 4 * 4 * 2 + 2 * 2 * 2;
    std::memcpy(twoLevels.data() + 20, &dataLength, 4);
    log->lines.clear();
    auto loaded = LTTileLoadPVRData(*tile, twoLevels.data(), twoLevels.size(), false);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log->mentions("engine: TexturePVR: Error uploading compressed texture level: 1 . glError: 0x"))
        << ::testing::PrintToString(log->lines);
    LLogger::sharedLogger().removeReporterNamed("test");
}

// The container readers refuse a damaged file with the line that names its fault.
TEST(World_LTContainerReaders, DamagedFilesAreRefusedWithTheirOwnLine)
{
    testsupport::TemporaryFolder folder("ccz");
    const std::vector<uint8_t> body(100, 7);
    std::vector<uint8_t> packed(compressBound(uLong(body.size())));
    uLongf packedLength = uLongf(packed.size());
    ASSERT_EQ(compress(packed.data(), &packedLength, body.data(), uLong(body.size())), Z_OK);
    packed.resize(packedLength);
    auto ccz = [&](uint16_t compression, uint16_t version, uint32_t length, const char* magic = "CCZ!") {
        std::vector<uint8_t> file(16, 0);
        std::memcpy(file.data(), magic, 4);
        file[4] = uint8_t(compression >> 8), file[5] = uint8_t(compression);
        file[6] = uint8_t(version >> 8), file[7] = uint8_t(version);
        for (int i = 0; i < 4; ++i)
            file[12 + i] = uint8_t(length >> (24 - 8 * i));
        file.insert(file.end(), packed.begin(), packed.end());
        return file;
    };
    std::vector<uint8_t> damagedBody = ccz(0, 2, 100);
    damagedBody[20] ^= 0xFF;
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* line;
    } cases[] = {
        { "good", ccz(0, 2, 100), nullptr },
        { "another magic", ccz(0, 2, 100, "CCX!"), "engine: Invalid CCZ file" },
        { "version 3", ccz(0, 3, 100), "engine: Unsupported CCZ header format" },
        { "another compression", ccz(1, 2, 100), "engine: CCZ Unsupported compression method" },
        { "a length it cannot hold", ccz(0, 2, 0xFFFFFFF0u), "engine: CCZ: Failed to allocate memory for texture" },
        { "a damaged body", damagedBody, "engine: CCZ: Failed to uncompress data" },
    };
    Ref<testsupport::LogLines> log = makeRef<testsupport::LogLines>();
    LLogger::sharedLogger().addReporter_withName(*log, "test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (folder / "t.ccz").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()), c.file.size());
        log->lines.clear();
        ccBuffer data;
        const int64_t length = ltInflateCCZFile(path.c_str(), &data);
        if (!c.line) {
            EXPECT_EQ(length, 100);
            EXPECT_TRUE(log->lines.empty());
        } else {
            EXPECT_EQ(length, -1);
            EXPECT_EQ(log->lines, std::vector<std::string> { c.line });
        }
    }
    ccBuffer data;
    EXPECT_EQ(ltInflateCCZFile((folder / "missing.ccz").string().c_str(), &data), -1);
    EXPECT_TRUE(log->mentions("engine: Error loading CCZ compressed file"));
    const std::string notGzip = (folder / "t.gz").string();
    std::ofstream(notGzip, std::ios::binary) << "\x1f\x8b this is not a deflate stream at all";
    log->lines.clear();
    EXPECT_EQ(ltInflateGZipFile(notGzip.c_str(), &data), -1);
    EXPECT_TRUE(log->mentions("engine: ZipUtils: error in gzread")) << ::testing::PrintToString(log->lines);
    LLogger::sharedLogger().removeReporterNamed("test");
}

TEST(World_LTTexturePixelFormats, PVRTypesMapToTexturePixelFormats)
{
    const std::pair<uint32_t, uint32_t> cases[]
        = { { 0x10, 7 }, { 0x11, 8 }, { 0x12, 1 }, { 0x13, 2 }, { 0x15, 3 }, { 0x1B, 4 }, { 0x16, 5 }, { 0x17, 6 },
              { 0x18, 10 }, { 0x19, 9 }, { 0x1A, 1 }, { 0x14, kLTPixelFormatUnknown } };
    for (const auto& [pvr, format] : cases) {
        EXPECT_EQ(LTTexturePixelFormatForPVRFormat(pvr), format) << pvr;
    }
}
