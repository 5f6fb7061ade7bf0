/*
 * Turns bare file names into paths under one root folder and reads, writes, checks and removes
 * files there. Each file operation first asks pathForName for the path and stops when it gets
 * none, so the name rule lives in one place and runs before the disk is touched. The root path is
 * the only state; the constructor sets it and creates the folder before any operation can run.
 */
#include "base/core/LLocalFileManager.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/FolderContents.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"

namespace {

} // namespace

LLocalFileManager& LLocalFileManager::getInstance()
{
    // The static is initialised once, and leakRef gives up the reference so that the object is
    // never destroyed and stays usable during exit. If the constructor throws, the static remains
    // uninitialised and the next call tries again.
    static LLocalFileManager* const shared
        = makeRef<LLocalFileManager>(platform::Paths::join(platform::Paths::documentsDirectory(), "LocalFiles"))
              .leakRef();
    return *shared;
}

LLocalFileManager::LLocalFileManager(std::string rootPath)
    : m_rootPath(std::move(rootPath))
{
    platform::Expected<void> made = platform::createDirectories(m_rootPath);
    if (!made) {
        throw platform::NamedException("NSGenericException",
            platform::stringWithFormat(
                "Failed to create local files folder: %@\n%@", m_rootPath, made.error().localizedDescription()));
    }
}

std::optional<std::string> LLocalFileManager::pathForName(std::string_view name) const
{
    // A NUL is refused because C path functions would stop at it and open a shorter name than the
    // one checked. Only the exact names "." and ".." are special: "..a" passes, while "a/b" does
    // not.
    const bool plainComponent = !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
    if (!plainComponent) {
        LLOG_ERROR(LogGroup::LocalFiles, "Refusing local file name: %@", std::string(name));
        return std::nullopt;
    }
    return platform::Paths::join(m_rootPath, std::string(name));
}

bool LLocalFileManager::writeData_toFile(std::span<const uint8_t> data, std::string_view name)
{
    std::optional<std::string> path = pathForName(name);
    if (!path)
        return false;
    LLOG_INFO(LogGroup::LocalFiles, "Writing %d bytes to file: %@", static_cast<int>(data.size()), *path);
    platform::Expected<void> written = platform::writeFileAtomically(*path, data);
    if (!written)
        LLOG_ERROR(LogGroup::LocalFiles, "%@", written.error().localizedDescription());
    return written.hasValue();
}

std::optional<std::vector<uint8_t>> LLocalFileManager::loadDataFromFile(std::string_view name)
{
    std::optional<std::string> path = pathForName(name);
    if (!path)
        return std::nullopt;
    LLOG_INFO(LogGroup::LocalFiles, "Loading file: %@", *path);
    // A failed read returns none without an error line, unlike a failed write or removal. The
    // caller cannot tell a refused name, a missing file and an unreadable one apart from the
    // result.
    platform::Expected<std::vector<uint8_t>> contents = platform::readFile(*path, platform::kMaxSaveFileBytes);
    if (!contents)
        return std::nullopt;
    return std::move(contents.value());
}

bool LLocalFileManager::fileExists(std::string_view name)
{
    std::optional<std::string> path = pathForName(name);
    if (!path)
        return false;
    LLOG_INFO(LogGroup::LocalFiles, "File Exists: %@", *path);
    // False can also mean that the name was refused above, not just that no such file is there.
    return platform::fileExists(*path);
}

bool LLocalFileManager::removeFile(std::string_view name)
{
    std::optional<std::string> path = pathForName(name);
    if (!path)
        return false;
    LLOG_INFO(LogGroup::LocalFiles, "Remove File: %@", *path);
    // The initialiser keeps the result in scope so that its error can be logged before returning
    // false; a refused name was already logged by pathForName.
    if (platform::Expected<void> removed = platform::removeExistingFile(*path); !removed) {
        LLOG_ERROR(LogGroup::LocalFiles, "%@", removed.error().localizedDescription());
        return false;
    }
    return true;
}

std::string LLocalFileManager::description() const
{
    return platform::stringWithFormat("<LLocalFileManager %@>", m_rootPath);
}
