#pragma once

// The saved model of one pet of the stable, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVArrayObjectModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPetModel : public QVRecordKeepingModel<QVArrayObjectModel> {
    QV_PERSISTABLE_CLASS(QVPetModel)
public:
    static std::string classNameToPersist() { return "QVPetModel"; }
};
