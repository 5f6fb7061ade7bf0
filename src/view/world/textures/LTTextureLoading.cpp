/*
 * Reads a PVR image, plain or unpacked from gzip or CCZ, and uploads its mipmap levels into the
 * place a tile holds inside a shared GL texture. LTTileLoadPVRFile brings the file into memory and
 * passes the bytes to LTTileLoadPVRData, which has unpackPVRData find the levels, then turns, pads
 * or widens the pixels as the tile and its texture need. The levels point into the file's bytes
 * and are not copied, so that buffer must live until the upload ends. The tile must already be
 * placed, because its zone, offset, placed size and rotation decide where and how the pixels land.
 */
#include "view/world/textures/LTTextureLoading.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "view/engine/textures/ZipUtils.h"
#include "view/engine/textures/ccFileLoading.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// `format` and `type` go to glTexSubImage2D unchanged, while `pixelFormat` is compared with the
// format of the tile's texture before anything is uploaded.
struct LTPVRTableRow {
    uint32_t pvrType;
    GLenum format;
    GLenum type;
    uint32_t bitsPerPixel;
    bool compressed;
    uint32_t pixelFormat;
};

// PVRTC rows are listed so their types are recognised; they cannot be uploaded here.
constexpr LTPVRTableRow kLTPVRTable[] = {
    { 0x10, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, 7 },
    { 0x11, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, 8 },
    { 0x12, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, 1 },
    { 0x13, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, 2 },
    { 0x15, GL_RGB, GL_UNSIGNED_BYTE, 24, false, 3 },
    { 0x1B, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, 4 },
    { 0x16, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, 5 },
    { 0x17, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, 6 },
    { 0x18, 0, 0, 2, true, 10 },
    { 0x19, 0, 0, 4, true, 9 },
    { 0x1A, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, 1 },
};

// Builds the value byte by byte, lowest first, so neither the machine's byte order nor the
// alignment of `p` matters: 00 01 00 00 reads as 256.
uint32_t ltPVRReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Logs the message and also returns it inside the error, so a caller can return the result
// directly without logging again.
platform::Error ltTextureLoadError(LTTextureLoadErrorCode code, const std::string& message)
{
    LLOG_ERROR(LogGroup::Textures, "%@", message);
    return platform::Error(LTTextureLoadErrorDomain, code,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

} // namespace

uint32_t LTTexturePixelFormatForPVRFormat(uint32_t pvrType)
{
    for (const LTPVRTableRow& row : kLTPVRTable) {
        if (row.pvrType == pvrType) {
            return row.pixelFormat;
        }
    }
    return kLTPixelFormatUnknown;
}

// `result` is cleared first and may be partly filled when this returns false, so use it only after
// true. On success its levels point into `bytes`.
bool unpackPVRData(LTTexturePVR& result, const uint8_t* bytes, size_t length)
{
    result = LTTexturePVR {};
    // The length test must come before the tag comparison, which reads 4 bytes at offset 44.
    if (!bytes || length < kLTPVRHeaderSize || std::memcmp(bytes + 44, "PVR!", 4) != 0) {
        return false;
    }
    // Only the lowest byte of the word at offset 16 selects the pixel type; its other bytes are
    // ignored here.
    const uint32_t pvrType = bytes[16];
    size_t row = 0;
    while (row < std::size(kLTPVRTable) && kLTPVRTable[row].pvrType != pvrType) {
        ++row;
    }
    if (row == std::size(kLTPVRTable)) {
        LLOG_ERROR(LogGroup::Textures,
            "engine: WARNING: Unsupported PVR Pixel Format: 0x%2x. Re-encode it with a OpenGL pixel format variant",
            pvrType);
        return false;
    }
    const LTPVRTableRow& entry = kLTPVRTable[row];
    // Keeping the row's index lets LTTileLoadPVRData get the GL format and type without searching
    // the table again.
    result.tableRow = uint8_t(row);
    result.pixelFormat = entry.pixelFormat;
    result.height = ltPVRReadU32(bytes + 4);
    result.width = ltPVRReadU32(bytes + 8);
    result.hasAlpha = ltPVRReadU32(bytes + 40) != 0;
    // A zero side has no pixels to upload, and the upper limit keeps each side within 16 bits,
    // which bounds the size sums below.
    if (result.width == 0 || result.height == 0 || result.width > 0xFFFF || result.height > 0xFFFF) {
        return false;
    }
    // The declared data length is cut to the bytes present.
    const size_t dataLength = std::min<size_t>(ltPVRReadU32(bytes + 20), length - kLTPVRHeaderSize);
    const uint8_t* data = bytes + kLTPVRHeaderSize;
    size_t offset = 0;
    uint32_t width = result.width;
    uint32_t height = result.height;
    // Stops when the data is used up or the levels array is full, so surplus data is ignored
    // rather than written past the array.
    while (offset < dataLength && result.numberOfMipmaps < std::size(result.levels)) {
        uint32_t blockSize = 1, widthBlocks = width, heightBlocks = height;
        if (entry.pvrType == 0x19) {
            blockSize = 16, widthBlocks = width / 4, heightBlocks = height / 4;
        } else if (entry.pvrType == 0x18) {
            blockSize = 32, widthBlocks = width / 8, heightBlocks = height / 4;
        }
        // PVRTC stores at least 2 x 2 blocks. A 4 x 4 level at 4 bits per pixel works out as 1 x 1
        // block, is raised to 2 x 2, and at 8 bytes a block takes 32 bytes.
        widthBlocks = std::max(widthBlocks, 2u);
        heightBlocks = std::max(heightBlocks, 2u);
        // Worked out in 64 bits because 65535 x 65535 pixels of 4 bytes do not fit in 32.
        const uint64_t levelSize = uint64_t(widthBlocks) * heightBlocks * (blockSize * entry.bitsPerPixel / 8);
        // The last level may be cut short by the end of the data; LTTileLoadPVRData compares each
        // length with the image size before reading the pixels.
        const size_t take = size_t(std::min<uint64_t>(levelSize, dataLength - offset));
        result.levels[result.numberOfMipmaps++] = { data + offset, take };
        offset += take;
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return result.numberOfMipmaps > 0;
}

// Turns the image a quarter turn clockwise: source row r becomes column across - 1 - r, and source
// column c becomes row c. In an image 3 wide and 2 high, the top left pixel goes to row 0, column
// 1 of a result 2 wide and 3 high. The buffers must not overlap, and the destination needs across
// x width pixels.
void LTRotatePVRData(uint8_t* destination, const uint8_t* source, uint32_t bytesPerPixel, uint32_t width,
    uint32_t height, uint32_t* outWidth, uint32_t* outHeight, bool pad)
{
    QV_ASSERT(source, "Input pixel buffer must not be NULL");
    QV_ASSERT(destination, "Destination buffer for rotated pixels must not be NULL");
    // With `pad` and an odd height the result is one column wider. Column 0 is then never written,
    // so the caller must have filled it beforehand.
    const uint32_t across = height + ((pad && (height & 1)) ? 1 : 0);
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
            std::memcpy(destination + (size_t(c) * across + (across - 1 - r)) * bytesPerPixel,
                source + (size_t(r) * width + c) * bytesPerPixel, bytesPerPixel);
        }
    }
    *outWidth = across;
    *outHeight = width;
}

// Copies row by row into wider rows, leaving `padPixels` pixels at the right end of each
// untouched; the caller clears the buffer first.
void LTPadPVRData(uint8_t* destination, const uint8_t* source, uint32_t bytesPerPixel, uint32_t width, uint32_t height,
    uint32_t padPixels)
{
    QV_ASSERT(source, "Input pixel buffer must not be NULL");
    QV_ASSERT(destination, "Destination buffer for rotated pixels must not be NULL");
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    const size_t paddedBytes = size_t(width + padPixels) * bytesPerPixel;
    for (uint32_t r = 0; r < height; ++r) {
        std::memcpy(destination + r * paddedBytes, source + r * rowBytes, rowBytes);
    }
}

// Rounds an odd side up when `evenWidth` is set, so 5 becomes 6 and 6 stays 6.
uint32_t LTTileSideForImageSide(uint32_t side, bool evenWidth)
{
    return (evenWidth && (side & 1)) ? side + 1 : side;
}

// Needs a current GL context, and leaves the texture bound and the unpack alignment at 2. A
// failure at a later level does not undo the levels already uploaded.
platform::Expected<void> LTTileLoadPVRData(LTTileRef tile, const uint8_t* bytes, size_t length, bool evenWidth)
{
    // Errors left by earlier work are reported as theirs, not taken for this upload's.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        LLOG_ERROR(LogGroup::Textures, "OpenGL error 0x%04X in %s\n", unsigned(error), "LTLoadPVRData");
    LTTexturePVR pvr;
    if (!unpackPVRData(pvr, bytes, length)) {
        // Nothing more to say: a wrong tag is silent, an unknown pixel type was logged.
        return platform::Error(LTTextureLoadErrorDomain, kLTTextureLoadErrorBadPVR,
            platform::Value::dictionary(
                { { "NSLocalizedDescription", platform::Value("not a PVR file that can be read") } }));
    }
    const LTPVRTableRow& entry = kLTPVRTable[pvr.tableRow];
    LTTextureRef texture = LTTileGetTexture(tile);
    // Compressed rows carry no GL format or type, so they must be turned away before the upload.
    if (entry.compressed || pvr.pixelFormat != texture->pixelFormat) {
        return ltTextureLoadError(kLTTextureLoadErrorWrongFormat,
            platform::stringWithFormat("LTTileLoadPVRData :: pixel format %u does not match its texture's %u",
                pvr.pixelFormat, unsigned(texture->pixelFormat)));
    }
    const uint32_t bytesPerPixel = entry.bitsPerPixel / 8;
    const bool rotate = LTTileIsRotated(tile);
    const LTZoneRef zone = LTTileGetZone(tile);
    // GL will take each row to start at a multiple of 2 bytes. Rows of 16-bit or 32-bit pixels
    // always do; an 8-bit row 5 wide does once `evenWidth` has made it 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    // Keeps GL from building the smaller levels itself when the base level is written.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    uint32_t w = pvr.width, h = pvr.height;
    for (uint32_t level = 0; level < pvr.numberOfMipmaps; ++level) {
        // The file's own claims are checked before its pixels are read or written.
        if (pvr.levels[level].length < size_t(w) * h * bytesPerPixel) {
            return ltTextureLoadError(
                kLTTextureLoadErrorBadPVR, "LTTileLoadPVRData :: PVR file shorter than its image");
        }
        // Padding applies to the width as uploaded, which for a turned tile is the image's height:
        // 10 x 7 with `evenWidth` goes up as 8 x 10.
        uint32_t uploadWidth = rotate ? LTTileSideForImageSide(h, evenWidth) : LTTileSideForImageSide(w, evenWidth);
        uint32_t uploadHeight = rotate ? w : h;
        // `placedSize` is already swapped for a turned tile, so it is compared with the turned
        // size. A larger image would overwrite neighbouring tiles.
        if (uploadWidth > tile->placedSize.width || uploadHeight > tile->placedSize.height) {
            return ltTextureLoadError(kLTTextureLoadErrorLargerThanTile,
                platform::stringWithFormat("LTTileLoadPVRData :: image of %u x %u does not fit its tile %@ of %u x %u",
                    uploadWidth, uploadHeight, tile->name, unsigned(tile->placedSize.width),
                    unsigned(tile->placedSize.height)));
        }
        const uint8_t* pixels = pvr.levels[level].data;
        std::vector<uint8_t> temporary;
        if (rotate) {
            // Zeroed because the rotation leaves the padding column unwritten.
            temporary.assign(size_t(uploadWidth) * uploadHeight * bytesPerPixel, 0);
            // The last argument is true just when a pixel was added above, so the width written
            // back equals the one the buffer was sized for.
            LTRotatePVRData(
                temporary.data(), pixels, bytesPerPixel, w, h, &uploadWidth, &uploadHeight, uploadWidth != h);
            pixels = temporary.data();
        } else if (uploadWidth != w) {
            temporary.assign(size_t(uploadWidth) * uploadHeight * bytesPerPixel, 0);
            LTPadPVRData(temporary.data(), pixels, bytesPerPixel, w, h, uploadWidth - w);
            pixels = temporary.data();
        }
        // The tile's offset is relative to its zone, and the zone's to the texture: a zone at 1024
        // and a tile at 20 give 1044.
        const GLint x = GLint(zone->offset.x + tile->offset.x), y = GLint(zone->offset.y + tile->offset.y);
        if (LTTextureFormatIsHeldAsRGBA8888(texture->pixelFormat)) {
            // Widened a band of rows at a time, so the buffer stays small and is reused.
            const uint32_t bandRows = std::max(1u, (256u * 1024u) / std::max(1u, uploadWidth));
            // A band holds about 256K texels, or 1 MB once widened. At a width of 2048 that is 128
            // rows, so 300 rows go up as 128, 128 and 44.
            std::unique_ptr<uint8_t[]> band(new uint8_t[size_t(uploadWidth) * std::min(bandRows, uploadHeight) * 4]);
            for (uint32_t row = 0; row < uploadHeight; row += bandRows) {
                const uint32_t rows = std::min(bandRows, uploadHeight - row);
                LTExpandRGBA4444(pixels + size_t(row) * uploadWidth * 2, size_t(uploadWidth) * rows, band.get());
                glTexSubImage2D(GL_TEXTURE_2D, GLint(level), x, y + GLint(row), GLsizei(uploadWidth), GLsizei(rows),
                    GL_RGBA, GL_UNSIGNED_BYTE, band.get());
            }
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, GLint(level), x, y, GLsizei(uploadWidth), GLsizei(uploadHeight),
                entry.format, entry.type, pixels);
        }
        // This only warns; the level has already been uploaded and the loop goes on.
        if (level > 0 && (w != h || ltNextPOT(w) != w)) {
            LLOG_INFO(LogGroup::Textures,
                "LTTexturePVR. WARNING. Mipmap level %u is not squared. Texture won't render correctly. "
                "width=%u != height=%u",
                level, w, h);
        }
        // Checked after each level so that the message can name the one that failed.
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            return ltTextureLoadError(kLTTextureLoadErrorGL,
                platform::stringWithFormat(
                    "engine: TexturePVR: Error uploading compressed texture level: %u . glError: 0x%04X", level,
                    error));
        }
        // Must halve just as unpackPVRData does, or the sizes would no longer match the levels'
        // data.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return {};
}

int64_t ltInflateGZipFile(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccInflateGZipFile: invalid 'outData' parameter");
    return ccInflateGZipFile(path, out);
}

int64_t ltInflateCCZFile(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccInflateCCZFile: invalid 'outData' parameter");
    return ccInflateCCZFile(path, out);
}

int64_t ltLoadFileIntoMemory(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccLoadFileIntoMemory: invalid 'out' parameter");
    return ccLoadFileIntoMemory(path, out);
}

// `container` is 2 for CCZ, 1 for gzip and 0 for a plain file. Any other value leaves `length` at
// -1 and is reported as unreadable.
platform::Expected<void> LTTileLoadPVRFile(
    LTTileRef tile, int container, const std::filesystem::path& path, bool evenWidth)
{
    ccBuffer data;
    int64_t length = -1;
    const std::string file = path.string();
    if (container == 2) {
        length = ltInflateCCZFile(file.c_str(), &data);
    } else if (container == 1) {
        length = ltInflateGZipFile(file.c_str(), &data);
    } else if (container == 0) {
        length = ltLoadFileIntoMemory(file.c_str(), &data);
    }
    // Only a negative length counts as a failed read; an empty file passes here and is refused by
    // unpackPVRData as too short for a header.
    if (length < 0) {
        return ltTextureLoadError(kLTTextureLoadErrorUnreadable,
            platform::stringWithFormat("LTTileLoadPVRFile :: %@ could not be read", file));
    }
    LLOG_DEBUG(LogGroup::Textures, "LTTileLoadPVRFile :: bytes loaded from disk: %u", uint32_t(length));
    return LTTileLoadPVRData(tile, data.get(), size_t(length), evenWidth);
}
