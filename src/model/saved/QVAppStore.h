#pragma once

// The saved model of the player's App Store state, in its least form: it keeps its stored record and
// writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the
// code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVAppStore : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVAppStore)
public:
    static std::string classNameToPersist() { return "AppStore"; }
    // A new, empty AppStore.
    static Ref<QVAppStore> createDefaultAppStore();
};
