#pragma once

// Sprite frames by name for the world and the game's views. With a catalog
// loaded, a frame the engine's frame cache lacks is made from the catalog: its
// texture is loaded into the shared texture context and every frame of that
// texture is put into the frame cache at once. A name nobody provides logs a line
// and gives the "MissingFrame" frame instead (none when even that is missing).

#include "view/engine/sprites/CCSpriteFrame.h"
#include "view/engine/sprites/CCSpriteFrameCatalogServices.h"
#include "view/world/textures/LTTexture2D.h"

inline constexpr const char* kLTMissingFrameName = "MissingFrame";

class LTSpriteFrame : public CCSpriteFrame {
public:
    // The frame cache's frame, or the catalog's, or "MissingFrame", or none.
    static Ref<CCSpriteFrame> spriteFrameNamed(const std::string& name);
    // Whether the name gives a frame of its own (no fallback, nothing loaded, no log).
    static bool spriteFrameExists(const std::string& name);
    // Every frame of the catalog texture into the shared frame cache. Frames the
    // context already holds are reused, so a purged cache refills without growing
    // the context's frame pool.
    static platform::Expected<void> addSpriteFramesForTextureName_fromCatalog(
        const std::string& textureName, LTTextureCatalog& catalog);
    // Every texture of the catalog loaded and all its frames into the frame cache.
    // A texture that cannot be loaded is left out (logged); the others still come,
    // and the first failure is the answer.
    static platform::Expected<void> addSpriteFramesFromCatalog(LTTextureCatalog& catalog);

    // Over a texture object of its own standing for the frame's context texture.
    void initWithLTFrame(LTFrameRef frame);
    void initWithLTFrame_texture(LTFrameRef frame, const Ref<LTTexture2D>& texture);
    LTFrameRef frame() const { return m_frame; }

private:
    static Ref<CCSpriteFrame> catalogSpriteFrameNamed(const std::string& name);

    LTFrameRef m_frame = nullptr;
};

// The engine's frame lookup answered through the shared catalog. It holds that catalog:
// the shared catalog is the one registered with platform::Services, so a reset of the
// registry drops both together and the engine never asks a catalog other than the one
// the world fills, nor misses one that still holds entries.
class LTSpriteFrameCatalogServices final : public CCSpriteFrameCatalogServices {
public:
    explicit LTSpriteFrameCatalogServices(Ref<LTTextureCatalog> catalog);
    const Ref<LTTextureCatalog>& catalog() const { return m_catalog; }

    bool hasEntries() override;
    Ref<CCSpriteFrame> spriteFrameNamed(const std::string& name) override;
    bool spriteFrameExists(const std::string& name) override;

private:
    Ref<LTTextureCatalog> m_catalog;
};
