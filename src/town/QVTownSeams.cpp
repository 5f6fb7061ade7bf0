/*
 * Looks up the town's level-up, start-up popup and tutorial services in the platform's service
 * table, and tells from the local player's record whether a tutorial was completed.
 */
#include "town/QVLevelUpQueueServices.h"
#include "town/QVScreenTutorialHooks.h"
#include "town/QVStartupPopupServices.h"
#include "town/QVTownServices.h"

#include "model/saved/QVPlayerModel.h"

#include "platform/foundation/Services.h"

Ref<QVLevelUpQueueServices> QVLevelUpQueueServices::shared()
{
    return platform::Services::get<QVLevelUpQueueServices>();
}

Ref<QVStartupPopupServices> QVStartupPopupServices::shared()
{
    return platform::Services::get<QVStartupPopupServices>();
}

Ref<QVTownTutorialServices> QVTownTutorialServices::shared()
{
    return platform::Services::get<QVTownTutorialServices>();
}

bool QVTownTutorialServices::tutorialComplete(std::string_view identifier)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // An entry counts by its presence alone; its value is not looked at. Without a local player no
    // tutorial is complete.
    return player && player->completedTutorials().find(identifier) != nullptr;
}

Ref<QVDetailTutorialHooks> QVDetailTutorialHooks::shared()
{
    return platform::Services::get<QVDetailTutorialHooks>();
}

Ref<QVTravelTutorialHooks> QVTravelTutorialHooks::shared()
{
    return platform::Services::get<QVTravelTutorialHooks>();
}
