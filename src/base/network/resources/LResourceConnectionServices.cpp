/*
 * Keeps the URLs of the latest configure call and turns a test id and a group into a name function
 * installed in the shared resource cache. Registration goes through platform::Services under the
 * interface type, so a caller that knows just the interface can fill this object. Each configure
 * call replaces both URLs and the name function together, and manifestURL() works from the stored
 * pair.
 */
#include "base/network/resources/LResourceConnectionServices.h"

#include "base/network/LNetworkManager.h"
#include "base/network/resources/LResourceCache.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"

Ref<LResourceConnectionServices> LResourceConnectionServices::registerShared()
{
    auto services = makeRef<LResourceConnectionServices>();
    platform::Services::set<QVResourceConnectionServices>(services);
    return services;
}

Ref<LResourceConnectionServices> LResourceConnectionServices::shared()
{
    // The lookup must use the same base type as registerShared(); the cast then narrows the result
    // to this class.
    Ref<QVResourceConnectionServices> registered = platform::Services::registered<QVResourceConnectionServices>();
    return dynamicRefCast<LResourceConnectionServices>(registered);
}

void LResourceConnectionServices::configureWithBaseURL_manifestURL_testId_testGroup(const std::string& baseURL,
    const std::string& manifestURL, const std::optional<std::string>& testId, const std::optional<std::string>& groupId)
{
    m_baseURL = baseURL;
    m_manifestURL = manifestURL;
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    // A variant name needs both parts. With either one absent, the empty function also clears one
    // left by an earlier call.
    if (!testId || !groupId) {
        cache->setNameFunction({});
        return;
    }
    // Weak: the function lives in the cache it looks into.
    Weak<LResourceCache> lookIn = cache;
    // The ids are copied in because the function outlives this call. The manifest is consulted at
    // each lookup, so entries merged later count; a variant it lacks, or a cache that is gone,
    // gives the name back unchanged.
    cache->setNameFunction([lookIn, testId = *testId, groupId = *groupId](const std::string& name) {
        std::string variant = splitTestName(name, testId, groupId);
        Ref<LResourceCache> owner = lookIn.lock();
        return owner && owner->manifest().entryForName(variant) ? variant : name;
    });
}

std::string LResourceConnectionServices::manifestURL() const
{
    if (!m_manifestURL.empty())
        return m_manifestURL;
    return LNetworkManager::resolveURL(m_baseURL, "manifest.json");
}

std::string LResourceConnectionServices::splitTestName(
    const std::string& name, const std::string& testId, const std::string& groupId)
{
    // Every extension of the last path component, each with its dot: ".json.gz".
    size_t componentStart = name.rfind('/');
    componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
    size_t stemEnd = name.size();
    // Moves left one dot at a time: for "art/anim.json.gz" the stem end goes 16, 13, 8, which
    // leaves "art/anim" and ".json.gz". A dot that opens the component, or lies in a folder name,
    // ends the walk.
    while (stemEnd > 0) {
        size_t dot = name.rfind('.', stemEnd - 1);
        if (dot == std::string::npos || dot <= componentStart)
            break;
        stemEnd = dot;
    }
    return platform::stringWithFormat("%@_%@_%@%@", name.substr(0, stemEnd), testId, groupId, name.substr(stemEnd));
}
