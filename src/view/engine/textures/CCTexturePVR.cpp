/*
 * Reads a PVR file, plain or compressed, into memory, splits its pixel data into mipmap levels and
 * uploads them as one GL texture. initWithContentsOfFile_format drives the work: it fills a
 * buffer, resets the object, lets unpackPVRData_PVRLen check the header and build the level table,
 * then has createGLTexture send the levels to GL. The table points into that buffer, so both steps
 * must finish before the buffer is freed. Format details come from kPVRFormats, and the chosen
 * row's index is what the two steps share. Creating and deleting textures needs a current GL
 * context.
 */
#include "view/engine/textures/CCTexturePVR.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/textures/ZipUtils.h"
#include "view/engine/textures/ccFileLoading.h"
#include "view/engine/textures/ccPVRTC.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kPVRHeaderLength = 52;
constexpr uint32_t kPVRTag = 0x21525650; // "PVR!" read little-endian
constexpr GLenum kGLBGRA = 0x80E1;
constexpr GLenum kGLCompressedPVRTC4 = 0x8C02; // GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
constexpr GLenum kGLCompressedPVRTC2 = 0x8C03; // GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG

// The pixel types that parsing treats specially: one needs device support, the other two have
// their own block sizes.
enum : uint32_t { kPVRTypeBGRA8888 = 0x1A, kPVRTypePVRTC4 = 0x19, kPVRTypePVRTC2 = 0x18 };

// Ties a pixel type from the file to the arguments GL needs. Compressed rows leave format and
// glType at 0, because glCompressedTexImage2D takes only the internal format. The uncompressed
// rows must keep bitsPerPixel a multiple of 8, since level sizes are worked out in whole bytes per
// pixel.
struct PVRPixelFormat {
    uint32_t type;
    GLenum internalFormat;
    GLenum format;
    GLenum glType;
    uint32_t bitsPerPixel;
    bool compressed;
    TexturePixelFormat pixelFormat;
};

// Searched in this order.
constexpr PVRPixelFormat kPVRFormats[] = {
    { 0x10, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, kTexturePixelFormat_RGBA4444 },
    { 0x11, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, kTexturePixelFormat_RGB5A1 },
    { 0x12, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, kTexturePixelFormat_RGBA8888 },
    { 0x13, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, kTexturePixelFormat_RGB565 },
    { 0x15, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, kTexturePixelFormat_RGB888 },
    { 0x1B, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, kTexturePixelFormat_A8 },
    { 0x16, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, kTexturePixelFormat_I8 },
    { 0x17, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, kTexturePixelFormat_AI88 },
    { kPVRTypePVRTC2, kGLCompressedPVRTC2, 0, 0, 2, true, kTexturePixelFormat_PVRTC2 },
    { kPVRTypePVRTC4, kGLCompressedPVRTC4, 0, 0, 4, true, kTexturePixelFormat_PVRTC4 },
    { kPVRTypeBGRA8888, GL_RGBA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, kTexturePixelFormat_RGBA8888 },
};
constexpr uint32_t kPVRFormatCount = sizeof(kPVRFormats) / sizeof(kPVRFormats[0]);

uint32_t littleEndian32(const uint8_t* bytes)
{
    // Assembled byte by byte, so neither the alignment of the pointer nor the byte order of the
    // machine matters.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool pvrIsPowerOfTwo(uint32_t value)
{
    // A power of two has one bit set, which subtracting 1 clears: 64 & 63 is 0, while 96 & 95 is
    // 64. Zero would pass that test and is excluded separately.
    return value != 0 && (value & (value - 1)) == 0;
}

bool hasSuffix(const std::string& text, const char* suffix)
{
    size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

} // namespace

// Creation

Ref<CCTexturePVR> CCTexturePVR::pvrTextureWithContentsOfFile(const std::string& path)
{
    Ref<CCTexturePVR> texture = makeRef<CCTexturePVR>();
    return texture->initWithContentsOfFile(path) ? texture : Ref<CCTexturePVR>();
}

Ref<CCTexturePVR> CCTexturePVR::pvrTextureWithContentsOfURL(const std::string& url)
{
    Ref<CCTexturePVR> texture = makeRef<CCTexturePVR>();
    return texture->initWithContentsOfURL(url) ? texture : Ref<CCTexturePVR>();
}

CCTexturePVR::~CCTexturePVR()
{
    // With m_retainName set, the GL texture outlives this loader and deleting it is left to
    // whoever took the name.
    if (m_name != 0 && !m_retainName) {
        GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
}

bool CCTexturePVR::initWithContentsOfFile(const std::string& path)
{
    return initWithContentsOfFile_format(path, {});
}

bool CCTexturePVR::initWithContentsOfFile_format(const std::string& path, const std::string& format)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // A format that is given overrides the file's ending, so "a.ccz" with format "gz" is inflated
    // as gzip. A format that is neither of the two names reads the file as plain PVR.
    const bool ccz = format.empty() ? hasSuffix(lower, ".ccz") : format == "ccz";
    const bool gz = format.empty() ? hasSuffix(lower, ".gz") : format == "gz";
    ccBuffer data;
    int64_t length = -1;
    if (ccz)
        length = ccInflateCCZFile(path.c_str(), &data);
    else if (gz)
        length = ccInflateGZipFile(path.c_str(), &data);
    else
        length = ccLoadFileIntoMemory(path.c_str(), &data);
    // Returning before reset leaves an earlier loaded texture in place when the new file cannot be
    // read.
    if (length < 0)
        return false;

    reset();
    // The order counts: the length must fit 32 bits before it is narrowed, or 2^32 + 52 bytes
    // would pass as 52, and the upload needs the table that unpacking builds.
    bool loaded
        = length <= int64_t(UINT32_MAX) && unpackPVRData_PVRLen(data.get(), uint32_t(length)) && createGLTexture();
    // The level table would point into freed data from here on.
    for (PVRMipmap& mipmap : m_mipmaps)
        mipmap.address = nullptr;
    if (!loaded)
        LLOG_ERROR(LogGroup::Textures, "%s: not a loadable PVR texture", path.c_str());
    return loaded;
}

bool CCTexturePVR::initWithContentsOfURL(const std::string& url)
{
    static constexpr char kFileScheme[] = "file://";
    if (url.compare(0, sizeof(kFileScheme) - 1, kFileScheme) != 0)
        return false;
    return initWithContentsOfFile(url.substr(sizeof(kFileScheme) - 1));
}

void CCTexturePVR::reset()
{
    if (m_name != 0 && !m_retainName) { // a second load on the same loader must not leak the first texture
        GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
    m_numberOfMipmaps = 0;
    for (PVRMipmap& mipmap : m_mipmaps)
        mipmap = {};
    m_name = 0;
    m_width = 0;
    m_height = 0;
    // Marks that no row is chosen; as the largest 32-bit value it fails the range test in
    // createGLTexture.
    m_tableFormatIndex = uint32_t(-1);
    m_hasAlpha = false;
    // Cleared only after the deletion above has consulted it, so the next texture belongs to this
    // loader again.
    m_retainName = false;
}

// Parsing

bool CCTexturePVR::unpackPVRData_PVRLen(const uint8_t* data, uint32_t length)
{
    // Every fixed offset read below lies within these 52 bytes, so this test has to come first.
    if (!data || length < kPVRHeaderLength) {
        LLOG_ERROR(LogGroup::Textures, "TexturePVR: %u bytes cannot hold a header", length);
        return false;
    }
    if (littleEndian32(data + 44) != kPVRTag) {
        LLOG_ERROR(LogGroup::Textures, "TexturePVR: not a PVR file");
        return false;
    }
    uint32_t height = littleEndian32(data + 4);
    uint32_t width = littleEndian32(data + 8);
    // Only the low byte selects the pixel type; the other bits of the field are ignored, so 0x8019
    // reads as 0x19.
    uint32_t pixelType = littleEndian32(data + 16) & 0xFF;
    uint32_t dataLength = littleEndian32(data + 20);
    uint32_t alphaMask = littleEndian32(data + 40);

    Ref<CCConfiguration> configuration = CCConfiguration::sharedConfiguration();
    if (!configuration->supportsNPOT() && (!pvrIsPowerOfTwo(width) || !pvrIsPowerOfTwo(height))) {
        LLOG_ERROR(LogGroup::Textures, "TexturePVR: %ux%u is not a power of two", width, height);
        return false;
    }
    uint32_t index = 0;
    while (index < kPVRFormatCount && kPVRFormats[index].type != pixelType)
        ++index;
    if (index == kPVRFormatCount) {
        LLOG_ERROR(LogGroup::Textures, "TexturePVR: unsupported pixel type 0x%02X", pixelType);
        return false;
    }
    // The subtraction cannot wrap, because length is at least 52 here. Adding 52 to dataLength
    // instead could wrap for a huge claim. Bytes after the claimed data are allowed and ignored.
    if (dataLength > length - kPVRHeaderLength) {
        LLOG_ERROR(LogGroup::Textures, "TexturePVR: header claims %u bytes of pixels, the file holds %u", dataLength,
            length - kPVRHeaderLength);
        return false;
    }
    if (pixelType == kPVRTypeBGRA8888 && !configuration->supportsBGRA8888()) {
        LLOG_ERROR(LogGroup::Textures, "TexturePVR: BGRA8888 textures are not supported on this device");
        return false;
    }

    const PVRPixelFormat& row = kPVRFormats[index];
    // Members are set only once the header has passed, so a rejected header leaves the state from
    // reset untouched.
    m_tableFormatIndex = index;
    m_width = width;
    m_height = height;
    m_hasAlpha = alphaMask != 0;
    m_format = row.pixelFormat;
    m_numberOfMipmaps = 0;

    uint32_t w = width;
    uint32_t h = height;
    uint32_t offset = 0;
    // The number of levels is not taken from the header: levels are cut off until the claimed data
    // is used up. RGBA8888 at 4 x 4 with 84 bytes gives levels of 64, 16 and 4 bytes.
    while (offset < dataLength) {
        uint64_t blockSize = 1, widthBlocks = w, heightBlocks = h;
        if (pixelType == kPVRTypePVRTC4) {
            blockSize = 16, widthBlocks = w / 4, heightBlocks = h / 4;
        } else if (pixelType == kPVRTypePVRTC2) {
            blockSize = 32, widthBlocks = w / 8, heightBlocks = h / 4;
        }
        // At least 2 x 2 blocks; at most 2^28 each, which keeps the product below overflow
        // and still far beyond any data length a 32-bit field can claim.
        widthBlocks = std::clamp<uint64_t>(widthBlocks, 2, uint64_t(1) << 28);
        heightBlocks = std::clamp<uint64_t>(heightBlocks, 2, uint64_t(1) << 28);
        // Multiplying by the block size before dividing by 8 keeps 2-bit and 4-bit formats from
        // becoming 0; either PVRTC block comes to 8 bytes. A 64 x 64 PVRTC4 level has 16 x 16
        // blocks, so 2048 bytes, and an 8 x 8 one has the minimum 2 x 2, so 32.
        uint64_t levelSize = row.bitsPerPixel * blockSize / 8 * widthBlocks * heightBlocks;
        // Capping at what is left keeps offset within dataLength. It also corrects the 2 x 2
        // minimum for a last raw level: 1 x 1 RGBA8888 is reckoned as 16 bytes, but passes with
        // the 4 that remain. The length is at least 1, so the loop advances.
        uint32_t levelLength = uint32_t(std::min<uint64_t>(levelSize, dataLength - offset));
        // GL reads a whole level of raw pixels whatever length we note: a level cut short
        // by the end of the data would be read past it.
        uint64_t pixels = uint64_t(w) * h; // below 2^64; times the pixel size it might not be
        if (!row.compressed && pixels > uint64_t(levelLength) * 8 / row.bitsPerPixel) {
            LLOG_ERROR(LogGroup::Textures,
                "TexturePVR: level %d of %ux%u at %u bits per pixel needs more than the %u bytes held",
                m_numberOfMipmaps, w, h, row.bitsPerPixel, levelLength);
            return false;
        }
        // Tested before the write, so a file that exactly fills the table still loads and one more
        // level is refused.
        if (m_numberOfMipmaps == CC_PVRMIPMAP_MAX) {
            LLOG_ERROR(LogGroup::Textures,
                "TexturePVR: Maximum number of mimpaps reached. Increate the CC_PVRMIPMAP_MAX value");
            return false;
        }
        m_mipmaps[m_numberOfMipmaps++] = { data + kPVRHeaderLength + offset, levelLength };
        // Each side halves on its own and stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
        offset += levelLength;
    }
    if (m_numberOfMipmaps == 0) {
        LLOG_ERROR(LogGroup::Textures, "TexturePVR: no pixel data");
        return false;
    }
    return true;
}

// GL texture

bool CCTexturePVR::createGLTexture()
{
    if (m_numberOfMipmaps > 0) {
        if (m_name != 0) {
            GLuint old = m_name;
            glDeleteTextures(1, &old);
        }
        // Rows are packed without padding. Under GL's default alignment of 4, a row of three
        // RGB888 pixels would be read as 12 bytes instead of 9.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLuint name = 0;
        glGenTextures(1, &name);
        m_name = name;
        glBindTexture(GL_TEXTURE_2D, m_name);
    }
    // Reading the error also clears it, so one left from before is logged here and not blamed on
    // the first level. It does not fail the load.
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        LLOG_ERROR(LogGroup::Textures, "OpenGL error 0x%04X in %s", error, "-[CCTexturePVR createGLTexture]");

    // Nothing to upload counts as success here; unpackPVRData_PVRLen has already refused files
    // without levels.
    if (m_numberOfMipmaps == 0 || m_tableFormatIndex >= kPVRFormatCount)
        return true;
    const PVRPixelFormat& row = kPVRFormats[m_tableFormatIndex];
    bool supportsPVRTC = CCConfiguration::sharedConfiguration()->supportsPVRTC();
    uint32_t w = m_width;
    uint32_t h = m_height;
    for (int32_t level = 0; level < m_numberOfMipmaps; ++level) {
        const PVRMipmap& mipmap = m_mipmaps[level];
        if (row.compressed && !supportsPVRTC) {
            // This GL cannot sample PVRTC: the level is decoded here and goes up as RGBA8888.
            const uint32_t largest = uint32_t(std::max(CCConfiguration::sharedConfiguration()->maxTextureSize(), 0));
            if (!pvrIsPowerOfTwo(w) || !pvrIsPowerOfTwo(h) || w > largest || h > largest) {
                LLOG_ERROR(LogGroup::Textures, "TexturePVR: PVRTC of %ux%u: sides must be powers of two up to %u", w, h,
                    largest);
                return false;
            }
            // Needed only until glTexImage2D returns, because GL copies the pixels during the
            // call.
            std::vector<uint8_t> pixels;
            if (!ccDecodePVRTC(mipmap.address, mipmap.len, w, h, row.bitsPerPixel, m_hasAlpha, &pixels)) {
                LLOG_ERROR(LogGroup::Textures,
                    "TexturePVR: level %d of %ux%u at %u bits per pixel needs more than the %u bytes held", level, w, h,
                    row.bitsPerPixel, mipmap.len);
                return false;
            }
            glTexImage2D(
                GL_TEXTURE_2D, level, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        } else if (row.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, row.internalFormat, GLsizei(w), GLsizei(h), 0,
                GLsizei(mipmap.len), mipmap.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, GLint(row.internalFormat), GLsizei(w), GLsizei(h), 0, row.format,
                row.glType, mipmap.address);
        }
        // Leaves m_name set on failure; the destructor or the next reset deletes the partly filled
        // texture.
        if (glGetError() != GL_NO_ERROR)
            return false;
        // Must halve exactly as the parsing loop does, since the table stores no sides and each
        // level's length was computed from these.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return true;
}

uint32_t CCTexturePVR::mipmapLength(int32_t level) const
{
    // Lengths remain readable after loading, although the addresses beside them are cleared. A
    // level outside the table gives 0.
    return level >= 0 && level < m_numberOfMipmaps ? m_mipmaps[level].len : 0;
}
