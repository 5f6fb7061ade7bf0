#pragma once

// The reply of an HTTP operation on its way to a file: the bytes stream into a
// temporary file beside the destination, which replaces the destination in one
// step once the whole reply has arrived. Until then, and whenever the transfer
// fails or is cancelled, the destination stays as it was. Run thread only.

#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class LHTTPDownload {
public:
    // `syncToDisk`: the committed file is on the disk, name and bytes, before commit()
    // returns; else the system writes it out in its own time (see AtomicFileWriter).
    explicit LHTTPDownload(std::string destinationPath, bool syncToDisk = true);

    const std::string& destinationPath() const { return m_destinationPath; }
    // Appends bytes of the reply; the temporary file is made with the first ones.
    platform::Expected<void> append(const uint8_t* bytes, size_t length);
    // Replaces the destination with what arrived (an empty reply makes an empty file).
    platform::Expected<void> commit();
    // Forgets what arrived (a new reply after a redirect, a failure, a cancel).
    void discard();

private:
    platform::Expected<void> openWriter();

    std::string m_destinationPath;
    bool m_syncToDisk = true;
    std::optional<platform::AtomicFileWriter> m_writer;
};
