/*
 * Prepares the process for loading a saved game: it tells the persistence layer which model
 * classes it can rebuild from stored data, and installs the object that answers questions about
 * unique definitions. No saved game needs to exist yet. Loading depends on the first step, because
 * nested records, such as the modifiers stored in a task, have to come back as model objects. The
 * second step only installs the answering object; the stable and the inventory it asks are looked
 * up later, at each query.
 */
#include "game/model/saved/QVSaveGameClasses.h"

#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVArrayModel.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVCachedMessage.h"
#include "game/model/saved/QVCheckin.h"
#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVDreamAcquirePetModel.h"
#include "game/model/saved/QVDreamBusinessModel.h"
#include "game/model/saved/QVDreamCollectModel.h"
#include "game/model/saved/QVDreamDecorationModel.h"
#include "game/model/saved/QVDreamDelightPetModel.h"
#include "game/model/saved/QVDreamExpansionModel.h"
#include "game/model/saved/QVDreamHouseModel.h"
#include "game/model/saved/QVDreamVacationModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVFriendsList.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVLandmarkModel.h"
#include "game/model/saved/QVPetCheckIn.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerGiftRecord.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/model/saved/QVRoadModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameUniqueDefSources.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTaskModifierDefModel.h"
#include "game/model/saved/QVTownDecorationModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTrackModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "platform/foundation/Services.h"

void QVSaveGameClasses::registerAll()
{
    // A new persisted model class is added to this list and its header to the includes above.
    // QVTaskModel skips any stored modifier that does not load as a model object, so a class left
    // out here could go unnoticed there.
    QVPersistableGameModel::registerClasses<QVSaveGame, QVArrayModel, QVPlayerModel, QVTownModel, QVRoadModel,
        QVHousingModel, QVBusinessModel, QVLandmarkModel, QVTownDecorationModel, QVPetStableModel, QVPetDefStats,
        QVPetModel, QVTaskModel, QVPlayerCheckIn, QVCheckin, QVPetCheckIn, QVCheckinPlace, QVFlags, QVPetCourierMission,
        QVPlayerInventoryModel, QVTrainStationModel, QVTrainModel, QVTrackModel, QVTaskModifierDefModel,
        QVTownExpansion, QVAppStore, QVFriendsList, QVPlayerSocial, QVCachedMessage, QVPlayerGiftRecord,
        QVPlayerGiftTracker, QVDreamHouseModel, QVDreamBusinessModel, QVDreamVacationModel, QVDreamDecorationModel,
        QVDreamExpansionModel, QVDreamCollectModel, QVDreamAcquirePetModel, QVDreamDelightPetModel>();
    // Stored under the interface type, so code that asks for QVUniqueGameDefSources needs no
    // saved-game headers. The object has no fields, so a fresh one loses nothing.
    platform::Services::set<QVUniqueGameDefSources>(makeRef<QVSaveGameUniqueDefSources>());
}
