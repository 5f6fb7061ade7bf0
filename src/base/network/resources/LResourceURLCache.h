#pragma once

// Answers URL requests from the resource cache: a request whose URL path (without its
// leading "/") names a present resource gets a response holding the resource's bytes,
// made once and kept. Nothing installs it by default; a web view host may.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LResourceCache;

struct LCachedURLResponse {
    std::string URL;
    std::optional<std::string> MIMEType;
    std::vector<uint8_t> data;
    size_t expectedContentLength = 0;
};

class LResourceURLCache final : public platform::Object {
public:
    // Answers from the given cache, else from the shared one.
    explicit LResourceURLCache(Ref<LResourceCache> cache = {});

    // None when the resource is not present.
    std::optional<LCachedURLResponse> cachedResponseForRequest(const std::string& URL);
    void removeCachedResponseForRequest(const std::string& URL);
    void removeAllCachedResponses() { m_cachedResponses.clear(); }

    // "js", "png", "css" and "html" by the path's extension; none for any other.
    static std::optional<std::string> mimeTypeForPath(std::string_view path);
    // The URL's path without its leading "/" ("http://h/ui/a.png?x" -> "ui/a.png").
    static std::string resourceNameForURL(std::string_view URL);

private:
    LResourceCache& cache() const;

    Ref<LResourceCache> m_cache;
    std::map<std::string, LCachedURLResponse, std::less<>> m_cachedResponses;
};
