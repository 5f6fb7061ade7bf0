#pragma once

// The saved model of a pet's dream of a business, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVDreamBusinessModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVDreamBusinessModel)
public:
    static std::string classNameToPersist() { return "QVDreamBusinessModel"; }
};
