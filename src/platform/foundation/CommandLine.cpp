/*
 * Turns the outcome of CLI11 parsing into printed text and an exit status, and draws a progress
 * line on a terminal. A program registers the flags with addStandardFlags, then calls parse, which
 * catches CLI11's exceptions and returns a status for each; an empty optional means carry on.
 * Parse errors leave through usageError, the same path a program takes for problems it finds
 * later. TerminalProgress is independent of this: it counts items and redraws one line until
 * finish wipes it.
 */
#include "platform/foundation/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace platform {

std::string CommandLine::usage(const CLI::App& app)
{
    std::string usage;
    // A formatter of another type fails the cast, usage stays empty, and the full help is returned
    // instead.
    if (auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app.get_formatter()))
        usage = formatter->make_usage(&app, app.get_name());
    if (usage.empty())
        return app.help();
    // The formatter's usage starts with a blank line.
    size_t start = usage.find_first_not_of('\n');
    usage = start == std::string::npos ? std::string() : usage.substr(start);
    if (!usage.empty() && usage.back() != '\n')
        usage += '\n';
    return usage + "Run with --help for more information.\n";
}

std::string CommandLine::version()
{
    return QV_PROJECT_VERSION;
}

std::string CommandLine::versionLine(const std::string& program)
{
    return program + " " + version();
}

void CommandLine::addStandardFlags(CLI::App& app)
{
    app.get_formatter()->label("Usage", "usage");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", versionLine(app.get_name()), "Print the version and exit");
}

std::optional<int> CommandLine::parse(CLI::App& app, int argc, char** argv)
{
    // The help and version exceptions derive from ParseError, so its handler must come last or
    // --help would exit as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help() << std::flush;
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All) << std::flush;
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << versionLine(app.get_name()) << std::endl;
        return 0;
    } catch (const CLI::ParseError& error) {
        return usageError(app, error.what());
    }
    return std::nullopt;
}

int CommandLine::usageError(const CLI::App& app, const std::string& message)
{
    std::cerr << app.get_name() << ": " << message << "\n" << usage(app) << std::flush;
    return kUsageError;
}

int CommandLine::fail(const std::string& program, const std::string& message)
{
    std::cerr << program << ": " << message << std::endl;
    return kFailure;
}

TerminalProgress::TerminalProgress(std::string label, size_t total)
    : m_label(std::move(label))
    , m_total(total)
    , m_shown(::isatty(STDERR_FILENO) == 1)
{
}

TerminalProgress::~TerminalProgress()
{
    finish();
}

void TerminalProgress::advance(const std::string& item)
{
    ++m_done;
    if (!m_shown)
        return;
    // \r and "erase to end of line": each step overwrites the last.
    std::fprintf(
        stderr, "\r\033[K%s %zu/%zu%s%s", m_label.c_str(), m_done, m_total, item.empty() ? "" : " ", item.c_str());
    std::fflush(stderr);
    m_dirty = true;
}

void TerminalProgress::finish()
{
    // Only a drawn line sets m_dirty, so finish writes nothing when hidden or called twice.
    if (!m_dirty)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_dirty = false;
}

} // namespace platform
