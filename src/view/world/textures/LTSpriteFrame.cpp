/*
 * Turns names into sprite frames, asking the engine's frame cache first and the catalog second. A
 * catalog hit loads the owning texture, inserts its records as frames of the texture's context
 * tile, wraps them in LTSpriteFrame objects and stores these in the frame cache, from which the
 * wanted one is then read. The texture has to be loaded before its frames are added, because the
 * tile is looked up and not created at that point.
 */
#include "view/world/textures/LTSpriteFrame.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"

namespace {

} // namespace

Ref<CCSpriteFrame> LTSpriteFrame::spriteFrameNamed(const std::string& name)
{
    if (Ref<CCSpriteFrame> frame = catalogSpriteFrameNamed(name)) {
        return frame;
    }
    LLOG_ERROR(LogGroup::Textures, "LTSpriteFrame :: no sprite frame named %@, drawing %@ instead", name,
        std::string(kLTMissingFrameName));
    // When the fallback itself was asked for, a second lookup would only repeat the one that just
    // failed, so the answer is null.
    return name == kLTMissingFrameName ? nullptr : catalogSpriteFrameNamed(kLTMissingFrameName);
}

bool LTSpriteFrame::spriteFrameExists(const std::string& name)
{
    if (CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName(name)) {
        return true;
    }
    Ref<LTTextureCatalog> catalog = LTTextureCatalog::sharedCatalog();
    // Asks the catalog's entries only, so true does not promise that the texture will load.
    return catalog->hasEntries() && catalog->hasSpriteFrameForKey(name);
}

Ref<CCSpriteFrame> LTSpriteFrame::catalogSpriteFrameNamed(const std::string& name)
{
    Ref<CCSpriteFrameCache> cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    if (Ref<CCSpriteFrame> frame = cache->existingSpriteFrameByName(name)) {
        return frame;
    }
    Ref<LTTextureCatalog> catalog = LTTextureCatalog::sharedCatalog();
    if (!catalog->hasEntries()) {
        return nullptr;
    }
    LLOG_DEBUG(LogGroup::Textures, "Loading SpriteFrame: %@", name);
    const std::string textureName = catalog->textureNameForSpriteKey(name);
    if (textureName.empty()) {
        return nullptr;
    }
    // Loading comes first because the call below fails when the context has no tile for this
    // texture.
    auto texture = LTTexture2D::textureNamed(textureName);
    if (!texture) {
        return nullptr;
    }
    if (auto added = addSpriteFramesForTextureName_fromCatalog(textureName, *catalog); !added) {
        return nullptr;
    }
    // Read back from the cache because adding can succeed as a whole while this one frame was left
    // out; the result is then null.
    return cache->existingSpriteFrameByName(name);
}

platform::Expected<void> LTSpriteFrame::addSpriteFramesForTextureName_fromCatalog(
    const std::string& textureName, LTTextureCatalog& catalog)
{
    LTTileRef tile = LTContextGetTileForKey(LTContextGetCurrent(), textureName, 0);
    if (!tile) {
        return platform::Error(LTContextErrorDomain, kLTContextErrorNoRoom,
            platform::Value::dictionary({ { "NSLocalizedDescription",
                platform::Value(
                    "LTSpriteFrameCache :: attempting to create sprite frames without loading texture") } }));
    }
    auto texture = LTTexture2D::textureNamed_catalog(textureName, catalog);
    if (!texture) {
        return texture.error();
    }
    // A texture without frame records is no failure: nothing is added and the call succeeds.
    const auto* records = catalog.spriteFrameRecordsForTextureName(textureName);
    if (!records) {
        return {};
    }
    Ref<CCSpriteFrameCache> cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const LTSpriteFrameRecord* record : *records) {
        const std::string name = catalog.nameForSpriteFrameRecord(record);
        // Asking the tile first makes repeated calls reuse its frames; only a name it lacks is
        // inserted. A new LTSpriteFrame is made and handed to the cache in both cases.
        LTFrameRef contextFrame = LTTileGetFrameNamed(tile, name);
        if (!contextFrame) {
            const LTRecti rect = LTSpriteFrameRecordGetFrame(record);
            auto inserted = LTTileInsertFrame(tile, name, rect.origin, rect.size, LTSpriteFrameRecordIsRotated(record));
            if (!inserted) {
                // This frame is left out (it will draw "MissingFrame"); the others still come.
                continue;
            }
            contextFrame = *inserted;
        }
        Ref<LTSpriteFrame> frame = makeRef<LTSpriteFrame>();
        frame->initWithLTFrame_texture(contextFrame, *texture);
        cache->addSpriteFrame_name(frame, name);
    }
    return {};
}

platform::Expected<void> LTSpriteFrame::addSpriteFramesFromCatalog(LTTextureCatalog& catalog)
{
    platform::Expected<void> outcome;
    for (const auto& [textureName, records] : catalog.spriteFramesByTextureName()) {
        (void)records;
        platform::Expected<void> added;
        if (auto texture = LTTexture2D::textureNamed_catalog(textureName, catalog); !texture) {
            added = texture.error();
        } else {
            added = addSpriteFramesForTextureName_fromCatalog(textureName, catalog);
        }
        // The outcome starts as success and takes an error only while it still is one. If the
        // second and fourth textures fail, the second's error is returned and the textures after
        // it are still tried.
        if (!added && outcome) {
            outcome = added.error();
        }
    }
    return outcome;
}

void LTSpriteFrame::initWithLTFrame(LTFrameRef frame)
{
    // The context owns the GL texture: the object never deletes it.
    Ref<LTTexture2D> texture = makeRef<LTTexture2D>();
    texture->initWithLTTexture(LTFrameGetTexture(frame));
    initWithLTFrame_texture(frame, texture);
}

// Combines the frame's quarter turn with that of its tile. If just one of them is rotated, the
// sprite frame is marked rotated; if both are, the turns add up to a half turn, so the mark stays
// off and both flips are set instead. The original size equals the rect and the offset is zero, so
// no trimmed border is described.
void LTSpriteFrame::initWithLTFrame_texture(LTFrameRef frame, const Ref<LTTexture2D>& texture)
{
    const bool frameRotated = LTFrameIsRotated(frame);
    const bool tileRotated = LTTileIsRotated(LTFrameGetTile(frame));
    const LTRecti rect = LTFrameGetTextureRect(frame);
    const CGRect pixels = CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    initWithTexture_rectInPixels_rotated_offset_originalSize(
        texture, pixels, frameRotated != tileRotated, CGPointZero, CGSizeMake(rect.size.width, rect.size.height));
    // Rotated inside a rotated tile: a half turn, shown by mirroring both axes.
    setFlipX(tileRotated && frameRotated);
    setFlipY(tileRotated && frameRotated);
    m_frame = frame;
}

LTSpriteFrameCatalogServices::LTSpriteFrameCatalogServices(Ref<LTTextureCatalog> catalog)
    : m_catalog(std::move(catalog))
{
}

// Answered by the held catalog, whereas the two name lookups below go through
// LTTextureCatalog::sharedCatalog(). The answers agree only while both are the same object.
bool LTSpriteFrameCatalogServices::hasEntries()
{
    return m_catalog->hasEntries();
}

Ref<CCSpriteFrame> LTSpriteFrameCatalogServices::spriteFrameNamed(const std::string& name)
{
    return LTSpriteFrame::spriteFrameNamed(name);
}

bool LTSpriteFrameCatalogServices::spriteFrameExists(const std::string& name)
{
    return LTSpriteFrame::spriteFrameExists(name);
}
