#pragma once

// An engine texture standing for a texture of the world's texture context. It
// covers the whole GL texture (which may hold other catalog textures too; frames
// address their part) and never deletes it: the context owns the GL name.

#include "view/engine/textures/CCTexture2D.h"
#include "view/world/textures/LTTextureCatalog.h"
#include "view/world/textures/LTTextureContext.h"

#include <string>
#include <vector>

class LTTexture2D : public CCTexture2D {
public:
    // The texture cache's texture for the catalog texture name; on a miss the
    // texture is loaded into the shared context and cached under the name.
    static platform::Expected<Ref<LTTexture2D>> textureNamed(const std::string& name);
    // The same with the texture described by the given catalog.
    static platform::Expected<Ref<LTTexture2D>> textureNamed_catalog(
        const std::string& name, LTTextureCatalog& catalog);
    static platform::Expected<Ref<LTTexture2D>> textureForFrameName(const std::string& frameName);
    platform::Expected<void> initWithTextureName_catalog(const std::string& name, LTTextureCatalog& catalog);
    void initWithLTTexture(LTTextureRef texture);
    // The engine texture's initWithLTTexture: the receiver's reference is dropped and a new
    // LTTexture2D over the context texture is returned in its place.
    static Ref<LTTexture2D> initWithLTTexture(Ref<CCTexture2D> receiver, LTTextureRef texture);
    LTTextureRef textureRef() const { return m_textureRef; }

    // Where a catalog texture is read from: the resource cache's file when it holds
    // the name (LResourcePathForCachedResource), else the bundle's; empty when
    // neither gives a path.
    static std::string pathForTextureName(const std::string& name);

    // The texture cache and the shared context emptied together. Sprite frames
    // made over the context leave the frame cache first: they would otherwise point
    // at frames and GL textures that no longer exist.
    static void lt_purgeTextureContext();
    // Logs (group "Textures", Debug) every cached texture by GL name with its size,
    // and the total of the distinct GL textures; returns the lines logged.
    static std::vector<std::string> lt_printTextureInfo();

private:
    LTTextureRef m_textureRef = nullptr;
};
