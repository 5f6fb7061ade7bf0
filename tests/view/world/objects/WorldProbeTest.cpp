// The qv-world probe end to end, as a person runs it: a world run for 1,000 ticks
// with its invariants held after every one, and its two pictures written.

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

#ifdef QV_WORLD_PROBE
const char* const kWorldProbe = QV_WORLD_PROBE;
#else
const char* const kWorldProbe = "";
#endif

} // namespace

TEST(World_WorldProbe, RunsAThousandTicksWithItsInvariantsHeldAndWritesItsPictures)
{
    if (!*kWorldProbe)
        GTEST_SKIP() << "qv-world was not built";
    const fs::path folder = fs::path(std::getenv("QUILLVALE_HOME")) / "world-probe";
    int status = 0;
    const std::string output = testsupport::runShellCommand(
        "ASAN_OPTIONS=detect_leaks=0 " + std::string(kWorldProbe) + " --output " + folder.string() + " 2>&1", &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("50 objects at the start"), std::string::npos) << output;
    EXPECT_NE(output.find("1000 ticks in 100.0 s of virtual time"), std::string::npos) << output;
    EXPECT_NE(output.find("invariants checked after 1000 ticks: all held"), std::string::npos) << output;
    EXPECT_EQ(output.find(" 0 left the world"), std::string::npos) << output;
    EXPECT_GT(fs::file_size(folder / "qv-world.png"), 1000u);
    EXPECT_GT(fs::file_size(folder / "qv-world-portrait.png"), 100u);
}
