#include "app/QVAppLoadStepServices.h"

#include "app/QVAppLocationServices.h"
#include "model/saved/QVUserDefaults.h"

#include "core/LAppStore.h"
#include "model/saved/QVAppStore.h"
#include "platform/foundation/Services.h"
#include "social/settings/QVGameSettings.h"
#include "widgets/QVUIKitAnimation.h"

#include <set>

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
    QVGameSettings::initializeSettings();
}

void QVAppLoadStepServices::applyUserGameSettings()
{
    QVGameSettings::applyUserGameSettings();
}

void QVAppLoadStepServices::requestAppStoreProducts(const std::vector<std::string>& identifiers)
{
    if (identifiers.empty())
        return;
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

bool QVAppLoadStepServices::locationServicesEnabled()
{
    return QVUserDefaults::locationServicesEnabled();
}
