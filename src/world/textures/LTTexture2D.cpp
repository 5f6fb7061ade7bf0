/*
 * Turns a catalog texture name into an engine texture backed by the shared texture context. A
 * request goes from the texture cache to the context's tile for that name, and if there is none,
 * the catalog's description gives the size and format for a new tile, which is then filled from
 * the file. The engine texture finally takes over the GL name and size behind the tile. Failures
 * come back as errors, and those made here are logged as well.
 */
#include "world/textures/LTTexture2D.h"

#include "core/LLogMacro.h"
#include "core/UIDeviceHelpers.h"
#include "engine/CCFileUtils.h"
#include "engine/CCTextureCache.h"
#include "world/textures/LTTextureLoading.h"

namespace {

constexpr const char* kLTTexture2DLogGroup = "Textures";
constexpr int kLTTexture2DContainerCCZ = 2;

LTTexture2D::ResourcePathResolver& ltTexturePathResolverSlot()
{
    // Built on first use, so a resolver can be set from any static initialiser without depending
    // on the order of files.
    static LTTexture2D::ResourcePathResolver resolver;
    return resolver;
}

std::optional<std::string> ltResolveTexturePath(const std::string& name)
{
    // An installed resolver has the last word: when it answers none, the engine's lookup is not
    // tried.
    if (const auto& resolver = ltTexturePathResolverSlot()) {
        return resolver(name);
    }
    std::string path = CCFileUtils::fullPathFromRelativePath(name);
    return path.empty() ? std::nullopt : std::optional<std::string>(path);
}

platform::Error ltTexture2DError(const std::string& message)
{
    LLOG_ERROR(kLTTexture2DLogGroup, "%@", message);
    return platform::Error(LTTextureLoadErrorDomain, kLTTextureLoadErrorUnreadable,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

} // namespace

void LTTexture2D::setResourcePathResolver(ResourcePathResolver resolver)
{
    ltTexturePathResolverSlot() = std::move(resolver);
}

platform::Expected<Ref<LTTexture2D>> LTTexture2D::textureNamed(const std::string& name)
{
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    if (Ref<CCTexture2D> cached = cache->textureForKey(name)) {
        // A cached texture of another class counts as a miss, and the one made below is stored
        // under the same name.
        if (auto* texture = dynamic_cast<LTTexture2D*>(cached.get())) {
            return Ref<LTTexture2D>(*texture);
        }
    }
    Ref<LTTexture2D> texture = makeRef<LTTexture2D>();
    if (auto made = texture->initWithTextureName_catalog(name, *LTTextureCatalog::sharedCatalog()); !made) {
        return made.error();
    }
    cache->setTexture_forKey(texture, name);
    return texture;
}

platform::Expected<Ref<LTTexture2D>> LTTexture2D::textureForFrameName(const std::string& frameName)
{
    const std::string textureName = LTTextureCatalog::sharedCatalog()->textureNameForSpriteKey(frameName);
    if (textureName.empty()) {
        return ltTexture2DError("LTSpriteFrame not found in catalog. Invalid sprite frame requested: " + frameName);
    }
    return textureNamed(textureName);
}

platform::Expected<void> LTTexture2D::initWithTextureName_catalog(const std::string& name, LTTextureCatalog& catalog)
{
    LTContextRef context = LTContextGetCurrent();
    // A tile already in the context is used without reading the file again, and that includes a
    // tile left behind by a load that failed.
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
        // The format is passed as one byte. A value above 0xFF goes in as 0, because cutting it to
        // its low byte could make it look like a different format.
        auto added = LTContextAddTile(context, name, LTTileSideForImageSide(size.width, evenWidth),
            LTTileSideForImageSide(size.height, evenWidth), uint8_t(format > 0xFF ? 0 : format), 0);
        if (!added) {
            return added.error();
        }
        tile = *added;
        const std::optional<std::string> path = ltResolveTexturePath(name);
        LLOG_DEBUG(kLTTexture2DLogGroup, "LTTexture2D :: Load Texture: key=%@ path=%@", name, path.value_or(""));
        if (!path) {
            return ltTexture2DError("LTTexture2D :: texture " + name + " is not a resource");
        }
        // A texture that fails to load keeps its (blank) tile: frames over it draw nothing.
        if (auto loaded = LTTileLoadPVRFile(tile, kLTTexture2DContainerCCZ, *path, evenWidth); !loaded) {
            return loaded.error();
        }
    }
    initWithLTTexture(LTTileGetTexture(tile));
    return {};
}

void LTTexture2D::initWithLTTexture(LTTextureRef texture)
{
    m_textureRef = texture;
    initWithForeignName(texture->glName, TexturePixelFormat(texture->pixelFormat), texture->size.width,
        texture->size.height, (texture->flags & kLTRecordPremultipliedAlpha) != 0);
}
