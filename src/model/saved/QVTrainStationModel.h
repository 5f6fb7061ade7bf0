#pragma once

// The saved model of the train station with its tracks and trains, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVTrainStationModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVTrainStationModel)
public:
    static std::string classNameToPersist() { return "QVTrainStationModel"; }
    // A new, empty TrainStationModel.
    static Ref<QVTrainStationModel> createDefaultTrainStation();
};
