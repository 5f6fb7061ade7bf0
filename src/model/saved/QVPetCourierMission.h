#pragma once

// A pet's courier mission on a train: a timed task whose definition is the mission's
// distance bucket. Least form: it runs as a task and keeps the rest of its stored
// record (the mission and train) unchanged; the trains code gives it its behaviour.

#include "model/saved/QVRecordKeepingModel.h"
#include "model/saved/QVTaskModel.h"

class QVPetCourierMission : public QVRecordKeepingModel<QVTaskModel> {
    QV_PERSISTABLE_CLASS(QVPetCourierMission)
public:
    static std::string classNameToPersist() { return "QVPetCourierMission"; }
};
