#pragma once

// The saved model of the gifts sent and received, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPlayerGiftTracker : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVPlayerGiftTracker)
public:
    static std::string classNameToPersist() { return "QVPlayerGiftTracker"; }
};
