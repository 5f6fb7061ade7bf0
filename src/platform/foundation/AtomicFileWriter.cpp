/*
 * Streams bytes into a temporary file and puts it in the target's place with a rename. A valid
 * m_fd means the writer still takes bytes, and a non-empty m_temporaryPath means there is a file
 * to remove. The order is open(), any number of write() calls, then commit(); a system call that
 * fails in one of them goes through failAndDiscard(), which closes and unlinks. The destructor
 * does the same for a writer left unfinished, while removeStaleTemporaryFiles() finds the
 * leftovers of ended processes by their names.
 */
#include "platform/foundation/AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Used both to make temporary names and to find stale ones; the two must agree or leftovers would
// go unnoticed.
const std::string kTemporaryInfix = ".tmp-";

// A bare name such as "a.txt" has an empty parent path, which cannot be opened, so "." stands for
// it. Staying in the target's folder also keeps the rename within one file system.
fs::path folderOfAtomicTarget(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// A new, exclusive temporary file beside the target; the name starts with a dot so
// folder listings of the game's own files skip it.
FileDescriptor openTemporaryBeside(const fs::path& target, mode_t permissions, fs::path& temporaryPath)
{
    // Shared by all writers of the process, so two of them for one target get different names:
    // target "save", process 42 and count 7 give ".save.tmp-42-7".
    static std::atomic<uint32_t> counter { 0 };
    fs::path folder = folderOfAtomicTarget(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(1, '.');
        name.append(target.filename().string()).append(kTemporaryInfix).append(std::to_string(::getpid())).append("-");
        name.append(std::to_string(counter.fetch_add(1, std::memory_order_relaxed)));
        temporaryPath = folder / name;
        FileDescriptor fd(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions));
        // A taken name, perhaps left by an earlier process with the same number, is worth another
        // try with the next count. Other errors go back at once, with errno still telling the
        // caller why.
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return FileDescriptor();
}

// A write past the file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default
// action ends the process and leaves the temporary file behind. Ignored, the write
// fails with EFBIG instead, like a full disk. A handler the program installed stays.
void ignoreFileSizeSignal()
{
    struct sigaction current { };
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
        && !(current.sa_flags & SA_SIGINFO))
        ::signal(SIGXFSZ, SIG_IGN);
}

// Makes the rename itself durable; failures here lose nothing already written.
void syncFolderOf(const fs::path& target)
{
    FileDescriptor fd(::open(folderOfAtomicTarget(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

} // namespace

Expected<AtomicFileWriter> AtomicFileWriter::open(const fs::path& target, FileMode mode)
{
    // The kernel applies the umask to the default; OwnerOnly is exact.
    mode_t permissions = mode == FileMode::OwnerOnly ? 0600 : 0666;
    ignoreFileSizeSignal();
    AtomicFileWriter writer;
    writer.m_target = target;
    writer.m_fd = openTemporaryBeside(target, permissions, writer.m_temporaryPath);
    if (!writer.m_fd.valid()) {
        // Kept at once, as later calls may change errno.
        int saved = errno;
        // The path may name a file that belongs to someone else, so it is cleared before discard()
        // could unlink it.
        writer.m_temporaryPath.clear();
        return fileError(saved, target, "create a temporary file for");
    }
    // The umask may have taken bits away when the file was created, so the mode is set again on
    // the open descriptor.
    if (mode == FileMode::OwnerOnly && ::fchmod(writer.m_fd.get(), 0600) != 0)
        return writer.failAndDiscard(errno, "set the mode of");
    return writer;
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_temporaryPath(std::exchange(other.m_temporaryPath, fs::path()))
    , m_fd(std::move(other.m_fd))
    , m_bytesWritten(std::exchange(other.m_bytesWritten, 0))
{
}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept
{
    if (this != &other) {
        // An unfinished file of this writer's own is dropped before the other's state replaces it.
        discard();
        m_target = std::move(other.m_target);
        m_temporaryPath = std::exchange(other.m_temporaryPath, fs::path());
        m_fd = std::move(other.m_fd);
        m_bytesWritten = std::exchange(other.m_bytesWritten, 0);
    }
    return *this;
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard()
{
    m_fd.reset();
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

// The error number comes in by value, so closing and unlinking here cannot overwrite the one that
// gets reported.
Error AtomicFileWriter::failAndDiscard(int errnoValue, const char* operation)
{
    discard();
    return fileError(errnoValue, m_target, operation);
}

Expected<void> AtomicFileWriter::write(std::span<const uint8_t> bytes)
{
    if (!m_fd.valid())
        return fileError(EBADF, m_target, "write");
    const uint8_t* next = bytes.data();
    size_t remaining = bytes.size();
    // The system may accept part of a block: if 4096 of 10000 bytes go through, the next round
    // offers the remaining 5904. An interrupted call is simply repeated.
    while (remaining > 0) {
        ssize_t written = ::write(m_fd.get(), next, remaining);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // A short file must never be committed as the whole one.
            return failAndDiscard(errno, "write");
        }
        next += written;
        remaining -= static_cast<size_t>(written);
        m_bytesWritten += static_cast<uint64_t>(written);
    }
    return {};
}

Expected<void> AtomicFileWriter::commit(bool syncToDisk)
{
    if (!m_fd.valid())
        return fileError(EBADF, m_target, "write");
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // target's name on an incomplete file.
    if (syncToDisk && ::fsync(m_fd.get()) != 0)
        return failAndDiscard(errno, "flush");
    // Closed before the rename because some file systems report a delayed write error here, while
    // the old target can still be kept.
    if (m_fd.close() != 0)
        return failAndDiscard(errno, "close");
    if (::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0)
        return failAndDiscard(errno, "rename into place");
    // The temporary name is gone after the rename, so the destructor must find nothing to unlink.
    m_temporaryPath.clear();
    if (syncToDisk)
        syncFolderOf(m_target);
    return {};
}

size_t AtomicFileWriter::removeStaleTemporaryFiles(const fs::path& target)
{
    const std::string prefix = "." + target.filename().string() + kTemporaryInfix;
    size_t removed = 0;
    std::error_code error;
    // With the error code given, a folder that cannot be opened makes an empty loop instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folderOfAtomicTarget(target), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        // ".<name>.tmp-<pid>-<n>": a writer whose process still runs may be using it.
        const std::string rest = name.substr(prefix.size());
        char* end = nullptr;
        // Reading stops at the dash, so "4242-7" gives 4242.
        const long pid = std::strtol(rest.c_str(), &end, 10);
        const bool named = end != rest.c_str() && *end == '-' && pid > 0;
        const bool ours = named && pid == long(::getpid());
        // Signal 0 delivers nothing and just tests whether the process exists. Any failure other
        // than ESRCH, such as a lack of permission, counts as running, so the file is kept.
        const bool running = named && !ours && !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        // A name with the prefix but no usable process number is neither ours nor running, and is
        // removed.
        if (ours || running)
            continue;
        if (::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace platform
