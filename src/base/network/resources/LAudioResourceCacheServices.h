#pragma once

// The audio system's sound files, found in the shared resource cache. Registered with
// platform::Services at start-up (after a data reset, again):
//
//   LAudioResourceCacheServices::registerShared();

#include "base/core/LAudioResourceServices.h"

class LAudioResourceCacheServices final : public LAudioResourceServices {
public:
    // Makes one, registers it, and returns it.
    static Ref<LAudioResourceCacheServices> registerShared();

    std::optional<std::string> pathForCachedResource(const std::string& name) override;
    void fetchResources_didFinishBlock(const std::vector<std::string>& names, PathsBlock block) override;
    void fetchResource_didFinishBlock(const std::string& name, PathBlock block) override;
};
