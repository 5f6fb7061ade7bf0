// Every program the project ships answers --help, --version and a wrong command
// line the same way: help and version on standard output with status 0, a usage
// error as one line naming the program, then the usage, on standard error with
// status 2. The list of programs comes from the build, so a new one is checked too.

#include "ShippedPrograms.h"
#include "support/BuildTree.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <set>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs built programs through the shell and checks what they write to each stream and how they
// exit. The parameterized tests take each entry of kShippedPrograms, turn its path into a built
// program, run it with one option and compare the captured ProgramRun. The progress test looks its
// program up by name and runs it twice, first with standard error going to a file, then to a
// pseudo-terminal. A last test checks that the list itself holds the expected names.
struct ProgramRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;
};

// The path is quoted here but the arguments go to the shell as they are, so a caller must quote
// any part that may hold spaces. Standard error takes a detour through a file because
// runShellCommand's return value is used for standard output alone.
ProgramRun runProgram(const std::string& path, const std::string& arguments)
{
    // The process id keeps test processes running side by side from overwriting each other's file.
    std::string errorsPath = ::testing::TempDir() + "program-stderr-" + std::to_string(::getpid());
    int status = -1;
    ProgramRun run;
    run.output = testsupport::runShellCommand(
        testsupport::shellQuoted(path) + " " + arguments + " 2>" + testsupport::shellQuoted(errorsPath) + " </dev/null",
        &status);
    std::ifstream errors(errorsPath);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    ::unlink(errorsPath.c_str());
    // The status is in wait form and must be decoded: an exit with 2 is usually stored as 512.
    // Anything but a normal exit becomes -1, which matches no expected status.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string lowerCase(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class Programs_CommandLine : public ::testing::TestWithParam<ShippedProgram> { };

TEST_P(Programs_CommandLine, HelpGoesToStandardOutput)
{
    ProgramRun run = runProgram(testsupport::builtProgram(GetParam().path), "--help");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // Only the output is lowercased, so "Usage: quillvale" matches, while a listed name with
    // capitals would not.
    EXPECT_NE(lowerCase(run.output).find(std::string("usage: ") + GetParam().name), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--version"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "");
}

TEST_P(Programs_CommandLine, VersionIsTheProjectVersion)
{
    ProgramRun run = runProgram(testsupport::builtProgram(GetParam().path), "--version");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, std::string(GetParam().name) + " " + QV_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.errors, "");
}

TEST_P(Programs_CommandLine, UsageErrorIsOneLineAndTheUsageOnStandardError)
{
    ProgramRun run = runProgram(testsupport::builtProgram(GetParam().path), "--no-such-option");
    EXPECT_EQ(run.exitStatus, 2) << run.errors;
    EXPECT_EQ(run.output, "");
    // Without a newline, find gives npos and the whole text becomes the first line; rest is then
    // empty and the usage check below fails.
    std::string firstLine = run.errors.substr(0, run.errors.find('\n'));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(firstLine.rfind(std::string(GetParam().name) + ": ", 0), 0u) << run.errors;
    std::string rest = run.errors.substr(firstLine.size());
    EXPECT_NE(lowerCase(rest).find(std::string("usage: ") + GetParam().name), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Print the version"), std::string::npos) << "the usage, not the whole help:\n"
                                                                       << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Shipped, Programs_CommandLine, ::testing::ValuesIn(kShippedPrograms),
    [](const ::testing::TestParamInfo<ShippedProgram>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "quillvale-server"
        // becomes "quillvale_server". Names must stay distinct after this replacement.
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Gives an empty string for a name not in the list, which the caller must check before running it.
std::string pathOfProgram(const std::string& name)
{
    for (const ShippedProgram& program : kShippedPrograms) {
        if (program.name == name)
            return testsupport::builtProgram(program.path);
    }
    return {};
}

// Everything written to the terminal so far, read from its controlling side.
std::string readTerminal(int terminal)
{
    std::string text;
    char buffer[4096];
    pollfd ready { terminal, POLLIN, 0 };
    // Stops after 200 ms of silence, or when a hang-up is reported with nothing left to read.
    while (::poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN)) {
        ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    return text;
}

TEST(Programs_Progress, PackingShowsProgressOnlyOnATerminal)
{
    std::string tool = pathOfProgram("quillvale-content");
    ASSERT_FALSE(tool.empty());
    std::string out = ::testing::TempDir() + "packed-" + std::to_string(::getpid());

    ProgramRun piped = runProgram(tool, "--out " + testsupport::shellQuoted(out));
    EXPECT_EQ(piped.exitStatus, 0) << piped.errors;
    EXPECT_NE(piped.output.find("wrote "), std::string::npos) << piped.output;
    EXPECT_EQ(piped.errors, "") << "no progress noise in a pipe or a log";

    // O_NOCTTY keeps the new terminal from becoming the test process's own controlling terminal.
    int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // ptsname may reuse its buffer on the next call, so the path is copied into a string.
    std::string terminalPath = ::ptsname(terminal);
    int status = -1;
    // Standard output is discarded, so what the terminal receives is what the program wrote to
    // standard error.
    testsupport::runShellCommand(testsupport::shellQuoted(tool) + " --out " + testsupport::shellQuoted(out)
            + " >/dev/null 2>" + testsupport::shellQuoted(terminalPath),
        &status);
    std::string shown = readTerminal(terminal);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find("packing 1/"), std::string::npos) << shown;
    std::filesystem::remove_all(out);
}

TEST(Programs_CommandLine, EveryShippedProgramIsListed)
{
    // The game, its server and content packer are always among them.
    std::set<std::string> names;
    for (const ShippedProgram& program : kShippedPrograms)
        names.insert(program.name);
    // Checks for a subset, so further programs can join the list without a change here.
    for (const char* expected : { "quillvale", "quillvale-server", "quillvale-content" })
        EXPECT_TRUE(names.count(expected)) << expected;
}

} // namespace
