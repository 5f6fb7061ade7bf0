#pragma once

// The saved model of the train station with its tracks and trains, in its least form:
// it keeps its stored record and writes it back unchanged (see QVRecordKeepingModel).
// What the courier missions need of it is here: finding a train by its id, and giving
// the station a train (its "trains" array), so a mission has a train to ride.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"
#include "model/saved/QVTrainModel.h"

#include <cstdint>
#include <string>

class QVTrainStationModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVTrainStationModel)
public:
    static std::string classNameToPersist() { return "QVTrainStationModel"; }
    // A new, empty TrainStationModel.
    static Ref<QVTrainStationModel> createDefaultTrainStation();
    // The station of the current saved game (none without one).
    static Ref<QVTrainStationModel> station();

    // The owned train of that id, or none.
    Ref<QVTrainModel> trainForId(int64_t trainId) const;
    // A new train of that "TrainDef" identifier; its id (ids start at 100).
    int64_t addTrainForDefId(const std::string& trainDefId);
};
