/*
 * Answers a URL by reducing it to a resource name, reading that resource from the cache and
 * keeping the response in memory under the name. Later requests for the name get the kept response
 * without another read, until it is removed.
 */
#include "base/network/resources/LResourceURLCache.h"

#include "base/network/resources/LResourceCache.h"

LResourceURLCache::LResourceURLCache(Ref<LResourceCache> cache)
    : m_cache(std::move(cache))
{
}

LResourceCache& LResourceURLCache::cache() const
{
    // The shared cache is asked for at each call, so a replaced one is used from then on.
    return m_cache ? *m_cache : *LResourceCache::sharedCache();
}

std::string LResourceURLCache::resourceNameForURL(std::string_view URL)
{
    size_t schemeEnd = URL.find("://");
    // Text without "://" is taken as a path from its start. A URL that ends after its host has no
    // path and gives an empty name.
    size_t pathStart = schemeEnd == std::string_view::npos ? 0 : URL.find('/', schemeEnd + 3);
    if (pathStart == std::string_view::npos)
        return {};
    std::string_view path = URL.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    if (path.starts_with("/"))
        path.remove_prefix(1);
    return std::string(path);
}

std::optional<LCachedURLResponse> LResourceURLCache::cachedResponseForRequest(const std::string& URL)
{
    std::string name = resourceNameForURL(URL);
    // The key is the name, so URLs that differ in host or query share one response, which carries
    // the URL of the first request.
    if (auto found = m_cachedResponses.find(name); found != m_cachedResponses.end())
        return found->second;
    std::optional<std::vector<uint8_t>> data = cache().dataForCachedResource(name);
    // A miss is not kept, so a resource that arrives later is found by the next request.
    if (!data)
        return std::nullopt;
    LCachedURLResponse response { URL, mimeTypeForPath(name), std::move(*data), 0 };
    // Read from the response, because the bytes have been moved into it.
    response.expectedContentLength = response.data.size();
    return m_cachedResponses.emplace(name, std::move(response)).first->second;
}

void LResourceURLCache::removeCachedResponseForRequest(const std::string& URL)
{
    m_cachedResponses.erase(resourceNameForURL(URL));
}

std::optional<std::string> LResourceURLCache::mimeTypeForPath(std::string_view path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string_view extension = path.substr(dot + 1);
    if (extension == "js")
        return "application/javascript";
    if (extension == "png")
        return "image/png";
    if (extension == "css")
        return "text/css";
    if (extension == "html")
        return "text/html";
    return std::nullopt;
}
