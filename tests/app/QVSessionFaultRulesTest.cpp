/*
 * Checks what the game does about a server fault or a failed connection: ignore it, log in
 * silently, reload behind an alert, or ask for nothing. Two builders give the facts of a loaded
 * game and of one still loading, and table rows adjust them through a small helper. The rules'
 * answer is then folded into a single outcome and compared together with its message key.
 * Everything depends on the order of the times in the facts, because a request older than the load
 * or login it is measured against is ignored.
 */
#include "app/QVSessionFaultRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A loaded game: a finished loader, the last login at 100 (attempt and success), and
// the failed request sent at 200.
QVSessionFaultFacts loadedGame(int32_t code)
{
    // The times run loader 50, login 100, request 200, so the request is newer than both and no
    // staleness test fires. Rows that want one move the request back, for example to 90 for fault
    // 2 or 99 for fault 3.
    QVSessionFaultFacts facts;
    facts.errorCode = code;
    facts.requestStartTime = 200;
    facts.applicationLoaded = true;
    facts.hasLoader = true;
    facts.loaderStartTime = 50;
    facts.lastLoginAttemptTime = 100;
    facts.lastLoginSuccessTime = 100;
    // A row below sets 2 for a running session refresh, during which fault 3 is ignored; the value
    // here lets that fault through.
    facts.connectionState = 3;
    return facts;
}

// A load in progress, started at 150.
QVSessionFaultFacts loadingGame(int32_t code)
{
    // The load starts at 150, after the login but before the request at 200. The row that moves
    // the request to 140 is therefore still newer than the login and can only be ignored for
    // belonging to an earlier load.
    QVSessionFaultFacts facts = loadedGame(code);
    facts.applicationLoaded = false;
    facts.loaderLoading = true;
    facts.loaderStartTime = 150;
    return facts;
}

enum class FaultOutcome { Ignored, SilentLogin, GenericReload, Reload, UpgradeReload, Nothing };

// Folds the answer's flags into one value. The order matters: ignored wins over everything, then
// the silent login, and the alert kind is looked at only when a reload is asked for.
FaultOutcome outcomeOf(const QVSessionFaultAnswer& answer)
{
    if (answer.ignored)
        return FaultOutcome::Ignored;
    if (answer.autoLogon)
        return FaultOutcome::SilentLogin;
    if (answer.reloadApplication)
        return answer.alert == QVSessionFaultAnswer::Alert::Upgrade ? FaultOutcome::UpgradeReload
                                                                    : FaultOutcome::Reload;
    // Nothing asked for: the loading screen turns it into the generic reload while not loaded.
    return FaultOutcome::Nothing;
}

// A row that leaves out messageKey expects an answer without any message.
struct FaultCase {
    const char* name;
    QVSessionFaultFacts facts;
    FaultOutcome expected;
    std::string messageKey = {};
};

// Takes the facts by value and returns the changed copy, so a row can adjust a builder's result
// inside the table without touching another row.
QVSessionFaultFacts with(QVSessionFaultFacts facts, void (*change)(QVSessionFaultFacts&))
{
    change(facts);
    return facts;
}

// Every fault code, loading and loaded, with each code's own test and the load's tests.
TEST(App_SessionFaultRules, EveryCodeLoadingAndLoaded)
{
    // Faults 0 and 2 while loading give Nothing, not Ignored: the rules ask for no action, but the
    // fault still counts for the caller. Fault 4 needs no login comparison and reloads with the
    // same text in both states, so it also serves for the rows about the loader itself.
    const std::vector<FaultCase> cases = {
        { "2 loaded, newer request: a silent new session", loadedGame(2), FaultOutcome::SilentLogin },
        { "2 loaded, request before the last login attempt",
            with(loadedGame(2), [](QVSessionFaultFacts& f) { f.requestStartTime = 90; }), FaultOutcome::Ignored },
        { "2 while loading: the generic reload", loadingGame(2), FaultOutcome::Nothing },
        { "3 loaded: reload behind the end-session text", loadedGame(3), FaultOutcome::Reload,
            "error.endSessionMessage" },
        { "3 from before the last successful login",
            with(loadedGame(3), [](QVSessionFaultFacts& f) { f.requestStartTime = 99; }), FaultOutcome::Ignored },
        { "3 while a session refresh runs", with(loadedGame(3), [](QVSessionFaultFacts& f) { f.connectionState = 2; }),
            FaultOutcome::Ignored },
        { "4 while loading: maintenance", loadingGame(4), FaultOutcome::Reload, "error.serverMaintenanceMessage" },
        { "4 loaded: maintenance", loadedGame(4), FaultOutcome::Reload, "error.serverMaintenanceMessage" },
        { "5: upgrade", loadedGame(5), FaultOutcome::UpgradeReload, "error.upgradeRequiredMessage" },
        { "6 is always ignored", loadingGame(6), FaultOutcome::Ignored },
        { "0 loaded: nothing", loadedGame(0), FaultOutcome::Nothing },
        { "0 while loading: the generic reload", loadingGame(0), FaultOutcome::Nothing },
        { "a request of an earlier load",
            with(loadingGame(4), [](QVSessionFaultFacts& f) { f.requestStartTime = 140; }), FaultOutcome::Ignored },
        { "the saved-game request while loading",
            with(loadingGame(0), [](QVSessionFaultFacts& f) { f.loaderIgnoresFault = true; }), FaultOutcome::Ignored },
        { "the loader's test counts only while loading",
            with(loadedGame(4), [](QVSessionFaultFacts& f) { f.loaderIgnoresFault = true; }), FaultOutcome::Reload,
            "error.serverMaintenanceMessage" },
        { "no loader (between a reset and the next load)",
            with(loadedGame(4), [](QVSessionFaultFacts& f) { f.hasLoader = false; }), FaultOutcome::Ignored },
    };
    for (const FaultCase& c : cases) {
        QVSessionFaultAnswer answer = QVSessionFaultRules::answerForFault(c.facts);
        EXPECT_EQ(outcomeOf(answer), c.expected) << c.name;
        EXPECT_EQ(answer.messageKey, c.messageKey) << c.name;
        // The key and the default text come together or not at all; a key alone would leave no
        // text to fall back on.
        EXPECT_EQ(answer.messageKey.empty(), answer.defaultMessage.empty()) << c.name;
    }
}

TEST(App_SessionFaultRules, ConnectionFailuresAlertOnlyWhileNotLoaded)
{
    // The argument says whether the game is loaded. Without a loaded game there is nothing to go
    // on with, so the answer is a reload behind the login alert.
    QVSessionFaultAnswer loading = QVSessionFaultRules::answerForNetworkError(false);
    EXPECT_TRUE(loading.reloadApplication);
    EXPECT_EQ(loading.messageKey, "error.networkErrorMessage");
    EXPECT_EQ(loading.defaultMessage, "We encountered a network error. Click OK to try again.");
    EXPECT_EQ(loading.alert, QVSessionFaultAnswer::Alert::Login);

    // Once loaded, the failure is not marked as ignored, yet it asks for no reload, login or
    // message.
    QVSessionFaultAnswer loaded = QVSessionFaultRules::answerForNetworkError(true);
    EXPECT_FALSE(loaded.ignored);
    EXPECT_FALSE(loaded.reloadApplication);
    EXPECT_FALSE(loaded.autoLogon);
    EXPECT_TRUE(loaded.messageKey.empty());
}

} // namespace
