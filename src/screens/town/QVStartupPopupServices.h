#pragma once

// Where the town's start-up popups find what they offer: the time the game was last
// left, the re-engagement offers, the direct messages and the received gifts. These
// belong to the notification and gift screens above the town, which register their
// implementation; the neutral answers offer nothing, so the town goes straight to play.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

// A reward for coming back after at least `engagementSeconds` away; with a buffer
// above 0 the offer lapses `expirationBufferSeconds` later.
struct QVEngagementOption {
    std::string identifier;
    double engagementSeconds = 0;
    double expirationBufferSeconds = 0;
};

// A message from the game's team, shown once the player may see it.
struct QVDirectMessageInfo {
    std::string identifier;
    bool enabled = false;
    std::optional<platform::Date> startDate;
    std::optional<platform::Date> expirationDate;
    // Evaluated with the local player as data source; empty: always visible.
    std::string visibilityExpression;
};

class QVStartupPopupServices : public platform::Object {
public:
    static Ref<QVStartupPopupServices> shared();

    // Seconds since 1970 when the game last became inactive; 0: not known.
    virtual double inactiveTime() { return 0; }
    virtual void setInactiveTime(double secondsSince1970) { (void)secondsSince1970; }
    // Written to disk at once (the offer must not come back after a crash).
    virtual void synchronize() { }

    // The offers from the shortest absence to the longest.
    virtual std::vector<QVEngagementOption> engagementOptions() { return {}; }
    // Every registered message, in no particular order.
    virtual std::vector<QVDirectMessageInfo> directMessages() { return {}; }
    // Whether the received-gifts screen has gifts to apply.
    virtual bool hasGiftsToApply() { return false; }
};
