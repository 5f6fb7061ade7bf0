#pragma once

// Whole-file reads and crash-safe writes. A write goes to a temporary file in the
// same folder, is flushed to disk and then renamed over the target, so a reader
// (or the next run after a crash) sees either the old file or the new one, never
// a torn one. Failures come back as Errors in "FileErrorDomain" with the errno as
// code and "NSFilePath" and "NSLocalizedDescription" in the user info.

#include "platform/foundation/Error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* FileErrorDomain = "FileErrorDomain";

enum class FileMode {
    Default, // readable by all, as the process's umask allows (0666 & ~umask)
    OwnerOnly, // 0600: secrets, user settings
};

Expected<void> writeFileAtomically(
    const std::filesystem::path& path, std::span<const uint8_t> bytes, FileMode mode = FileMode::Default);
Expected<void> writeFileAtomically(
    const std::filesystem::path& path, std::string_view text, FileMode mode = FileMode::Default);

// The whole file. A missing file is an error with code ENOENT or ENOTDIR (isFileNotFound);
// one longer than `maxLength` bytes is refused with EFBIG before it is read.
Expected<std::vector<uint8_t>> readFile(
    const std::filesystem::path& path, size_t maxLength = std::numeric_limits<size_t>::max());
Expected<std::string> readTextFile(const std::filesystem::path& path);

// Reads the file from start to end in pieces of up to `chunkSize` bytes (one piece per
// call, never empty), for files too large to hold at once.
Expected<void> readFileInChunks(const std::filesystem::path& path, size_t chunkSize,
    const std::function<void(std::span<const uint8_t> chunk)>& consume);

// Renames a finished file over `to` in one step (both in the same file system) and
// makes the rename durable. With `syncFolder` false the rename is left to the system to
// write out: a power cut may undo it (never a process kill), for files whose loss costs
// no more than doing the work again.
Expected<void> moveFileIntoPlace(
    const std::filesystem::path& from, const std::filesystem::path& to, bool syncFolder = true);

// Writes the file's bytes out to the disk (not its name in the folder).
Expected<void> syncFileData(const std::filesystem::path& path);
// Asks the system not to keep the file's pages cached (read once, not needed again soon).
void dropFileFromSystemCache(const std::filesystem::path& path);

// Whether anything (a file or a folder) is at the path; false when it cannot be told.
bool fileExists(const std::filesystem::path& path);

// Sets a damaged file (or whatever stands at the path, a folder too) aside for a person
// to look at: renames it to "<name>.damaged-<n>" beside it, with the first n from 1 up
// that is free. An earlier copy is never overwritten, even by another process setting
// a copy aside at the same moment. Returns the new path; on failure the file is where
// it was.
Expected<std::filesystem::path> setAsideDamagedFile(const std::filesystem::path& path);

// Makes the folder and its parents; an existing folder is success.
Expected<void> createDirectories(const std::filesystem::path& path);

// The error of a failed file operation ("could not <operation> <path>: <reason>").
Error fileError(int errnoValue, const std::filesystem::path& path, std::string_view operation);
bool isFileNotFound(const Error& error);

} // namespace platform
