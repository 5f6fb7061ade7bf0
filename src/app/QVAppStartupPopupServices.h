#pragma once

// The game's answers to what the town's start-up popups ask: the time the game was last left
// (the user defaults' inactive time) and the re-engagement offers (the notification defaults'
// engagement options, each named by its position); the direct messages and waiting gifts come
// from the social part it derives from.

#include "screens/panels/social/QVSocialStartupPopupServices.h"

class QVAppStartupPopupServices : public QVSocialStartupPopupServices {
public:
    static void registerServices();

    double inactiveTime() override;
    void setInactiveTime(double secondsSince1970) override;
    void synchronize() override;
    std::vector<QVEngagementOption> engagementOptions() override;
};
