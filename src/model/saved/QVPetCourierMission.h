#pragma once

// A pet's courier mission on a train: a timed task whose definition is the mission's
// distance bucket. Least form: it runs as a task and keeps the rest of its stored
// record (the mission and train) unchanged; the trains code gives it its behaviour.

#include "model/definitions/LGameDefinitionProxy.h"
#include "model/saved/QVRecordKeepingModel.h"
#include "model/saved/QVTaskModel.h"

class QVPetCourierMission : public QVRecordKeepingModel<QVTaskModel> {
    QV_PERSISTABLE_CLASS(QVPetCourierMission)
public:
    static std::string classNameToPersist() { return "QVPetCourierMission"; }
    // The destination ("msndfid"), a lazy reference; none when the record names none.
    Ref<LGameDefinitionProtocol> missionDefReference() const
    {
        const platform::Value& identifier = keptRecord().entries().get("msndfid");
        if (!identifier.isString() || identifier.stringValue().empty())
            return {};
        return LGameDefinitionProxy::proxyForType_andIdentifier("CourierMissionDef", identifier.stringValue());
    }
};
