#pragma once

// The saved model of a pet's dream of being delighted, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVDreamDelightPetModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVDreamDelightPetModel)
public:
    static std::string classNameToPersist() { return "QVDreamDelightPetModel"; }
};
