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
