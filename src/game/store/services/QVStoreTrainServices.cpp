/*
 * Sorts a track's store item into one of five states for the train station. The tests run from
 * missing object to wrong type to no lock, and only an item that passes them has its lock
 * evaluated.
 */
#include "game/store/services/QVStoreTrainServices.h"

#include "game/model/saved/QVSaveGame.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVTrackDef.h"

void QVStoreTrainServices::registerServices()
{
    platform::Services::set<QVTrainStationStoreServices>(makeRef<QVStoreTrainServices>());
}

QVTrainStationStoreServices::TrackItemState QVStoreTrainServices::trackStoreItemState(const std::string& identifier)
{
    Ref<LStore> store = LStore::sharedStore();
    Ref<LStoreObject> object = store ? store->storeObjectForIdentifier(identifier) : Ref<LStoreObject>();
    if (!object)
        return TrackItemState::Missing;
    Ref<LStoreItem> item = dynamicRefCast<LStoreItem>(object);
    if (!item)
        return TrackItemState::NotAnItem;
    if (!item->lock())
        return TrackItemState::NoLock;
    // A track supplies its own data for judging the lock. If the game item is not a QVTrackDef,
    // the cast gives null and the player's pets data is used.
    Ref<QVTrackDef> track = dynamicRefCast<QVTrackDef>(item->createGameItem());
    LStorePurchaseContext context(track ? track->storeExpressionDataSource() : QVSaveGame::simplePetsDataSource());
    return item->isUnlockedWithContext(context) ? TrackItemState::Unlocked : TrackItemState::Locked;
}
