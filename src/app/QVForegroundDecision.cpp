/*
 * Picks a new login when the game is not ready, the session nears its end or the last login is too
 * old.
 */
#include "app/QVForegroundDecision.h"

bool QVForegroundDecision::shouldLogInAnew(const QVForegroundFacts& facts)
{
    if (!facts.hasGameplayDefinition || !facts.applicationLoaded || facts.forceRelogonSetting)
        return true;
    // An expiration of 10000 with 5 minutes to preempt holds from 9700 on.
    if (facts.sessionExpiration > 0
        && facts.now >= double(facts.sessionExpiration) - 60.0 * facts.minutesToPreemptSessionExpiration)
        return true;
    double sinceLastLogin = facts.deviceNow - facts.lastLoginDate.value_or(0);
    return sinceLastLogin >= 60.0 * facts.minutesToAutoLogin;
}
