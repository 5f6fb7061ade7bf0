#pragma once

// The interface library's page views, counted by the analytics manager
// (QVAnalyticsManager::registerServices).

#include "base/core/LPageViewServices.h"

class QVAnalyticsManagerPageViews final : public LPageViewServices {
public:
    void pageViewed(const std::string& controllerName, double seconds) override;
};
