/*
 * Checks when a return to the foreground may resume the session and when it must log in anew. Each
 * row of the table starts from the facts of a fresh session, changes what its name says and
 * compares the answer of shouldLogInAnew. Both clocks are plain fields of the facts, so the rows
 * need no server and no real time.
 */
#include "app/QVForegroundDecision.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kNow = 1'800'000'000;

// A loaded game whose session runs for another day, last logged in 10 minutes ago.
QVForegroundFacts freshSession()
{
    // These facts must pass every test at once, so that a row expecting a new login owes it to its
    // own change. The session has 86400 s left against a window of 15 * 60 = 900 s, and the login
    // is 600 s old against a limit of 60 * 60 = 3600 s.
    QVForegroundFacts facts;
    facts.hasGameplayDefinition = true;
    facts.applicationLoaded = true;
    facts.sessionExpiration = int64_t(kNow) + 86400;
    facts.now = kNow;
    facts.deviceNow = kNow;
    facts.minutesToPreemptSessionExpiration = 15;
    facts.lastLoginDate = kNow - 600;
    facts.minutesToAutoLogin = 60;
    return facts;
}

struct ForegroundCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*change)(QVForegroundFacts&);
    bool logInAnew;
};

TEST(App_ForegroundDecision, ResumeOrLogInAnew)
{
    // The second row moves only the server's clock: by it the login would be 7800 s old and over
    // the limit, by the device's it is still 600 s. The edge row leaves exactly 900 s, which
    // already counts as inside the window.
    const std::vector<ForegroundCase> cases = {
        { "a fresh session resumes", [](QVForegroundFacts&) {}, false },
        { "the last login's age is on the device's clock, not the server's",
            [](QVForegroundFacts& f) { f.now = kNow + 2 * 3600; }, false },
        { "a session expiring within the preempt window",
            [](QVForegroundFacts& f) { f.sessionExpiration = int64_t(kNow) + 10 * 60; }, true },
        { "exactly at the preempt edge", [](QVForegroundFacts& f) { f.sessionExpiration = int64_t(kNow) + 15 * 60; },
            true },
        { "no expiration, last login 2 hours ago",
            [](QVForegroundFacts& f) {
                // An expiration of 0 means none is known, not one long past, so the login's age
                // alone decides: 7200 s is over 3600 s.
                f.sessionExpiration = 0;
                f.lastLoginDate = kNow - 2 * 3600;
            },
            true },
        { "no expiration, last login 30 minutes ago",
            [](QVForegroundFacts& f) {
                // The counterpart to the row above: 1800 s is under the limit, so a missing
                // expiration doesn't force a login by itself.
                f.sessionExpiration = 0;
                f.lastLoginDate = kNow - 30 * 60;
            },
            false },
        { "no last login stored reads as long ago",
            [](QVForegroundFacts& f) {
                f.sessionExpiration = 0;
                f.lastLoginDate.reset();
            },
            true },
        { "a far expiration still checks the last login's age",
            [](QVForegroundFacts& f) { f.lastLoginDate = kNow - 61 * 60; }, true },
        { "the load was still running", [](QVForegroundFacts& f) { f.applicationLoaded = false; }, true },
        { "no gameplay definition", [](QVForegroundFacts& f) { f.hasGameplayDefinition = false; }, true },
        { "\"force_relogon\" set", [](QVForegroundFacts& f) { f.forceRelogonSetting = true; }, true },
    };
    for (const ForegroundCase& c : cases) {
        QVForegroundFacts facts = freshSession();
        c.change(facts);
        EXPECT_EQ(QVForegroundDecision::shouldLogInAnew(facts), c.logInAnew) << c.name;
    }
}

} // namespace
