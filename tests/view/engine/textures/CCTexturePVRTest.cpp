/*
 * Builds PVR files byte by byte, plain or wrapped in gzip or CCZ, and checks what the loader makes
 * of them: size, format, mipmap lengths, pixels, or a refusal. The helpers stack up: levelData
 * makes the pixels, pvrFile puts a header before them, and cczFile or writeGZipFile wraps the
 * result. Most cases go through a file and a GL upload, while the level counting case parses in
 * memory only. Cases that depend on the device pin a changed copy of its capabilities, and
 * TearDown unpins them.
 */
#include "view/engine/textures/CCTexturePVR.h"

#include "view/engine/director/CCConfiguration.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "support/SpriteTestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string pvrTempPath(const std::string& name)
{
    return std::string(std::getenv("QUILLVALE_HOME")) + "/" + name;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // loader finds the whole file. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // Lowest byte first, whatever the byte order of the machine: 300 becomes 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// The header fields a case may want to change; the defaults describe a valid RGBA8888 file with
// alpha. Cases use designated initialisers, which must follow the order of declaration.
struct PVRHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelType = 0x12;
    uint32_t alphaMask = 0xFF;
    uint32_t tag = 0x21525650;
    // Signed and 64 bits wide, so that -1 can mark the default while every 32-bit length, such as
    // 0xFFFFFFF0, can still be written as a false claim.
    int64_t dataLength = -1; // -1: the length of the data written
};

// A PVR v2 file: the header, then `data` (levels back to back).
std::vector<uint8_t> pvrFile(const PVRHeader& header, const std::vector<uint8_t>& data)
{
    // The 52 header bytes start as zero, so fields without a put32 below are written as 0.
    std::vector<uint8_t> file(52, 0);
    put32(file, 0, 52);
    put32(file, 4, header.height);
    put32(file, 8, header.width);
    put32(file, 16, header.pixelType);
    put32(file, 20, header.dataLength < 0 ? uint32_t(data.size()) : uint32_t(header.dataLength));
    put32(file, 40, header.alphaMask);
    put32(file, 44, header.tag);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Level bytes as the files lay them out: each level at least 2 x 2 pixels, the
// picture in its top left corner; byte i of level L is (L * 64 + i) & 0xFF.
std::vector<uint8_t> levelData(uint32_t width, uint32_t height, uint32_t bytesPerPixel, int levels)
{
    std::vector<uint8_t> data;
    for (int level = 0; level < levels; ++level) {
        // Only the storage is raised to 2 x 2; the size itself goes on halving down to 1. For 4 x
        // 2 at 4 bytes the levels are 32 bytes, then 16 for 2 x 1 and 16 for 1 x 1.
        size_t length = size_t(std::max(width, 2u)) * std::max(height, 2u) * bytesPerPixel;
        for (size_t i = 0; i < length; ++i)
            data.push_back(uint8_t(level * 64 + i));
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return data;
}

std::vector<uint8_t> cczFile(const std::vector<uint8_t>& content)
{
    uLongf length = compressBound(uLong(content.size()));
    std::vector<uint8_t> body(length);
    // Takes the room in body through length and returns the compressed size there, so only that
    // part is copied into the file below.
    compress(body.data(), &length, content.data(), uLong(content.size()));
    std::vector<uint8_t> file = { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0 };
    // Highest byte first, at bytes 12 to 15 of the file; the damaged-file case relies on byte 15
    // being the lowest one.
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(uint8_t(content.size() >> shift));
    file.insert(file.end(), body.begin(), body.begin() + long(length));
    return file;
}

void writeGZipFile(const std::string& path, const std::vector<uint8_t>& content)
{
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, content.data(), unsigned(content.size()));
    // Closing writes out what zlib still buffers and the gzip trailer; until then the file is
    // incomplete.
    gzclose(file);
}

class Engine_CCTexturePVR : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    // Unpinning comes with a purge because the configuration would otherwise keep the values it
    // read while they were pinned, and the next case would see them.
    void TearDown() override
    {
        platform::GLCapabilities::unpin();
        CCConfiguration::purgeSharedConfiguration();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    static void pinCapabilities(bool npot, bool pvrtc)
    {
        // Starts from what the real context reports, so just the two flags under test differ from
        // the device.
        platform::GLCapabilities capabilities = SpriteGL::context()->capabilities();
        capabilities.supportsNPOT = npot;
        capabilities.supportsPVRTC = pvrtc;
        platform::GLCapabilities::pin(capabilities);
        CCConfiguration::purgeSharedConfiguration(); // the configuration reads them once
    }

    // Cases reuse names, and each call overwrites the file before loading it. The result is empty
    // when the loader refuses the file.
    static Ref<CCTexturePVR> loadFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = pvrTempPath(name);
        writeFile(path, bytes);
        return CCTexturePVR::pvrTextureWithContentsOfFile(path);
    }
};

} // namespace

TEST_F(Engine_CCTexturePVR, EveryContainerGivesTheSamePixelsAndLevels)
{
    std::vector<uint8_t> data = levelData(4, 2, 4, 3);
    std::vector<uint8_t> pvr = pvrFile({ .width = 4, .height = 2 }, data);
    std::string plain = pvrTempPath("tex.pvr");
    std::string gzip = pvrTempPath("tex.pvr.GZ"); // the suffix is matched without regard to case
    std::string ccz = pvrTempPath("tex.pvr.ccz");
    writeFile(plain, pvr);
    writeGZipFile(gzip, pvr);
    writeFile(ccz, cczFile(pvr));
    // Level 0 alone: 4 * 2 pixels of 4 bytes are the first 32 of the 64 data bytes.
    std::vector<uint8_t> expected(data.begin(), data.begin() + 4 * 2 * 4);

    for (const std::string& path : { plain, gzip, ccz, "file://" + plain }) {
        SCOPED_TRACE(path);
        Ref<CCTexturePVR> texture = path.starts_with("file:") ? CCTexturePVR::pvrTextureWithContentsOfURL(path)
                                                              : CCTexturePVR::pvrTextureWithContentsOfFile(path);
        ASSERT_TRUE(texture);
        EXPECT_TRUE(glIsTexture(texture->name()));
        EXPECT_EQ(texture->width(), 4u);
        EXPECT_EQ(texture->height(), 2u);
        EXPECT_EQ(texture->format(), kTexturePixelFormat_RGBA8888);
        EXPECT_TRUE(texture->hasAlpha());
        // 4 x 2, then 2 x 1 and 1 x 1 each stored as 2 x 2.
        ASSERT_EQ(texture->numberOfMipmaps(), 3);
        EXPECT_EQ(texture->mipmapLength(0), 32u);
        EXPECT_EQ(texture->mipmapLength(1), 16u);
        EXPECT_EQ(texture->mipmapLength(2), 16u);
        EXPECT_EQ(testsupport::readTextureLevel0(texture->name(), 4, 2), expected);
    }
    // A URL that is not a file URL is refused.
    EXPECT_FALSE(CCTexturePVR::pvrTextureWithContentsOfURL("http://example.com/tex.pvr"));
}

TEST_F(Engine_CCTexturePVR, PixelTypesMapToEngineFormats)
{
    // Pairs the type number in the header with the bytes per pixel needed to build the data and
    // the format expected back.
    struct Case {
        uint32_t pixelType;
        uint32_t bytesPerPixel;
        TexturePixelFormat format;
    } cases[] = {
        { 0x10, 2, kTexturePixelFormat_RGBA4444 },
        { 0x11, 2, kTexturePixelFormat_RGB5A1 },
        { 0x12, 4, kTexturePixelFormat_RGBA8888 },
        { 0x13, 2, kTexturePixelFormat_RGB565 },
        { 0x15, 3, kTexturePixelFormat_RGB888 },
        { 0x1B, 1, kTexturePixelFormat_A8 },
        { 0x16, 1, kTexturePixelFormat_I8 },
        { 0x17, 2, kTexturePixelFormat_AI88 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelType);
        // An alpha mask of 0 means no alpha even for formats that have room for it, so hasAlpha is
        // false in every row. The four levels are 8, 4, 2 and 1 pixels wide, the last stored as 2
        // x 2.
        Ref<CCTexturePVR> texture = loadFile("types.pvr",
            pvrFile({ .width = 8, .height = 8, .pixelType = c.pixelType, .alphaMask = 0 },
                levelData(8, 8, c.bytesPerPixel, 4)));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->format(), c.format);
        EXPECT_FALSE(texture->hasAlpha());
        EXPECT_EQ(texture->numberOfMipmaps(), 4);
    }
}

TEST_F(Engine_CCTexturePVR, BGRAFilesLoadWhereTheDeviceHasBGRA)
{
    std::vector<uint8_t> file = pvrFile({ .width = 2, .height = 2, .pixelType = 0x1A }, levelData(2, 2, 4, 2));
    platform::GLCapabilities capabilities = SpriteGL::context()->capabilities();
    for (bool supported : { false, true }) {
        // Pinning can claim a feature but cannot give it to the context, so the supported pass
        // runs only where the context really has it.
        if (supported && !capabilities.supportsBGRA8888)
            continue;
        capabilities.supportsBGRA8888 = supported;
        platform::GLCapabilities::pin(capabilities);
        CCConfiguration::purgeSharedConfiguration();
        Ref<CCTexturePVR> texture = loadFile("bgra.pvr", file);
        EXPECT_EQ(bool(texture), supported);
        if (texture) {
            EXPECT_EQ(texture->format(), kTexturePixelFormat_RGBA8888);
            // Blue and red trade places on the way in.
            std::vector<uint8_t> pixels = testsupport::readTextureLevel0(texture->name(), 2, 2);
            // The first pixel is stored as 0, 1, 2, 3 in the order blue, green, red, alpha. Read
            // back as RGBA it starts with red, which is 2, and has blue, 0, in third place.
            EXPECT_EQ(pixels[0], 2);
            EXPECT_EQ(pixels[2], 0);
        }
    }
}

TEST_F(Engine_CCTexturePVR, LevelsAreCountedFromTheDataAndClippedToIt)
{
    // 256 x 256 RGBA8888 with its real 9 levels: 1 x 1 counts as 2 x 2 and is clipped to 4 bytes.
    uint32_t real = 0;
    // Adds up 262144 + 65536 + ... + 4 = 349524 bytes. The unsigned side ends the loop by reaching
    // 0 after 1.
    for (uint32_t side = 256; side >= 1; side /= 2)
        real += side * side * 4;
    std::vector<uint8_t> file = pvrFile({ .width = 256, .height = 256 }, std::vector<uint8_t>(real, 1));
    CCTexturePVR parser;
    // Parses from memory without creating a texture, so level lengths can be checked apart from
    // any upload.
    ASSERT_TRUE(parser.unpackPVRData_PVRLen(file.data(), uint32_t(file.size())));
    std::vector<uint32_t> lengths;
    for (int level = 0; level < parser.numberOfMipmaps(); ++level)
        lengths.push_back(parser.mipmapLength(level));
    EXPECT_EQ(lengths, (std::vector<uint32_t> { 262144, 65536, 16384, 4096, 1024, 256, 64, 16, 4 }));

    // A 2 x 2 PVRTC 4 bpp level still takes 2 x 2 blocks: 32 bytes, fewer when the data ends.
    for (uint32_t dataLength : { 32u, 20u }) {
        // Both lengths give one level: 32 bytes fill it exactly, and 20 are taken as they are.
        std::vector<uint8_t> pvrtc
            = pvrFile({ .width = 2, .height = 2, .pixelType = 0x19 }, std::vector<uint8_t>(dataLength, 0));
        CCTexturePVR compressed;
        ASSERT_TRUE(compressed.unpackPVRData_PVRLen(pvrtc.data(), uint32_t(pvrtc.size())));
        EXPECT_EQ(compressed.numberOfMipmaps(), 1);
        EXPECT_EQ(compressed.mipmapLength(0), dataLength);
        EXPECT_EQ(compressed.format(), kTexturePixelFormat_PVRTC4);
    }
}

TEST_F(Engine_CCTexturePVR, PVRTCIsDecodedWithoutDeviceSupport)
{
    // Non-power-of-two support stays on, so the missing PVRTC support is the one thing being tried
    // here.
    pinCapabilities(true, false);
    std::vector<uint8_t> data(8 * 4, 0); // 8 x 8: 2 x 2 blocks of 4 bpp, or 1 (raised to 2) x 2 of 2 bpp
    for (uint32_t pixelType : { 0x18u, 0x19u }) {
        SCOPED_TRACE(pixelType);
        Ref<CCTexturePVR> texture
            = loadFile("pvrtc.pvr", pvrFile({ .width = 8, .height = 8, .pixelType = pixelType }, data));
        ASSERT_TRUE(texture);
        EXPECT_NE(texture->name(), 0u);
        // The format still names the compressed type of the file, although the pixels were decoded
        // for the upload.
        EXPECT_EQ(texture->format(), pixelType == 0x19 ? kTexturePixelFormat_PVRTC4 : kTexturePixelFormat_PVRTC2);
    }
}

TEST_F(Engine_CCTexturePVR, NonPowerOfTwoSizesNeedDeviceSupport)
{
    std::vector<uint8_t> file = pvrFile({ .width = 300, .height = 200 }, levelData(300, 200, 4, 1));
    // Only the first flag changes between the two loads of the same bytes, so it alone decides the
    // outcome.
    pinCapabilities(false, false);
    EXPECT_FALSE(loadFile("npot.pvr", file));
    pinCapabilities(true, false);
    Ref<CCTexturePVR> texture = loadFile("npot.pvr", file);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 300u);
}

TEST_F(Engine_CCTexturePVR, DamagedFilesAreRefused)
{
    std::vector<uint8_t> data = levelData(4, 4, 4, 3);
    std::vector<uint8_t> good = pvrFile({ .width = 4, .height = 4 }, data);
    std::vector<uint8_t> truncatedCCZ = cczFile(good);
    // Cuts off the end of the zlib stream, including its checksum, while the header still
    // announces the full size.
    truncatedCCZ.resize(truncatedCCZ.size() - 10);
    std::vector<uint8_t> shortCCZ = cczFile(good);
    // Byte 15 is the lowest byte of the unpacked size. The file is 52 + 96 = 148 bytes, so it
    // becomes 149 without a carry.
    shortCCZ[15] += 1; // the header claims one byte more than the stream holds
    // Each row spoils one thing. Some aim at 32-bit arithmetic: 0xFFFFFFF0 + 52 wraps to 36, and
    // 2^30 * 2^30 wraps to 0, so a careless bounds check would let them pass. A data length of 40
    // cannot hold the 64 bytes of the first 4 x 4 level. For 1 x 1, each level counts as 16 bytes,
    // so 17 * 16 bytes ask for 17 levels.
    struct Case {
        const char* name;
        const char* file;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "empty", "a.pvr", {} },
        { "truncated header", "a.pvr", std::vector<uint8_t>(good.begin(), good.begin() + 40) },
        { "wrong tag", "a.pvr", pvrFile({ .width = 4, .height = 4, .tag = 0x3F525650 }, data) },
        { "unknown pixel type", "a.pvr", pvrFile({ .width = 4, .height = 4, .pixelType = 0x14 }, data) },
        { "truncated data", "a.pvr", std::vector<uint8_t>(good.begin(), good.end() - 20) },
        { "data length beyond the file", "a.pvr",
            pvrFile({ .width = 4, .height = 4, .dataLength = int64_t(data.size()) + 1 }, data) },
        { "huge data length", "a.pvr", pvrFile({ .width = 4, .height = 4, .dataLength = 0xFFFFFFF0 }, data) },
        { "level cut short by the data length", "a.pvr", pvrFile({ .width = 4, .height = 4, .dataLength = 40 }, data) },
        { "huge size on little data", "a.pvr", pvrFile({ .width = 1u << 30, .height = 1u << 30 }, data) },
        { "no pixel data", "a.pvr", pvrFile({ .width = 4, .height = 4 }, {}) },
        { "more levels than the table holds", "a.pvr",
            pvrFile({ .width = 1, .height = 1 }, std::vector<uint8_t>(17 * 16, 0)) },
        { "truncated ccz", "a.pvr.ccz", truncatedCCZ },
        { "ccz length mismatch", "a.pvr.ccz", shortCCZ },
        { "plain file named ccz", "a.pvr.ccz", good },
        { "plain file named gz", "a.pvr.gz", std::vector<uint8_t>(good.begin(), good.begin() + 40) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(loadFile(c.file, c.bytes));
    }
    EXPECT_FALSE(CCTexturePVR::pvrTextureWithContentsOfFile(pvrTempPath("missing.pvr")));
    EXPECT_TRUE(loadFile("a.pvr", good)); // the same writer makes loadable files
}

TEST_F(Engine_CCTexturePVR, RetainedNameOutlivesTheLoader)
{
    std::vector<uint8_t> file = pvrFile({ .width = 2, .height = 2 }, levelData(2, 2, 4, 2));
    GLuint kept = 0;
    GLuint dropped = 0;
    {
        // Two loads of one file give two separate GL names, which differ here only in the retain
        // flag.
        Ref<CCTexturePVR> keeper = loadFile("k.pvr", file);
        Ref<CCTexturePVR> other = loadFile("k.pvr", file);
        ASSERT_TRUE(keeper && other);
        keeper->setRetainName(true);
        // The names are copied out while the loaders live, because both loaders are gone at the
        // end of this block.
        kept = keeper->name();
        dropped = other->name();
    }
    EXPECT_TRUE(glIsTexture(kept));
    EXPECT_FALSE(glIsTexture(dropped));
    // With the name retained, deleting the texture falls to whoever took the name, here the test.
    glDeleteTextures(1, &kept);
}
