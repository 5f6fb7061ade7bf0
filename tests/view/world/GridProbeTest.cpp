// The qv-grid probe end to end: a map file in, conversions, collision answers and
// drawn paths out, through the shell as a person runs it.

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

#ifdef QV_GRID_PROBE
const char* const kProbe = QV_GRID_PROBE;
#else
const char* const kProbe = "";
#endif

class World_GridProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the folder is not made and the test body does not run.
        if (!*kProbe)
            GTEST_SKIP() << "qv-grid was not built";
        // QUILLVALE_HOME must be set before the tests start, because the result of getenv goes
        // straight into a path.
        folder = fs::path(std::getenv("QUILLVALE_HOME")) / "grid-probe";
        fs::create_directories(folder);
    }

    // Replaces a file of the same name. Binary mode keeps the newlines as written, and the
    // temporary stream closes at the end of its statement, so the file is complete before the
    // probe reads it.
    fs::path writeMap(const std::string& name, const std::string& text)
    {
        fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // `arguments` reaches the shell unchanged, so callers quote the map path themselves. Standard
    // error is merged in, which lets tests search for error messages too. A probe that does not
    // exit normally is reported as -1, which matches no expected code.
    std::string run(const std::string& arguments, int* exitCode)
    {
        int status = 0;
        std::string output = testsupport::runShellCommand(std::string(kProbe) + " " + arguments + " 2>&1", &status);
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return output;
    }

    fs::path folder;
};

// Row y = 0 is at the top and a cell is (column, row), so (4, 2) is the first '#' in the third
// row. The rows hold 0 + 3 + 2 + 5 + 1 = 11 blocked cells.
const char* const kTown = "..........\n"
                          "..###.....\n"
                          "....#..#..\n"
                          ".####..#..\n"
                          ".......#..\n";

} // namespace

TEST_F(World_GridProbe, PrintsConversionsCollisionsAndDrawnPaths)
{
    const std::string map = testsupport::shellQuoted(writeMap("town.map", kTown).string());
    int exitCode = 0;
    const std::string output
        = run(map + " --cell 4 2 --path 0 0 9 4 --path 0 4 3 2 --path -1 0 3 3 --path -1 4 1 4", &exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("map: 10 x 5, 11 blocked\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  cell (0,0): iso world (250,112.5) -> cell (0,0); square world (5,5) -> cell (0,0)\n"),
        std::string::npos)
        << output;
    // The box encloses a joined group of '#' cells: columns 1 to 4 and rows 1 to 3, at 10 units a
    // cell. Open cells such as (1, 1) can lie inside it.
    EXPECT_NE(output.find("  wall 1: cells (1,1) size 4 x 3, box (10,10)-(50,40), depth 25\n"), std::string::npos)
        << output;
    EXPECT_NE(
        output.find("  at (45,25) (cell (4,2)): implicit [1] front 1; scan [1] front 1; best 1\n"), std::string::npos)
        << output;
    // The step count includes the start cell, so the 13 moves from S to G read as 14. A search
    // without a path prints 0.
    EXPECT_NE(output.find("path (0,0) -> (9,4): steps: 14\n"
                          "  S*****....\n"
                          "  ..###****.\n"
                          "  ....#..#*.\n"
                          "  .####..#**\n"
                          "  .......#.G\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("path (0,4) -> (3,2): steps: 6\n"
                          "  ..........\n"
                          "  ..###.....\n"
                          "  ***G#..#..\n"
                          "  *####..#..\n"
                          "  S......#..\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("path (-1,0) -> (3,3): steps: 0\n"), std::string::npos) << "a walled goal" << output;
    // The start lies off the drawing, so no S appears, but it still counts: the three steps are
    // (-1,4), (0,4) and (1,4).
    EXPECT_NE(output.find("path (-1,4) -> (1,4): steps: 3\n"
                          "  ..........\n"
                          "  ..###.....\n"
                          "  ....#..#..\n"
                          "  .####..#..\n"
                          "  *G.....#..\n"),
        std::string::npos)
        << "a start left of the map steps in" << output;
}

TEST_F(World_GridProbe, AWalledInGoalHasNoPath)
{
    // The goal itself is open, and only the closed ring around it rules out a path. Finding none
    // is a valid answer, so the exit code stays 0.
    const std::string map = testsupport::shellQuoted(writeMap("cell.map", ".....\n.###.\n.#.#.\n.###.\n").string());
    int exitCode = 0;
    const std::string output = run(map + " --path 0 0 2 2", &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(output.find("path (0,0) -> (2,2): steps: 0\n"), std::string::npos) << output;
}

TEST_F(World_GridProbe, RefusesBadMapsAndArguments)
{
    // A map that cannot be used is a failure (1); a wrong command line a usage error (2).
    struct Case {
        const char* map;
        const char* arguments;
        const char* message;
        int exitCode;
    };
    // The last two maps are valid, so their failures come from the arguments: --path gets three
    // numbers where it takes four, and "zero" is not a numeral.
    const Case cases[] = {
        { "..\n.x\n", "", "only '.' and '#' may form a map", 1 },
        { "...\n..\n", "", "every row must be as long as the first", 1 },
        { "", "", "the map is empty", 1 },
        { "..\n", "--path 0 0 1", "--path", 2 },
        { "..\n", "--cell 0 zero", "--cell", 2 },
    };
    for (const Case& c : cases) {
        const std::string map = testsupport::shellQuoted(writeMap("bad.map", c.map).string());
        int exitCode = 0;
        const std::string output = run(map + " " + c.arguments, &exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << c.message;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    int exitCode = 0;
    EXPECT_NE(run(testsupport::shellQuoted((folder / "missing.map").string()), &exitCode).find("cannot read"),
        std::string::npos);
    EXPECT_EQ(exitCode, 1);
}
