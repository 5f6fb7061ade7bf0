#pragma once

// The saved model of a train of the station, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVArrayObjectModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVTrainModel : public QVRecordKeepingModel<QVArrayObjectModel> {
    QV_PERSISTABLE_CLASS(QVTrainModel)
public:
    static std::string classNameToPersist() { return "QVTrainModel"; }
};
