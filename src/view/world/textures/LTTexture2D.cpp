/*
 * Makes engine textures that stand for textures of the shared texture context and keeps them in
 * the engine's texture cache by catalog name. A request by name tries the cache first, then a tile
 * already in the context, and only then adds a tile and reads the file into it. A request by frame
 * name is first turned into a texture name by the shared catalog. The finished object wraps the
 * whole GL texture the tile lies in, so several cache entries can share one GL name, which the
 * purge and the printout below both take into account.
 */
#include "view/world/textures/LTTexture2D.h"

#include "base/core/LLogMacro.h"
#include "base/core/UIDeviceHelpers.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/textures/LTResourcePath.h"
#include "view/world/textures/LTTextureLoading.h"

#include <algorithm>

namespace {

constexpr int kLTTexture2DContainerCCZ = 2;

// Logs and builds in one step, so a caller can return the result directly. The failures made here
// share one error code and differ in their message alone.
platform::Error ltTexture2DError(const std::string& message)
{
    LLOG_ERROR(LogGroup::Textures, "%@", message);
    return platform::Error(LTTextureLoadErrorDomain, kLTTextureLoadErrorUnreadable,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

} // namespace

std::string LTTexture2D::pathForTextureName(const std::string& name)
{
    if (std::optional<std::string> cached = LResourcePathForCachedResource(name)) {
        return *cached;
    }
    // The bundle lookup refuses names that climb out of the bundle.
    return CCFileUtils::fullPathFromRelativePath(name);
}

platform::Expected<Ref<LTTexture2D>> LTTexture2D::textureNamed(const std::string& name)
{
    return textureNamed_catalog(name, *LTTextureCatalog::sharedCatalog());
}

platform::Expected<Ref<LTTexture2D>> LTTexture2D::textureNamed_catalog(
    const std::string& name, LTTextureCatalog& catalog)
{
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    // A name can also be held by an engine texture of another kind. The cast then gives null, the
    // request counts as a miss, and the new texture takes over the key below.
    if (Ref<CCTexture2D> cached = cache->textureForKey(name)) {
        if (auto* texture = dynamic_cast<LTTexture2D*>(cached.get())) {
            return Ref<LTTexture2D>(*texture);
        }
    }
    Ref<LTTexture2D> texture = makeRef<LTTexture2D>();
    if (auto made = texture->initWithTextureName_catalog(name, catalog); !made) {
        return made.error();
    }
    // Reached only after a successful init, so a failed request leaves the cache as it was.
    cache->setTexture_forKey(texture, name);
    return texture;
}

platform::Expected<Ref<LTTexture2D>> LTTexture2D::textureForFrameName(const std::string& frameName)
{
    const std::string textureName = LTTextureCatalog::sharedCatalog()->textureNameForSpriteKey(frameName);
    // An empty name is the catalog's answer for a frame it lacks, so it has to be caught before it
    // is used as a texture name.
    if (textureName.empty()) {
        return ltTexture2DError("LTSpriteFrame not found in catalog. Invalid sprite frame requested: " + frameName);
    }
    return textureNamed(textureName);
}

// The context is asked before the catalog: when a tile of this name exists, neither the
// description nor the file is needed and the object is simply laid over the tile's texture. The
// key 0 means that the caller does not care which GL texture holds the tile.
platform::Expected<void> LTTexture2D::initWithTextureName_catalog(const std::string& name, LTTextureCatalog& catalog)
{
    LTContextRef context = LTContextGetCurrent();
    LTTileRef tile = LTContextGetTileForKey(context, name, 0);
    if (!tile) {
        const LTTextureDesc* desc = catalog.textureDescriptionForKey(name);
        if (!desc) {
            return ltTexture2DError("LTTexture2D :: the catalog does not describe texture " + name);
        }
        const uint32_t format = LTTexturePixelFormatForPVRFormat(LTTextureDescGetPVRFormat(desc));
        const LTSizei size = LTTextureDescGetDimensions(desc);
        // Asked once per texture: whether sub-image uploads need an even width.
        const bool evenWidth = UIDevice::openGLTextureSubImagesRequiresEvenWidth();
        // The tile's sides are derived with the same evenWidth that the loader gets below, so room
        // and upload follow one rule. A format above 0xFF is passed as 0, since the plain cast
        // would wrap it into a different format, such as 0x102 into 2.
        auto added = LTContextAddTile(context, name, LTTileSideForImageSide(size.width, evenWidth),
            LTTileSideForImageSide(size.height, evenWidth), uint8_t(format > 0xFF ? 0 : format), 0);
        if (!added) {
            return added.error();
        }
        tile = *added;
        const std::string path = pathForTextureName(name);
        LLOG_DEBUG(LogGroup::Textures, "LTTexture2D :: Load Texture: key=%@ path=%@", name, path);
        if (path.empty()) {
            return ltTexture2DError("LTTexture2D :: texture " + name + " is not a resource");
        }
        // A texture that fails to load keeps its (blank) tile: frames over it draw nothing.
        if (auto loaded = LTTileLoadPVRFile(tile, kLTTexture2DContainerCCZ, path, evenWidth); !loaded) {
            return loaded.error();
        }
    }
    initWithLTTexture(LTTileGetTexture(tile));
    return {};
}

void LTTexture2D::initWithLTTexture(LTTextureRef texture)
{
    // The pointer refers to a record in the context's texture pool, not to a copy. It describes
    // this texture until the context frees the record, as lt_purgeTextureContext does.
    m_textureRef = texture;
    initWithForeignName(texture->glName, TexturePixelFormat(texture->pixelFormat), texture->size.width,
        texture->size.height, (texture->flags & kLTRecordPremultipliedAlpha) != 0);
}

Ref<LTTexture2D> LTTexture2D::initWithLTTexture(Ref<CCTexture2D> receiver, LTTextureRef texture)
{
    // Dropped before the new object is made; if this was the last reference, the old texture is
    // gone by then.
    receiver = nullptr;
    Ref<LTTexture2D> made = makeRef<LTTexture2D>();
    made->initWithLTTexture(texture);
    return made;
}

void LTTexture2D::lt_purgeTextureContext()
{
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    Ref<CCSpriteFrameCache> frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Frames are found through their texture, so this has to run while the cache still lists the
    // textures. Engine textures of other kinds keep their sprite frames, though they leave the
    // texture cache as well.
    for (const std::string& key : cache->keys()) {
        Ref<CCTexture2D> texture = cache->textureForKey(key);
        if (dynamic_cast<LTTexture2D*>(texture.get())) {
            frames->removeSpriteFramesFromTexture(texture.get());
        }
    }
    cache->removeAllTextures();
    // Comes last, after the caches have let go of what they held over the context. It deletes GL
    // textures, so a GL context must be current.
    LTContextZero(LTContextGetCurrent());
}

std::vector<std::string> LTTexture2D::lt_printTextureInfo()
{
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    std::vector<std::pair<std::string, Ref<CCTexture2D>>> entries;
    for (const std::string& key : cache->keys()) {
        if (Ref<CCTexture2D> texture = cache->textureForKey(key)) {
            entries.emplace_back(key, std::move(texture));
        }
    }
    // Brings entries over the same GL texture next to each other, which the loop below needs to
    // count such a texture once. Three entries with GL names 5, 7 and 5 become 5, 5, 7 and give
    // three entry lines but a count of 2.
    std::stable_sort(entries.begin(), entries.end(),
        [](const auto& a, const auto& b) { return a.second->name() < b.second->name(); });
    std::vector<std::string> lines;
    auto log = [&lines](std::string line) {
        LLOG_DEBUG(LogGroup::Textures, "%@", line);
        lines.push_back(std::move(line));
    };
    uint64_t totalBytes = 0;
    long count = 0;
    bool first = true;
    uint32_t lastName = 0;
    for (const auto& [key, texture] : entries) {
        // Multiplied in 64 bits before the division by 8: 1024 x 1024 at 16 bits per pixel gives
        // 2097152 bytes, printed as 2048 KB.
        const uint64_t bytes
            = uint64_t(texture->pixelsWide()) * texture->pixelsHigh() * texture->bitsPerPixelForFormat() / 8;
        // The flag is needed because lastName starts at 0: a first texture whose GL name is 0
        // would otherwise get no heading and be left out of the total.
        if (first || texture->name() != lastName) {
            log(platform::stringWithFormat("textureId: %u", texture->name()));
            totalBytes += bytes;
            ++count;
            lastName = texture->name();
            first = false;
        }
        // The entry itself is one more holder than the cache.
        log(platform::stringWithFormat("  LTTexture2D: \"%@\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB", key,
            (unsigned long)(texture->retainCount() - 1), (unsigned long)texture->name(),
            (unsigned long)texture->pixelsWide(), (unsigned long)texture->pixelsHigh(),
            (long)texture->bitsPerPixelForFormat(), (unsigned long)(bytes / 1024)));
    }
    log(platform::stringWithFormat("LTTexture2D: LTTexture2D dumpCachedTextureInfo: %ld textures, for %lu KB (%.2f MB)",
        count, (unsigned long)(totalBytes / 1024), double(totalBytes) / 1048576.0));
    return lines;
}
