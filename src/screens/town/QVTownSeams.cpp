/*
 * Looks up the town's replaceable services in the registry at each call, keeping no instance here.
 * The one answer worked out in place is whether a tutorial is complete.
 */
#include "screens/town/QVLevelUpQueueServices.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "screens/town/QVStartupPopupServices.h"
#include "screens/town/QVTownServices.h"

#include "game/model/saved/QVPlayerModel.h"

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

// Without a local player no tutorial counts as complete. Otherwise it is enough that the
// identifier is present; the value stored under it is not looked at.
bool QVTownTutorialServices::tutorialComplete(std::string_view identifier)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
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
