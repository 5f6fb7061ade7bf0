#pragma once

// An engine texture standing for a texture of the world's texture context. It
// covers the whole GL texture (which may hold other catalog textures too; frames
// address their part) and never deletes it: the context owns the GL name.

#include "engine/CCTexture2D.h"
#include "world/textures/LTTextureCatalog.h"
#include "world/textures/LTTextureContext.h"

#include <functional>
#include <optional>

class LTTexture2D : public CCTexture2D {
public:
    // The texture cache's texture for the catalog texture name; on a miss the
    // texture is loaded into the shared context and cached under the name.
    static platform::Expected<Ref<LTTexture2D>> textureNamed(const std::string& name);
    static platform::Expected<Ref<LTTexture2D>> textureForFrameName(const std::string& frameName);
    platform::Expected<void> initWithTextureName_catalog(const std::string& name, LTTextureCatalog& catalog);
    void initWithLTTexture(LTTextureRef texture);
    LTTextureRef textureRef() const { return m_textureRef; }

    // Where a catalog texture name is read from: by default the engine's resource
    // lookup (which keeps paths inside the resource folders); the start-up loading
    // sets the resource cache's local files. None: the texture cannot be loaded.
    using ResourcePathResolver = std::function<std::optional<std::string>(const std::string& name)>;
    static void setResourcePathResolver(ResourcePathResolver resolver);

private:
    LTTextureRef m_textureRef = nullptr;
};
