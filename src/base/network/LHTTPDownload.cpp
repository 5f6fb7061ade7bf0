/*
 * Streams a reply into an atomic file writer opened on first need. Append as often as needed, then
 * commit() or discard(); either one drops the writer, so the object can begin again.
 */
#include "base/network/LHTTPDownload.h"

LHTTPDownload::LHTTPDownload(std::string destinationPath, bool syncToDisk)
    : m_destinationPath(std::move(destinationPath))
    , m_syncToDisk(syncToDisk)
{
}

platform::Expected<void> LHTTPDownload::openWriter()
{
    if (m_writer)
        return {};
    platform::Expected<platform::AtomicFileWriter> writer = platform::AtomicFileWriter::open(m_destinationPath);
    QV_TRY(writer);
    m_writer.emplace(std::move(*writer));
    return {};
}

platform::Expected<void> LHTTPDownload::append(const uint8_t* bytes, size_t length)
{
    // Opened before the length is checked, so even an empty append makes the temporary file.
    QV_TRY(openWriter());
    if (length == 0)
        return {};
    return m_writer->write(std::span(bytes, length));
}

platform::Expected<void> LHTTPDownload::commit()
{
    // Opens the writer if nothing was appended, which is how an empty reply yields an empty file.
    QV_TRY(openWriter());
    platform::Expected<void> committed = m_writer->commit(m_syncToDisk);
    // Dropped whether or not the commit succeeded.
    m_writer.reset();
    return committed;
}

void LHTTPDownload::discard()
{
    m_writer.reset();
}
