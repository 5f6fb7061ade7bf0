#pragma once

// Manifests of resource folders: the pack the server offers and the bundle the game
// ships. A manifest maps each resource name to {"path", "md5"}; names equal paths
// (relative, "/"-separated), and "md5" is the lower-case MD5 of the file as stored.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentManifest {

inline constexpr const char* kFileName = "manifest.json";

// Lists every file under the folder (but the manifest itself and hidden files and
// folders) in name order and writes the folder's "manifest.json"; returns the names.
platform::Expected<std::vector<std::string>> writeForFolder(const std::filesystem::path& folder);

// Copies the named files of the pack into the bundle folder (made when missing) and
// writes the bundle's own manifest over them.
platform::Expected<void> writeBundle(const std::filesystem::path& packFolder, const std::vector<std::string>& names,
    const std::filesystem::path& bundleFolder);

} // namespace ContentManifest
