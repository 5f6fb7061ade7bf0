#pragma once

// The saved model of a pet's saved check-in at a place, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPetCheckIn : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVPetCheckIn)
public:
    static std::string classNameToPersist() { return "QVPetCheckIn"; }
};
