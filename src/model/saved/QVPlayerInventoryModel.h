#pragma once

// The saved model of the player's owned store objects and opened locks, in its least form: it keeps its stored record
// and writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPlayerInventoryModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVPlayerInventoryModel)
public:
    static std::string classNameToPersist() { return "QVPlayerInventoryModel"; }
    // A new, empty PlayerInventoryModel.
    static Ref<QVPlayerInventoryModel> createDefaultInventory();
};
