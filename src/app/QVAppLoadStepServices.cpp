/*
 * Connects the load steps to the parts of the game above the model. The steps ask for the
 * QVLoadStepServices interface in the service registry and get this object, which keeps no state
 * and forwards each call to the widget cache, settings, store, location or player code.
 */
#include "app/QVAppLoadStepServices.h"

#include "app/QVAppLocationServices.h"
#include "game/model/saved/QVUserDefaults.h"

#include "base/core/LAppStore.h"
#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/social/messages/QVMessage.h"
#include "platform/foundation/Services.h"
#include "screens/panels/settings/QVGameSettingsVC.h"
#include "view/widgets/QVUIKitAnimation.h"

#include <set>

// Registered under the interface's type, which is what callers look up.
// platform::Services::reset() empties the registry, so this has to run again after it.
void QVAppLoadStepServices::registerServices()
{
    platform::Services::set<QVLoadStepServices>(makeRef<QVAppLoadStepServices>());
}

uint32_t QVAppLoadStepServices::addUIKitAnimationsFromInfoArray(const platform::Value& infoArray)
{
    return QVUIKitAnimationCache::cache().addAnimationsFromInfoArray(infoArray);
}

void QVAppLoadStepServices::initializeSettings()
{
    QVGameSettingsVC::initializeSettings();
}

void QVAppLoadStepServices::applyUserGameSettings()
{
    QVGameSettingsVC::applyUserGameSettings();
}

void QVAppLoadStepServices::requestAppStoreProducts(const std::vector<std::string>& identifiers)
{
    if (identifiers.empty())
        return;
    // The set merges repeated identifiers: {"b", "a", "b"} asks for "a" and "b" once each.
    if (Ref<LAppStore> store = LAppStore::sharedStore())
        store->requestProducts(std::set<std::string>(identifiers.begin(), identifiers.end()));
}

void QVAppLoadStepServices::startObservingStore()
{
    if (Ref<QVAppStore> purchases = QVAppStore::localAppStore())
        purchases->startObservingStore();
}

void QVAppLoadStepServices::initLocationManagers()
{
    QVAppLocationServices::initLocationManagers();
}

void QVAppLoadStepServices::registerMessages()
{
    QVMessage::registerQVMessages();
}

void QVAppLoadStepServices::refreshFriendsAndRegisterGameCenterUser()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // Without a local player, or without its social part, neither the refresh nor the registration
    // happens.
    if (!player || !player->social())
        return;
    player->social()->friendsList()->initialRefreshGameCenterFriends();
    player->social()->registerGameCenterUser();
}

bool QVAppLoadStepServices::locationServicesEnabled()
{
    return QVUserDefaults::locationServicesEnabled();
}
