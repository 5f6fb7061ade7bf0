#pragma once

// The world's own manager of GL textures for catalog textures. Each catalog
// texture ("tile") is placed inside a GL texture: a texture is cut into zones by
// rectangle packing and each zone holds tiles packed the same way (a tile may be
// turned a quarter turn to fit); each tile holds its named frames. RGBA4444
// images share textures of the maximum GL size; every other format gets a
// texture of its own size. Every record lives in a pool sized when the context is
// made; nothing is evicted until the whole context is zeroed.
//
// Tiles are found by their whole name (not only its hash, so two names that hash
// alike stay apart), and a request the pools, the budget or the GL size cannot
// hold is refused with an error rather than stopping the game.

#include "view/world/textures/LTAllocator.h"

#include "platform/foundation/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr uint8_t kLTRecordAllocated = 2;
inline constexpr uint8_t kLTRecordInitialized = 4;
inline constexpr uint8_t kLTRecordRotated = 16;
inline constexpr uint8_t kLTRecordPremultipliedAlpha = 32;

// Texture pixel formats the context can hold (the engine's numbers).
inline constexpr uint8_t kLTPixelFormatRGBA8888 = 1;
inline constexpr uint8_t kLTPixelFormatRGB565 = 2;
inline constexpr uint8_t kLTPixelFormatA8 = 4;
inline constexpr uint8_t kLTPixelFormatAI88 = 6;
inline constexpr uint8_t kLTPixelFormatRGBA4444 = 7;
inline constexpr uint8_t kLTPixelFormatRGB5A1 = 8;

// A texture's GL sampling: filters and wrap modes (GL values); the last word is unused.
struct LTTexParams {
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
    uint32_t reserved = 0;
};
// Linear filtering, clamped at the edges: what every context texture is made with.
inline constexpr LTTexParams kLTTextureAntiAliasParams { 0x2601, 0x2601, 0x812F, 0x812F, 255 };

inline constexpr const char* LTContextErrorDomain = "LTContextErrorDomain";
enum LTContextErrorCode : int64_t {
    kLTContextErrorTooLarge = 1, // a side above the GL maximum texture size
    kLTContextErrorPoolExhausted = 2, // no texture, zone, tile or frame slot left
    kLTContextErrorBudget = 3, // the texture memory budget would be exceeded
    kLTContextErrorPixelFormat = 4, // a pixel format the context cannot hold
    kLTContextErrorNoRoom = 5, // no zone or texture could take the tile
    kLTContextErrorGL = 6, // GL gave no texture name
    kLTContextErrorFrameOutsideTile = 7, // a frame that does not lie inside its tile's image
};

struct LTContext;
using LTContextRef = LTContext*;

struct LTTexture {
    LTContextRef context = nullptr;
    std::unique_ptr<LTAllocator> allocator; // over the texture, no turning
    uint32_t glName = 0;
    LTSizei size;
    float maxS = 1.0f;
    float maxT = 1.0f;
    uint8_t pixelFormat = 0;
    uint8_t flags = 0;
    uint32_t freeArea = 0;
    std::vector<uint32_t> zones; // pool indices, in creation order
};

struct LTZone {
    LTContextRef context = nullptr;
    uint32_t texture = 0;
    std::unique_ptr<LTAllocator> allocator; // over the zone, turning allowed
    LTPoint2Di offset;
    LTSizei size;
    uint8_t flags = 0;
    uint32_t largestFreeArea = 0;
    uint32_t selectionFlags = 0;
    std::vector<uint32_t> tiles;
};

struct LTTile {
    LTContextRef context = nullptr;
    uint32_t glName = 0;
    uint32_t zone = 0;
    uint32_t index = 0;
    uint32_t nameHash = 0;
    std::string name;
    LTPoint2Di offset; // in the zone
    LTSizei placedSize; // swapped when turned
    uint8_t flags = 0;
    std::vector<uint32_t> frames;
};

struct LTFrame {
    LTContextRef context = nullptr;
    uint32_t glName = 0;
    uint32_t tile = 0;
    uint32_t index = 0;
    uint32_t nameHash = 0;
    std::string name;
    LTPoint2Di origin; // in the tile image
    LTSizei size;
    uint8_t flags = 0;
};

using LTTextureRef = LTTexture*;
using LTZoneRef = LTZone*;
using LTTileRef = LTTile*;
using LTFrameRef = LTFrame*;

// A placement request as the callbacks see it.
struct LTParams {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t area = 0; // width x height
    uint8_t pixelFormat = 0;
    uint32_t flags = 0;
};

// How a context picks and sizes its zones and textures. A context made without
// callbacks uses kLTContextDefaultCallbacks: RGBA4444 images share textures of the
// GL maximum size cut into zones of at least half that per side; any other format
// gets a texture and a zone of the image's own size.
struct LTContextCallbacks {
    bool (*shouldSelectZone)(LTContextRef context, LTZoneRef zone, const LTParams& params);
    bool (*shouldSelectTexture)(LTContextRef context, LTTextureRef texture, const LTParams& params);
    LTSizei (*textureDimensions)(LTContextRef context, const LTParams& params);
    LTSizei (*zoneDimensions)(LTContextRef context, const LTParams& params);
};

// A zone takes a request whose flags are all among its selection flags, of its
// texture's pixel format, no larger than its largest free area.
bool LTContextDefaultSelectZoneCallback(LTContextRef context, LTZoneRef zone, const LTParams& params);
// A texture takes a request of its pixel format no larger than its free area.
bool LTContextDefaultSelectTextureCallback(LTContextRef context, LTTextureRef texture, const LTParams& params);
LTSizei LTContextDefaultTextureDimensionsCallback(LTContextRef context, const LTParams& params);
LTSizei LTContextDefaultZoneDimensionsCallback(LTContextRef context, const LTParams& params);
extern const LTContextCallbacks kLTContextDefaultCallbacks;

bool LTCallbackShouldSelectZone(LTContextRef context, LTZoneRef zone, const LTParams& params);
bool LTCallbackShouldSelectTexture(LTContextRef context, LTTextureRef texture, const LTParams& params);
LTSizei LTCallbackGetTextureDimensions(LTContextRef context, const LTParams& params);
LTSizei LTCallbackGetZoneDimensions(LTContextRef context, const LTParams& params);

// At most this many candidate zones or textures are tried for one request.
inline constexpr uint32_t kMaxTextureQueryResults = 32;
inline constexpr uint32_t kMaxZoneQueryResults = 32;
// The initialised textures (zones) the callbacks accept, in slot order, at most 32.
std::vector<uint32_t> LTContextGetTextures(LTContextRef context, const LTParams& params);
std::vector<uint32_t> LTContextGetZones(LTContextRef context, const LTParams& params);

// Context
LTContextRef LTContextCreate(uint32_t maxTextureBytes, uint32_t textureCapacity, uint32_t zoneCapacity,
    uint32_t tileCapacity, uint32_t frameCapacity, const LTContextCallbacks* callbacks = nullptr);
void LTContextFree(LTContextRef context);
// The shared context: 32 textures, 128 zones, 4096 tiles, 4096 frames, no budget.
LTContextRef LTContextGetCurrent();
// Frees every texture, zone, tile and frame (and their GL textures).
void LTContextZero(LTContextRef context);
platform::Expected<LTTileRef> LTContextAddTile(LTContextRef context, const std::string& name, uint32_t width,
    uint32_t height, uint8_t pixelFormat, uint32_t flags);
// With glName 0 the tile in the first slot of the name's set (none once that tile
// is gone); otherwise the first tile of the set on that GL texture.
LTTileRef LTContextGetTileForKey(LTContextRef context, const std::string& name, uint32_t glName);
uint32_t LTContextGetAllocatedTextureSize(LTContextRef context);
uint32_t LTContextGetMaxTextureSize(LTContextRef context);
uint32_t LTContextGetTextureCount(LTContextRef context);
uint32_t LTContextGetZoneCount(LTContextRef context);
uint32_t LTContextGetTileCount(LTContextRef context);
uint32_t LTContextGetFrameCount(LTContextRef context);
LTTextureRef LTContextGetTexture(LTContextRef context, uint32_t index);
LTZoneRef LTContextGetZone(LTContextRef context, uint32_t index);

// Textures
uint32_t LTTextureFormatGetBytesPerPixel(uint8_t pixelFormat); // 0 for a format the context cannot hold
// RGBA4444 texels are held in GL as RGBA8888 (each 4-bit channel repeated into 8 bits, as
// GL widens it when sampling): Mesa's software renderer (llvmpipe, 22.3) draws such a
// texture, filtered linearly without blending into the 565 frame, as plain white on some
// machines (seen on every machine with two CPUs). The texture's format, its budget and the
// files stay 4444; uploads go through LTExpandRGBA4444.
bool LTTextureFormatIsHeldAsRGBA8888(uint8_t pixelFormat);
// `count` RGBA4444 texels (16-bit words in the machine's order) as RGBA8888 bytes.
void LTExpandRGBA4444(const uint8_t* packed, size_t count, uint8_t* rgba);
uint32_t LTTextureMaxSize();
bool LTTextureIsInitialized(LTTextureRef texture);
// Binds the texture and sets its filters and wrap modes. A texture whose side is not a
// power of two takes only GL_CLAMP_TO_EDGE (a programming error otherwise).
void LTTextureSetTexParameters(LTTextureRef texture, const LTTexParams& params);

// Tiles and frames
LTZoneRef LTTileGetZone(LTTileRef tile);
LTTextureRef LTTileGetTexture(LTTileRef tile);
LTPoint2Di LTTileGetOffset(LTTileRef tile); // in the zone
bool LTTileIsRotated(LTTileRef tile);
// The frame lies at `origin` in the tile's image; a frame stored rotated takes
// (height, width) there. A frame outside the image is refused.
platform::Expected<LTFrameRef> LTTileInsertFrame(
    LTTileRef tile, const std::string& name, LTPoint2Di origin, LTSizei size, bool rotated);
// The tile's frame of that whole name, or none: frames are made once per tile,
// so looking them up again after the engine's caches were purged adds none.
LTFrameRef LTTileGetFrameNamed(LTTileRef tile, const std::string& name);
LTTextureRef LTFrameGetTexture(LTFrameRef frame);
LTTileRef LTFrameGetTile(LTFrameRef frame);
bool LTFrameIsRotated(LTFrameRef frame);
// The frame's rectangle in pixels in the whole GL texture.
LTRecti LTFrameGetTextureRect(LTFrameRef frame);

uint32_t ltNextPOT(uint32_t x);
