// The qv-pets probe end to end, as a person runs it: three pets and four Hoplins living in
// the sample town; the pets decide, walk, idle and go home (the one that just arrived
// walks to its new house first), gather at the house being built and dance when it
// opens, talk with their emotes in turn, and the player's taps open pet control, then
// pet delight, whose target the pet walks to and is paid for once; the same seed repeats
// the same trace and pictures.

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

TEST(Town_PetsProbe, PetsLiveTheirScenesAndTheSameSeedRepeats)
{
    if (!*kPetsProbe)
        GTEST_SKIP() << "qv-pets was not built";
    const fs::path home = fs::path(std::getenv("QUILLVALE_HOME"));
    int status = 0;
    const std::string first = runProbe(home / "pets-a", &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first;
    for (const char* expected : { "3 pets, 4 Hoplins", "pet_kiki at 0,0 state 1: QVPetRootGoal > QVPetGoHomeGoal",
             "state 0: QVPetRootGoal > QVPetGoHomeGoal > QVIdleGoal(5 s", "QVPetDoBehaviorGoal(", "QVGotoPointGoal(to ",
             "QVRandomIdleGoal(",
             // The crowd at the grand opening, then its dance.
             "state 11: QVPetRootGoal > QVGoToGrandOpeningGoal > QVIdleGoal(-1 s",
             "state 13: QVPetRootGoal > QVIdleGoal(",
             // A conversation: the initiator walks up, then both take turns with their emotes.
             "state 10: QVPetRootGoal > QVPetInteractWithPetGoal > QVPetConversationGoal > QVGotoPointGoal(to ",
             "QVPetConversationGoal > QVWaitForPartnerGoal(30 s",
             "QVPetConversationGoal > QVConversationPartGoal(2 s emote_", "QVConversationPartGoal(2 s listens)",
             "scene: home visit", "state 4: QVPetRootGoal > QVPetGoHomeGoal > QVIdleGoal(",
             // The player's taps.
             "town state: pet control\n", "state 12: QVPetRootGoal > QVPetControlGoal > QVIdleGoal(-1 s",
             "tap on open ground in pet control: taken", "town state: pet delight\n",
             "state 8: QVPetRootGoal > QVAISequenceGoal > QVPetDelightGoal > QVIdleGoal(-1 s", "the arrow points at ",
             "QVPetDelightGoal > QVGotoPointGoal(to ", "QVIdleGoal(3 s dance)" })
        EXPECT_NE(first.find(expected), std::string::npos) << "\"" << expected << "\" missing in\n" << first;
    // The delight's reward drops once, staggered.
    size_t staggered = 0;
    for (size_t at = first.find(", staggered"); at != std::string::npos; at = first.find(", staggered", at + 1))
        ++staggered;
    EXPECT_EQ(staggered, 1u) << first;

    const std::string second = runProbe(home / "pets-b", &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << second;
    auto withoutPaths = [](std::string trace) {
        for (size_t at = trace.find("pets-b"); at != std::string::npos; at = trace.find("pets-b", at))
            trace.replace(at, 6, "pets-a");
        return trace;
    };
    EXPECT_EQ(first, withoutPaths(second));
    for (const char* name : { "qv-pets-4.0.png", "qv-pets-40.0.png", "qv-pets-crowd.png", "qv-pets-talk.png",
             "qv-pets-delight.png", "qv-pets-reward.png" }) {
        auto a = platform::readPNG((home / "pets-a" / name).string());
        auto b = platform::readPNG((home / "pets-b" / name).string());
        ASSERT_TRUE(a && b) << name;
        EXPECT_TRUE(a->rgba == b->rgba) << name << " differs between two runs of one seed";
    }
}
