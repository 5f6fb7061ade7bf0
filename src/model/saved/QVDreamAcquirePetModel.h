#pragma once

// The saved model of a pet's dream of a new pet, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVDreamAcquirePetModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVDreamAcquirePetModel)
public:
    static std::string classNameToPersist() { return "QVDreamAcquirePetModel"; }
};
