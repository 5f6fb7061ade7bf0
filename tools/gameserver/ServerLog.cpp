#include "gameserver/ServerLog.h"

#include <cstdio>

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

void ServerLog::write(std::string_view prefix, const std::string& line)
{
    std::lock_guard lock(m_lock);
    std::fprintf(stderr, "quillvale-server: %.*s%s\n", int(prefix.size()), prefix.data(), line.c_str());
    std::fflush(stderr);
}

} // namespace gameserver
