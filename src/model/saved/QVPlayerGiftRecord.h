#pragma once

// The saved model of one gift sent or received, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPlayerGiftRecord : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVPlayerGiftRecord)
public:
    static std::string classNameToPersist() { return "QVPlayerGiftRecord"; }
};
