/*
 * Turns the bytes of a manifest file into a table of entries, refusing the ones whose digest or
 * path could not serve as a file name or address. Parsing runs first over the whole text, and a
 * failure there ends the call with an error. After that each item is judged alone: text fields,
 * then digest, then path, so a bad item costs one log line and the others are kept. The path is
 * checked both as written and after it is resolved against the base URL.
 */
#include "base/network/resources/LResourceManifestEntry.h"

#include "base/network/LNetworkManager.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Format.h"

#include <cctype>

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // The length test comes first because the loop reads the text at every index of the prefix.
    // The casts keep bytes above 0x7f from reaching tolower as negative values, which is
    // undefined.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// "%2e" and "%2f" (any case) would turn into "." and "/" where the path is decoded.
bool hasEncodedDotOrSeparator(std::string_view segment)
{
    for (size_t at = segment.find('%'); at != std::string_view::npos; at = segment.find('%', at + 1)) {
        // A "%" at the very end gives an empty code and one just before the last character a
        // single digit; the size tests below pass over both.
        std::string_view code = segment.substr(at + 1, 2);
        if (code.size() == 2 && code[0] == '2' && (std::tolower(code[1]) == 'e' || std::tolower(code[1]) == 'f'))
            return true;
        // "%5c" decodes to a backslash, which isContainedPath refuses in its plain form too.
        if (code.size() == 2 && code[0] == '5' && std::tolower(code[1]) == 'c')
            return true;
    }
    return false;
}

// The part of a base URL that every contained path resolves under: up to its last "/".
std::string_view baseFolder(std::string_view baseURL)
{
    // The slash itself is kept, so "res/v1/list" gives "res/v1/" and a sibling such as "res/v10/"
    // does not match as a prefix. Without a slash the result is empty, and the parser then refuses
    // the entry.
    size_t slash = baseURL.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : baseURL.substr(0, slash + 1);
}

} // namespace

LResourceManifestEntry::LResourceManifestEntry(std::string baseURL, std::string path, std::string MD5)
    : m_baseURL(std::move(baseURL))
    , m_path(std::move(path))
    , m_MD5(std::move(MD5))
{
}

bool LResourceManifestEntry::isValidMD5(std::string_view text)
{
    if (text.size() != 32)
        return false;
    // Upper-case digits fail, since digests are compared as text and computed ones are lower-case.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool LResourceManifestEntry::isContainedPath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    for (char c : path) {
        unsigned char byte = static_cast<unsigned char>(c);
        // "?" and "#" would start a query or a fragment and cut the path short when it is
        // resolved.
        if (byte < 0x20 || byte == 0x7f || c == '\\' || c == '?' || c == '#')
            return false;
    }
    size_t start = 0;
    bool first = true;
    // The "<=" lets the loop see the empty segment after a trailing slash: for "art/" the second
    // round starts at 4, the size, and refuses the path. For "art" the next start is 4, past the
    // size of 3, and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || hasEncodedDotOrSeparator(segment))
            return false;
        // A colon in the first segment reads as a scheme ("http:", "file:").
        if (first && segment.find(':') != std::string_view::npos)
            return false;
        first = false;
        start = end + 1;
    }
    return true;
}

platform::Expected<LResourceManifestEntry::Table> LResourceManifestEntry::entriesFromJSONData_withBaseURL_error(
    std::span<const uint8_t> data, const std::string& baseURL)
{
    platform::Expected<platform::Value> json
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!json)
        return json.error();
    // Anything else would merge as an empty table, and pruning would then empty the manifest.
    if (!json->isDictionary())
        return platform::Error("LResourceManifestErrorDomain", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", "the manifest is not a JSON object" } }));

    std::string_view folder = baseFolder(baseURL);
    Table entries;
    for (const platform::Value::Entry& item : json->dictionaryEntries()) {
        const platform::Value& path = item.value["path"];
        const platform::Value& md5 = item.value["md5"];
        if (!path.isString() || !md5.isString()) {
            LLOG_ERROR(
                LogGroup::Resources, "Manifest entry %@ refused: it needs a text \"path\" and \"md5\"", item.key);
            continue;
        }
        if (!isValidMD5(md5.stringValue())) {
            LLOG_ERROR(LogGroup::Resources,
                "Manifest entry %@ refused: \"md5\" is not 32 lower-case hexadecimal digits", item.key);
            continue;
        }
        auto entry = makeRef<LResourceManifestEntry>(baseURL, path.stringValue(), md5.stringValue());
        // An empty folder needs its own test, because every text starts with the empty one and the
        // prefix check would pass. That check runs on the resolved URL, so it holds whatever the
        // resolving did to the path.
        if (folder.empty() || !isContainedPath(path.stringValue()) || !entry->URL().starts_with(folder)) {
            LLOG_ERROR(
                LogGroup::Resources, "Manifest entry %@ refused: its path does not stay under %@", item.key, baseURL);
            continue;
        }
        // If a name comes up twice, the later accepted item wins.
        entries.insert_or_assign(std::string(item.key), std::move(entry));
    }
    return entries;
}

std::string LResourceManifestEntry::URL() const
{
    return LNetworkManager::resolveURL(m_baseURL, m_path);
}

bool LResourceManifestEntry::isLocal() const
{
    // URL schemes ignore case, so "FILE:" counts as local too.
    return startsWithIgnoringCase(m_baseURL, "file:");
}

std::string LResourceManifestEntry::description() const
{
    return platform::stringWithFormat("%@ (%@)", m_path, m_MD5);
}
