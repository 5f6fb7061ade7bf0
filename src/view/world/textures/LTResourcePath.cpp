/*
 * Connects texture path lookups to the shared resource cache through the service registry, so the
 * callers need not know which implementation answers.
 */
#include "view/world/textures/LTResourcePath.h"

#include "base/network/resources/LResourceCache.h"
#include "platform/foundation/Services.h"

Ref<LTResourceCacheTextureServices> LTResourceCacheTextureServices::registerShared()
{
    auto services = makeRef<LTResourceCacheTextureServices>();
    platform::Services::set<LTTextureResourceServices>(services);
    return services;
}

std::optional<std::string> LTResourceCacheTextureServices::pathForCachedResource(const std::string& name)
{
    return LResourceCache::sharedCache()->pathForCachedResource(name);
}

std::optional<std::string> LResourcePathForCachedResource(const std::string& name)
{
    // The service is fetched on each call and not kept, so a changed registration counts from the
    // next lookup.
    return platform::Services::get<LTTextureResourceServices>()->pathForCachedResource(name);
}
