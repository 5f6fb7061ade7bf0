#pragma once

// Where the audio system finds its sound files: the resource cache, registered with
// platform::Services by LAudioResourceCacheServices::registerShared (server connection).
// Until then no resource is cached and every sound is silent (with a log line).

#include "platform/foundation/Object.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class LAudioResourceServices : public platform::Object {
public:
    using PathsBlock = std::function<void(const std::map<std::string, std::string>& pathsByName)>;
    using PathBlock = std::function<void(const std::optional<std::string>& path)>;

    // The local file of a cached resource; none when it is not cached.
    virtual std::optional<std::string> pathForCachedResource(const std::string& name)
    {
        (void)name;
        return std::nullopt;
    }
    // Fetches the resources and answers, on the main thread, with the path of each one
    // that could be had.
    virtual void fetchResources_didFinishBlock(const std::vector<std::string>& names, PathsBlock block)
    {
        (void)names;
        block({});
    }
    virtual void fetchResource_didFinishBlock(const std::string& name, PathBlock block)
    {
        (void)name;
        block(std::nullopt);
    }
};
