#pragma once

// The saved model of a train of the station, in its least form: it keeps its stored
// record and writes it back unchanged (see QVRecordKeepingModel). A courier mission
// copies the train's task modifiers when it starts.

#include "model/saved/QVArrayObjectModel.h"
#include "model/saved/QVRecordKeepingModel.h"

#include <string>
#include <vector>

class QVTrainModel : public QVRecordKeepingModel<QVArrayObjectModel> {
    QV_PERSISTABLE_CLASS(QVTrainModel)
public:
    static std::string classNameToPersist() { return "QVTrainModel"; }
    // The "TrainDef" identifier ("defid"; empty when the record names none).
    std::string trainDefId() const;
    // One modifier for the train definition's "task_modifier_def" when both resolve,
    // else none.
    std::vector<Ref<QVPersistableGameModel>> generateTaskModifiers() const;
};
