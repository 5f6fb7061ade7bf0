/*
 * Maps the facts about a fault to an answer, without side effects or state of its own.
 * answerForFault() works in two passes: the first drops outdated faults, by tests that depend on
 * the code and then by the test of the current load, and the second picks the reaction to what is
 * left.
 */
#include "app/QVSessionFaultRules.h"

namespace {

// An answer starts out as ignored, so the flag is cleared here. With both booleans false and no
// key it asks for the common action without a wish of its own.
QVSessionFaultAnswer act(bool autoLogon, bool reload, std::string key = {}, std::string text = {},
    QVSessionFaultAnswer::Alert alert = QVSessionFaultAnswer::Alert::None)
{
    QVSessionFaultAnswer answer;
    answer.ignored = false;
    answer.autoLogon = autoLogon;
    answer.reloadApplication = reload;
    answer.messageKey = std::move(key);
    answer.defaultMessage = std::move(text);
    answer.alert = alert;
    return answer;
}

// The tests every fault but code 6 passes after its own: a fault of an earlier load, or
// one the loader handles itself, or one arriving between a reset and the next load.
bool ignoredByTheLoad(const QVSessionFaultFacts& facts)
{
    if (!facts.hasLoader)
        return true;
    if (!facts.loaderLoading)
        return false;
    // With a loader started at 100, a fault of a request started at 98 belongs to an earlier load
    // and is dropped; one started at exactly 100 is kept.
    if (facts.requestStartTime < facts.loaderStartTime)
        return true;
    return facts.loaderIgnoresFault;
}

} // namespace

QVSessionFaultAnswer QVSessionFaultRules::answerForFault(const QVSessionFaultFacts& facts)
{
    switch (facts.errorCode) {
    case kUnknownUser:
        return QVSessionFaultAnswer::ignore();
    case kSessionExpired:
        // Several requests can fail on one expired session. If a login attempt was made at 50, the
        // failure of a request from 49 is already being dealt with and starts no second one.
        if (facts.applicationLoaded && facts.requestStartTime < facts.lastLoginAttemptTime)
            return QVSessionFaultAnswer::ignore();
        break;
    case kLoggedInElsewhere:
        // Here the last successful login counts, not the last attempt.
        if (facts.requestStartTime < facts.lastLoginSuccessTime || facts.connectionState == 2)
            return QVSessionFaultAnswer::ignore();
        break;
    default:
        break;
    }
    if (ignoredByTheLoad(facts))
        return QVSessionFaultAnswer::ignore();

    switch (facts.errorCode) {
    case kSessionExpired:
        // Loaded: a silent new session. Not loaded: the common action turns it into the
        // generic load-error reload.
        return act(facts.applicationLoaded, false);
    case kLoggedInElsewhere:
        return act(false, true, "error.endSessionMessage",
            "It looks like this account has logged into another device.  Click OK to login with this device.");
    case kServerMaintenance:
        return act(false, true, "error.serverMaintenanceMessage",
            "We're currently performing server maintenance.  Please check back later.  Click OK to try again.");
    case kUpgradeRequired:
        return act(false, true, "error.upgradeRequiredMessage",
            "You must upgrade your application!  Click OK to go to the app store.",
            QVSessionFaultAnswer::Alert::Upgrade);
    default:
        return act(false, false);
    }
}

QVSessionFaultAnswer QVSessionFaultRules::answerForNetworkError(bool applicationLoaded)
{
    if (applicationLoaded)
        return act(false, false);
    return act(false, true, "error.networkErrorMessage", "We encountered a network error. Click OK to try again.",
        QVSessionFaultAnswer::Alert::Login);
}
