/*
 * Builds the JSON list that pairs each resource name with the MD5 of its file, either for a folder
 * as it stands or for a chosen set of files copied into a second folder. Names come from a
 * directory walk or from the caller, pass the portable-name check and go to entriesFor, which
 * hashes what is on disk; writeManifest then stores the result. The manifest is written last, so
 * it describes files that are already in place. Failures come back as errors whose text starts
 * with the path or name concerned.
 */
#include "ContentManifest.h"

#include "base/core/Hash.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

platform::Error manifestError(const std::string& message)
{
    return platform::Error("ContentPackErrorDomain", 2,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

// Tests the path below the walked folder, so a dot in a parent of that folder has no effect;
// "a/.cache/x" is hidden because of its middle segment.
bool isHidden(const fs::path& relative)
{
    for (const fs::path& part : relative)
        if (part.string().starts_with("."))
            return true;
    return false;
}

// The names a client accepts: relative, "/"-separated, no empty, "." or ".." segment, no backslash.
bool isPortableName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos
        || name.find("//") != std::string::npos || name.back() == '/')
        return false;
    // Compares whole segments, so "a/../b" is refused while "a..b" passes.
    for (const fs::path& part : fs::path(name))
        if (part == "." || part == "..")
            return false;
    return true;
}

platform::Expected<platform::Value> entriesFor(const fs::path& folder, const std::vector<std::string>& names)
{
    platform::Value manifest = platform::Value::dictionary();
    for (const std::string& name : names) {
        // The hash is taken from the bytes read back from the folder; one unreadable file ends the
        // whole manifest with an error.
        platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(folder / name);
        if (!bytes)
            return manifestError((folder / name).string() + ": " + bytes.error().localizedDescription());
        manifest.set(
            name, platform::Value::dictionary({ { "path", platform::Value(name) }, { "md5", NSData::MD5(*bytes) } }));
    }
    return manifest;
}

platform::Expected<void> writeManifest(const fs::path& file, const platform::Value& manifest)
{
    platform::Expected<void> written = platform::writeFileAtomically(file, platform::toJSON(manifest) + "\n");
    if (!written)
        return manifestError(file.string() + ": " + written.error().localizedDescription());
    return {};
}

} // namespace

namespace ContentManifest {

platform::Expected<std::vector<std::string>> writeForFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        fs::path relative = it->path().lexically_relative(folder);
        std::string name = relative.generic_string();
        // Leaves out the manifest at the top only; "sub/manifest.json" is listed like other files.
        // If the top one were listed, a second run would record a hash that goes stale as soon as
        // the file is rewritten.
        if (name == kFileName || isHidden(relative))
            continue;
        if (!isPortableName(name))
            return manifestError(it->path().string() + ": not a name a resource may have");
        names.push_back(std::move(name));
    }
    if (error)
        return manifestError(folder.string() + ": " + error.message());
    // Directory iteration has no fixed order; sorting keeps the returned names the same from run
    // to run.
    std::sort(names.begin(), names.end());
    platform::Expected<platform::Value> manifest = entriesFor(folder, names);
    if (!manifest)
        return manifest.error();
    if (platform::Expected<void> written = writeManifest(folder / kFileName, *manifest); !written)
        return written.error();
    return names;
}

// Stops at the first name that fails, before the bundle's manifest is rewritten; copies made up to
// then stay in the folder.
platform::Expected<void> writeBundle(
    const fs::path& packFolder, const std::vector<std::string>& names, const fs::path& bundleFolder)
{
    for (const std::string& name : names) {
        if (!isPortableName(name))
            return manifestError(name + ": not a name a resource may have");
        platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(packFolder / name);
        if (!bytes)
            return manifestError((packFolder / name).string() + ": " + bytes.error().localizedDescription());
        fs::path copy = bundleFolder / name;
        if (platform::Expected<void> made = platform::createDirectories(copy.parent_path()); !made)
            return manifestError(copy.parent_path().string() + ": " + made.error().localizedDescription());
        if (platform::Expected<void> written = platform::writeFileAtomically(copy, *bytes); !written)
            return manifestError(copy.string() + ": " + written.error().localizedDescription());
    }
    // Hashes the copies, not the pack's files, so the entries match what the bundle holds.
    platform::Expected<platform::Value> manifest = entriesFor(bundleFolder, names);
    if (!manifest)
        return manifest.error();
    return writeManifest(bundleFolder / kFileName, *manifest);
}

} // namespace ContentManifest
