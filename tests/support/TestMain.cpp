// GoogleTest entry point shared by every test executable.
#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include "LeakSuppressions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Every test starts with no seam filled, as after the data reset, with the game's
// random source at one seed, so a test draws the same numbers on every run, and with
// assertions throwing (a test that put the default handler back ends only its own).
class ServiceReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        platform::Random::seed(1);
        platform::throwOnAssertion();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { platform::Services::reset(); }
};

} // namespace

// The leak checker's suppressions are compiled in: CTest hands a test only the first of the
// environment variables it is given, so LSAN_OPTIONS never reaches it.
extern "C" const char* __lsan_default_suppressions()
{
    return kLeakSuppressions;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A peer that closes while a test still writes (a refused upload) is an error to check, not a kill.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ServiceReset);
    // An assertion in code under test throws, so a test can expect it.
    platform::throwOnAssertion();
    // A private data root and temporary folder per test process, in one folder removed at
    // exit: nothing touches the user's files, and what tests, their servers and their sound
    // output leave in the temporary folder goes too. A death test's child uses its parent's.
    if (!std::getenv("QV_TEST_KEEP_HOME") && GTEST_FLAG_GET(internal_run_death_test).empty()) {
        auto root = std::filesystem::temp_directory_path() / ("quillvale-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "tmp");
        ::setenv("QUILLVALE_HOME", (root / "home").c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        int rc = RUN_ALL_TESTS();
        // Pending defaults would otherwise be written at exit, after the root is gone.
        platform::UserDefaults::resetStandardUserDefaults();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        return rc;
    }
    return RUN_ALL_TESTS();
}
