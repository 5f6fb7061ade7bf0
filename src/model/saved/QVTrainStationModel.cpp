/*
 * Gives access to the saved game's train station and keeps its trains in the "trains" array of the
 * kept record. A missing array means no trains.
 */
#include "model/saved/QVTrainStationModel.h"

#include "model/saved/QVArrayModel.h"
#include "model/saved/QVSaveGame.h"

Ref<QVTrainStationModel> QVTrainStationModel::createDefaultTrainStation()
{
    return makeRef<QVTrainStationModel>();
}

Ref<QVTrainStationModel> QVTrainStationModel::station()
{
    return QVSaveGame::localTrainStation();
}

Ref<QVTrainModel> QVTrainStationModel::trainForId(int64_t trainId) const
{
    Ref<QVArrayModel> trains = keptRecord().entries().get("trains").objectAs<QVArrayModel>();
    return trains ? dynamicRefCast<QVTrainModel>(trains->objectForId(trainId)) : nullptr;
}

int64_t QVTrainStationModel::addTrainForDefId(const std::string& trainDefId)
{
    Ref<QVArrayModel> trains = keptRecord().entries().get("trains").objectAs<QVArrayModel>();
    // The array is created with the first train. The record holds a reference to it, so the train
    // added below through trains ends up in the stored array.
    if (!trains) {
        trains = QVArrayModel::initWithObjectClass<QVTrainModel>();
        keptRecord().set("trains", platform::Value(Ref<platform::Object>(trains)));
    }
    Ref<QVTrainModel> train = makeRef<QVTrainModel>();
    train->keptRecord().set("defid", platform::Value(trainDefId));
    trains->addObject(*train);
    markDirty();
    return train->objectId();
}
