#pragma once

// A pet's courier mission on a train: a timed task whose definition is the mission's
// distance bucket, taken when the mission starts and kept by identifier, so the trip's
// price, time and reward no longer follow the device's location. It keeps the train
// that carries the pet and the destination.

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVCourierMissionBucketDef.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/saved/QVTaskModel.h"

#include <cstdint>
#include <string>

class QVPetCourierMission : public QVTaskModel {
    QV_PERSISTABLE_CLASS(QVPetCourierMission)
public:
    static std::string classNameToPersist() { return "QVPetCourierMission"; }

    // A mission starting now on the train of that id: the train's task modifiers and the
    // destination's current bucket. A train the station does not have is a programming
    // error.
    static Ref<QVPetCourierMission> initForMissionDef_trainId(Ref<LGameDefinitionProtocol> missionDef, int64_t trainId);

    int64_t trainId() const { return m_trainId; }
    // The destination (none when it no longer resolves).
    Ref<QVCourierMissionDef> missionDef() const;
    // The destination as stored: a lazy reference, none when the record names none.
    const Ref<LGameDefinitionProtocol>& missionDefReference() const { return m_missionDef; }
    // The task definition seen as a bucket (none when it no longer resolves).
    Ref<QVCourierMissionBucketDef> bucketDef() const;
    // Whether both the destination and the bucket resolve; a saved mission that lost
    // either cannot be run or paid.
    bool hasValidDefinitions() const;

    // No courier mission is shorter than the gameplay's minimum travel time.
    int32_t minimumAllowableTaskTime() const override;

    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    std::string description() const override;

private:
    int64_t m_trainId = 0;
    Ref<LGameDefinitionProtocol> m_missionDef;
};
