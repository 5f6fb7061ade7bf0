#pragma once

// One resource of a manifest: where its file is (a path relative to a base URL) and
// the MD5 its bytes must have. Entries come from manifest files, which are outside
// data: an entry is kept only when its digest is 32 lower-case hexadecimal digits
// and its path stays under the base URL, since both later name files.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <map>
#include <span>
#include <string>
#include <string_view>

class LResourceManifestEntry final : public platform::Object {
public:
    using Table = std::map<std::string, Ref<LResourceManifestEntry>, std::less<>>;

    LResourceManifestEntry(std::string baseURL, std::string path, std::string MD5);

    // The entries of a manifest file's bytes, by resource name. An error when the bytes
    // are not a JSON object; an entry that is not well formed is left out with a log line.
    static platform::Expected<Table> entriesFromJSONData_withBaseURL_error(
        std::span<const uint8_t> data, const std::string& baseURL);

    // Whether the text may name a cache file: exactly 32 of [0-9a-f].
    static bool isValidMD5(std::string_view text);
    // Whether the path resolves under any base URL: relative, "/"-separated, without
    // "." or ".." or empty segments, backslashes, a scheme, a query or a fragment.
    static bool isContainedPath(std::string_view path);

    const std::string& baseURL() const { return m_baseURL; }
    const std::string& path() const { return m_path; }
    const std::string& MD5() const { return m_MD5; }
    // The path resolved against the base URL.
    std::string URL() const;
    // Whether the base is a folder of this machine ("file:" URL) rather than a server.
    bool isLocal() const;
    bool isCompressed() const { return m_path.ends_with(".gz"); }

    // "path (MD5)"
    std::string description() const override;

private:
    std::string m_baseURL;
    std::string m_path;
    std::string m_MD5;
};
