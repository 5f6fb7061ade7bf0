/*
 * Reads, writes, renames and sets aside files, and reports a failure as an Error made from errno
 * and the path. The reading functions get their descriptor from openRegularFile, which checks type
 * and size, and then check the length again as the bytes arrive. Whole-file writes go through
 * AtomicFileWriter, whose open, write and commit run in that order. The renaming helpers rely on
 * errno staying untouched between the failing call and fileError.
 */
#include "platform/foundation/FileUtil.h"

#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

// The errno is copied into the parameter at the call, so the allocations made here cannot change
// the code that is reported.
Error fileError(int errnoValue, const fs::path& path, std::string_view operation)
{
    std::string description
        = "could not " + std::string(operation) + " " + path.string() + ": " + std::strerror(errnoValue);
    return Error(FileErrorDomain, errnoValue,
        Value::dictionary(
            { { "NSFilePath", Value(path.string()) }, { "NSLocalizedDescription", Value(std::move(description)) } }));
}

bool isFileNotFound(const Error& error)
{
    // ENOTDIR: a part of the path is a file, so the file cannot exist either.
    return error.domain == FileErrorDomain && (error.code == ENOENT || error.code == ENOTDIR);
}

bool isOutOfMemory(const Error& error)
{
    return (error.domain == FileErrorDomain && error.code == ENOMEM)
        || (error.domain == "JSONErrorDomain" && error.code == JSONReadOutOfMemoryError);
}

// A failed open or write returns before commit() is reached, so the target is only replaced once
// all the bytes have been accepted.
Expected<void> writeFileAtomically(const fs::path& path, std::span<const uint8_t> bytes, FileMode mode)
{
    Expected<AtomicFileWriter> writer = AtomicFileWriter::open(path, mode);
    QV_TRY(writer);
    QV_TRY(writer->write(bytes));
    return writer->commit();
}

// Views the characters as bytes without copying them; no terminating zero is written.
Expected<void> writeFileAtomically(const fs::path& path, std::string_view text, FileMode mode)
{
    return writeFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), mode);
}

namespace {

Error notRegularFileError(const fs::path& path)
{
    return Error(FileErrorDomain, EINVAL,
        Value::dictionary({ { "NSFilePath", Value(path.string()) },
            { "NSLocalizedDescription",
                Value("could not read " + path.string() + ": not a regular file (a device, pipe or socket)") } }));
}

// Opens a regular file (a link to one is followed) for reading, with its size. Whatever
// else stands at the path is refused before it is opened: opening a pipe would wait for
// a writer, and a device such as /dev/zero never ends. The type is checked again on
// the open file, in case the path changed in between.
Expected<FileDescriptor> openRegularFile(const fs::path& path, size_t maxLength, off_t& size)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return fileError(errno, path, "open");
    if (S_ISDIR(info.st_mode))
        return fileError(EISDIR, path, "read");
    if (!S_ISREG(info.st_mode))
        return notRegularFileError(path);
    // O_NONBLOCK matters if the path became a pipe after the stat: the open then returns at once
    // instead of waiting for a writer. On a regular file it changes nothing. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return fileError(errno, path, "open");
    if (::fstat(fd.get(), &info) != 0)
        return fileError(errno, path, "inspect");
    if (S_ISDIR(info.st_mode))
        return fileError(EISDIR, path, "read");
    if (!S_ISREG(info.st_mode))
        return notRegularFileError(path);
    // A file of exactly maxLength bytes is accepted. The caller's size is set only when every
    // check has passed.
    if (static_cast<uintmax_t>(info.st_size) > maxLength)
        return fileError(EFBIG, path, "read");
    size = info.st_size;
    return fd;
}

} // namespace

// The file is really opened, so one that this process may not read fails here too; the descriptor
// closes on return.
Expected<uintmax_t> regularFileSize(const fs::path& path, size_t maxLength)
{
    off_t size = 0;
    Expected<FileDescriptor> fd = openRegularFile(path, maxLength, size);
    QV_TRY(fd);
    return static_cast<uintmax_t>(size);
}

Expected<std::vector<uint8_t>> readFile(const fs::path& path, size_t maxLength)
{
    off_t size = 0;
    Expected<FileDescriptor> fd = openRegularFile(path, maxLength, size);
    QV_TRY(fd);
    try {
        std::vector<uint8_t> bytes;
        // The size is only a hint for the allocation. The loop reads until end of file, so a file
        // that shrank, or one under /proc that reports size 0, still comes back as it was read.
        bytes.reserve(static_cast<size_t>(size));
        uint8_t chunk[65536];
        for (;;) {
            ssize_t got = ::read(fd->get(), chunk, sizeof chunk);
            if (got < 0) {
                // A signal interrupted the read before any byte arrived, so it is simply tried
                // again.
                if (errno == EINTR)
                    continue;
                return fileError(errno, path, "read");
            }
            if (got == 0)
                break;
            // The bytes held never exceed maxLength, so the subtraction cannot wrap. With a limit
            // of 100000 and 65536 bytes held, 34464 remain, and a read of 40000 is refused.
            if (static_cast<size_t>(got) > maxLength - bytes.size()) // grew while we read
                return fileError(EFBIG, path, "read");
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return fileError(ENOMEM, path, "read");
    }
}

Expected<void> readFileInChunks(const fs::path& path, size_t chunkSize,
    const std::function<void(std::span<const uint8_t> chunk)>& consume, size_t maxLength)
{
    off_t size = 0;
    Expected<FileDescriptor> fd = openRegularFile(path, maxLength, size);
    QV_TRY(fd);
    // A size of 0 would make read() return 0 and look like the end of the file, so 4096 is used
    // instead.
    std::vector<uint8_t> chunk(chunkSize > 0 ? chunkSize : 4096);
    size_t total = 0;
    for (;;) {
        ssize_t got = ::read(fd->get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fileError(errno, path, "read");
        }
        if (got == 0)
            return {};
        if (static_cast<size_t>(got) > maxLength - total) // grew while we read
            return fileError(EFBIG, path, "read");
        total += static_cast<size_t>(got);
        // The span points into the buffer that the next read overwrites, so the consumer must copy
        // what it wants to keep. Pieces already handed over are not taken back if a later read
        // fails.
        consume(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(got)));
    }
}

// The error names the target, not the source.
Expected<void> moveFileIntoPlace(const fs::path& from, const fs::path& to, bool syncFolder)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fileError(errno, to, "move into place");
    if (!syncFolder)
        return {};
    // A bare file name has an empty parent path, which stands for the current folder.
    FileDescriptor folder(
        ::open((to.has_parent_path() ? to.parent_path() : fs::path(".")).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename has already taken effect here, so a folder that cannot be opened or flushed does
    // not turn the result into an error.
    if (folder.valid())
        ::fsync(folder.get());
    return {};
}

// A read-only descriptor is enough: the flush covers the file's data, whichever descriptor wrote
// it.
Expected<void> syncFileData(const fs::path& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return fileError(errno, path, "open");
    if (::fdatasync(file.get()) != 0)
        return fileError(errno, path, "flush");
    return {};
}

void dropFileFromSystemCache(const fs::path& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Offset 0 with length 0 means the whole file. Pages not yet written to disk are not dropped,
    // so call syncFileData first for a file just written.
    if (file.valid())
        (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
}

Expected<std::string> readTextFile(const fs::path& path, size_t maxLength)
{
    Expected<std::vector<uint8_t>> bytes = readFile(path, maxLength);
    if (!bytes)
        return bytes.error();
    // The copy into a string needs memory of its own, besides the bytes already read, so it
    // reports ENOMEM separately.
    try {
        return std::string(bytes->begin(), bytes->end());
    } catch (const std::bad_alloc&) {
        return fileError(ENOMEM, path, "read");
    }
}

bool fileExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

namespace {

// rename() that fails with EEXIST instead of replacing an existing target.
int renameWithoutReplacing(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two codes mean that the file system or the kernel lacks the flag. Any other errno,
    // EEXIST included, is left as it is for the caller to inspect.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a hard link is just as exclusive, for files.
    struct stat info { };
    // lstat looks at a symbolic link itself, so a link to a folder is not mistaken for a folder.
    if (::lstat(from.c_str(), &info) != 0)
        return -1;
    // Folders cannot be hard linked. The lstat succeeded, so errno has to be set by hand for the
    // caller.
    if (S_ISDIR(info.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

bool isInsideBundle(const fs::path& path)
{
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist, so a file that is missing can
    // still be judged.
    fs::path bundle = fs::weakly_canonical(Paths::bundleDirectory(), error);
    if (error || bundle.empty())
        return false;
    // The folder holding the file, links resolved: a link inside the bundle is inside it.
    fs::path folder = fs::weakly_canonical(fs::absolute(path, error).parent_path(), error);
    if (error)
        return false;
    // Compares whole path components rather than characters: with the bundle at /opt/game, a file
    // in /opt/game/maps is inside, while one in /opt/gamedata is not, because "game" and
    // "gamedata" differ.
    auto [bundleEnd, folderAt] = std::mismatch(bundle.begin(), bundle.end(), folder.begin(), folder.end());
    return bundleEnd == bundle.end();
}

Expected<fs::path> setAsideDamagedFile(const fs::path& path)
{
    if (isInsideBundle(path))
        return Error(FileErrorDomain, EPERM,
            Value::dictionary({ { "NSFilePath", Value(path.string()) },
                { "NSLocalizedDescription",
                    Value("could not set aside " + path.string()
                        + ": it is part of the installed game, which is never changed") } }));
    // Bounded: a folder holding this many copies has a problem no rename solves.
    constexpr int kMaxCopies = 10000;
    // Only EEXIST moves on to the next number. For "save.dat" the names tried are
    // "save.dat.damaged-1", then "save.dat.damaged-2" and so on; the rename itself tests whether a
    // name is free, which leaves no gap for another process.
    for (int n = 1; n <= kMaxCopies; ++n) {
        fs::path aside = path;
        aside += ".damaged-" + std::to_string(n);
        if (renameWithoutReplacing(path, aside) == 0)
            return aside;
        if (errno != EEXIST)
            return fileError(errno, path, "set aside");
    }
    return fileError(EEXIST, path, "set aside");
}

Expected<void> createDirectories(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        return fileError(error.value(), path, "create the folder");
    // Confirms that a folder really stands there, so a plain file at the path ends as ENOTDIR even
    // if the call above reported nothing.
    if (!fs::is_directory(path, error))
        return fileError(ENOTDIR, path, "create the folder");
    return {};
}

} // namespace platform
