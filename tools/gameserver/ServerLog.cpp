/*
 * Writes log lines to standard error and, once given a file, points the standard error descriptor
 * at that file. The bytes of each line are counted, and reaching the limit renames the file and
 * opens a fresh one under the same path. Writing and switching files happen under one lock, so
 * lines from several threads do not mix.
 */
#include "gameserver/ServerLog.h"

#include "platform/foundation/FileUtil.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gameserver {

ServerLog& ServerLog::shared()
{
    static ServerLog log;
    return log;
}

bool ServerLog::isSecretHeader(std::string_view name)
{
    return equalsIgnoringCase(name, "X-Lorvex-Session") || equalsIgnoringCase(name, "X-Lorvex-Signature");
}

std::string ServerLog::redactedHeaders(const HeaderList& headers)
{
    std::string text;
    for (const auto& [name, value] : headers) {
        text.append("  ").append(printable(name)).append(": ");
        text.append(isSecretHeader(name) ? std::string("<redacted>") : printable(value));
        text.append("\n");
    }
    return text;
}

std::string ServerLog::printable(std::string_view text, size_t maxLength)
{
    // The limit counts input bytes, before escaping: a control byte grows to four characters, as a
    // newline becomes \x0a, so the result can be longer than maxLength. Bytes from 0x80 up pass
    // unchanged.
    bool cut = text.size() > maxLength;
    text = text.substr(0, maxLength);
    std::string out;
    out.reserve(text.size() + 3);
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out.append(escaped);
        } else {
            out.push_back(char(c));
        }
    }
    if (cut)
        out.append("...");
    return out;
}

platform::Expected<void> ServerLog::useFile(const std::string& path, uint64_t maxBytes)
{
    std::lock_guard lock(m_lock);
    m_path = path;
    m_maxBytes = maxBytes;
    return openFile();
}

// Expects m_lock to be held, as both callers do.
platform::Expected<void> ServerLog::openFile()
{
    int descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return platform::fileError(errno, m_path, "open");
    // Text still buffered goes to the old target before the descriptor is replaced.
    std::fflush(stderr);
    struct stat status { };
    // The file is opened for appending, so what an earlier run left in it counts towards the
    // limit.
    m_fileBytes = ::fstat(descriptor, &status) == 0 ? uint64_t(status.st_size) : 0;
    // Whatever else writes to standard error (the library, a sanitizer) lands there too.
    int moved = ::dup2(descriptor, STDERR_FILENO);
    // Saved at once, because close() may overwrite errno.
    int dupErrno = errno;
    ::close(descriptor);
    if (moved < 0)
        return platform::fileError(dupErrno, m_path, "dup2");
    return {};
}

void ServerLog::write(std::string_view prefix, const std::string& line)
{
    std::lock_guard lock(m_lock);
    int written = std::fprintf(stderr, "quillvale-server: %.*s%s\n", int(prefix.size()), prefix.data(), line.c_str());
    std::fflush(stderr);
    if (m_path.empty() || written <= 0)
        return;
    m_fileBytes += uint64_t(written);
    // The line that reaches the limit still goes to the old file. When the turn fails, the count
    // restarts at zero, so the next try comes after another m_maxBytes and not on the very next
    // line.
    if (m_fileBytes < m_maxBytes)
        return;
    // Kept: this file as the one before; a failed turn keeps writing where it was.
    if (std::rename(m_path.c_str(), (m_path + ".1").c_str()) != 0 || !openFile())
        m_fileBytes = 0;
}

} // namespace gameserver
