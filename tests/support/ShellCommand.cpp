/*
 * Quotes text for the shell and runs commands through popen, reading all output before pclose
 * waits for the exit status.
 */
#include "support/ShellCommand.h"

#include <array>
#include <cstdio>

namespace testsupport {

std::string shellQuoted(const std::string& text)
{
    std::string result = "'";
    // No escape works inside single quotes, so a quote closes the word, adds \' and reopens it:
    // a'b becomes 'a'\''b'.
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::string runShellCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    int rc = ::pclose(pipe);
    if (status)
        *status = rc;
    return output;
}

} // namespace testsupport
