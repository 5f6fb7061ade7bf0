#pragma once

// The server's own log, on standard error (standard output carries only the
// readiness line). Secrets never reach it: session keys and signatures are
// written as "<redacted>", and bodies are never logged. Given a file, standard
// error becomes that file, and the log is bounded: once the file passes its size
// it is renamed "<file>.1" (replacing the one before) and started anew.

#include "gameserver/HttpConnection.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"

#include <atomic>
#include <mutex>
#include <string>

namespace gameserver {

class ServerLog {
public:
    static ServerLog& shared();

    // Appends to `path` from now on (standard error included) and keeps it under
    // `maxBytes` as described above.
    platform::Expected<void> useFile(const std::string& path, uint64_t maxBytes);

    void setVerbose(bool verbose) { m_verbose = verbose; }
    bool verbose() const { return m_verbose; }

    template <typename... Args> void info(std::string_view format, const Args&... args)
    {
        write("", platform::stringWithFormat(format, args...));
    }
    template <typename... Args> void error(std::string_view format, const Args&... args)
    {
        write("error: ", platform::stringWithFormat(format, args...));
    }

    // "Name: value" lines with the secret headers' values replaced.
    static std::string redactedHeaders(const HeaderList& headers);
    static bool isSecretHeader(std::string_view name);
    // The text with control characters escaped, so that outside input (a
    // request path) cannot forge log lines, and cut at `maxLength` bytes.
    static std::string printable(std::string_view text, size_t maxLength = 512);

private:
    void write(std::string_view prefix, const std::string& line);
    platform::Expected<void> openFile();

    std::string m_path;
    uint64_t m_maxBytes = 0;
    uint64_t m_fileBytes = 0;

    std::mutex m_lock;
    std::atomic<bool> m_verbose { false };
};

} // namespace gameserver
