// Fuzzes the resource manifest reader with arbitrary bytes. Properties checked:
// reading never crashes, and every entry it keeps has a digest that can name a
// cache file and a path that resolves under the base URL.

#include "base/network/resources/LResourceManifestEntry.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string base = "http://127.0.0.1:8080/res/";
    auto entries = LResourceManifestEntry::entriesFromJSONData_withBaseURL_error(std::span(data, size), base);
    if (!entries)
        return 0;
    for (const auto& [name, entry] : *entries) {
        require(LResourceManifestEntry::isValidMD5(entry->MD5()));
        require(LResourceManifestEntry::isContainedPath(entry->path()));
        require(entry->URL().starts_with(base));
    }
    return 0;
}
