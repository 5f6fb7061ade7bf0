/*
 * Runs the self-check and compares its whole report, line by line, with a fixed text. The check
 * hands each line to a callback, which collects them in one string, and run returns whether every
 * check passed. A change to the wording, order or timing of the report needs the same change here.
 */
#include "SelfCheck.h"

#include <gtest/gtest.h>

#include <string>

// Virtual time makes the whole trace exact, including where the worker's post lands.
TEST(App_SelfCheck, PassesWithTheSameTraceEveryRun)
{
    std::string trace;
    SelfCheck check([&](std::string_view line) { (trace += line) += "\n"; });
    EXPECT_TRUE(check.run());
    // The end of the run is inclusive: 2.000 / 0.25 = 8 calls, the last at 2.000 itself, before
    // the line that ends the loop. The worker's post lands at 0.500, the same virtual moment at
    // which it was asked for.
    EXPECT_EQ(trace,
        "main run loop on a manual clock (virtual time) for 2.000 s\n"
        "[0.000] worker thread \"qv-selfcheck\" started\n"
        "[0.100] delayed perform (0.1 s) ran on the main thread\n"
        "[0.250] repeating timer (0.25 s): call 1\n"
        "[0.500] repeating timer (0.25 s): call 2\n"
        "[0.500] asking worker thread \"qv-selfcheck\" to post back to the main loop\n"
        "[0.500] perform posted from thread \"qv-selfcheck\" ran on the main thread\n"
        "[0.750] repeating timer (0.25 s): call 3\n"
        "[1.000] repeating timer (0.25 s): call 4\n"
        "[1.250] repeating timer (0.25 s): call 5\n"
        "[1.500] repeating timer (0.25 s): call 6\n"
        "[1.750] repeating timer (0.25 s): call 7\n"
        "[2.000] repeating timer (0.25 s): call 8\n"
        "[2.000] main loop run ended\n"
        "check: repeating timer called 8 times, every 0.25 s (expected 8): ok\n"
        "check: delayed perform ran 1 time(s), first at 0.100 s (expected once at 0.100 s): ok\n"
        "check: worker post arrived 1 time(s) on the main thread from \"qv-selfcheck\" (expected once): ok\n"
        "check: run ended at 2.000 s of virtual time (expected exactly 2.000 s): ok\n");
}
