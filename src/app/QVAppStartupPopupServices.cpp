/*
 * Answers the start-up popups from two stores: the inactive time is read and written through the
 * user defaults, and the offers are rebuilt from the notification defaults on each call. Nothing
 * is kept here between calls.
 */
#include "app/QVAppStartupPopupServices.h"

#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVNotificationDefaultDef.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

void QVAppStartupPopupServices::registerServices()
{
    platform::Services::set<QVStartupPopupServices>(makeRef<QVAppStartupPopupServices>());
}

double QVAppStartupPopupServices::inactiveTime()
{
    return QVUserDefaults::inactiveTime();
}

void QVAppStartupPopupServices::setInactiveTime(double secondsSince1970)
{
    QVUserDefaults::setInactiveTime(secondsSince1970);
}

void QVAppStartupPopupServices::synchronize()
{
    platform::UserDefaults::standardUserDefaults()->synchronize();
}

std::vector<QVEngagementOption> QVAppStartupPopupServices::engagementOptions()
{
    std::vector<QVEngagementOption> offers;
    LDefinitionProxy<QVNotificationDefaultDef> defaults = QVNotificationDefaultDef::getDefault();
    // Without a valid definition the popups get an empty list, not an error.
    if (!defaults.hasValidGameDefinition())
        return offers;
    // The position becomes the offer's name as decimal text, so position 2 is named "2".
    for (const Ref<QVEngagementOptionDef>& option : defaults->engagementOptions())
        offers.push_back({ std::to_string(option->position()), double(option->engagementSeconds()),
            double(option->expirationBufferSeconds()) });
    return offers;
}
