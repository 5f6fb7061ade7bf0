#pragma once

// The saved model of a pet's dream of an expansion, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVDreamExpansionModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVDreamExpansionModel)
public:
    static std::string classNameToPersist() { return "QVDreamExpansionModel"; }
};
