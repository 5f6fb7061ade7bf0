#pragma once

// Reading PVR v2 texture files and uploading their pixels into a tile's place
// inside a context texture, turned a quarter turn when the tile was placed turned
// and padded to an even width where the device needs one. Texture files are
// downloaded data: the header is checked against the bytes present, and an image
// larger than its tile is refused so it can never overwrite a neighbouring tile.

#include "view/engine/textures/ccFileLoading.h"
#include "view/world/textures/LTTextureContext.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

inline constexpr uint32_t kLTPixelFormatUnknown = 0x7FFFFFFF;
inline constexpr size_t kLTPVRHeaderSize = 52;

// The texture pixel format of a PVR v2 pixel type, or kLTPixelFormatUnknown.
uint32_t LTTexturePixelFormatForPVRFormat(uint32_t pvrType);

struct LTTexturePVRLevel {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

struct LTTexturePVR {
    LTTexturePVRLevel levels[16];
    uint8_t numberOfMipmaps = 0;
    uint8_t tableRow = 0;
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
};

// Parses a PVR v2 file in place; false for a short or damaged file or an
// unsupported pixel type.
bool unpackPVRData(LTTexturePVR& result, const uint8_t* bytes, size_t length);

// A quarter turn clockwise (rows downwards): source pixel (c, r) lands at column
// a - 1 - r of row c, a = height (+1 when `pad` and height is odd; the zero
// column is then column 0).
void LTRotatePVRData(uint8_t* destination, const uint8_t* source, uint32_t bytesPerPixel, uint32_t width,
    uint32_t height, uint32_t* outWidth, uint32_t* outHeight, bool pad);
// Copies rows of `width` pixels, leaving `padPixels` zero pixels after each.
void LTPadPVRData(uint8_t* destination, const uint8_t* source, uint32_t bytesPerPixel, uint32_t width, uint32_t height,
    uint32_t padPixels);

// The side a tile needs for an image side: even when the device uploads even
// widths only, so a padded upload stays inside the tile whichever way it is turned.
uint32_t LTTileSideForImageSide(uint32_t side, bool evenWidth);

// Uploads every level of the file into the tile's place. Refused: a damaged file, a
// pixel format other than the tile texture's, an image (after turning and padding)
// larger than the tile, a GL error (context textures have storage for level 0 only,
// so a file with more levels fails at level 1, with its log line).
platform::Expected<void> LTTileLoadPVRData(LTTileRef tile, const uint8_t* bytes, size_t length, bool evenWidth);
// The container readers: the length handed back, or -1 (the engine's readers).
int64_t ltInflateGZipFile(const char* path, ccBuffer* out);
int64_t ltInflateCCZFile(const char* path, ccBuffer* out);
int64_t ltLoadFileIntoMemory(const char* path, ccBuffer* out);

// Reads the file with the container's reader (2 CCZ, 1 gzip, 0 plain) first.
platform::Expected<void> LTTileLoadPVRFile(
    LTTileRef tile, int container, const std::filesystem::path& path, bool evenWidth);

inline constexpr const char* LTTextureLoadErrorDomain = "LTTextureLoadErrorDomain";
enum LTTextureLoadErrorCode : int64_t {
    kLTTextureLoadErrorUnreadable = 1,
    kLTTextureLoadErrorBadPVR = 2,
    kLTTextureLoadErrorWrongFormat = 3,
    kLTTextureLoadErrorLargerThanTile = 4,
    kLTTextureLoadErrorGL = 5,
};
