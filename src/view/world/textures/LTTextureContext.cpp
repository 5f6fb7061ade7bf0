/*
 * Packs many images into few GL textures on four levels: textures hold zones, zones hold tiles,
 * and tiles hold frames. Records live in fixed pools and refer to each other by index, with zero
 * flags marking a free slot. Adding a tile tries the existing zones, then a new zone in an
 * existing texture, then a new texture, with callbacks choosing candidates and sizes and an
 * allocator per texture and zone deciding what really fits. Freeing runs from the texture down,
 * and lookups by name go through the tile cache. Creating and freeing textures needs a current GL
 * context.
 */
#include "view/world/textures/LTTextureContext.h"

#include "base/core/Hash.h"
#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLContext.h"

#include <algorithm>
#include <array>
#include <cstring>

// The counts are kept beside the pools and must change with each slot taken or given back; the
// size of a pool's vector is its capacity, not its use.
struct LTContext {
    uint32_t maxTextureBytes = 0;
    uint32_t allocatedTextureBytes = 0;
    uint32_t textureCount = 0;
    uint32_t zoneCount = 0;
    uint32_t tileCount = 0;
    uint32_t frameCount = 0;
    LTContextCallbacks callbacks = kLTContextDefaultCallbacks;
    std::vector<LTTexture> textures;
    std::vector<LTZone> zones;
    std::vector<LTTile> tiles;
    std::vector<LTFrame> frames;
    // Whole name -> up to eight tile indices (0xFFFF: empty).
    std::unordered_map<std::string, std::array<uint16_t, 8>> tileCache;
};

namespace {

// Doubles as the upper limit for the tile pool, so that no real tile index can equal it.
constexpr uint16_t kLTTileSetEmpty = 0xFFFF;

platform::Error ltContextError(LTContextErrorCode code, const std::string& message)
{
    LLOG_ERROR(LogGroup::Textures, "%@", message);
    return platform::Error(LTContextErrorDomain, code,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

// The shared context, freed by the data reset: its GL textures go with it when a GL
// context is current (else they went with the GL context already).
struct LTSharedContext {
    LTContextRef context = nullptr;
    LTSharedContext() = default;
    LTSharedContext(const LTSharedContext&) = delete;
    LTSharedContext& operator=(const LTSharedContext&) = delete;
    ~LTSharedContext()
    {
        if (!context)
            return;
        if (platform::GLContext::current())
            LTContextFree(context);
        else
            delete context;
    }
};

LTContextRef& ltSharedContextSlot()
{
    // Hands out a reference to the pointer inside the slot, which lets LTContextGetCurrent store a
    // new context there.
    static platform::SharedSlot<LTSharedContext> slot;
    return slot.value().context;
}

// The first free slot of a pool, or -1.
template <typename Record> int64_t ltFirstFreeSlot(const std::vector<Record>& pool)
{
    // Slots are handed out by lowest index, so a freed slot is soon used again for something else.
    // This relies on freeing to reset the whole record, flags included.
    for (size_t i = 0; i < pool.size(); ++i) {
        if (pool[i].flags == 0) {
            return int64_t(i);
        }
    }
    return -1;
}

struct LTGLUpload {
    GLenum format;
    GLenum type;
};

// Answers false for a format that has no upload form and leaves upload unset, so the result must
// be tested first.
bool ltUploadForFormat(uint8_t pixelFormat, LTGLUpload& upload)
{
    switch (pixelFormat) {
    case kLTPixelFormatRGBA8888:
        upload = { GL_RGBA, GL_UNSIGNED_BYTE };
        return true;
    case kLTPixelFormatRGB565:
        upload = { GL_RGB, GL_UNSIGNED_SHORT_5_6_5 };
        return true;
    case kLTPixelFormatA8:
        upload = { GL_ALPHA, GL_UNSIGNED_BYTE };
        return true;
    case kLTPixelFormatAI88:
        upload = { GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE };
        return true;
    case kLTPixelFormatRGBA4444:
        upload = { GL_RGBA, GL_UNSIGNED_BYTE }; // held widened: see LTTextureFormatIsHeldAsRGBA8888
        return true;
    case kLTPixelFormatRGB5A1:
        upload = { GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 };
        return true;
    default:
        return false;
    }
}

} // namespace

bool LTTextureFormatIsHeldAsRGBA8888(uint8_t pixelFormat)
{
    return pixelFormat == kLTPixelFormatRGBA4444;
}

// Reads two bytes per texel in the machine's byte order and writes four, so rgba needs room for 4
// * count bytes. Multiplying by 0x11 repeats the nibble and maps 0 to 15 onto 0 to 255: the texel
// 0xF80C becomes 255, 136, 0, 204.
void LTExpandRGBA4444(const uint8_t* packed, size_t count, uint8_t* rgba)
{
    for (size_t i = 0; i < count; ++i) {
        uint16_t texel;
        // Copied rather than read through a cast pointer, since packed need not be aligned for
        // 16-bit access.
        std::memcpy(&texel, packed + 2 * i, 2);
        rgba[4 * i + 0] = uint8_t(((texel >> 12) & 0xF) * 0x11);
        rgba[4 * i + 1] = uint8_t(((texel >> 8) & 0xF) * 0x11);
        rgba[4 * i + 2] = uint8_t(((texel >> 4) & 0xF) * 0x11);
        rgba[4 * i + 3] = uint8_t((texel & 0xF) * 0x11);
    }
}

namespace {

void ltFreeTile(LTContextRef context, uint32_t index);

void ltFreeFrame(LTContextRef context, uint32_t index)
{
    LTFrame& frame = context->frames[index];
    if (!(frame.flags & kLTRecordInitialized)) {
        return;
    }
    // Has to come before the reset, which wipes the tile index this line needs.
    std::erase(context->tiles[frame.tile].frames, index);
    frame = LTFrame {};
    --context->frameCount;
}

void ltFreeTile(LTContextRef context, uint32_t index)
{
    LTTile& tile = context->tiles[index];
    if (tile.flags == 0) {
        return;
    }
    if (tile.flags & kLTRecordInitialized) {
        // Walks a copy, because ltFreeFrame erases from tile.frames while this loop runs.
        for (uint32_t frame : std::vector<uint32_t>(tile.frames)) {
            ltFreeFrame(context, frame);
        }
        LTZone& zone = context->zones[tile.zone];
        // The allocator gets back the place it gave, in the turned size it was placed with, and
        // answers with the zone's new largest free area, which zone selection reads.
        zone.largestFreeArea
            = zone.allocator->remove(tile.index, LTPoint2DiPack(tile.offset), LTSizeiPack(tile.placedSize));
        // Only this tile's place in the set is emptied; other tiles of the same name in other
        // textures stay reachable. During LTContextZero the cache is already empty and nothing is
        // found here.
        auto set = context->tileCache.find(tile.name);
        if (set != context->tileCache.end()) {
            std::replace(set->second.begin(), set->second.end(), uint16_t(index), kLTTileSetEmpty);
        }
        std::erase(zone.tiles, index);
    }
    tile = LTTile {};
    --context->tileCount;
}

void ltFreeZone(LTContextRef context, uint32_t index)
{
    LTZone& zone = context->zones[index];
    if (zone.flags == 0) {
        return;
    }
    // The space is not handed back to the texture's allocator. The one caller, ltFreeTexture, has
    // dropped that allocator already, so a zone cannot be freed alone through this function
    // without adding that step.
    if (zone.flags & kLTRecordInitialized) {
        for (uint32_t tile : std::vector<uint32_t>(zone.tiles)) {
            ltFreeTile(context, tile);
        }
        zone.allocator.reset();
        std::erase(context->textures[zone.texture].zones, index);
    }
    zone = LTZone {};
    --context->zoneCount;
}

void ltFreeTexture(LTContextRef context, uint32_t index)
{
    LTTexture& texture = context->textures[index];
    if (texture.flags == 0) {
        return;
    }
    if (texture.flags & kLTRecordInitialized) {
        texture.allocator.reset();
        for (uint32_t zone : std::vector<uint32_t>(texture.zones)) {
            ltFreeZone(context, zone);
        }
        // Must stay the same product that ltCreateTexture added, or the budget drifts with each
        // texture freed. It reads the size and format, so it comes before the reset.
        context->allocatedTextureBytes -= uint32_t(texture.size.width) * texture.size.height
            * LTTextureFormatGetBytesPerPixel(texture.pixelFormat);
        glDeleteTextures(1, &texture.glName);
    }
    texture = LTTexture {};
    --context->textureCount;
}

// The context's constants are compared with the GL values at build time, because
// ltApplyTexParameters passes them to GL unchanged.
static_assert(kLTTextureAntiAliasParams.minFilter == GL_LINEAR && kLTTextureAntiAliasParams.wrapS == GL_CLAMP_TO_EDGE);

void ltApplyTexParameters(GLuint name, LTSizei size, const LTTexParams& params)
{
    // A side is a power of two exactly when rounding it up changes nothing: 256 stays 256, while
    // 300 becomes 512. OpenGL ES 2 samples other sizes properly only with clamped edges, hence the
    // assertion. The texture is left bound, which ltCreateTexture uses for the glTexImage2D that
    // follows.
    const bool npot = ltNextPOT(uint32_t(size.width)) != uint32_t(size.width)
        || ltNextPOT(uint32_t(size.height)) != uint32_t(size.height);
    QV_ASSERT(!npot || (params.wrapS == GL_CLAMP_TO_EDGE && params.wrapT == GL_CLAMP_TO_EDGE),
        "GL_CLAMP_TO_EDGE should be used in NPOT textures");
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(params.wrapT));
}

// Returns the pool index of the new texture. The format, the budget and a free slot are checked
// before a GL name is made, so none of those failures leaves a GL texture behind.
platform::Expected<uint32_t> ltCreateTexture(LTContextRef context, LTSizei size, uint8_t pixelFormat)
{
    LTGLUpload upload;
    if (!ltUploadForFormat(pixelFormat, upload)) {
        return ltContextError(kLTContextErrorPixelFormat,
            platform::stringWithFormat("LTContext :: pixel format %u cannot be held", unsigned(pixelFormat)));
    }
    // Computed in 64 bits so that the comparison cannot wrap. As the limit itself is a 32-bit
    // number, a sum that passes also fits the 32-bit counter. A 1024 x 1024 texture in RGB565 adds
    // 2097152 bytes.
    const uint64_t bytes = uint64_t(size.width) * size.height * LTTextureFormatGetBytesPerPixel(pixelFormat);
    if (context->allocatedTextureBytes + bytes > context->maxTextureBytes) {
        return ltContextError(kLTContextErrorBudget,
            platform::stringWithFormat("LTContext :: Requested texture space (%llu) > max texture space limit (%u)",
                (unsigned long long)(context->allocatedTextureBytes + bytes), context->maxTextureBytes));
    }
    const int64_t slot = ltFirstFreeSlot(context->textures);
    if (slot < 0) {
        return ltContextError(kLTContextErrorPoolExhausted, "No textures available");
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        return ltContextError(kLTContextErrorGL, "glGenTextures failed!");
    }
    // This setting belongs to the GL context and stays in force after the call. With GL's default
    // of 4, an A8 row of 5 texels would be taken to fill 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL can hold more than one pending error, so the loop reads until none is left. An error left
    // over from earlier GL calls is logged here too, and none of them stops the creation.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        LLOG_ERROR(LogGroup::Textures, "OpenGL error 0x%04X in %s", unsigned(error), "LTTextureCreate");
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    LLOG_DEBUG(LogGroup::Textures, "OpenGL :: GL_TEXTURE_BINDING_2D: %d", int(bound));
    ltApplyTexParameters(name, size, kLTTextureAntiAliasParams);
    glTexImage2D(
        GL_TEXTURE_2D, 0, GLint(upload.format), size.width, size.height, 0, upload.format, upload.type, nullptr);

    LTTexture& texture = context->textures[size_t(slot)];
    texture.context = context;
    texture.glName = name;
    texture.size = size;
    texture.pixelFormat = pixelFormat;
    texture.flags = kLTRecordAllocated | kLTRecordInitialized | kLTRecordPremultipliedAlpha;
    texture.freeArea = uint32_t(size.width) * size.height;
    // Texture allocators are made with false and zone allocators with true. Zones record no turn;
    // the rotated flag exists for tiles and frames.
    texture.allocator = LTAllocator::create(LTSizeiPack(size), false);
    ++context->textureCount;
    context->allocatedTextureBytes += uint32_t(bytes);
    LLOG_DEBUG(LogGroup::Textures, "LTTextureCreate [%u]: (%ux%u) format: %u", name, unsigned(size.width),
        unsigned(size.height), unsigned(pixelFormat));
    return uint32_t(slot);
}

// A zone of `size` in the texture, or -1 when it does not fit there.
platform::Expected<int64_t> ltCreateZone(LTContextRef context, uint32_t textureIndex, LTSizei size, uint32_t flags)
{
    const int64_t slot = ltFirstFreeSlot(context->zones);
    if (slot < 0) {
        return ltContextError(kLTContextErrorPoolExhausted, "No free zones available");
    }
    LTTexture& texture = context->textures[textureIndex];
    LTAllocatorPlacement placement;
    // The slot number serves as the allocator's key, so the free slot is found before the insert
    // and filled after it. When there is no space, -1 sends the caller on to the next texture and
    // the slot stays free.
    if (texture.allocator->insert(uint32_t(slot), LTSizeiPack(size), &placement) == kLTAllocatorErrorNotEnoughSpace) {
        return int64_t(-1);
    }
    LTZone& zone = context->zones[size_t(slot)];
    zone.context = context;
    zone.texture = textureIndex;
    zone.allocator = LTAllocator::create(LTSizeiPack(size), true);
    zone.offset = { placement.x, placement.y };
    zone.size = size;
    zone.flags = kLTRecordAllocated | kLTRecordInitialized;
    zone.selectionFlags = flags;
    zone.largestFreeArea = zone.allocator->largestFreeArea();
    texture.zones.push_back(uint32_t(slot));
    ++context->zoneCount;
    return slot;
}

// A tile of the name in the zone, or -1 when it does not fit there.
platform::Expected<int64_t> ltAllocTileInZone(
    LTContextRef context, uint32_t zoneIndex, const std::string& name, uint32_t width, uint32_t height)
{
    const int64_t slot = ltFirstFreeSlot(context->tiles);
    if (slot < 0) {
        return ltContextError(kLTContextErrorPoolExhausted, "No tiles available");
    }
    // Checked before the allocator is asked, so a full set of eight does not leave space taken in
    // the zone by a tile that was never made. Unlike a lack of space, this is an error and ends
    // the search.
    auto set = context->tileCache.find(name);
    if (set != context->tileCache.end()
        && std::find(set->second.begin(), set->second.end(), kLTTileSetEmpty) == set->second.end()) {
        return ltContextError(kLTContextErrorPoolExhausted, "LTTileCache :: TileSet beyond capacity");
    }
    LTZone& zone = context->zones[zoneIndex];
    LTAllocatorPlacement placement;
    const uint32_t answer
        = zone.allocator->insert(uint32_t(slot), LTSizeiPack({ uint16_t(width), uint16_t(height) }), &placement);
    if (answer == kLTAllocatorErrorNotEnoughSpace) {
        return int64_t(-1);
    }
    LTTile& tile = context->tiles[size_t(slot)];
    tile.context = context;
    // A copy of the texture's GL name, which lets LTContextGetTileForKey compare without going
    // through zone and texture.
    tile.glName = context->textures[zone.texture].glName;
    tile.zone = zoneIndex;
    tile.index = uint32_t(slot);
    tile.nameHash = NSString::DJBHash(name);
    tile.name = name;
    tile.offset = { placement.x, placement.y };
    // The size as placed: if the packer turned a 100 x 60 image, this is 60 x 100. Code that needs
    // the image's own sides must swap them back, as LTTileInsertFrame does.
    tile.placedSize = { placement.width, placement.height };
    tile.flags = kLTRecordAllocated | kLTRecordInitialized | (placement.rotated ? kLTRecordRotated : 0);
    zone.tiles.push_back(uint32_t(slot));
    zone.largestFreeArea = answer;
    ++context->tileCount;
    if (set == context->tileCache.end()) {
        std::array<uint16_t, 8> slots;
        slots.fill(kLTTileSetEmpty);
        slots[0] = uint16_t(slot);
        context->tileCache.emplace(name, slots);
    } else {
        *std::find(set->second.begin(), set->second.end(), kLTTileSetEmpty) = uint16_t(slot);
    }
    return slot;
}

// There are three outcomes: a tile, a null tile when no selected zone has room, and an error when
// a pool or tile set is full. Selection by area is just a first filter, so a zone that refuses the
// shape is passed over and the next one is tried.
platform::Expected<LTTileRef> ltInsertTile(
    LTContextRef context, const std::string& name, uint32_t width, uint32_t height, uint8_t format, uint32_t flags)
{
    const LTParams params { width, height, width * height, format, flags };
    for (uint32_t zone : LTContextGetZones(context, params)) {
        auto tile = ltAllocTileInZone(context, zone, name, width, height);
        if (!tile) {
            return tile.error();
        }
        if (*tile >= 0) {
            return &context->tiles[size_t(*tile)];
        }
    }
    return LTTileRef(nullptr);
}

// A size a callback gave, checked before anything is made of it.
platform::Expected<LTSizei> ltCheckedDimensions(LTSizei size, const char* what)
{
    const uint32_t maxSize = LTTextureMaxSize();
    if (size.width == 0 || size.height == 0 || size.width > maxSize || size.height > maxSize) {
        return ltContextError(kLTContextErrorTooLarge,
            platform::stringWithFormat(
                "LTTexture2D cannot create a %s with dimensions (%ux%u), larger than the max supported texture "
                "dimension (%u)",
                what, unsigned(size.width), unsigned(size.height), maxSize));
    }
    return size;
}

// A new zone for the request in an existing texture: true when one was made.
platform::Expected<bool> ltInsertZone(
    LTContextRef context, uint32_t width, uint32_t height, uint8_t format, uint32_t flags)
{
    LTParams params { width, height, width * height, format, flags };
    auto size = ltCheckedDimensions(LTCallbackGetZoneDimensions(context, params), "zone");
    if (!size) {
        return size.error();
    }
    // From here on the request is for the zone, not the tile. A texture must have room for the
    // zone's full area, which can be far larger than the image that caused it.
    params.width = size->width;
    params.height = size->height;
    params.area = uint32_t(size->width) * size->height;
    for (uint32_t texture : LTContextGetTextures(context, params)) {
        auto zone = ltCreateZone(context, texture, *size, flags);
        if (!zone) {
            return zone.error();
        }
        if (*zone >= 0) {
            return true;
        }
    }
    // No error: it tells LTContextAddTile that a new texture is needed.
    return false;
}

template <typename Record, typename Accepts>
std::vector<uint32_t> ltQueryPool(
    const std::vector<Record>& pool, uint32_t limit, const char* what, const Accepts& accepts)
{
    std::vector<uint32_t> found;
    uint32_t matches = 0;
    for (uint32_t i = 0; i < pool.size(); ++i) {
        // Initialization is tested first, so the callback never sees a free slot.
        if (!(pool[i].flags & kLTRecordInitialized) || !accepts(i)) {
            continue;
        }
        ++matches;
        // Results come in pool order and stop at the limit, but counting goes on so that the log
        // can tell how many matches there were. Matches past the limit are not tried by the
        // callers.
        if (found.size() < limit) {
            found.push_back(i);
        }
    }
    if (matches > limit) {
        LLOG_DEBUG(LogGroup::Textures, "LTTexture2D :: %s exceeded (%u > %u).  %s search result undefined.",
            what[0] == 'T' ? "kMaxTextureQueryResults" : "kMaxZoneQueryResults", matches, limit, what);
    }
    return found;
}

} // namespace

// Rounds up to a power of two by copying the highest set bit into all lower ones. For 100, 99
// spreads to 127 and gives 128. The subtraction first keeps exact powers: 64 goes to 63 and back
// to 64. Zero stays 0, and values above 0x80000000 wrap to 0.
uint32_t ltNextPOT(uint32_t x)
{
    if (x == 0) {
        return 0;
    }
    x -= 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

bool LTContextDefaultSelectZoneCallback(LTContextRef context, LTZoneRef zone, const LTParams& params)
{
    // The zone must carry every flag asked for but may have more: a request of 1 fits a zone with
    // 3, a request of 2 does not fit a zone with 1, and a request of 0 fits any. Area says nothing
    // of shape, so a 512 x 2 tile passes for a free 32 x 32 square and is then refused by the
    // allocator.
    return (params.flags & ~zone->selectionFlags) == 0
        && context->textures[zone->texture].pixelFormat == params.pixelFormat && zone->largestFreeArea >= params.area;
}

bool LTContextDefaultSelectTextureCallback(LTContextRef, LTTextureRef texture, const LTParams& params)
{
    return texture->pixelFormat == params.pixelFormat && texture->freeArea >= params.area;
}

LTSizei LTContextDefaultTextureDimensionsCallback(LTContextRef, const LTParams& params)
{
    LTSizei size { uint16_t(params.width), uint16_t(params.height) };
    // RGBA4444 textures are made as large as the device allows, so that many images share one.
    // Other formats get a texture of just the requested size.
    if (params.pixelFormat == kLTPixelFormatRGBA4444) {
        const uint32_t side = LTTextureMaxSize();
        size = { uint16_t(side), uint16_t(side) };
    }
    LLOG_DEBUG(LogGroup::Textures, "TextureDimensions: %u x %u", unsigned(size.width), unsigned(size.height));
    return size;
}

LTSizei LTContextDefaultZoneDimensionsCallback(LTContextRef, const LTParams& params)
{
    LTSizei size { uint16_t(params.width), uint16_t(params.height) };
    if (params.pixelFormat == kLTPixelFormatRGBA4444) {
        // With a maximum side of 2048, a 300 x 100 image gets a 1024 x 1024 zone, since half the
        // maximum exceeds both rounded sides; four such zones cover a texture. A 1500 x 100 image
        // gets 2048 x 1024. In other formats the zone is as large as the image and fills its
        // texture.
        const uint32_t half = LTTextureMaxSize() / 2;
        size
            = { uint16_t(std::max(ltNextPOT(params.width), half)), uint16_t(std::max(ltNextPOT(params.height), half)) };
    }
    LLOG_DEBUG(LogGroup::Textures, "ZoneDimensions: %u x %u", unsigned(size.width), unsigned(size.height));
    return size;
}

const LTContextCallbacks kLTContextDefaultCallbacks
    = { LTContextDefaultSelectZoneCallback, LTContextDefaultSelectTextureCallback,
          LTContextDefaultTextureDimensionsCallback, LTContextDefaultZoneDimensionsCallback };

bool LTCallbackShouldSelectZone(LTContextRef context, LTZoneRef zone, const LTParams& params)
{
    return context->callbacks.shouldSelectZone(context, zone, params);
}

bool LTCallbackShouldSelectTexture(LTContextRef context, LTTextureRef texture, const LTParams& params)
{
    return context->callbacks.shouldSelectTexture(context, texture, params);
}

LTSizei LTCallbackGetTextureDimensions(LTContextRef context, const LTParams& params)
{
    return context->callbacks.textureDimensions(context, params);
}

LTSizei LTCallbackGetZoneDimensions(LTContextRef context, const LTParams& params)
{
    return context->callbacks.zoneDimensions(context, params);
}

std::vector<uint32_t> LTContextGetTextures(LTContextRef context, const LTParams& params)
{
    return ltQueryPool(context->textures, kMaxTextureQueryResults, "Texture",
        [&](uint32_t i) { return LTCallbackShouldSelectTexture(context, &context->textures[i], params); });
}

std::vector<uint32_t> LTContextGetZones(LTContextRef context, const LTParams& params)
{
    return ltQueryPool(context->zones, kMaxZoneQueryResults, "Zone",
        [&](uint32_t i) { return LTCallbackShouldSelectZone(context, &context->zones[i], params); });
}

// The pools get their full size here and nothing in this code resizes them later, so a record's
// address stays the same until the context is deleted. What lies there can change: a freed slot
// may be filled again. The callbacks are copied, so the caller's table need not outlive the call.
LTContextRef LTContextCreate(uint32_t maxTextureBytes, uint32_t textureCapacity, uint32_t zoneCapacity,
    uint32_t tileCapacity, uint32_t frameCapacity, const LTContextCallbacks* callbacks)
{
    auto* context = new LTContext;
    context->maxTextureBytes = maxTextureBytes;
    if (callbacks) {
        // A table with an empty entry keeps the default for it.
        const LTContextCallbacks& d = kLTContextDefaultCallbacks;
        context->callbacks = { callbacks->shouldSelectZone ? callbacks->shouldSelectZone : d.shouldSelectZone,
            callbacks->shouldSelectTexture ? callbacks->shouldSelectTexture : d.shouldSelectTexture,
            callbacks->textureDimensions ? callbacks->textureDimensions : d.textureDimensions,
            callbacks->zoneDimensions ? callbacks->zoneDimensions : d.zoneDimensions };
    }
    context->textures.resize(textureCapacity);
    context->zones.resize(zoneCapacity);
    // Tile indices travel as u16 in the tile sets, 0xFFFF meaning empty.
    context->tiles.resize(std::min<uint32_t>(tileCapacity, kLTTileSetEmpty));
    context->frames.resize(frameCapacity);
    return context;
}

// For contexts from LTContextCreate that the caller owns; the shared one is freed by its slot.
// Null is accepted.
void LTContextFree(LTContextRef context)
{
    if (context) {
        LTContextZero(context);
        delete context;
    }
}

LTContextRef LTContextGetCurrent()
{
    LTContextRef& shared = ltSharedContextSlot();
    // Made on first use and again after the slot was reset, so a pointer to the shared context
    // should not be kept across a reset. The budget is the largest 32-bit value, which leaves the
    // pool of 32 textures as the usual limit.
    if (!shared) {
        shared = LTContextCreate(0xFFFFFFFFu, 32, 128, 4096, 4096);
    }
    return shared;
}

// Empties the context but keeps its capacity and callbacks. Pointers to textures, tiles or frames
// handed out earlier now lead to blank records, so their users have to let go first.
void LTContextZero(LTContextRef context)
{
    context->tileCache.clear();
    // Freeing the textures is enough, since each takes its zones, their tiles and their frames
    // with it.
    for (uint32_t i = 0; i < context->textures.size(); ++i) {
        ltFreeTexture(context, i);
    }
    context->textureCount = context->zoneCount = context->tileCount = context->frameCount = 0;
    context->allocatedTextureBytes = 0;
}

// Adds a tile even if the name already has one, up to eight per name, so callers that want to
// share must ask LTContextGetTileForKey first. The returned tile has room but no image yet.
platform::Expected<LTTileRef> LTContextAddTile(
    LTContextRef context, const std::string& name, uint32_t width, uint32_t height, uint8_t pixelFormat, uint32_t flags)
{
    const uint32_t maxSize = LTTextureMaxSize();
    // Must precede the steps below, which narrow the sides to 16 bits.
    if (width == 0 || height == 0 || width > maxSize || height > maxSize) {
        return ltContextError(kLTContextErrorTooLarge,
            platform::stringWithFormat("LTContext :: Attempting to insert tile with dimensions (%u, %u) greater than "
                                       "the max texture dimension (%u)",
                width, height, maxSize));
    }
    if (LTTextureFormatGetBytesPerPixel(pixelFormat) == 0) {
        return ltContextError(kLTContextErrorPixelFormat,
            platform::stringWithFormat("LTContext :: pixel format %u cannot be held", unsigned(pixelFormat)));
    }
    // insert tile -> insert zone -> create texture, each step at most once more:
    // a new texture always takes a zone of the request's size, and a new zone the tile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // In an empty context the first round finds no zone and no texture and makes a texture,
        // the second makes a zone in it, and the third places the tile. That is why three rounds
        // are allowed. An error and a placed tile both leave here; only a null tile goes on.
        auto tile = ltInsertTile(context, name, width, height, pixelFormat, flags);
        if (!tile || *tile) {
            return tile;
        }
        auto zone = ltInsertZone(context, width, height, pixelFormat, flags);
        if (!zone) {
            return zone.error();
        }
        if (*zone) {
            continue;
        }
        const LTParams params { width, height, width * height, pixelFormat, flags };
        auto size = ltCheckedDimensions(LTCallbackGetTextureDimensions(context, params), "texture");
        if (!size) {
            return size.error();
        }
        auto texture = ltCreateTexture(context, *size, pixelFormat);
        if (!texture) {
            return texture.error();
        }
    }
    return ltContextError(kLTContextErrorNoRoom, "LTContext failed adding tile");
}

LTTileRef LTContextGetTileForKey(LTContextRef context, const std::string& name, uint32_t glName)
{
    auto set = context->tileCache.find(name);
    if (set == context->tileCache.end()) {
        return nullptr;
    }
    // 0 takes the tile in the set's first place without looking at the others. A real GL name
    // searches the set for the tile lying in that texture.
    if (glName == 0) {
        return set->second[0] == kLTTileSetEmpty ? nullptr : &context->tiles[set->second[0]];
    }
    for (uint16_t index : set->second) {
        if (index != kLTTileSetEmpty && context->tiles[index].glName == glName) {
            return &context->tiles[index];
        }
    }
    return nullptr;
}

uint32_t LTContextGetAllocatedTextureSize(LTContextRef context)
{
    return context->allocatedTextureBytes;
}

uint32_t LTContextGetMaxTextureSize(LTContextRef context)
{
    return context->maxTextureBytes;
}

uint32_t LTContextGetTextureCount(LTContextRef context)
{
    return context->textureCount;
}

uint32_t LTContextGetZoneCount(LTContextRef context)
{
    return context->zoneCount;
}

uint32_t LTContextGetTileCount(LTContextRef context)
{
    return context->tileCount;
}

uint32_t LTContextGetFrameCount(LTContextRef context)
{
    return context->frameCount;
}

LTTextureRef LTContextGetTexture(LTContextRef context, uint32_t index)
{
    return index < context->textures.size() ? &context->textures[index] : nullptr;
}

LTZoneRef LTContextGetZone(LTContextRef context, uint32_t index)
{
    return index < context->zones.size() ? &context->zones[index] : nullptr;
}

// The result 0 marks an unsupported format, which LTContextAddTile tests for before it looks for
// room.
uint32_t LTTextureFormatGetBytesPerPixel(uint8_t pixelFormat)
{
    switch (pixelFormat) {
    case kLTPixelFormatRGBA8888:
        return 4;
    case kLTPixelFormatRGB565:
    case kLTPixelFormatAI88:
    case kLTPixelFormatRGBA4444:
    case kLTPixelFormatRGB5A1:
        return 2;
    case kLTPixelFormatA8:
        return 1;
    default:
        return 0;
    }
}

uint32_t LTTextureMaxSize()
{
    // The capabilities are read once per context and may be pinned by tests.
    return uint32_t(std::max(0, platform::GLCapabilities::current().maxTextureSize));
}

void LTTextureSetTexParameters(LTTextureRef texture, const LTTexParams& params)
{
    QV_ASSERT(texture && LTTextureIsInitialized(texture), "no texture to set parameters on");
    ltApplyTexParameters(texture->glName, texture->size, params);
}

bool LTTextureIsInitialized(LTTextureRef texture)
{
    return texture && (texture->flags & kLTRecordInitialized);
}

LTZoneRef LTTileGetZone(LTTileRef tile)
{
    // Looked up by index on each call. The tile must be a live one: a freed record has lost its
    // context pointer.
    return &tile->context->zones[tile->zone];
}

LTTextureRef LTTileGetTexture(LTTileRef tile)
{
    return &tile->context->textures[LTTileGetZone(tile)->texture];
}

LTPoint2Di LTTileGetOffset(LTTileRef tile)
{
    return tile->offset;
}

bool LTTileIsRotated(LTTileRef tile)
{
    return (tile->flags & kLTRecordRotated) != 0;
}

// Takes origin and size in the image's own coordinates, whether or not the packer turned the tile.
// The size is that of the upright frame; rotated means that it lies turned inside the image. Names
// are not checked for duplicates, and LTTileGetFrameNamed returns the first one inserted.
platform::Expected<LTFrameRef> LTTileInsertFrame(
    LTTileRef tile, const std::string& name, LTPoint2Di origin, LTSizei size, bool rotated)
{
    LTContextRef context = tile->context;
    // The tile's image before any turn the packer gave it.
    const uint32_t imageWidth = LTTileIsRotated(tile) ? tile->placedSize.height : tile->placedSize.width;
    const uint32_t imageHeight = LTTileIsRotated(tile) ? tile->placedSize.width : tile->placedSize.height;
    // A turned frame covers its sides swapped: one of 40 x 20 takes 20 across and 40 down. A frame
    // ending exactly at the image's edge is accepted.
    const uint32_t extentX = rotated ? size.height : size.width;
    const uint32_t extentY = rotated ? size.width : size.height;
    if (uint32_t(origin.x) + extentX > imageWidth || uint32_t(origin.y) + extentY > imageHeight) {
        return ltContextError(kLTContextErrorFrameOutsideTile,
            platform::stringWithFormat("LTContext :: frame %@ lies outside its texture %@", name, tile->name));
    }
    const int64_t slot = ltFirstFreeSlot(context->frames);
    if (slot < 0) {
        return ltContextError(kLTContextErrorPoolExhausted, "No Frames available");
    }
    LTFrame& frame = context->frames[size_t(slot)];
    frame.context = context;
    frame.glName = tile->glName;
    frame.tile = tile->index;
    frame.index = uint32_t(slot);
    frame.nameHash = NSString::DJBHash(name);
    frame.name = name;
    frame.origin = origin;
    frame.size = size;
    frame.flags = kLTRecordAllocated | kLTRecordInitialized | (rotated ? kLTRecordRotated : 0);
    tile->frames.push_back(uint32_t(slot));
    ++context->frameCount;
    return &frame;
}

LTFrameRef LTTileGetFrameNamed(LTTileRef tile, const std::string& name)
{
    // Walks the tile's own frames, so equal names in different tiles do not get in each other's
    // way.
    for (uint32_t index : tile->frames) {
        if (tile->context->frames[index].name == name) {
            return &tile->context->frames[index];
        }
    }
    return nullptr;
}

LTTextureRef LTFrameGetTexture(LTFrameRef frame)
{
    return LTTileGetTexture(LTFrameGetTile(frame));
}

LTTileRef LTFrameGetTile(LTFrameRef frame)
{
    return &frame->context->tiles[frame->tile];
}

bool LTFrameIsRotated(LTFrameRef frame)
{
    return (frame->flags & kLTRecordRotated) != 0;
}

// Adds up the zone's place in the texture, the tile's place in the zone and the frame's place in
// the image. The size is passed on unturned, so a caller has to combine it with the rotated flags
// of frame and tile to know the area really covered.
LTRecti LTFrameGetTextureRect(LTFrameRef frame)
{
    LTTileRef tile = LTFrameGetTile(frame);
    const LTZoneRef zone = LTTileGetZone(tile);
    const uint32_t baseX = uint32_t(zone->offset.x) + tile->offset.x;
    const uint32_t baseY = uint32_t(zone->offset.y) + tile->offset.y;
    LTRecti rect;
    rect.size = frame->size;
    if (!LTTileIsRotated(tile)) {
        rect.origin = { uint16_t(baseX + frame->origin.x), uint16_t(baseY + frame->origin.y) };
    } else {
        // The extent of the frame along the image's height, which runs along x once the tile is
        // turned. Take a 100 x 60 image placed as 60 x 100, with an upright 30 x 15 frame at (10,
        // 20): x is 60 - 20 - 15 = 25 and y is 10, both counted from the tile's corner.
        const uint32_t across = LTFrameIsRotated(frame) ? frame->size.width : frame->size.height;
        rect.origin = { uint16_t(baseX + tile->placedSize.width - frame->origin.y - across),
            uint16_t(baseY + frame->origin.x) };
    }
    return rect;
}
