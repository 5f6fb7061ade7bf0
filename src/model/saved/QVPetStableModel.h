#pragma once

// The saved model of the player's pets and their per-definition statistics, in its least form: it keeps its stored
// record and writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the code that owns it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVPetStableModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVPetStableModel)
public:
    static std::string classNameToPersist() { return "QVPetStableModel"; }
    // A new, empty PetStableModel.
    static Ref<QVPetStableModel> createDefaultPetStable();
};
