#pragma once

// The saved model of a real place checked in at, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVCheckinPlace : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVCheckinPlace)
public:
    static std::string classNameToPersist() { return "CheckinPlace"; }
};
