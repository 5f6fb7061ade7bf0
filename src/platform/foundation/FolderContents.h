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
// The names of everything in `folder` (files, folders and the rest), in listing order.
Expected<std::vector<std::string>> listFolderEntries(const std::filesystem::path& folder);

// Whether anything exists at the path.
bool pathExists(const std::filesystem::path& path);
// Whether a regular file is at the path (a link to one counts).
bool isRegularFile(const std::filesystem::path& path);
// The absolute path with links and "." and ".." resolved; an error when nothing is there.
Expected<std::filesystem::path> canonicalPath(const std::filesystem::path& path);

// Removes the file; a file that is already gone is success.
Expected<void> removeFile(const std::filesystem::path& path);
// Removes the file; a file that is not there is an error (isFileNotFound).
Expected<void> removeExistingFile(const std::filesystem::path& path);
// Removes the file, or the folder with everything in it; nothing there is success.
Expected<void> removeTree(const std::filesystem::path& path);

// Marks the file as not to be backed up (an extended attribute); false when the file
// system does not keep such attributes.
bool excludeFromBackup(const std::filesystem::path& path);

} // namespace platform
