#pragma once

// The saved model of the player's town (its grid, buildings and expansion plots), in its least form: it keeps its
// stored record and writes it back unchanged (see QVRecordKeepingModel); its behaviour lives with the code that owns
// it.

#include "model/saved/QVPersistableGameModel.h"
#include "model/saved/QVRecordKeepingModel.h"

class QVTownModel : public QVRecordKeepingModel<QVPersistableGameModel> {
    QV_PERSISTABLE_CLASS(QVTownModel)
public:
    static std::string classNameToPersist() { return "QVTown"; }
    // A new, empty TownModel.
    static Ref<QVTownModel> createDefaultTown(int64_t townId);
};
