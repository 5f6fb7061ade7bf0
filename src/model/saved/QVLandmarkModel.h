#pragma once

// The saved model of a landmark of the town (records of the plain building name rebuild as landmarks), in its least
// form: it keeps its stored record and writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with
// the code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVLandmarkModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVLandmarkModel)
public:
    static std::string classNameToPersist() { return "QVBuildingModel"; }
};
