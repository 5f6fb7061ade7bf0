#pragma once

// Where catalog textures are read from: the resource cache's local file of the
// name when the cache holds it, else the application bundle. The world asks the
// cache through LTTextureResourceServices; the start-up registers the shared
// resource cache (LTResourceCacheTextureServices::registerShared). Until then no
// texture is cached and every texture comes from the bundle.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

class LTTextureResourceServices : public platform::Object {
public:
    // The local file of a current cached resource; none when it is not cached.
    virtual std::optional<std::string> pathForCachedResource(const std::string& name)
    {
        (void)name;
        return std::nullopt;
    }
};

class LTResourceCacheTextureServices final : public LTTextureResourceServices {
public:
    // Makes one over the shared resource cache, registers it and returns it.
    static Ref<LTResourceCacheTextureServices> registerShared();
    std::optional<std::string> pathForCachedResource(const std::string& name) override;
};

// The local file of a cached resource, or none.
std::optional<std::string> LResourcePathForCachedResource(const std::string& name);
