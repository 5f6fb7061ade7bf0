// The qv-pets probe end to end, as a person runs it: three pets and four Hoplins living in
// the sample town; the pets decide, walk, idle and go home (the one that just arrived
// walks to its new house first), and the same seed repeats the same trace and pictures.

#include "platform/gl/GLImage.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

#ifdef QV_PETS_PROBE
const char* const kPetsProbe = QV_PETS_PROBE;
#else
const char* const kPetsProbe = "";
#endif

// The trace of one run (standard output only: the log goes to standard error).
std::string runProbe(const fs::path& folder, int* status)
{
    return testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 " + std::string(kPetsProbe)
            + " --seed 5 --seconds 150 --png-at 4 --png-at 40 --output " + folder.string() + " 2>/dev/null",
        status);
}

} // namespace

TEST(Town_PetsProbe, PetsDecideWalkAndGoHomeAndTheSameSeedRepeats)
{
    if (!*kPetsProbe)
        GTEST_SKIP() << "qv-pets was not built";
    const fs::path home = fs::path(std::getenv("QUILLVALE_HOME"));
    int status = 0;
    const std::string first = runProbe(home / "pets-a", &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first;
    for (const char* expected : { "3 pets, 4 Hoplins", "pet_kiki at 0,0 state 1: QVPetRootGoal > QVPetGoHomeGoal",
             "state 0: QVPetRootGoal > QVPetGoHomeGoal > QVIdleGoal(5 s", "QVPetDoBehaviorGoal(", "QVGotoPointGoal(to ",
             "QVRandomIdleGoal(" })
        EXPECT_NE(first.find(expected), std::string::npos) << "\"" << expected << "\" missing in\n" << first;

    const std::string second = runProbe(home / "pets-b", &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << second;
    auto withoutPaths = [](std::string trace) {
        for (size_t at = trace.find("pets-b"); at != std::string::npos; at = trace.find("pets-b", at))
            trace.replace(at, 6, "pets-a");
        return trace;
    };
    EXPECT_EQ(first, withoutPaths(second));
    for (const char* name : { "qv-pets-4.0.png", "qv-pets-40.0.png" }) {
        auto a = platform::readPNG((home / "pets-a" / name).string());
        auto b = platform::readPNG((home / "pets-b" / name).string());
        ASSERT_TRUE(a && b) << name;
        EXPECT_TRUE(a->rgba == b->rgba) << name << " differs between two runs of one seed";
    }
}
