/*
 * Checks a folder of JSON layout files and copies them into the bundle. readLayouts() does all the
 * reading and checking and returns pairs of file name and text in memory; check() keeps just its
 * verdict, while copyIntoBundle() writes the texts out. Both therefore accept and refuse the same
 * files.
 */
#include "ContentLayouts.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/FolderContents.h"
#include "platform/foundation/Value.h"

#include <algorithm>
#include <utility>

using namespace platform;

namespace fs = std::filesystem;

namespace {

// Layout files are small; anything larger is not one.
constexpr size_t kMaxLayoutBytes = 4 * 1024 * 1024;

// All refusals share one domain and code, so only the message tells them apart.
Error layoutFileError(const std::string& message)
{
    return Error("ContentLayoutsErrorDomain", 1, Value::dictionary({ { "NSLocalizedDescription", Value(message) } }));
}

// Every layout of the sources, read and checked, in name order.
Expected<std::vector<std::pair<std::string, std::string>>> readLayouts(const fs::path& contentDir)
{
    const fs::path sources = contentDir / ContentLayouts::kFolder;
    std::vector<std::pair<std::string, std::string>> layouts;
    if (!pathExists(sources))
        return layouts;
    Expected<std::vector<std::string>> entries = listFolderEntries(sources);
    if (!entries)
        return entries.error();
    // Sorting fixes the order of the result and, with several bad files, which one is reported.
    std::sort(entries->begin(), entries->end());
    for (const std::string& name : *entries) {
        // Dot files, such as those a desktop leaves in folders, are passed over instead of
        // refused.
        if (name.starts_with("."))
            continue;
        const fs::path path = sources / name;
        // A subfolder is refused too, even one whose name ends in ".json".
        if (!name.ends_with(".json") || !isRegularFile(path))
            return layoutFileError(path.string() + ": not a layout file (a layout is a \"<Name>.json\" file)");
        Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxLayoutBytes);
        if (!bytes)
            return layoutFileError(path.string() + ": " + bytes.error().localizedDescription());
        std::string text(bytes->begin(), bytes->end());
        // The parsed value serves the check alone; the original text is what gets kept, so
        // formatting and key order survive the copy.
        Expected<Value> parsed = parseJSON(text);
        if (!parsed)
            return layoutFileError(path.string() + ": " + parsed.error().localizedDescription());
        if (!parsed->isDictionary())
            return layoutFileError(path.string() + ": a layout is one JSON object");
        layouts.emplace_back(name, std::move(text));
    }
    return layouts;
}

} // namespace

namespace ContentLayouts {

Expected<void> check(const fs::path& contentDir)
{
    Expected<std::vector<std::pair<std::string, std::string>>> layouts = readLayouts(contentDir);
    if (!layouts)
        return layouts.error();
    return {};
}

Expected<std::vector<std::string>> copyIntoBundle(const fs::path& contentDir, const fs::path& bundleDir)
{
    // Every file is read and checked before the first is copied.
    Expected<std::vector<std::pair<std::string, std::string>>> layouts = readLayouts(contentDir);
    if (!layouts)
        return layouts.error();
    std::vector<std::string> written;
    const fs::path target = bundleDir / kFolder;
    // With no layouts, the bundle gets no empty folder.
    if (!layouts->empty())
        if (Expected<void> made = createDirectories(target); !made)
            return made.error();
    for (const auto& [name, text] : *layouts) {
        // A failed write stops here, and layouts already written stay in the bundle.
        if (Expected<void> copied = writeFileAtomically(target / name, std::string_view(text)); !copied)
            return copied.error();
        written.push_back(std::string(kFolder) + "/" + name);
    }
    return written;
}

} // namespace ContentLayouts
