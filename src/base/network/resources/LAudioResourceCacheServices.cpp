/*
 * Answers the audio system's requests for sound files by passing each one to the LResourceCache
 * that is shared at the time of the call. It has no fields of its own, so a replaced shared cache
 * is used from the next request on.
 */
#include "base/network/resources/LAudioResourceCacheServices.h"

#include "base/network/resources/LResourceCache.h"

#include "platform/foundation/Services.h"

Ref<LAudioResourceCacheServices> LAudioResourceCacheServices::registerShared()
{
    auto services = makeRef<LAudioResourceCacheServices>();
    platform::Services::set<LAudioResourceServices>(services);
    return services;
}

std::optional<std::string> LAudioResourceCacheServices::pathForCachedResource(const std::string& name)
{
    return LResourceCache::sharedCache()->pathForCachedResource(name);
}

void LAudioResourceCacheServices::fetchResources_didFinishBlock(const std::vector<std::string>& names, PathsBlock block)
{
    LResourceCache::sharedCache()->fetchResources_didFinishBlock(names, std::move(block));
}

void LAudioResourceCacheServices::fetchResource_didFinishBlock(const std::string& name, PathBlock block)
{
    LResourceCache::sharedCache()->fetchResource_didFinishBlock(name, std::move(block));
}
