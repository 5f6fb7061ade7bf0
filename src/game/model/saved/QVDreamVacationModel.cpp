/*
 * Works out, on each call, where the pet's current courier mission stands in relation to the
 * dream's destination, and derives the texts, check mark, bucket and reward from that.
 * petIsOnThisVacation is the shared test: it compares the pet's mission with missionDef by
 * definition reference, and nothing is cached here. Completion takes a separate path, when the
 * trip's event reaches handleEvent and names both this pet and this destination.
 */
#include "game/model/saved/QVDreamVacationModel.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVDreamVacationDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"

// None when the dream's definition is not of the vacation kind; the methods below have to cope
// with that.
Ref<LGameDefinitionProtocol> QVDreamVacationModel::missionDef() const
{
    Ref<QVDreamVacationDef> definition = dynamicRefCast<QVDreamVacationDef>(dreamDef());
    return definition ? Ref<LGameDefinitionProtocol>(definition->vacationDef()) : nullptr;
}

Ref<QVCourierMissionBucketDef> QVDreamVacationModel::bucketDef() const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    // The running trip's own bucket comes first, so what is shown belongs to the trip under way
    // even if the destination now points to another one.
    if (mission && petIsOnThisVacation())
        return mission->bucketDef();
    auto destination = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(missionDef()));
    return destination ? destination->bucketDef() : nullptr;
}

Ref<platform::Object> QVDreamVacationModel::vacationReward() const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVCourierMissionBucketDef> bucket = bucketDef();
    if (!owner || !bucket)
        return {};
    return owner->generateRewardForCourierMission(bucket)->reward();
}

void QVDreamVacationModel::addAnalyticsFields(QVAnalyticsEventFields& fields) const
{
    Ref<LGameDefinitionProtocol> mission = missionDef();
    auto destination = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(mission));
    Ref<QVCourierMissionBucketDef> bucket = destination ? destination->bucketDef() : nullptr;
    // The price comes from the destination's own bucket, not from bucketDef(), so a running trip
    // does not influence it.
    priceFields(bucket ? bucket->costPrice() : std::nullopt, fields.value, fields.ident);
    fields.status = mission ? mission->definitionIdentifier() : std::string();
    Ref<QVPetDefStats> stats = QVPetStableModel::localPetStable()
        ? QVPetStableModel::localPetStable()->petDefStatsForPetDef(petDefReference())
        : nullptr;
    // "1" needs a local stable with stats for this pet's definition that report all vacation
    // dreams completed; if either is absent the field is "0".
    fields.type = stats && stats->allVacationDreamsCompleted() ? "1" : "0";
}

bool QVDreamVacationModel::petIsOnThisVacation() const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    Ref<LGameDefinitionProtocol> wanted = missionDef();
    return mission && wanted && QVDefinitionRef::equal(mission->missionDefReference(), wanted);
}

platform::Value QVDreamVacationModel::replacements() const
{
    platform::Value values = QVDreamModel::replacements();
    Ref<QVPetDef> petDef = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(petDefReference()));
    values.set("petName", platform::Value(petDef ? petDef->storeDisplayName() : std::string()));
    return values;
}

namespace {

// A title override in the definition wins and is returned as it is, without suffix or
// replacements. Otherwise the suffix selects the variant: a title key "trip" with ".idle" looks up
// "trip.idle". Without a string table the key itself is returned.
std::string vacationTitle(const QVDreamVacationModel& dream, const std::string& suffix)
{
    Ref<QVDreamDef> definition = dream.dreamDef();
    std::string override = definition ? definition->titleOverride() : std::string();
    if (!override.empty())
        return override;
    std::string key = dream.dreamTitleKey() + suffix;
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey_dataSource(key, dream.replacements()) : key;
}

// Also gives ".inProgress" when there is no mission at all, so callers check petIsOnThisVacation
// first.
std::string vacationMissionSuffix(const QVDreamVacationModel& dream)
{
    Ref<QVPetModel> owner = dream.pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    return mission && mission->readyForCompletion() ? ".readyToCollect" : ".inProgress";
}

} // namespace

std::string QVDreamVacationModel::dreamTitle() const
{
    // A dream that is no longer active reads as idle here even while the pet repeats the trip;
    // dreamTitleForTrainStation ignores the dream's state and would show that trip's progress.
    bool idle = !petIsOnThisVacation() || !isActive();
    return vacationTitle(*this, idle ? ".idle" : vacationMissionSuffix(*this));
}

std::string QVDreamVacationModel::dreamTitleForTrainStation() const
{
    return vacationTitle(*this, petIsOnThisVacation() ? vacationMissionSuffix(*this) : ".idle");
}

std::string QVDreamVacationModel::checkMarkImageNameForCurrentState() const
{
    if (isComplete())
        return "Icon_CheckMarkLarge";
    Ref<QVPetModel> owner = pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    // A trip ready for completion shows the yellow mark while the dream itself is still active.
    // The mission can be dereferenced because petIsOnThisVacation is true only when the pet has
    // one.
    if (petIsOnThisVacation() && mission->readyForCompletion())
        return "Icon_CheckMarkYellow";
    return QVDreamModel::checkMarkImageNameForCurrentState();
}

std::string QVDreamVacationModel::activeCallToActionKey() const
{
    return petIsOnThisVacation() ? "pet.vacationDream.costButton.inProgress" : "pet.vacationDream.costButton.go";
}

std::string_view QVDreamVacationModel::eventName() const
{
    return QVGameEvent::kGoalCompletePetVacation;
}

void QVDreamVacationModel::handleEvent(platform::Notification& notification)
{
    auto pair = dynamicRefCast<QVGameEventPair>(notification.object());
    if (!pair)
        return;
    Ref<platform::Object> subject = pair->dictionary().get("pet_key").objectAs<platform::Object>();
    auto mission = pair->dictionary().get("courier_mission").objectAs<LGameDefinitionProtocol>();
    // Trips of other pets, or of this pet to other destinations, leave the dream untouched.
    if (isSamePet(subject.get()) && QVDefinitionRef::equal(mission, missionDef()))
        completeDream();
}
