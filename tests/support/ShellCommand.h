#pragma once

// Runs a probe program the way a person would, through the shell, for tests of
// the command-line tools.

#include <string>

namespace testsupport {

// The text as one single-quoted shell word.
std::string shellQuoted(const std::string& text);

// Runs `command` with /bin/sh; returns its standard output and puts the status
// pclose reports (or -1 when it could not start) into `status` when given.
std::string runShellCommand(const std::string& command, int* status = nullptr);

} // namespace testsupport
