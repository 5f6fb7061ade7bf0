/*
 * Makes the saved game's model classes known to QVPersistableGameModel and installs the source of
 * unique definitions. One call does both, and code that relies on either has to run after it.
 */
#include "model/saved/QVSaveGameClasses.h"

#include "model/saved/QVAppStore.h"
#include "model/saved/QVArrayModel.h"
#include "model/saved/QVBusinessModel.h"
#include "model/saved/QVCachedMessage.h"
#include "model/saved/QVCheckin.h"
#include "model/saved/QVCheckinPlace.h"
#include "model/saved/QVDreamAcquirePetModel.h"
#include "model/saved/QVDreamBusinessModel.h"
#include "model/saved/QVDreamCollectModel.h"
#include "model/saved/QVDreamDecorationModel.h"
#include "model/saved/QVDreamDelightPetModel.h"
#include "model/saved/QVDreamExpansionModel.h"
#include "model/saved/QVDreamHouseModel.h"
#include "model/saved/QVDreamVacationModel.h"
#include "model/saved/QVFlags.h"
#include "model/saved/QVFriendsList.h"
#include "model/saved/QVHousingModel.h"
#include "model/saved/QVLandmarkModel.h"
#include "model/saved/QVPetCheckIn.h"
#include "model/saved/QVPetCourierMission.h"
#include "model/saved/QVPetDefStats.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"
#include "model/saved/QVPlayerCheckIn.h"
#include "model/saved/QVPlayerGiftRecord.h"
#include "model/saved/QVPlayerGiftTracker.h"
#include "model/saved/QVPlayerInventoryModel.h"
#include "model/saved/QVPlayerModel.h"
#include "model/saved/QVPlayerSocial.h"
#include "model/saved/QVRoadModel.h"
#include "model/saved/QVSaveGame.h"
#include "model/saved/QVSaveGameUniqueDefSources.h"
#include "model/saved/QVTaskModel.h"
#include "model/saved/QVTaskModifierDefModel.h"
#include "model/saved/QVTownDecorationModel.h"
#include "model/saved/QVTownExpansion.h"
#include "model/saved/QVTownModel.h"
#include "model/saved/QVTrackModel.h"
#include "model/saved/QVTrainModel.h"
#include "model/saved/QVTrainStationModel.h"
#include "platform/foundation/Services.h"

void QVSaveGameClasses::registerAll()
{
    // The classes are template arguments, so the list is fixed when the code is compiled, and each
    // class needs its header included above. A new saved model class has to be added here too. The
    // names they are stored under come from classNameToPersist and needn't match the class:
    // QVTownModel gives "QVTown" and QVPlayerCheckIn gives "RQPlayerCheckin", so renaming a class
    // leaves the stored name alone.
    QVPersistableGameModel::registerClasses<QVSaveGame, QVArrayModel, QVPlayerModel, QVTownModel, QVRoadModel,
        QVHousingModel, QVBusinessModel, QVLandmarkModel, QVTownDecorationModel, QVPetStableModel, QVPetDefStats,
        QVPetModel, QVTaskModel, QVPlayerCheckIn, QVCheckin, QVPetCheckIn, QVCheckinPlace, QVFlags, QVPetCourierMission,
        QVPlayerInventoryModel, QVTrainStationModel, QVTrainModel, QVTrackModel, QVTaskModifierDefModel,
        QVTownExpansion, QVAppStore, QVFriendsList, QVPlayerSocial, QVCachedMessage, QVPlayerGiftRecord,
        QVPlayerGiftTracker, QVDreamHouseModel, QVDreamBusinessModel, QVDreamVacationModel, QVDreamDecorationModel,
        QVDreamExpansionModel, QVDreamCollectModel, QVDreamAcquirePetModel, QVDreamDelightPetModel>();
    // Installed under the type QVUniqueGameDefSources, so code that asks the services for that
    // type gets the saved game's version without knowing its class.
    platform::Services::set<QVUniqueGameDefSources>(makeRef<QVSaveGameUniqueDefSources>());
}
