#pragma once

// The town's start-up popups as far as friends and messages go: every direct message of
// the definitions (its enabled flag, dates and visibility expression, for the town's
// start-up state to choose from) and whether the local player has friends' gifts to
// apply. The re-engagement offers and the inactive time keep the neutral answers; the
// notifications' own registrant derives from this class to answer them too.

#include "screens/town/QVStartupPopupServices.h"

class QVSocialStartupPopupServices : public QVStartupPopupServices {
public:
    // Registers one with platform::Services.
    static void registerServices();

    std::vector<QVDirectMessageInfo> directMessages() override;
    bool hasGiftsToApply() override;
};
