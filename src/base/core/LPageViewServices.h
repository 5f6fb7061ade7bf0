#pragma once

// Where a screen reports how long it was shown: the analytics manager registers itself
// (QVAnalyticsManager::registerServices) when it is first made. Until then page views are
// not counted.

#include "platform/foundation/Object.h"

#include <string>

class LPageViewServices : public platform::Object {
public:
    // A screen named `controllerName` was on screen for `seconds`.
    virtual void pageViewed(const std::string& controllerName, double seconds)
    {
        (void)controllerName;
        (void)seconds;
    }
};
