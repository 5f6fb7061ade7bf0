// qv-texinfo: prints what a texture file holds (container, PVR header, format,
// size, mip levels), loads it into a GL texture in a headless context, and with
// --png draws that texture and writes the result as PNG. A file the engine would
// refuse gives a message naming it and exit status 1.
//
// Given a texture catalog (plain or gzip), it lists the catalog's textures and
// frames with their rectangles; with --png it loads every texture into a texture
// context (names resolved under --root) and writes the first packed GL texture.

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Services.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Image.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/engine/textures/CCTexturePVR.h"
#include "view/engine/textures/TGAlib.h"
#include "view/engine/textures/ZipUtils.h"
#include "view/engine/textures/ccFileLoading.h"
#include "view/world/textures/LTResourcePath.h"
#include "view/world/textures/LTSpriteFrame.h"
#include "view/world/textures/LTTextureCatalog.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Both causes of failure share one exit status, so only the message on stderr tells them apart.
constexpr int kExitBadFile = platform::CommandLine::kFailure;
constexpr int kExitGL = platform::CommandLine::kFailure;
// Longest side accepted: 16384 passes and 16385 is refused, before a framebuffer of that size is
// asked for.
constexpr uint32_t kLargestSide = 16384;

enum class Kind { PVR, CCZ, GZip, TGA, PNG };

// Hands the status back so a caller can report and leave in one statement; the message goes to
// stderr, apart from the listing on stdout.
int fail(int status, const std::string& message)
{
    std::fprintf(stderr, "qv-texinfo: %s\n", message.c_str());
    return status;
}

// Builds the value byte by byte, so neither alignment nor the host's byte order matters: 34 00 00
// 00 gives 52. The caller makes sure four bytes are readable. Each byte is widened before its
// shift, since a high byte shifted by 24 would not fit a signed int.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The same for the CCZ header, which is big-endian: 00 01 00 00 gives 65536.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Ignores case in the text only, so the suffix must be passed in lower case: "A.TGA" matches
// ".tga".
bool endsWith(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    // Without this check the index below would wrap around for a text shorter than the suffix.
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps bytes above 0x7F from reaching tolower as negative values, which it does
        // not allow.
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    }
    return true;
}

const char* formatName(TexturePixelFormat format)
{
    // Indexed by the enum's value, so the order here has to follow the enum, and a format added
    // after PVRTC2 needs both a name and a new upper bound below.
    static const char* const names[]
        = { "Automatic", "RGBA8888", "RGB565", "RGB888", "A8", "I8", "AI88", "RGBA4444", "RGB5A1", "PVRTC4", "PVRTC2" };
    return format >= 0 && format <= kTexturePixelFormat_PVRTC2 ? names[format] : "unknown";
}

// Goes by the content first and by the file name last: a PNG named "x.tga" is still a PNG. TGA is
// known by its suffix alone, so a file with no match in its bytes and another suffix gives
// nullopt.
std::optional<Kind> kindOf(const std::string& path, std::span<const uint8_t> bytes)
{
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "CCZ!", 4) == 0)
        return Kind::CCZ;
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B)
        return Kind::GZip;
    if (platform::Image::formatOfData(bytes) == platform::ImageFormat::PNG)
        return Kind::PNG;
    // The tag fills bytes 44 to 47, hence the 48. A file of 48 to 51 bytes therefore counts as PVR
    // here and is refused later as a truncated header.
    if (bytes.size() >= 48 && std::memcmp(bytes.data() + 44, "PVR!", 4) == 0)
        return Kind::PVR;
    if (endsWith(path, ".tga"))
        return Kind::TGA;
    return std::nullopt;
}

// Prints the PVR header fields as stored; the loader decides what it accepts.
void printPVRHeader(std::span<const uint8_t> pvr)
{
    // The reads below reach up to byte 47, so a full header of 52 bytes covers them. A short one
    // is only reported here; run() turns it into a failure.
    if (pvr.size() < 52) {
        std::printf("pvr.header: truncated (%zu bytes)\n", pvr.size());
        return;
    }
    const uint8_t* h = pvr.data();
    std::printf("pvr.headerLength: %u\n", le32(h));
    std::printf("pvr.height: %u\n", le32(h + 4));
    std::printf("pvr.width: %u\n", le32(h + 8));
    std::printf("pvr.mipLevels: %u\n", le32(h + 12));
    // Only the low byte of this word is the pixel type; the mask drops the flags stored above it.
    std::printf("pvr.pixelType: 0x%02X\n", le32(h + 16) & 0xFF);
    std::printf("pvr.dataLength: %u\n", le32(h + 20));
    std::printf("pvr.bitsPerPixel: %u\n", le32(h + 24));
    std::printf("pvr.alphaMask: 0x%08X\n", le32(h + 40));
    // The tag has no terminating zero, so the precision stops printf after four characters.
    std::printf("pvr.tag: %.4s\n", reinterpret_cast<const char*>(h + 44));
}

// Draws the texture's picture 1:1 into the context's framebuffer and reads it back.
platform::Expected<platform::GLImage> renderTexture(platform::GLContext& context, CCTexture2D& texture)
{
    GLsizei width = GLsizei(context.width());
    GLsizei height = GLsizei(context.height());
    // With blending off and GL_REPLACE set below, texels reach the framebuffer with their own
    // colour and alpha, not mixed with the clear colour.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left.
    glOrthof(0, GLfloat(width), 0, GLfloat(height), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    texture.setAliasTexParameters(); // texel for pixel
    // The rectangle covers the whole framebuffer, so the drawing is 1:1 only if the caller made
    // the context as large as the picture; another size would scale it.
    texture.drawInRect(CGRectMake(0, 0, float(width), float(height)));
    glDisableClientState(GL_COLOR_ARRAY);
    return context.readPixels();
}

// Either a texture with an empty error, or a null texture with the reason; run() tests the
// texture.
struct Loaded {
    Ref<CCTexture2D> texture;
    std::string error;
};

// Takes the path and not the bytes run() already inflated, so the engine's loader opens the file
// itself. Like loadPicture(), it is called once a GL context exists.
Loaded loadPVR(const std::string& path)
{
    Loaded loaded { makeRef<CCTexture2D>(), {} };
    if (!loaded.texture->initWithPVRFileAtPath_resolutionType(path, 0))
        loaded = { {}, "the engine refuses this PVR texture (see the log line above)" };
    return loaded;
}

Loaded loadPicture(const platform::Image& image)
{
    Loaded loaded { makeRef<CCTexture2D>(), {} };
    if (!loaded.texture->initWithImage(image))
        loaded = { {}, "the picture does not fit in a texture on this device" };
    return loaded;
}

// TGA rows run bottom-up unless the file said otherwise; pictures run top-down.
Ref<platform::Image> imageFromTGA(const tImageTGA& tga)
{
    uint32_t width = uint32_t(tga.width), height = uint32_t(tga.height);
    // Depths of 8, 24 and 32 bits give 1, 3 and 4 bytes and are converted; 16 bits give 2, which
    // returns no image.
    uint32_t bytesPerPixel = tga.pixelDepth / 8;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)
        return {};
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        // Turns the picture over: with a height of 4, output row 0 comes from source row 3 and
        // output row 3 from source row 0.
        const uint8_t* row = tga.imageData.get() + size_t(height - 1 - y) * width * bytesPerPixel;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * bytesPerPixel;
            uint8_t* q = &rgba[(size_t(y) * width + x) * 4];
            q[0] = p[0];
            // A one-byte pixel is grey and is repeated in all three colours; alpha is opaque
            // unless the pixel has a fourth byte.
            q[1] = bytesPerPixel == 1 ? p[0] : p[1];
            q[2] = bytesPerPixel == 1 ? p[0] : p[2];
            q[3] = bytesPerPixel == 4 ? p[3] : 255;
        }
    }
    return makeRef<platform::Image>(width, height, std::move(rgba));
}

// The catalog's textures are the files under --root (catalog names stay inside the
// texture folders), standing where the game's resource cache would.
class TexinfoTextureFolder final : public LTTextureResourceServices {
public:
    explicit TexinfoTextureFolder(std::string root)
        : m_root(std::move(root))
    {
    }
    // Joins the root and the name without looking at the disk, so it never answers nullopt; a file
    // that is not there shows up only when it is loaded.
    std::optional<std::string> pathForCachedResource(const std::string& name) override
    {
        return (std::filesystem::path(m_root) / name).string();
    }

private:
    std::string m_root;
};

// The catalog's textures and frames; with pngOut, the first texture of the packed context as PNG.
int runCatalog(std::vector<uint8_t> catalogBytes, const std::string& root, const std::optional<std::string>& pngOut)
{
    // The entries go into the shared catalog because the textures are later asked for by name
    // alone.
    Ref<LTTextureCatalog> catalog = LTTextureCatalog::sharedCatalog();
    if (auto added = catalog->addEntriesFromData(std::move(catalogBytes)); !added)
        return fail(kExitBadFile, "catalog refused: " + added.error().localizedDescription());
    const LTCatalogFile& file = catalog->catalogFile()->frames();
    std::printf("kind: catalog\ntextures: %u\nframes: %u\n", unsigned(file.textureCount), unsigned(file.frameCount));
    for (uint16_t i = 0; i < file.textureCount; ++i) {
        const LTTextureDesc* desc = &file.textures[i];
        const LTSizei size = LTTextureDescGetDimensions(desc);
        std::printf("texture %u: %s %u x %u pvr 0x%02X\n", unsigned(i),
            catalog->textureNameForTextureDesc(desc).c_str(), unsigned(size.width), unsigned(size.height),
            LTTextureDescGetPVRFormat(desc));
    }
    for (uint16_t i = 0; i < file.frameCount; ++i) {
        const LTSpriteFrameRecord* record = &file.frames[i];
        const LTRecti rect = LTSpriteFrameRecordGetFrame(record);
        std::printf("frame %s: texture %u rect (%u, %u, %u, %u)%s\n", catalog->nameForSpriteFrameRecord(record).c_str(),
            unsigned(LTSpriteFrameRecordGetTextureIndex(record)), unsigned(rect.origin.x), unsigned(rect.origin.y),
            unsigned(rect.size.width), unsigned(rect.size.height),
            LTSpriteFrameRecordIsRotated(record) ? " rotated" : "");
    }
    if (!pngOut)
        return 0;
    // Keeps the access to the first entry below in range.
    if (file.textureCount == 0)
        return fail(kExitBadFile, "the catalog has no textures to draw");
    // The catalog's sizes stay within 2048 (larger GL maxima are not used), and
    // RGBA4444 images share textures of that size: the first texture's GL size is
    // known before anything loads, so one context of that size draws it 1:1.
    constexpr uint32_t kCatalogTextureSide = 2048;
    const LTTextureDesc* firstDesc = &file.textures[0];
    const LTSizei firstSize = LTTextureDescGetDimensions(firstDesc);
    // A first texture of format 0x10 gets a 2048 x 2048 context whatever its own size; one of
    // another format and 512 x 256 gets a context of 512 x 256.
    const bool shared = LTTextureDescGetPVRFormat(firstDesc) == 0x10;
    auto context = platform::GLContext::createHeadless(
        shared ? kCatalogTextureSide : firstSize.width, shared ? kCatalogTextureSide : firstSize.height);
    if (!context)
        return fail(kExitGL, "no GL context: " + context.error().description());
    // Probing needs the context just made, and the pin must come before the first texture loads,
    // or textures could be packed larger than the framebuffer chosen above. A driver maximum of
    // 16384 becomes 2048; one of 1024 stays.
    platform::GLCapabilities capabilities = platform::GLCapabilities::probe();
    capabilities.maxTextureSize = std::min<int32_t>(capabilities.maxTextureSize, kCatalogTextureSide);
    platform::GLCapabilities::pin(capabilities);
    platform::Services::set<LTTextureResourceServices>(makeRef<TexinfoTextureFolder>(root));
    // Context textures go while their GL context is still current.
    struct ContextTexturesRelease {
        // Runs on every return below, failures included. Locals go in reverse order of
        // declaration: the reference in first is dropped, then this runs, then the context ends.
        // Moving either declaration would break that order.
        ~ContextTexturesRelease()
        {
            CCTextureCache::purgeSharedTextureCache();
            LTContextZero(LTContextGetCurrent());
        }
    } release;
    Ref<LTTexture2D> first;
    // Loads all of them although only the first is drawn, so one texture that fails to load fails
    // the whole run, and the totals printed below cover the full catalog.
    for (uint16_t i = 0; i < file.textureCount; ++i) {
        const std::string name = catalog->textureNameForTextureDesc(&file.textures[i]);
        auto texture = LTTexture2D::textureNamed(name);
        if (!texture)
            return fail(kExitBadFile, name + ": " + texture.error().localizedDescription());
        if (!first)
            first = *texture;
    }
    std::printf("context: %u textures, %u tiles, %u bytes\n", LTContextGetTextureCount(LTContextGetCurrent()),
        LTContextGetTileCount(LTContextGetCurrent()), LTContextGetAllocatedTextureSize(LTContextGetCurrent()));
    auto image = renderTexture(**context, *first);
    if (!image)
        return fail(kExitGL, "cannot read the texture back: " + image.error().description());
    if (auto written = image->writePNG(*pngOut); !written)
        return fail(kExitGL, "cannot write " + *pngOut + ": " + written.error().description());
    std::printf("png: %s\n", pngOut->c_str());
    return 0;
}

bool isCatalog(std::span<const uint8_t> bytes)
{
    // Four bytes are compared, so the zero after the letters is part of the mark; shorter files
    // are no catalog.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "CTL\0", 4) == 0;
}

// Names the file's kind, brings it to either a decoded picture or a span of PVR bytes, checks the
// size, then makes a context and loads the texture. A catalog, plain or inside gzip, leaves early
// for runCatalog().
int run(const std::string& path, const std::optional<std::string>& pngOut, const std::optional<std::string>& root)
{
    ccBuffer file;
    int64_t fileLength = ccLoadFileIntoMemory(path.c_str(), &file);
    // Must come before the cast to size_t, which would turn a negative length into a huge one.
    if (fileLength < 0)
        return fail(kExitBadFile, "cannot read " + path);
    std::span<const uint8_t> bytes(file.get(), size_t(fileLength));
    const std::string catalogRoot = root.value_or(std::filesystem::path(path).parent_path().string());
    // Tested before kindOf(), which does not know catalogs and would report one as an unknown
    // file.
    if (isCatalog(bytes))
        return runCatalog(std::vector<uint8_t>(bytes.begin(), bytes.end()), catalogRoot, pngOut);
    std::optional<Kind> kind = kindOf(path, bytes);
    if (!kind)
        return fail(kExitBadFile, path + ": not a PVR, CCZ, gzip, TGA or PNG file");

    std::printf("file: %s\n", path.c_str());
    uint32_t width = 0, height = 0;
    // Declared outside the switch because pvr may point into it, or into file, long after the case
    // that filled it.
    ccBuffer inflated;
    std::span<const uint8_t> pvr;
    Ref<platform::Image> picture;
    switch (*kind) {
    case Kind::CCZ: {
        std::printf("kind: CCZ\n");
        // Covers the reads below, the last of which is the four bytes at 12 to 15.
        if (bytes.size() < 16)
            return fail(kExitBadFile, path + ": truncated CCZ header");
        std::printf("ccz.compression: %u\nccz.version: %u\nccz.length: %u\n", unsigned(bytes[4] << 8 | bytes[5]),
            unsigned(bytes[6] << 8 | bytes[7]), be32(bytes.data() + 12));
        // The length printed above is only what the header claims; from here on the length the
        // inflater returns counts.
        int64_t length = ccInflateCCZFile(path.c_str(), &inflated);
        if (length < 0)
            return fail(kExitBadFile, path + ": damaged CCZ container");
        pvr = { inflated.get(), size_t(length) };
        break;
    }
    case Kind::GZip: {
        std::printf("kind: gzip\n");
        int64_t length = ccInflateGZipFile(path.c_str(), &inflated);
        if (length < 0)
            return fail(kExitBadFile, path + ": damaged gzip stream");
        std::printf("gzip.length: %lld\n", (long long)length);
        pvr = { inflated.get(), size_t(length) };
        // The catalog can be recognised only after inflating; its bytes are copied because
        // runCatalog() takes a vector of its own.
        if (isCatalog(pvr))
            return runCatalog(std::vector<uint8_t>(pvr.begin(), pvr.end()), catalogRoot, pngOut);
        break;
    }
    case Kind::PVR:
        std::printf("kind: PVR\n");
        pvr = bytes;
        break;
    case Kind::PNG: {
        std::printf("kind: PNG\n");
        auto image = platform::Image::decode(bytes);
        if (!image)
            return fail(kExitBadFile, path + ": " + image.error().description());
        picture = *image;
        break;
    }
    case Kind::TGA: {
        std::printf("kind: TGA\n");
        tImageTGA* tga = tgaLoad(path.c_str());
        if (!tga)
            return fail(kExitBadFile, "out of memory");
        // Printed before the status is tested, so the fields show up for a refused file too.
        std::printf("tga.type: %u\ntga.depth: %u\ntga.width: %d\ntga.height: %d\n", tga->type, tga->pixelDepth,
            tga->width, tga->height);
        // The pixels are copied into the picture and the status is saved before tgaDestroy(),
        // since both are needed after it.
        if (tga->status == TGA_OK)
            picture = imageFromTGA(*tga);
        int status = tga->status;
        tgaDestroy(tga);
        if (status != TGA_OK || !picture)
            return fail(
                kExitBadFile, path + ": not a TGA image the engine reads (status " + std::to_string(status) + ")");
        break;
    }
    }
    // Exactly one source is filled by now: a picture for PNG and TGA, PVR bytes for the rest. The
    // PVR header stores the height before the width.
    if (picture) {
        width = picture->pixelWidth();
        height = picture->pixelHeight();
    } else {
        printPVRHeader(pvr);
        // printPVRHeader() returns nothing, so the length is tested again before the two reads
        // below.
        if (pvr.size() < 52)
            return fail(kExitBadFile, path + ": truncated PVR header");
        height = le32(pvr.data() + 4);
        width = le32(pvr.data() + 8);
    }
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
        return fail(
            kExitBadFile, path + ": " + std::to_string(width) + " x " + std::to_string(height) + " is no texture size");

    // The context's framebuffer is the picture's size, so --png draws it 1:1.
    auto context = platform::GLContext::createHeadless(width, height);
    if (!context)
        return fail(kExitGL, "no GL context: " + context.error().description());
    // Declared after the context, so the texture is released first, while its context still
    // exists.
    Loaded loaded;
    if (picture) {
        loaded = loadPicture(*picture);
    } else {
        // Counted again by the loader itself: what a file claims is not what it holds.
        Ref<CCTexturePVR> parser = makeRef<CCTexturePVR>();
        // The length is capped before it is narrowed: 4294967306 bytes would otherwise wrap to 10.
        if (!parser->unpackPVRData_PVRLen(pvr.data(), uint32_t(std::min<size_t>(pvr.size(), UINT32_MAX))))
            return fail(kExitBadFile, path + ": the engine refuses this PVR header (see the log line above)");
        std::printf("levels: %d\n", parser->numberOfMipmaps());
        loaded = loadPVR(path);
    }
    if (!loaded.texture)
        return fail(kExitBadFile, path + ": " + loaded.error);

    CCTexture2D& texture = *loaded.texture;
    std::printf("format: %s\nwidth: %u\nheight: %u\n", formatName(texture.pixelFormat()), width, height);
    // A decoded picture has a single level; for PVR data the count was already printed from the
    // parser.
    if (picture)
        std::printf("levels: 1\n");
    // The allocated size can exceed the picture's, and maxS and maxT give the part in use: 100
    // texels in an allocated width of 128 make maxS 0.7813.
    std::printf("texture: name %u, %u x %u allocated, maxS %.4f, maxT %.4f, premultiplied %s\n", texture.name(),
        texture.pixelsWide(), texture.pixelsHigh(), texture.maxS(), texture.maxT(),
        texture.hasPremultipliedAlpha() ? "yes" : "no");
    // The listing is already on stdout by now, so a failure here still leaves it printed but
    // changes the exit status.
    if (pngOut) {
        auto image = renderTexture(**context, texture);
        if (!image)
            return fail(kExitGL, "cannot read the texture back: " + image.error().description());
        if (auto written = image->writePNG(*pngOut); !written)
            return fail(kExitGL, "cannot write " + *pngOut + ": " + written.error().description());
        std::printf("png: %s\n", pngOut->c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    // Left unset when the flag is absent: no PNG is drawn, and without a root run() uses the
    // folder of the catalog file.
    std::optional<std::string> png;
    std::optional<std::string> root;
    CLI::App app("Prints what a texture file (PVR, CCZ, gzip, TGA or PNG) holds, loads it into a headless GL "
                 "texture and can write what GL holds back as PNG; lists a texture catalog's textures and frames.",
        "qv-texinfo");
    platform::CommandLine::addStandardFlags(app);
    app.add_option("FILE", file, "The texture file")->required()->type_name("FILE");
    app.add_option("--png", png, "Draw the texture (for a catalog: the first packed texture) and write it as PNG")
        ->type_name("OUT");
    app.add_option("--root", root, "For a catalog: the folder its texture names are under (default: the catalog's)")
        ->type_name("DIR");
    // A value here means the command line has already settled the outcome, so nothing is loaded.
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    int status = run(file, png, root);
    // Done after run() has returned, on failure too, when its textures and context are already
    // gone.
    CCConfiguration::purgeSharedConfiguration();
    return status;
}
