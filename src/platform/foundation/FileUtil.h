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

// Bounds of the game's file reads by kind of file (the largest is the default): a link to
// an endless device or a file grown without end is refused, never read until memory runs out.
inline constexpr size_t kMaxSmallFileBytes = size_t(1) << 20; // settings, profiles, keys, records
inline constexpr size_t kMaxDocumentFileBytes = size_t(16) << 20; // documents the device keeps
inline constexpr size_t kMaxSaveFileBytes = size_t(256) << 20; // a saved game
inline constexpr size_t kMaxContentFileBytes = size_t(512) << 20; // content packs and downloads

// The whole file, which must be a regular file (a link to one is followed): a folder is
// refused with EISDIR, anything else (a device such as /dev/zero, a pipe, a socket) with
// EINVAL, before it is opened. A missing file is an error with code ENOENT or ENOTDIR
// (isFileNotFound); one longer than `maxLength` bytes is refused with EFBIG before it is
// read, and so is one that grows past it while it is read. Memory that cannot be had
// for the bytes is ENOMEM.
Expected<std::vector<uint8_t>> readFile(const std::filesystem::path& path, size_t maxLength = kMaxContentFileBytes);
Expected<std::string> readTextFile(const std::filesystem::path& path, size_t maxLength = kMaxContentFileBytes);

// The size of the regular file at the path, refused as readFile refuses: for readers
// that stream a file through a library of their own.
Expected<uintmax_t> regularFileSize(const std::filesystem::path& path, size_t maxLength = kMaxContentFileBytes);

// Reads the file (a regular one, as readFile) from start to end in pieces of up to
// `chunkSize` bytes (one piece per call, never empty), for files too large to hold at
// once; one longer than `maxLength` bytes is refused with EFBIG, before or while read.
Expected<void> readFileInChunks(const std::filesystem::path& path, size_t chunkSize,
    const std::function<void(std::span<const uint8_t> chunk)>& consume, size_t maxLength = kMaxContentFileBytes);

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
// it was. A file inside the installed bundle (Paths::bundleDirectory()) is never moved:
// the bundle may be read-only or shared by several players; that is refused with EPERM.
Expected<std::filesystem::path> setAsideDamagedFile(const std::filesystem::path& path);

// Whether the path lies inside the installed bundle (Paths::bundleDirectory()).
bool isInsideBundle(const std::filesystem::path& path);

// Makes the folder and its parents; an existing folder is success.
Expected<void> createDirectories(const std::filesystem::path& path);

// The error of a failed file operation ("could not <operation> <path>: <reason>").
Error fileError(int errnoValue, const std::filesystem::path& path, std::string_view operation);
bool isFileNotFound(const Error& error);
// Whether a read failed for want of memory (readFile's ENOMEM, or a JSON text that could
// not be read for it): a failure of this run, which says nothing of the file's content.
bool isOutOfMemory(const Error& error);

} // namespace platform
