// Texture files end to end: pictures written by qv-texture as PVR in CCZ, loaded
// into GL textures, drawn and written back as PNG, by the engine and by the
// qv-texinfo probe; damaged files refused by both.

#include "view/engine/textures/CCTexture2D.h"

#include "platform/gl/GLImage.h"
#include "support/ByteCoding.h"
#include "support/ShellCommand.h"
#include "support/TextureTestSupport.h"
#include "view/engine/director/CCConfiguration.h"

#include <sys/wait.h>
#include <zlib.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

#ifdef QV_TEXTURE_TOOL
// The path is fixed when the tests are built. Without the macro the pointer stays null, and SetUp
// then skips the tests instead of letting run() build a command from it.
const char* const kWriter = QV_TEXTURE_TOOL;
#else
const char* const kWriter = nullptr;
#endif
#ifdef QV_TEXINFO_PROBE
const char* const kProbe = QV_TEXINFO_PROBE;
#else
const char* const kProbe = nullptr;
#endif

using testsupport::runShellCommand;
using testsupport::shellQuoted;

// 4 x 2, rows top first: primaries, a half transparent pixel, a clear one, odd values.
const std::vector<uint8_t> kPicture = {
    255, 0, 0, 255, /**/ 0, 255, 0, 255, /**/ 0, 0, 255, 255, /**/ 200, 100, 50, 128, //
    255, 255, 255, 0, /**/ 16, 32, 48, 64, /**/ 1, 2, 3, 4, /**/ 0, 0, 0, 255, //
};

// What a channel of `bits` bits shows as 8 bits (GL widens by repeating the top bits).
uint8_t widened(uint8_t value, int bits)
{
    // Keeps the top bits only, as storing the channel does: 200 at 5 bits leaves 25, at 4 bits 12.
    uint32_t kept = value >> (8 - bits);
    uint32_t result = kept << (8 - bits);
    // Fills the low bits that were cleared with copies of the kept ones. For 200 at 5 bits the
    // result starts at 200, shift is -2 and 25 >> 2 adds 6, giving 206. At 4 bits shift is 0 and
    // 12 joins 192, giving 204. A negative shift means that just the top of the copy still fits.
    for (int shift = 8 - 2 * bits; shift > -bits; shift -= bits)
        result |= shift >= 0 ? kept << shift : kept >> -shift;
    return uint8_t(result);
}

// The picture as a texture of the format shows it.
std::vector<uint8_t> expectedPixels(const std::string& format)
{
    // rgba8888 matches neither branch below and comes back unchanged. The fourth pixel, 200, 100,
    // 50, 128, becomes 204, 102, 51, 136 as rgba4444 and 206, 101, 49, 255 as rgb565, which has no
    // alpha and so shows opaque.
    std::vector<uint8_t> out = kPicture;
    for (size_t i = 0; i < out.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            uint8_t& v = out[i + size_t(c)];
            if (format == "rgba4444")
                v = widened(v, 4);
            else if (format == "rgb565")
                v = c == 3 ? 255 : widened(v, c == 1 ? 6 : 5);
        }
    }
    return out;
}

// A status of -1 stands for a program that did not exit by itself, so it cannot be mistaken for
// the exit codes 0, 1 and 2 that the tests expect.
struct ProbeRun {
    int status = -1;
    std::string output; // standard output and error together
};

// The arguments reach the shell as they are, so callers quote each path themselves. The program
// must not be null, which SetUp ensures.
ProbeRun run(const char* program, const std::string& arguments)
{
    int status = -1;
    std::string output = runShellCommand(shellQuoted(program) + " " + arguments + " 2>&1", &status);
    // The raw wait status holds an exit code only after a normal exit. A program killed by a
    // signal gives -1 here.
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, output };
}

// Builds a CCZ file whose header may lie: claimedLength is written as given, whatever the
// content's real size, while the body stays a complete zlib stream.
std::vector<uint8_t> cczOf(const std::vector<uint8_t>& content, uint32_t claimedLength)
{
    // compressBound gives the worst case. compress then lowers length to the bytes it used, and
    // only those are copied into the file below.
    uLongf length = compressBound(uLong(content.size()));
    std::vector<uint8_t> body(length);
    compress(body.data(), &length, content.data(), uLong(content.size()));
    // Four bytes of magic, compression type 0 and version 2 as big-endian 16-bit values, then four
    // zero bytes. The big-endian length that follows completes the 16-byte header.
    std::vector<uint8_t> file = { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0 };
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(uint8_t(claimedLength >> shift));
    file.insert(file.end(), body.begin(), body.begin() + long(length));
    return file;
}

// SpriteGL is opened once for the suite, not for each test, so a GL error left by one test could
// show up in the next. TearDown reads the error state after each test to pin it on the right one.
class Engine_TextureFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void SetUp() override
    {
        if (!kWriter || !kProbe)
            GTEST_SKIP() << "qv-texture or qv-texinfo is not built";
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    // A plain PVR file of the picture in `format`, as the writer makes it.
    static std::vector<uint8_t> pvrOf(const std::string& format)
    {
        std::string png = writeTestPNG("picture.png", 4, 2, kPicture);
        std::string out = textureTestPath("picture-" + format + ".pvr");
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function.
        EXPECT_EQ(run(kWriter, "--format " + format + " " + shellQuoted(png) + " " + shellQuoted(out)).status, 0);
        return readTestFile(out);
    }
};

} // namespace

// Follows one picture through each format and compares the pixels at the far end with
// expectedPixels, so the loss of bits is part of what is checked and not just tolerated.
TEST_F(Engine_TextureFiles, PictureSurvivesPVRInCCZToGLAndBackToPNG)
{
    std::string png = writeTestPNG("picture.png", 4, 2, kPicture);
    for (std::string format : { "rgba8888", "rgba4444", "rgb565" }) {
        SCOPED_TRACE(format);
        // The name's ending is what asks the writer for CCZ, as no option for it is passed.
        std::string ccz = textureTestPath("picture-" + format + ".pvr.ccz");
        ASSERT_EQ(run(kWriter, "--format " + format + " " + shellQuoted(png) + " " + shellQuoted(ccz)).status, 0);

        // The engine's way: texture object, drawn, written as PNG, read back.
        Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
        ASSERT_TRUE(texture->initWithPVRFile(ccz));
        EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(4, 2));
        platform::GLImage drawn { 4, 2, drawnPixels(*texture, 4, 2) };
        std::string back = textureTestPath("back-" + format + ".png");
        ASSERT_TRUE(drawn.writePNG(back));
        auto reread = platform::readPNG(back);
        ASSERT_TRUE(reread);
        // PNG keeps 8-bit channels exactly, so a difference here comes from writing, loading or
        // drawing the texture, not from the trip through the PNG.
        EXPECT_EQ(reread->rgba, expectedPixels(format));

        // The probe's way (once: each run starts a process and a GL context).
        if (format != "rgba4444")
            continue;
        std::string probed = textureTestPath("probed-" + format + ".png");
        ProbeRun info = run(kProbe, shellQuoted(ccz) + " --png " + shellQuoted(probed));
        ASSERT_EQ(info.status, 0) << info.output;
        // The kind names the outer container, not the PVR inside it.
        EXPECT_NE(info.output.find("kind: CCZ\n"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("width: 4\nheight: 2\n"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("levels: 1\n"), std::string::npos) << info.output;
        auto probedImage = platform::readPNG(probed);
        ASSERT_TRUE(probedImage);
        EXPECT_EQ(probedImage->rgba, expectedPixels(format));
    }
}

TEST_F(Engine_TextureFiles, ProbeDescribesEveryKindOfFile)
{
    std::vector<uint8_t> pvr = pvrOf("rgba4444");
    writeTestFile(textureTestPath("t.pvr"), pvr);
    writeTestFile(textureTestPath("t.pvr.gz"), testsupport::gzipBytes(pvr));
    // A 2 x 1 true-colour TGA, rows bottom-up, pixels blue-green-red-alpha.
    writeTestFile(textureTestPath("t.tga"),
        { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 8, 30, 20, 10, 255, 3, 2, 1, 255 });
    writeTestPNG("t.png", 4, 2, kPicture);
    struct Case {
        const char* file;
        const char* kind;
        const char* format;
        std::vector<uint8_t> firstPixels; // the top row's first pixel as drawn
    } cases[] = {
        { "t.pvr", "PVR", "RGBA4444", { 255, 0, 0, 255 } },
        { "t.pvr.gz", "gzip", "RGBA4444", { 255, 0, 0, 255 } },
        { "t.tga", "TGA", "RGBA8888", { 10, 20, 30, 255 } },
        { "t.png", "PNG", "RGBA8888", { 255, 0, 0, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string out = textureTestPath(std::string(c.file) + ".out.png");
        ProbeRun info = run(kProbe, shellQuoted(textureTestPath(c.file)) + " --png " + shellQuoted(out));
        ASSERT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find(std::string("kind: ") + c.kind + "\n"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find(std::string("format: ") + c.format + "\n"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("levels: 1\n"), std::string::npos) << info.output;
        // The raw pixel type is looked for only in the plain PVR case. The file was written as
        // rgba4444, and 0x10 is the type that goes with it.
        if (std::string(c.kind) == "PVR") {
            EXPECT_NE(info.output.find("pvr.pixelType: 0x10\n"), std::string::npos) << info.output;
        }
        auto image = platform::readPNG(out);
        ASSERT_TRUE(image);
        // One pixel, four bytes. Pure red suits the 4-bit files because 255 keeps 15 and widens
        // back to 255.
        EXPECT_EQ(std::vector<uint8_t>(image->rgba.begin(), image->rgba.begin() + 4), c.firstPixels);
    }
}

TEST_F(Engine_TextureFiles, DamagedFilesAreRefusedByTheEngineAndTheProbe)
{
    // The picture as an RGBA8888 PVR file: a 52-byte header and 32 bytes of pixels.
    std::vector<uint8_t> pvr(52, 0);
    // Pairs of byte offset and 32-bit value, stored little-endian by the loop: height 2 at 4,
    // width 4 at 8, 32 bytes of pixels at 20. The last value lands as 'P', 'V', 'R', '!' in bytes
    // 44 to 47.
    for (auto [offset, value] : { std::pair<size_t, uint32_t> { 0, 52 }, { 4, 2 }, { 8, 4 }, { 16, 0x12 }, { 20, 32 },
             { 40, 0xFF }, { 44, 0x21525650 } }) {
        for (int i = 0; i < 4; ++i)
            pvr[offset + size_t(i)] = uint8_t(value >> (8 * i));
    }
    pvr.insert(pvr.end(), kPicture.begin(), kPicture.end());
    writeTestFile(textureTestPath("sound.pvr"), pvr);
    // Without this check a mistake in the hand-made header would make the damaged cases below pass
    // for the wrong reason.
    ASSERT_TRUE(makeRef<CCTexture2D>()->initWithPVRFile(textureTestPath("sound.pvr"))); // undamaged, it loads
    // Takes the bytes by value, so each case changes one byte of its own copy and pvr and ccz stay
    // whole for the next.
    auto with = [](std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
        bytes[offset] = value;
        return bytes;
    };
    std::vector<uint8_t> ccz = cczOf(pvr, uint32_t(pvr.size()));
    std::vector<uint8_t> gz = testsupport::gzipBytes(pvr);
    // Some of the edits in numbers: byte 21 set to 0x10 turns the data length 32 into 4128, and
    // byte 11 set to 0x40 turns the width 4 into 1073741828. The TGA announces 100 x 100 pixels of
    // 4 bytes, 40000 in all, but holds 3. The claimed CCZ length 0x0F000000 is far more than
    // deflate can pack into a body made from 84 bytes.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool engineReadsIt; // a PVR container the texture object is asked to load
        bool probed; // also given to the probe (one of each kind: every run costs a process)
    } cases[] = {
        { "empty.pvr", {}, true, false },
        { "short-header.pvr", std::vector<uint8_t>(pvr.begin(), pvr.begin() + 40), true, false },
        { "truncated-pixels.pvr", std::vector<uint8_t>(pvr.begin(), pvr.end() - 1), true, true },
        { "wrong-tag.pvr", with(pvr, 47, '?'), true, false },
        { "data-length-lies.pvr", with(pvr, 21, 0x10), true, false },
        { "huge-size.pvr", with(pvr, 11, 0x40), true, false },
        { "unknown-type.pvr", with(pvr, 16, 0x14), true, false },
        { "truncated.pvr.ccz", std::vector<uint8_t>(ccz.begin(), ccz.end() - 5), true, false },
        { "length-too-long.pvr.ccz", cczOf(pvr, uint32_t(pvr.size() + 1)), true, true },
        { "length-too-short.pvr.ccz", cczOf(pvr, uint32_t(pvr.size() - 1)), true, false },
        { "length-beyond-deflate.pvr.ccz", cczOf(pvr, 0x0F000000), true, false }, // refused before allocating
        { "header-only.pvr.ccz", std::vector<uint8_t>(ccz.begin(), ccz.begin() + 16), true, false },
        { "version-3.pvr.ccz", with(ccz, 7, 3), true, false },
        { "compression-1.pvr.ccz", with(ccz, 5, 1), true, false },
        { "wrong-magic.pvr.ccz", with(ccz, 3, '?'), true, true },
        { "truncated.pvr.gz", std::vector<uint8_t>(gz.begin(), gz.end() - 12), true, true },
        { "pixels-missing.tga", { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 32, 0, 1, 2, 3 }, false, true },
        { "truncated.png", std::vector<uint8_t>({ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0 }), false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = textureTestPath(c.name);
        writeTestFile(path, c.bytes);
        if (c.engineReadsIt) {
            Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
            EXPECT_FALSE(texture->initWithPVRFile(path));
            // A refused file must leave the object without a GL texture name.
            EXPECT_EQ(texture->name(), 0u);
        }
        if (!c.probed)
            continue;
        // The ending is added to the whole name, so "truncated.png" gives "truncated.png.png" and
        // the output never shares a path with the damaged input.
        std::string out = textureTestPath(std::string(c.name) + ".png");
        ProbeRun info = run(kProbe, shellQuoted(path) + " --png " + shellQuoted(out));
        EXPECT_EQ(info.status, 1) << info.output;
        EXPECT_NE(info.output.find("qv-texinfo: "), std::string::npos) << info.output;
        // A failed run must not leave a picture behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // No file at all is a usage error, kept apart from the 1 that a file it cannot read gives.
    EXPECT_EQ(run(kProbe, "").status, 2);
}
