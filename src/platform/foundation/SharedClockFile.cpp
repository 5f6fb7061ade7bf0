/*
 * Maps one double from a file into memory, so that a store by the writing process reaches a reader
 * that has the same file mapped. Both factories use one mapping helper and hand the address to the
 * object, which unmaps it on destruction. The file must have its full size before a reader opens
 * it, so create() comes first.
 */
#include "platform/foundation/SharedClockFile.h"

#include "platform/foundation/FileUtil.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Expected<double*> mapClock(const std::string& path, bool writable)
{
    int fd = ::open(path.c_str(), (writable ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600);
    if (fd < 0)
        return fileError(errno, path, "open");
    struct stat status { };
    // Sized before mapping, since touching a page past the file's end raises SIGBUS. An empty file
    // grows to eight zero bytes; one already that long keeps its old reading until create()
    // writes.
    if (writable && ::ftruncate(fd, sizeof(double)) != 0) {
        int error = errno;
        ::close(fd);
        return fileError(error, path, "resize");
    }
    if (::fstat(fd, &status) != 0 || status.st_size < off_t(sizeof(double))) {
        int error = errno ? errno : EINVAL;
        ::close(fd);
        return fileError(error, path, "read");
    }
    void* mapped = ::mmap(nullptr, sizeof(double), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    // Saved before close(), which may overwrite errno; the mapping outlives the descriptor.
    int error = errno;
    ::close(fd);
    if (mapped == MAP_FAILED)
        return fileError(error, path, "map");
    return static_cast<double*>(mapped);
}

} // namespace

Expected<std::unique_ptr<SharedClockFile>> SharedClockFile::create(const std::string& path, double secondsSince1970)
{
    Expected<double*> value = mapClock(path, true);
    if (!value)
        return value.error();
    std::unique_ptr<SharedClockFile> file(new SharedClockFile(*value));
    file->write(secondsSince1970);
    return file;
}

Expected<std::unique_ptr<SharedClockFile>> SharedClockFile::open(const std::string& path)
{
    Expected<double*> value = mapClock(path, false);
    if (!value)
        return value.error();
    return std::unique_ptr<SharedClockFile>(new SharedClockFile(*value));
}

SharedClockFile::~SharedClockFile()
{
    ::munmap(m_value, sizeof(double));
}

void SharedClockFile::write(double secondsSince1970)
{
    std::atomic_ref<double>(*m_value).store(secondsSince1970, std::memory_order_release);
}

double SharedClockFile::read() const
{
    return std::atomic_ref<double>(*m_value).load(std::memory_order_acquire);
}

} // namespace platform
