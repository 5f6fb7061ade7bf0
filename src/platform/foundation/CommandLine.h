#pragma once

// What every program we ship does with its command line (parsed with CLI11):
//   --help     usage on standard output, exit status 0
//   --version  "<program> <version>" on standard output, exit status 0
//   a usage error: one line and the usage on standard error, exit status 2
//   a failure: "<program>: <message naming the file or input>" on standard error, exit status 1
// The version is the project's own, one for every program.

#include <cstddef>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace platform {

class CommandLine {
public:
    static constexpr int kFailure = 1;
    static constexpr int kUsageError = 2;

    // The project's version, e.g. "0.1".
    static std::string version();
    // "<program> <version>", what --version prints.
    static std::string versionLine(const std::string& program);

    // Gives `app` -h/--help and --version.
    static void addStandardFlags(CLI::App& app);
    // Parses the command line. Nothing when the program should go on; otherwise the
    // exit status, after printing the help, the version or the usage error.
    static std::optional<int> parse(CLI::App& app, int argc, char** argv);
    // A usage problem found after parsing: "<program>: <message>" and the usage on
    // standard error; returns kUsageError.
    static int usageError(const CLI::App& app, const std::string& message);
    // The usage lines of `app` and a pointer to --help: what follows a usage error.
    static std::string usage(const CLI::App& app);
    // "<program>: <message>" on standard error; returns kFailure.
    static int fail(const std::string& program, const std::string& message);
};

// Long work's progress as one rewritten line on standard error ("packing 3/12 name"),
// shown only when standard error is a terminal: no noise in logs and pipes.
class TerminalProgress {
public:
    TerminalProgress(std::string label, size_t total);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // One more item done; `item` names it.
    void advance(const std::string& item = {});
    // Clears the line (the destructor does it too).
    void finish();
    bool isShown() const { return m_shown; }

private:
    std::string m_label;
    size_t m_total;
    size_t m_done = 0;
    bool m_shown;
    bool m_dirty = false;
};

} // namespace platform
