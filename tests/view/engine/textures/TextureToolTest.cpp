// Runs the built qv-texture and loads what it writes with the engine's own loaders.

#include "view/engine/textures/CCTexturePVR.h"
#include "view/engine/textures/ZipUtils.h"

#include "platform/gl/GL.h"
#include "platform/graphics/Image.h"
#include "support/SpriteTestSupport.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

#ifdef QV_TEXTURE_TOOL
const char* const kTool = QV_TEXTURE_TOOL;
#else
// With no tool built the pointer is null. SetUp skips the tests then, so runTool never builds a
// string from it.
const char* const kTool = nullptr;
#endif

// QUILLVALE_HOME must be set before this is called, as a std::string cannot be made from the null
// that getenv gives for an unset variable.
std::string tempPath(const std::string& name)
{
    return std::string(std::getenv("QUILLVALE_HOME")) + "/" + name;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed size or
// content check in the caller.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeToolInput(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Opening truncates what was there. The temporary stream closes at the end of the statement,
    // so the bytes are in the file before the tool is started.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The tool's exit status; its messages go to the test log.
int runTool(const std::string& arguments)
{
    // Only the tool's own path is quoted here. Callers put single quotes round their paths and may
    // add redirections, which the shell carries out.
    int status = std::system(("'" + std::string(kTool) + "' " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 4 x 2, rows top first: distinct colours, a half transparent pixel and a clear one.
const std::vector<uint8_t> kPixels = {
    255, 0, 0, 255, /**/ 0, 255, 0, 255, /**/ 0, 0, 255, 255, /**/ 200, 100, 50, 128, //
    255, 255, 255, 0, /**/ 16, 32, 48, 64, /**/ 1, 2, 3, 4, /**/ 0, 0, 0, 255, //
};

// Puts kPixels into a PNG under the test directory and returns its path. Calling it again with the
// same name replaces the file.
std::string writePNG(const std::string& name)
{
    platform::Image image(4, 2, kPixels);
    auto png = image.pngData();
    EXPECT_TRUE(png);
    std::string path = tempPath(name);
    writeToolInput(path, *png);
    return path;
}

// The tests share one SpriteGL session, so TearDown checks for GL errors after each of them,
// before the next could inherit one.
class Tools_Texture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void SetUp() override
    {
        if (!kTool)
            GTEST_SKIP() << "qv-texture is not built";
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

} // namespace

TEST_F(Tools_Texture, EachFormatLoadsWithItsSizeAndPixels)
{
    std::string png = writePNG("in.png");
    // The 16-bit values are stored low byte first. For 200, 100, 50, 128 the rgba4444 nibbles are
    // C, 6, 3, 8, so 0xC638 is kept as 38 C6. In rgb565 the channels become 25, 25 and 6, which
    // pack to 0xCB26, kept as 26 CB. The a8 format keeps the alpha alone.
    struct Case {
        const char* name;
        TexturePixelFormat format;
        uint32_t bytesPerPixel;
        bool hasAlpha;
        std::vector<uint8_t> firstPixel; // pure red
        std::vector<uint8_t> fourthPixel; // 200, 100, 50, 128
    } cases[] = {
        { "rgba8888", kTexturePixelFormat_RGBA8888, 4, true, { 255, 0, 0, 255 }, { 200, 100, 50, 128 } },
        { "rgba4444", kTexturePixelFormat_RGBA4444, 2, true, { 0x0F, 0xF0 }, { 0x38, 0xC6 } },
        { "rgb565", kTexturePixelFormat_RGB565, 2, false, { 0x00, 0xF8 }, { 0x26, 0xCB } },
        { "a8", kTexturePixelFormat_A8, 1, true, { 255 }, { 128 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = tempPath(std::string("tex-") + c.name + ".pvr");
        ASSERT_EQ(runTool(std::string("--format ") + c.name + " '" + png + "' '" + out + "'"), 0);
        Ref<CCTexturePVR> texture = CCTexturePVR::pvrTextureWithContentsOfFile(out);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), 4u);
        EXPECT_EQ(texture->height(), 2u);
        EXPECT_EQ(texture->format(), c.format);
        EXPECT_EQ(texture->hasAlpha(), c.hasAlpha);
        // Fatal, because the next line asks for the length of level 0.
        ASSERT_EQ(texture->numberOfMipmaps(), 1);
        EXPECT_EQ(texture->mipmapLength(0), 8 * c.bytesPerPixel);

        std::vector<uint8_t> file = readFile(out);
        // A 52-byte header and eight pixels: 84 bytes for rgba8888, 68 for the 16-bit formats, 60
        // for a8. It is fatal because pixel() below slices the file without checking its bounds.
        ASSERT_EQ(file.size(), 52 + 8 * c.bytesPerPixel);
        auto pixel = [&](size_t index) {
            auto start = file.begin() + long(52 + index * c.bytesPerPixel);
            return std::vector<uint8_t>(start, start + long(c.bytesPerPixel));
        };
        EXPECT_EQ(pixel(0), c.firstPixel);
        EXPECT_EQ(pixel(3), c.fourthPixel);
        // Only this format keeps all 8 bits of each channel, so only here can the texture be
        // compared directly with the source picture.
        if (c.format == kTexturePixelFormat_RGBA8888) {
            EXPECT_EQ(testsupport::readTextureLevel0(texture->name(), 4, 2), kPixels);
        }
    }
}

TEST_F(Tools_Texture, PVRTCIsWrittenForTheEngineToDecode)
{
    // 16 x 16: an opaque top half and a half transparent bottom half.
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            if (y < 8)
                rgba.insert(rgba.end(), { 20, 60, 100, 255 });
            else
                rgba.insert(rgba.end(), { 240, 200, 100, 136 });
        }
    }
    std::string png = tempPath("pvrtc-in.png");
    writeToolInput(png, *platform::Image(16, 16, rgba).pngData());
    // The expected colours are worked out here, apart from the tool, with rounding to nearest: 240
    // at alpha 136 gives (32640 + 127) / 255 = 128. The inner loop stops before alpha, so the
    // factor stays the same for all three colours.
    std::vector<uint8_t> premultiplied = rgba;
    for (size_t i = 0; i < premultiplied.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            premultiplied[i + c] = uint8_t((premultiplied[i + c] * premultiplied[i + 3] + 127) / 255);

    for (uint32_t bpp : { 4u, 2u }) {
        SCOPED_TRACE(bpp);
        std::string out = tempPath("pvrtc" + std::to_string(bpp) + ".pvr.ccz");
        // The .ccz ending also wraps the file in CCZ, so loading it goes through inflating as well
        // as decoding.
        ASSERT_EQ(runTool("--premultiply --format pvrtc" + std::to_string(bpp) + " '" + png + "' '" + out + "'"), 0);
        Ref<CCTexturePVR> texture = CCTexturePVR::pvrTextureWithContentsOfFile(out);
        ASSERT_TRUE(texture); // the GL here has no PVRTC: decoded on the way up
        EXPECT_EQ(texture->format(), bpp == 4 ? kTexturePixelFormat_PVRTC4 : kTexturePixelFormat_PVRTC2);
        EXPECT_TRUE(texture->hasAlpha());
        ASSERT_EQ(texture->numberOfMipmaps(), 1);
        // 256 pixels at 4 bits take 128 bytes, at 2 bits 64. This is the length of the compressed
        // data, not of the decoded pixels.
        EXPECT_EQ(texture->mipmapLength(0), bpp == 4 ? 128u : 64u);
        std::vector<uint8_t> shown = testsupport::readTextureLevel0(texture->name(), 16, 16);
        // Fatal, as the loop below uses one index for both vectors.
        ASSERT_EQ(shown.size(), premultiplied.size());
        // PVRTC is lossy, so the largest difference found on a single channel is held to a limit
        // instead of asking for equal bytes.
        int worst = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            worst = std::max(worst, std::abs(int(shown[i]) - int(premultiplied[i])));
        // Translucent colours keep 4 bits (steps of 17), kept within their alpha.
        EXPECT_LE(worst, 24);
    }

    // An opaque picture is written without alpha; PVRTC needs sides that are powers of two.
    std::string opaque = tempPath("opaque.png");
    // All bytes are 255, so alpha is full throughout and the tool can leave it out.
    writeToolInput(opaque, *platform::Image(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)).pngData());
    std::string out = tempPath("opaque.pvr");
    ASSERT_EQ(runTool("--format pvrtc4 '" + opaque + "' '" + out + "'"), 0);
    Ref<CCTexturePVR> texture = CCTexturePVR::pvrTextureWithContentsOfFile(out);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(texture->hasAlpha());
    std::string uneven = tempPath("uneven.png");
    writeToolInput(uneven, *platform::Image(12, 8, std::vector<uint8_t>(12 * 8 * 4, 255)).pngData());
    // The width 12 is not a power of two. The command line itself is correct, so the exit code is
    // 1, the one for a picture that cannot be used, and not 2.
    EXPECT_EQ(runTool("--format pvrtc2 '" + uneven + "' '" + out + "' 2>/dev/null"), 1);
}

// CCZ can be asked for by the output's ending or by --ccz. Both ways must inflate to exactly the
// bytes of the plain PVR written from the same picture.
TEST_F(Tools_Texture, CCZHoldsTheSamePVRAndLoads)
{
    std::string png = writePNG("in.png");
    std::string plain = tempPath("same.pvr");
    std::string byName = tempPath("same.pvr.ccz");
    // The ending .bin says nothing about CCZ, so this file tests the option alone.
    std::string byOption = tempPath("same.bin");
    ASSERT_EQ(runTool("'" + png + "' '" + plain + "'"), 0);
    ASSERT_EQ(runTool("'" + png + "' '" + byName + "'"), 0);
    ASSERT_EQ(runTool("--ccz '" + png + "' '" + byOption + "'"), 0);

    std::vector<uint8_t> pvr = readFile(plain);
    for (const std::string& path : { byName, byOption }) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> file = readFile(path);
        // The header takes 16 bytes. The check is fatal so that the slice of the first eight stays
        // inside the file.
        ASSERT_GE(file.size(), 16u);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
            (std::vector<uint8_t> { 'C', 'C', 'Z', '!', 0, 0, 0, 2 }));
        ccBuffer inflated;
        int64_t length = ccInflateCCZFile(path.c_str(), &inflated);
        // The length must be known to be right before it is used to read from the buffer. A
        // failure would give -1.
        ASSERT_EQ(length, int64_t(pvr.size()));
        EXPECT_EQ(std::vector<uint8_t>(inflated.get(), inflated.get() + length), pvr);
    }
    Ref<CCTexturePVR> texture = CCTexturePVR::pvrTextureWithContentsOfFile(byName);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 4u);
    EXPECT_EQ(texture->height(), 2u);
    // No --format was passed, so this also fixes RGBA8888 as the tool's default.
    EXPECT_EQ(texture->format(), kTexturePixelFormat_RGBA8888);
    EXPECT_EQ(testsupport::readTextureLevel0(texture->name(), 4, 2), kPixels);
}

TEST_F(Tools_Texture, PremultiplyScalesColoursByAlpha)
{
    std::string png = writePNG("in.png");
    std::string out = tempPath("premultiplied.pvr");
    ASSERT_EQ(runTool("--premultiply '" + png + "' '" + out + "'"), 0);
    std::vector<uint8_t> file = readFile(out);
    ASSERT_EQ(file.size(), 52u + 32u);
    auto pixel = [&](size_t index) {
        // The default format has four bytes a pixel after the 52-byte header, so pixel 3 lies in
        // bytes 64 to 67.
        return std::vector<uint8_t>(file.begin() + long(52 + index * 4), file.begin() + long(56 + index * 4));
    };
    EXPECT_EQ(pixel(0), (std::vector<uint8_t> { 255, 0, 0, 255 }));
    // 200 * 128 / 255 is 100.4, stored as 100; 100 and 50 become 50 and 25 in the same way. Alpha
    // itself is not scaled.
    EXPECT_EQ(pixel(3), (std::vector<uint8_t> { 100, 50, 25, 128 }));
    // White with alpha 0 loses its colour completely and becomes four zero bytes.
    EXPECT_EQ(pixel(4), (std::vector<uint8_t> { 0, 0, 0, 0 }));
}

TEST_F(Tools_Texture, BadInvocationsFailWithoutTouchingTheOutput)
{
    std::string png = writePNG("in.png");
    std::string notPNG = tempPath("not.png");
    writeToolInput(notPNG, { 'h', 'e', 'l', 'l', 'o' });
    std::string damaged = tempPath("damaged.png");
    std::vector<uint8_t> cut = readFile(png);
    // Half of the file still starts with the PNG signature, so it gets past a look at the first
    // bytes, unlike the "hello" file.
    cut.resize(cut.size() / 2);
    writeToolInput(damaged, cut);
    std::string out = tempPath("kept.pvr");
    const std::vector<uint8_t> previous = { 'o', 'l', 'd' };

    // A file that cannot be used is a failure (1); a wrong command line a usage error (2).
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
    } cases[] = {
        { "missing input", "'" + tempPath("missing.png") + "' '" + out + "'", 1 },
        { "not a PNG", "'" + notPNG + "' '" + out + "'", 1 },
        { "damaged PNG", "'" + damaged + "' '" + out + "'", 1 },
        { "unknown format", "--format rgb888 '" + png + "' '" + out + "'", 2 },
        { "format without value", "'" + png + "' '" + out + "' --format", 2 },
        { "unknown option", "--flip '" + png + "' '" + out + "'", 2 },
        { "no output", "'" + png + "'", 2 },
        { "unwritable output", "'" + png + "' '" + tempPath("no/such/dir/out.pvr") + "'", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, so damage done by one run cannot hide or cause a failure
        // in the next.
        writeToolInput(out, previous);
        EXPECT_EQ(runTool(c.arguments + " 2>/dev/null"), c.exitCode);
        // A tool that opened its output before checking the input and options would leave this
        // file empty or partly written.
        EXPECT_EQ(readFile(out), previous);
    }
    EXPECT_EQ(runTool("--help >/dev/null"), 0);
}
