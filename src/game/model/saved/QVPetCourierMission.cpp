/*
 * Starts, saves and restores a pet's timed train trip. Whatever depends on the moment of departure
 * is fixed when the mission is made: the destination's bucket at that time becomes the task
 * definition, and the train's modifiers are handed to startTask with it. Later the destination and
 * the bucket are resolved again on each call, so either can come back null after the content
 * changes. hasValidDefinitions is the check to make on a loaded mission before it is run or paid.
 */
#include "game/model/saved/QVPetCourierMission.h"

#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"

Ref<QVPetCourierMission> QVPetCourierMission::initForMissionDef_trainId(
    Ref<LGameDefinitionProtocol> missionDef, int64_t trainId)
{
    Ref<QVTrainStationModel> station = QVTrainStationModel::station();
    Ref<QVTrainModel> train = station ? station->trainForId(trainId) : nullptr;
    QV_ASSERT(train, "Could not find train for id %lld", static_cast<long long>(trainId));
    auto mission = makeRef<QVPetCourierMission>();
    auto destination = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(missionDef));
    // A destination that does not resolve to a QVCourierMissionDef gives no bucket, and startTask
    // is then called with a null definition.
    Ref<QVCourierMissionBucketDef> bucket = destination ? destination->bucketDef() : nullptr;
    // The bucket is kept by reference, so a later location change does not move it.
    mission->startTask(bucket ? Ref<LGameDefinitionProtocol>(bucket) : nullptr,
        train ? train->generateTaskModifiers() : std::vector<Ref<QVPersistableGameModel>>());
    mission->m_trainId = trainId;
    mission->m_missionDef = std::move(missionDef);
    return mission;
}

Ref<QVCourierMissionDef> QVPetCourierMission::missionDef() const
{
    return dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(m_missionDef));
}

Ref<QVCourierMissionBucketDef> QVPetCourierMission::bucketDef() const
{
    return dynamicRefCast<QVCourierMissionBucketDef>(taskDef());
}

bool QVPetCourierMission::hasValidDefinitions() const
{
    return missionDef() && bucketDef();
}

int32_t QVPetCourierMission::minimumAllowableTaskTime() const
{
    LDefinitionProxy<QVGameplayDefaultDef> tuning = QVGameplayDefaultDef::getDefault();
    // -1 is the answer when no valid tuning definition can be read, so a caller must not take it
    // for a duration.
    return tuning.hasValidGameDefinition() ? tuning->minimumTravelTime() : -1;
}

void QVPetCourierMission::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVTaskModel::initUsingLoader(loader);
    const platform::Value& train = loader.numberForKey("trnid");
    // A record without a numeric train id loads as train 0, the value of a mission that was never
    // given one.
    m_trainId = train.isNumber() ? train.longLongValue() : 0;
    const platform::Value& identifier = loader.stringForKey("msndfid");
    if (identifier.isString() && !identifier.stringValue().empty())
        m_missionDef = LGameDefinitionProxy::proxyForType_andIdentifier(
            QVCourierMissionDef::staticDefinitionType(), identifier.stringValue());
}

void QVPetCourierMission::persist(LPersistableObjectArchiver& archiver)
{
    QVTaskModel::persist(archiver);
    // The key is left out when there is no destination; the loader takes an absent and an empty
    // identifier alike and leaves m_missionDef null.
    if (m_missionDef)
        archiver.setText_forKey(m_missionDef->definitionIdentifier(), "msndfid");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_trainId)), "trnid");
}

std::string QVPetCourierMission::description() const
{
    return platform::stringWithFormat("<QVPetCourierMission %@ train=%lld %@>",
        m_missionDef ? m_missionDef->definitionIdentifier() : std::string("none"), static_cast<long long>(m_trainId),
        QVTaskModel::description());
}
