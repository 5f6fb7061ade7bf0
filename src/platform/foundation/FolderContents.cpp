/*
 * Lists folders, answers questions about paths, removes files and marks them for the backup. The
 * std::filesystem calls are given an error code, which is turned into a fileError or, in the
 * yes-or-no questions, into false. The three removers differ in what they accept: a missing path,
 * an empty folder or a whole tree.
 */
#include "platform/foundation/FolderContents.h"

#include "platform/foundation/FileUtil.h"

#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

// The attribute the phone's backup honours, under the namespace Linux gives to user attributes.
constexpr const char* kBackupAttribute = "user.com.apple.MobileBackup";

} // namespace

Expected<std::vector<std::string>> listFolderFiles(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return fileError(error.value(), folder, "list");
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : entries) {
        std::error_code kindError;
        // An entry whose type cannot be read, such as a broken link, counts as not regular and is
        // left out without failing the listing.
        if (entry.is_regular_file(kindError))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

Expected<std::vector<std::string>> listFolderEntries(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return fileError(error.value(), folder, "list");
    std::vector<std::string> names;
    // Names are taken without looking at the type, so broken links are listed too.
    for (const std::filesystem::directory_entry& entry : entries)
        names.push_back(entry.path().filename().string());
    return names;
}

bool pathExists(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

Expected<std::filesystem::path> canonicalPath(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error)
        return fileError(error.value(), path, "resolve");
    return resolved;
}

// unlink refuses folders and reports a missing file as ENOENT.
Expected<void> removeExistingFile(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0)
        return fileError(errno, path, "remove");
    return {};
}

Expected<void> removeTree(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // ENOENT can still come up when something else deletes entries during the walk; the goal is
    // reached all the same.
    if (error && error.value() != ENOENT)
        return fileError(error.value(), path, "remove");
    return {};
}

Expected<void> removeFile(const std::filesystem::path& path)
{
    std::error_code error;
    // This call also removes an empty folder; one with content is an error.
    std::filesystem::remove(path, error);
    if (error && error.value() != ENOENT)
        return fileError(error.value(), path, "remove");
    return {};
}

bool excludeFromBackup(const std::filesystem::path& path)
{
    const unsigned char value = 1;
    // Flags of 0 create the attribute or replace it, so marking a file twice succeeds.
    return ::setxattr(path.c_str(), kBackupAttribute, &value, 1, 0) == 0;
}

} // namespace platform
