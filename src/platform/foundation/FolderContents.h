#pragma once

// Listing a folder, removing a file and keeping a file out of backups: the few
// folder operations the caches need beyond whole-file reads and writes.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The names of the regular files in `folder`, in the order the file system lists them.
Expected<std::vector<std::string>> listFolderFiles(const std::filesystem::path& folder);

// Whether anything exists at the path.
bool pathExists(const std::filesystem::path& path);

// Removes the file; a file that is already gone is success.
Expected<void> removeFile(const std::filesystem::path& path);

// Marks the file as not to be backed up (an extended attribute); false when the file
// system does not keep such attributes.
bool excludeFromBackup(const std::filesystem::path& path);

} // namespace platform
