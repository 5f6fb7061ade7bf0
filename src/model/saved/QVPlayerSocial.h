#pragma once

// The saved model of the player's linked logins, friends list and gift tracker, in its least form: it keeps its stored
// record and writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPlayerSocial : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVPlayerSocial)
public:
    static std::string classNameToPersist() { return "QVPlayerSocial"; }
};
