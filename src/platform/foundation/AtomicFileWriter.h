#pragma once

// Replaces a file in one step, with its contents streamed in: the bytes go to a
// new temporary file in the target's own folder, and commit() flushes it to disk
// and renames it over the target, so a reader (or the next run after a crash)
// sees either the old file or the complete new one. A writer that is destroyed
// or discarded without a commit removes its temporary file and leaves the target
// alone. A write past the process's file-size limit fails with EFBIG (the signal it
// raises is ignored) and so leaves the target as it was, as on a full disk. Errors
// are "FileErrorDomain" errors (see FileUtil.h).
//
//   Expected<AtomicFileWriter> writer = AtomicFileWriter::open(path);
//   QV_TRY(writer);
//   QV_TRY(writer->write(chunk));
//   QV_TRY(writer->commit());

#include "platform/foundation/Error.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileUtil.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace platform {

class AtomicFileWriter {
public:
    // A writer whose temporary file is already created beside `target`; the target's
    // folder must exist.
    static Expected<AtomicFileWriter> open(const std::filesystem::path& target, FileMode mode = FileMode::Default);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // Appends the bytes; a failed write leaves the writer unable to commit.
    Expected<void> write(std::span<const uint8_t> bytes);
    // Flushes, closes and renames the temporary file over the target. Once only.
    // Without `syncToDisk` the bytes and the rename are left to the system to write out:
    // a process killed at any moment still leaves the old file or the whole new one, but
    // a power cut may leave neither, for files a reader checks before trusting them.
    Expected<void> commit(bool syncToDisk = true);
    // Removes the temporary file; the target stays as it was.
    void discard();

    // Removes the temporary files a writer of another process left beside the target
    // when it ended before its commit (killed, or the machine stopped); those of a
    // process still running are kept. Answers how many were removed.
    static size_t removeStaleTemporaryFiles(const std::filesystem::path& target);

    const std::filesystem::path& target() const { return m_target; }
    const std::filesystem::path& temporaryPath() const { return m_temporaryPath; }
    uint64_t bytesWritten() const { return m_bytesWritten; }
    bool isOpen() const { return m_fd.valid(); }

private:
    AtomicFileWriter() = default;
    Error failAndDiscard(int errnoValue, const char* operation);

    std::filesystem::path m_target;
    std::filesystem::path m_temporaryPath; // empty once committed or discarded
    FileDescriptor m_fd;
    uint64_t m_bytesWritten = 0;
};

} // namespace platform
