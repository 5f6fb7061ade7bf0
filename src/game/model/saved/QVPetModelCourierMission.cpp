/*
 * Runs a courier trip from booking to payout. Scheduling stores the mission with the pet as its
 * task delegate, takes the body off the grid and drops a check-in; completion builds and grants
 * the reward, detaches the mission and brings the body back. In between, the mission reports
 * readiness through taskReadyForCompletion, and the small getters answer from it or return nothing
 * when there is none. A set m_courierMission is what marks the pet as travelling, so the order in
 * which it is set and cleared matters throughout.
 */
#include "game/model/saved/QVPetModel.h"

// The pet's courier missions: scheduling one on a train, its reward, bringing the pet
// back at the airport, and the task's readiness.

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVRewardServices.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/LogGroups.h"

void QVPetModel::setCourierMission(Ref<QVPetCourierMission> mission)
{
    // The outgoing mission loses its delegate first, so it can no longer call this pet when it
    // becomes ready. Passing null just detaches. The pet is not marked dirty here; both callers in
    // this file do that themselves.
    if (m_courierMission)
        m_courierMission->setTaskDelegate(nullptr);
    m_courierMission = std::move(mission);
    if (m_courierMission)
        m_courierMission->setTaskDelegate(this);
}

Ref<QVTaskModel> QVPetModel::activeTravelTask() const
{
    return m_courierMission;
}

bool QVPetModel::travelTaskReadyForCompletion() const
{
    return m_courierMission && m_courierMission->readyForCompletion();
}

std::optional<std::string> QVPetModel::remainingTaskTimeDisplayString() const
{
    return m_courierMission ? m_courierMission->remainingTimeCountdownString() : std::nullopt;
}

std::optional<std::string> QVPetModel::getTravelTaskSpeedBoostStoreObject() const
{
    return m_courierMission ? m_courierMission->speedBoostStoreObjectId() : std::nullopt;
}

std::optional<std::string> QVPetModel::travelTaskCompleteActionText() const
{
    if (!m_courierMission)
        return std::nullopt;
    return LStringTable::sharedStrings()->stringForKey("travel.activePet.collect");
}

bool QVPetModel::isOnVacation(const LGameDefinitionProtocol& missionDef) const
{
    // The conditional yields a temporary, and binding it to a const reference keeps it alive until
    // the method returns. Without a mission it is null and the answer is false.
    const Ref<LGameDefinitionProtocol>& current
        = m_courierMission ? m_courierMission->missionDefReference() : Ref<LGameDefinitionProtocol>();
    return current && current->hasValidGameDefinition() && current->isEqual(missionDef);
}

void QVPetModel::scheduleCourierMission_forTrain_scheduler(
    Ref<LGameDefinitionProtocol> missionDef, int64_t trainId, bool fromPetBook)
{
    QV_ASSERT(isAvailableForCourierMission(), "Scheduling invalid pet for courier mission.");
    // Holds the pet for the whole method, since the body, the stable and notification listeners
    // all run before it ends.
    Ref<QVPetModel> protect(*this);
    // The mission is set before the check-in is cancelled, so when the stable is marked for
    // another scheduling attempt, isAvailableForCourierMission is already false and the pet counts
    // as travelling.
    setCourierMission(QVPetCourierMission::initForMissionDef_trainId(missionDef, trainId));
    markDirty();
    if (QVPetModelDelegate* body = modelDelegate())
        body->snapPetAway();
    // A pet on a courier mission is never on a check-in.
    cancelPetCheckin(false);
    QVGameNotifications::notifyDelightTargetRemoved(Ref<platform::Object>(*this));

    auto destination = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(missionDef));
    Ref<QVCourierMissionBucketDef> bucket = m_courierMission->bucketDef();
    // The price and destination are optional and only feed the analytics: a bucket priced 50 sends
    // type "50", one without a price sends an empty string.
    std::optional<QVStorePrice> price = bucket ? bucket->costPrice() : std::nullopt;
    QVAnalyticsEventFields fields;
    fields.name = missionDef ? missionDef->definitionIdentifier() : std::string();
    fields.value = destination ? destination->destinationName() : std::string();
    fields.status = destination ? destination->distanceStr() : std::string();
    fields.type = price ? std::to_string(price->value) : std::string();
    fields.ident = bucket ? bucket->travelTimeStr() : std::string();
    fields.source = fromPetBook ? "petbook" : "station";
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEventFields("CourierMission", "Start", fields);
}

Ref<QVGrantRewardNotificationData> QVPetModel::generateRewardForCourierMission(
    const Ref<LGameDefinitionProtocol>& taskDef)
{
    // A definition that does not resolve to a task gives a null completion reward, yet the
    // notification data is still created and returned with the pet in its context.
    auto bucket = dynamicRefCast<QVTaskDef>(QVDefinitionRef::resolve(taskDef));
    Ref<QVGrantRewardNotificationData> data = QVGrantRewardNotificationData::createForDef(
        bucket ? Ref<platform::Object>(bucket->completionReward()) : nullptr);
    // The running trip is the reward's task (its train's reward percentage applies); a
    // trip only being looked at pays the bucket's plain reward.
    if (m_courierMission && taskDef && QVDefinitionRef::equal(m_courierMission->taskDefReference(), taskDef))
        data->rewardContext().set("task", platform::Value(Ref<platform::Object>(m_courierMission)));
    data->rewardContext().set("pet", platform::Value(Ref<platform::Object>(*this)));
    return data;
}

platform::Value QVPetModel::completeCourierMission()
{
    QV_ASSERT(m_courierMission, "Pet has no courier mission to complete!");
    Ref<QVPetModel> protect(*this);
    // This reference keeps the mission alive after setCourierMission(nullptr) releases the pet's
    // own.
    Ref<QVPetCourierMission> mission = m_courierMission;
    Ref<LGameDefinitionProtocol> missionDef = mission->missionDefReference();
    // Must come before the mission is cleared: the reward only gets its "task" entry while
    // m_courierMission matches this task definition. Built later, it would be computed as for a
    // trip merely being looked at.
    Ref<QVGrantRewardNotificationData> reward = generateRewardForCourierMission(mission->taskDefReference());
    QVGameNotifications::notifyGoalCompletePetVacation_courierMission(
        Ref<platform::Object>(*this), Ref<platform::Object>(missionDef));
    platform::Value granted = reward->grantImmediateReward();
    // Cleared only after the goal notification and the grant, both of which therefore run with the
    // trip still in place. From here on the pet is free for another mission.
    setCourierMission(nullptr);
    Ref<QVTownModel> town = QVTownModel::localTown();
    LDefinitionProxy<QVTownDefaultDef> townDefaults = QVTownDefaultDef::getDefault();
    Ref<LGameDefinitionProxy> airport
        = townDefaults.hasValidGameDefinition() ? townDefaults->airportDef() : Ref<LGameDefinitionProxy>();
    // A missing town or airport leaves this null. The trip still completes and the reward stays
    // granted; only the body is not brought back, and an error is logged if there is one.
    auto landmark = dynamicRefCast<QVLandmarkModel>(town && airport ? town->getLandmark(*airport) : nullptr);
    if (QVPetModelDelegate* body = modelDelegate()) {
        if (landmark)
            body->bringPetBack(*landmark);
        else
            LLOG_ERROR(LogGroup::Pet, "No airport to bring %@ back to", description());
    }
    markDirty();

    auto destination = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(missionDef));
    // Only the first display line of the reward is reported, so a reward with several lines sends
    // one number, and one with no value sends an empty type.
    std::optional<int64_t> shown = reward->reward()
        ? platform::Services::get<QVRewardServices>()->firstDisplayLineValue(*reward->reward())
        : std::nullopt;
    QVAnalyticsEventFields fields;
    fields.name = missionDef ? missionDef->definitionIdentifier() : std::string();
    fields.value = destination ? destination->destinationName() : std::string();
    fields.status = destination ? destination->distanceStr() : std::string();
    fields.type = shown ? platform::stringWithFormat("%d", static_cast<int>(*shown)) : std::string();
    fields.ident = std::string();
    fields.source = "station";
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEventFields("CourierMission", "Finish", fields);
    // Sent last, when the mission is gone, so listeners refreshing their mission lists no longer
    // find this trip on the pet.
    QVGameNotifications::notifyUpdatePetMissionTasks();
    return granted;
}

void QVPetModel::taskReadyForCompletion(QVTaskModel& task)
{
    markDirty();
    // Both sides are compared as QVTaskModel pointers, so the same object gives the same address.
    // A task other than the current mission still marks the pet dirty but posts no update.
    if (m_courierMission && &task == static_cast<QVTaskModel*>(m_courierMission.get()))
        QVGameNotifications::notifyUpdatePetMissionTasks();
}
