#pragma once

// The saved model of the player's available check-ins and check-in history, in its least form: it keeps its stored
// record and writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPlayerCheckIn : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVPlayerCheckIn)
public:
    static std::string classNameToPersist() { return "RQPlayerCheckin"; }
};
