/*
 * Keeps one pet's saved state and answers for its home, job, dreams, delight and trips. Buildings
 * are held by id and definitions by reference, and both are looked up on use, so a lookup can come
 * back null. Dream progress lives in the QVPetDefStats that the local stable holds for the pet's
 * definition. Assignments and finished dreams lead to unlockDreamReward, and
 * playerWasShownDreamRewardScreen closes what it opened. Loading has two steps: initUsingLoader
 * reads the record, then didDeserialize checks it against the town and the content and drops what
 * no longer fits.
 */
#include "game/model/saved/QVPetModel.h"

#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"

#include "base/core/LLogMacro.h"
#include "base/core/LSynchronizedDate.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetAccessoryDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetPersonalityDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVCheckinRecordLoading.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"

#include <algorithm>

namespace {

// The saved delight times are on this synchronised clock, while the interaction cooldown uses the
// wall time of platform::Clock; values of the two must not be mixed.
double petNow()
{
    return LSynchronizedDate::sharedDate().timeIntervalSince1970();
}

} // namespace

QVPetModel::QVPetModel()
{
    // Registered without a sender, so the pet hears of completed dreams of other pets too;
    // dreamCompleted does the filtering.
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVPetModel::dreamCompleted, QVGameEvent::kPetDreamCompleted, nullptr);
}

QVPetModel::~QVPetModel()
{
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
    // The mission and the check-in are reference counted and can outlive the pet. Clearing the
    // task delegate and stopping the timer keeps both from calling back into a destroyed object.
    if (m_courierMission)
        m_courierMission->setTaskDelegate(nullptr);
    if (m_petCheckin)
        m_petCheckin->stop();
}

Ref<QVPetModel> QVPetModel::initWithPetDef_petId(Ref<LGameDefinitionProtocol> petDef, int64_t petId)
{
    Ref<QVPetModel> pet = makeRef<QVPetModel>();
    pet->setObjectId(petId);
    pet->m_petDef = std::move(petDef);
    return pet;
}

Ref<QVPetDef> QVPetModel::petDef() const
{
    // Resolved on each call, so the result is null while the content has no such pet, and callers
    // have to test it.
    return dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(m_petDef));
}

std::string QVPetModel::definitionIdentifier() const
{
    // Taken from the reference and not from the resolved definition, so a pet whose definition is
    // gone from the content is still saved under its identifier.
    return m_petDef ? m_petDef->definitionIdentifier() : std::string();
}

bool QVPetModel::male() const
{
    Ref<QVPetDef> definition = petDef();
    // A definition that does not resolve reads as not male, which also decides the pronouns in
    // standardPetLocalizationReplacements.
    return definition && definition->isMale();
}

std::string QVPetModel::name() const
{
    Ref<QVPetDef> definition = petDef();
    return definition ? definition->storeDisplayName() : std::string();
}

std::string QVPetModel::displayName() const
{
    Ref<QVPetDef> definition = petDef();
    return definition ? definition->localizedStringWithKey("display_name") : std::string();
}

Ref<QVPetModel> QVPetModel::debugCreate_defId(int64_t petId, const std::string& petDefIdentifier)
{
    return initWithPetDef_petId(QVPetDef::proxyWithIdentifier(petDefIdentifier).proxy(), petId);
}

float QVPetModel::rewardLevel() const
{
    Ref<QVPetDef> definition = petDef();
    return definition ? definition->rewardLevel() : 0;
}

platform::Value QVPetModel::standardPetLocalizationReplacements() const
{
    platform::Value replacements = QVGameUtilities::allGenderPronouns(male());
    // If the pronoun lookup gives no dictionary, an empty one takes its place so that petName can
    // still be set.
    if (!replacements.isDictionary())
        replacements = platform::Value::dictionary();
    replacements.set("petName", platform::Value(name()));
    return replacements;
}

void QVPetModel::prepForDestruction()
{
    // Holds a reference for the whole call, because the body or a dream told below may let go of
    // the last other one.
    Ref<QVPetModel> protect(*this);
    // Cleared before anyone is told, so that code called from here already sees a pet without a
    // home.
    m_homeBuildingId = kNoHome;
    // A pet that leaves with a check-in takes it away from the town, so the stable is asked to try
    // scheduling again.
    if (m_petCheckin) {
        if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
            stable->markForCheckinSchedulingAttempt();
    }
    if (QVPetModelDelegate* body = modelDelegate())
        body->petIsBeingDestroyed();
    if (Ref<QVPetDefStats> stats = petDefStats())
        stats->notifyPetDestroyed();
    QVGameNotifications::notifyDelightTargetRemoved(Ref<platform::Object>(*this));
}

// ---- Home and business ------------------------------------------------------------------

Ref<QVBuildingModel> QVPetModel::getHomeBuilding() const
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    return town ? town->buildingForId(m_homeBuildingId) : nullptr;
}

// Begins a move that informMoveInComplete must end. The pet must have no home yet. The closing
// reward check is there because the new house can be what completes the last dream.
void QVPetModel::assignToHouse(int64_t buildingId)
{
    QV_ASSERT(!wasAssignedToHome(), "Pet is already assigned to a home!");
    m_moveInState = kMovingIn;
    m_homeBuildingId = buildingId;
    markDirty();
    unlockDreamReward();
}

// Places the pet as already moved in. Unlike assignToHouse followed by informMoveInComplete, this
// gives no move-in reward, posts no goal and does not look at the dream reward.
void QVPetModel::setupInitialGamePet(const QVBuildingModel& house)
{
    m_homeBuildingId = house.buildingId();
    m_moveInState = kMovedIn;
    markDirty();
}

void QVPetModel::informMoveInComplete()
{
    Ref<QVPetModel> protect(*this);
    m_moveInState = kMovedIn;
    Ref<QVHousingModel> home = dynamicRefCast<QVHousingModel>(getHomeBuilding());
    // The house comes from the saved town, which may have lost it.
    if (home)
        home->petFinishedMovingIn();
    else
        LLOG_ERROR(
            LogGroup::Pet, "Pet %lld moved in, but its house is not in the town", static_cast<long long>(petId()));
    Ref<QVPetDefStats> stats = petDefStats();
    // The flag belongs to the pet definition, so a pet that leaves and is placed again gets no
    // second reward.
    if (stats && !stats->hasGrantedMoveInReward()) {
        // Set before the reward is announced, so a handler that leads back here cannot grant it
        // twice. It is also set when the definition names no reward.
        stats->setHasGrantedMoveInReward(true);
        Ref<QVPetDef> definition = petDef();
        if (Ref<LGameDefinition> reward = definition ? definition->moveInRewardDef() : nullptr) {
            Ref<QVGrantRewardNotificationData> data = QVGrantRewardNotificationData::createForDef(reward);
            data->rewardContext().set("pet", platform::Value(Ref<platform::Object>(*this)));
            // A missing house does not hold the reward back; it only goes out without a building
            // and a grid location.
            if (home) {
                data->rewardContext().set("building", platform::Value(Ref<platform::Object>(home)));
                data->setGridLocation(home->gridLocation());
            }
            QVGameNotifications::notifyGrantReward(data);
        }
    }
    markDirty();
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        stable->markForCheckinSchedulingAttempt();
    QVGameNotifications::notifyGoalPetAcquired(Ref<platform::Object>(m_petDef));
}

bool QVPetModel::houseBeingBuilt()
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    return town && town->constructingHouseForPet(*this);
}

Ref<QVBusinessModel> QVPetModel::getBusinessBuilding() const
{
    // Id 0 stands for no business and is answered without asking the town.
    if (m_businessBuildingId == 0)
        return {};
    Ref<QVTownModel> town = QVTownModel::localTown();
    Ref<QVBuildingModel> building = town ? town->buildingForId(m_businessBuildingId) : nullptr;
    Ref<QVBusinessModel> business = dynamicRefCast<QVBusinessModel>(building);
    // A saved id of another kind of building is dropped once the stable is read; until
    // then (another model's pass may ask first) the pet has no business.
    if (building && !business)
        LLOG_ERROR(LogGroup::Pet, "Pet %lld's business %lld is no business", static_cast<long long>(petId()),
            static_cast<long long>(m_businessBuildingId));
    return business;
}

// Looks in the town for a building of the pet's dream business, whether or not the pet works
// there.
Ref<QVBuildingModel> QVPetModel::getDreamBusinessBuilding() const
{
    Ref<QVPetDef> definition = petDef();
    Ref<QVBusinessDef> dream = definition ? definition->dreamBusinessDef() : nullptr;
    Ref<QVTownModel> town = QVTownModel::localTown();
    return dream && town ? town->buildingForDef(*dream) : nullptr;
}

// Takes a business id, or 0 to leave the current one. A change from 5 to 7 needs a call with 0 in
// between, while 5 to 5 returns at once without marking or posting anything.
void QVPetModel::assignToBusiness(int64_t buildingId)
{
    if (buildingId == m_businessBuildingId)
        return;
    QV_ASSERT(buildingId == 0 || m_businessBuildingId == 0, "Pet assigned to multiple businesses!");
    Ref<QVPetModel> protect(*this);
    m_businessBuildingId = buildingId;
    markDirty();
    if (buildingId != 0 && hasDreamBusiness())
        QVGameNotifications::notifyGoalDreamBusinessAcquired(Ref<platform::Object>(*this));
    unlockDreamReward();
}

bool QVPetModel::hasDreamHouse() const
{
    if (!wasAssignedToHome())
        return false;
    Ref<QVHousingModel> home = dynamicRefCast<QVHousingModel>(getHomeBuilding());
    // A saved pet whose house is gone is outside data, not a broken invariant: logged,
    // and the pet has no dream house.
    if (!home) {
        LLOG_ERROR(LogGroup::Pet, "Pet house is nil! (pet %lld, house %lld)", static_cast<long long>(petId()),
            static_cast<long long>(m_homeBuildingId));
        return false;
    }
    Ref<QVPetDef> definition = petDef();
    Ref<QVHousingDef> dream = definition ? definition->dreamHouseDef() : nullptr;
    return dream && home->isDreamHouse(dream);
}

bool QVPetModel::hasDreamBusiness() const
{
    Ref<QVBusinessModel> business = getBusinessBuilding();
    Ref<QVPetDef> definition = petDef();
    Ref<QVBusinessDef> dream = definition ? definition->dreamBusinessDef() : nullptr;
    // Compared by identifier, so the building's reference need not be resolved to the same
    // definition object.
    return business && dream && business->buildingDefReference()
        && business->buildingDefReference()->definitionIdentifier() == dream->definitionIdentifier();
}

// ---- Dreams -----------------------------------------------------------------------------

Ref<QVPetDefStats> QVPetModel::petDefStats() const
{
    // Null when there is no local stable or the pet has no definition reference; the dream methods
    // below then answer as for a pet without dreams.
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable && m_petDef ? stable->petDefStatsForPetDef(m_petDef) : nullptr;
}

int32_t QVPetModel::totalDreamCount() const
{
    Ref<QVPetDefStats> stats = petDefStats();
    return stats ? stats->totalDreamCount() : 0;
}

// Counts only dreams in the state kComplete. One that still awaits collection is counted by
// totalPendingCompletedDreams instead.
int32_t QVPetModel::dreamsCompletedCount() const
{
    Ref<QVPetDefStats> stats = petDefStats();
    return stats ? stats->numDreamsForState(QVDreamModel::kComplete) : 0;
}

int32_t QVPetModel::totalPendingCompletedDreams() const
{
    Ref<QVPetDefStats> stats = petDefStats();
    return stats ? stats->numDreamsForState(QVDreamModel::kAwaitingCollection) : 0;
}

std::vector<Ref<QVDreamModel>> QVPetModel::getDreamsForMask(uint32_t mask) const
{
    Ref<QVPetDefStats> stats = petDefStats();
    return stats ? stats->getPetDreamsForMask(mask) : std::vector<Ref<QVDreamModel>>();
}

std::vector<Ref<QVDreamModel>> QVPetModel::getAllDreams() const
{
    return getDreamsForMask(kAllDreamTypes);
}

std::vector<Ref<QVDreamModel>> QVPetModel::getVacationDreams() const
{
    return getDreamsForMask(kVacationDreamType);
}

std::vector<Ref<QVDreamModel>> QVPetModel::getOtherDreams() const
{
    // Takes the three bits that have their own accessors out of the full mask, which leaves the
    // remaining dream types.
    return getDreamsForMask(kAllDreamTypes & ~(kHouseDreamType | kBusinessDreamType | kVacationDreamType));
}

Ref<QVDreamModel> QVPetModel::dreamHouseDreamModel() const
{
    std::vector<Ref<QVDreamModel>> dreams = getDreamsForMask(kHouseDreamType);
    return dreams.empty() ? nullptr : dreams.front();
}

Ref<QVDreamModel> QVPetModel::dreamBusinessDreamModel() const
{
    std::vector<Ref<QVDreamModel>> dreams = getDreamsForMask(kBusinessDreamType);
    return dreams.empty() ? nullptr : dreams.front();
}

bool QVPetModel::hasCompletedAllDreamVacations() const
{
    Ref<QVPetDefStats> stats = petDefStats();
    return stats && stats->allVacationDreamsCompleted();
}

bool QVPetModel::hasDreamPartnerPet() const
{
    Ref<QVPetDef> definition = petDef();
    Ref<QVPetDef> partner = definition ? definition->dreamPartnerPet() : nullptr;
    // Without a partner in the definition there is nothing to wait for, so the answer is true;
    // without a stable it is false.
    if (!partner)
        return true;
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable && stable->petForPetDef(*partner);
}

// Three of four dreams complete give 0.75. Testing the completed count also guards the division,
// since a completed dream is itself part of the total.
float QVPetModel::dreamProgress() const
{
    int32_t completed = dreamsCompletedCount();
    return completed > 0 ? float(completed) / float(totalDreamCount()) : 0.0f;
}

// Counts each vacation that is no longer active, so one awaiting collection already counts here,
// unlike in dreamProgress: with four vacations, one complete and one awaiting collection, the
// result is 0.5. An empty list ends in 0 without a division.
float QVPetModel::dreamVacationProgressForMissionPetBook() const
{
    std::vector<Ref<QVDreamModel>> vacations = getVacationDreams();
    auto done = std::count_if(vacations.begin(), vacations.end(),
        [](const Ref<QVDreamModel>& dream) { return dream->dreamState() != QVDreamModel::kActive; });
    return done >= 1 ? float(done) / float(vacations.size()) : 0.0f;
}

// Measured against the definition's list and not the dreams actually held, so a dream that could
// not be created keeps the requirement unmet. A definition without dreams meets it at once, 0
// being equal to 0.
bool QVPetModel::hasCompletedDreamRewardRequirements() const
{
    Ref<QVPetDef> definition = petDef();
    return definition && int32_t(definition->petDreamDefs().size()) == dreamsCompletedCount();
}

// True when the dreams are all complete and the partner named by the definition is not in the
// stable yet, so there is still a pet to get.
bool QVPetModel::canExecuteDreamCallToAction() const
{
    Ref<QVPetDef> definition = petDef();
    Ref<QVPetDef> partner = definition ? definition->dreamPartnerPet() : nullptr;
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return dreamProgress() >= 1.0f && partner && stable && !stable->petForPetDef(*partner);
}

// Announces the finished dreams once. Two flags hold back a repeat: the saved one in the stats
// after the screen was shown, and m_triggeredDreamReward between the announcement and the screen.
// The second is not saved, so a reward that was announced but not shown before a reload can be
// announced again.
void QVPetModel::unlockDreamReward()
{
    Ref<QVPetDefStats> stats = petDefStats();
    if (!hasCompletedDreamRewardRequirements() || !stats || stats->hasDisplayedDreamReward() || m_triggeredDreamReward)
        return;
    // Set before the notification goes out, so an observer that causes another check does not get
    // a second announcement.
    m_triggeredDreamReward = true;
    QVGameNotifications::notifyPetAllDreamsCompleted(Ref<platform::Object>(*this));
    QVAnalyticsEventFields fields;
    fields.name = definitionIdentifier();
    Ref<QVPetDef> definition = petDef();
    if (Ref<QVPetDef> partner = definition ? definition->dreamPartnerPet() : nullptr)
        fields.status = partner->definitionIdentifier();
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEventFields("Dream", "Fulfilled", fields);
}

void QVPetModel::dreamCompleted(platform::Notification& notification)
{
    auto dream = dynamicRefCast<QVDreamModel>(notification.object());
    // Matched by definition, since dreams belong to the pet definition and not to a pet id.
    if (dream && QVDefinitionRef::equal(dream->petDefReference(), m_petDef))
        unlockDreamReward();
}

bool QVPetModel::waitingToShowDreamRewardScreen() const
{
    Ref<QVPetDefStats> stats = petDefStats();
    return m_triggeredDreamReward && stats && !stats->hasDisplayedDreamReward();
}

Ref<platform::Object> QVPetModel::getPetAllDreamsCompleteReward() const
{
    Ref<QVPetDef> def = petDef();
    return def ? def->getPetAllDreamsCompleteReward() : nullptr;
}

Ref<platform::Image> QVPetModel::monetaryDreamRewardImage() const
{
    Ref<QVPetDef> def = petDef();
    return def ? def->monetaryDreamRewardImage() : nullptr;
}

// Hands over from the in-memory flag to the saved one in the stats. From then on unlockDreamReward
// stays silent, also for a later pet of the same definition.
void QVPetModel::playerWasShownDreamRewardScreen()
{
    if (Ref<QVPetDefStats> stats = petDefStats())
        stats->setHasDisplayedDreamReward(true);
    m_triggeredDreamReward = false;
    markDirty();
}

// ---- Presence ---------------------------------------------------------------------------

QVPetModelDelegate* QVPetModel::modelDelegate() const
{
    // The delegate is held weakly, so this is null once the pet's body is gone; callers have to
    // test it each time.
    return dynamic_cast<QVPetModelDelegate*>(m_modelDelegate.lock().get());
}

int32_t QVPetModel::petState() const
{
    QVPetModelDelegate* body = modelDelegate();
    return body ? body->petState() : 0;
}

void QVPetModel::addAccessory(const Ref<LGameDefinitionProtocol>& accessory)
{
    auto definition = dynamicRefCast<QVPetAccessoryDef>(QVDefinitionRef::resolve(accessory));
    // An accessory that does not resolve is ignored, because its type is needed to find what it
    // replaces.
    if (!definition)
        return;
    // One accessory per type is worn: with hat A and scarf B on, adding hat C leaves scarf B and
    // hat C.
    auto sameType = std::find_if(m_accessoryIds.begin(), m_accessoryIds.end(), [&](const std::string& identifier) {
        Ref<QVPetAccessoryDef> worn = QVPetAccessoryDef::definition(identifier);
        return worn && worn->accessoryType() == definition->accessoryType();
    });
    if (sameType != m_accessoryIds.end())
        m_accessoryIds.erase(sameType);
    // Removing the identifier before it is appended keeps the list free of duplicates, and the
    // newest accessory stands last.
    std::erase(m_accessoryIds, definition->definitionIdentifier());
    m_accessoryIds.push_back(definition->definitionIdentifier());
    markDirty();
    if (QVPetModelDelegate* body = modelDelegate())
        body->updateVisuals();
}

void QVPetModel::removeAccessory(const LGameDefinitionProtocol& accessory)
{
    // Works on the identifier alone, so an accessory whose definition is gone can still be taken
    // off.
    std::erase(m_accessoryIds, accessory.definitionIdentifier());
    markDirty();
    if (QVPetModelDelegate* body = modelDelegate())
        body->updateVisuals();
}

bool QVPetModel::isAvailableForUserInteraction() const
{
    int32_t state = petState();
    // States up to 4 and state 10 refuse interaction. A pet without a body reports state 0 and is
    // refused as well.
    return state > 4 && state != 10;
}

// ---- Personality and conversations -----------------------------------------------------

Ref<QVPetPersonalityDef> QVPetModel::personalityDef() const
{
    Ref<QVPetDef> definition = petDef();
    // The reference can be absent or point to a personality the content lacks; both give null,
    // which leaves weightForNeed at 0 and canInteract at false.
    if (!definition || !definition->personalityDef() || !definition->personalityDef()->hasValidGameDefinition())
        return {};
    return dynamicRefCast<QVPetPersonalityDef>(definition->personalityDef()->definition());
}

int32_t QVPetModel::weightForNeed(std::string_view need) const
{
    Ref<QVPetPersonalityDef> personality = personalityDef();
    return personality ? personality->weightForNeed(need) : 0;
}

void QVPetModel::didInteraction()
{
    // Neither saved nor marked dirty, so the cooldown does not carry over a reload.
    m_lastInteractTime = platform::Clock::shared().wallTime();
}

bool QVPetModel::canInteract() const
{
    Ref<QVPetPersonalityDef> personality = personalityDef();
    if (!personality)
        return false;
    if (platform::Clock::shared().wallTime() - m_lastInteractTime < double(personality->interactCooldown()))
        return false;
    // The weight works as a percentage: 30 passes the remainders 0 to 29, and 100 passes all of
    // them. The draw is made anew on each call, so two calls in a row can differ.
    return int64_t(platform::Random::next() % 100) < int64_t(personality->interactWeight());
}

std::optional<QVConvoPairKey> QVPetModel::initiateConvoForPet() const
{
    Ref<QVPetDef> definition = petDef();
    if (!definition)
        return std::nullopt;
    return QVConversationDef::initiateConvoForPet(*definition);
}

LDefinitionProxy<QVEmoteDef> QVPetModel::getConvoResponse_emoteDef(
    const QVConvoPairKey& key, const LDefinitionProxy<QVEmoteDef>& emote) const
{
    Ref<QVPetDef> definition = petDef();
    if (!definition)
        return {};
    return QVConversationDef::getConvoResponse_petDef_emoteDef(key, *definition, emote);
}

// ---- Delight ----------------------------------------------------------------------------

float QVPetModel::decayedDelight() const
{
    // The delight is not counted down but worked out from the last event. Dividing by -60 makes
    // the elapsed minutes negative, so the sum goes down: 25 points, a decay of 5 a minute and 120
    // seconds give 25 + (-2 * 5) = 15. The result can fall below zero, and callers cut it off
    // there.
    float decay = QVGameplayDefaultDef::getDefault()->delightDecayPerMinute();
    double minutes = (petNow() - m_lastDelightTime) / -60.0;
    return m_lastDelightAmount + float(minutes * double(decay));
}

float QVPetModel::currentDelight() const
{
    return std::max(0.0f, decayedDelight());
}

void QVPetModel::delightEventOccurred()
{
    float left = decayedDelight();
    // Adds 25 to what is left, so 15 becomes 40. Amount and time must change together, because
    // decayedDelight reads them as a pair.
    m_lastDelightAmount = (left < 0 ? 0 : left) + 25;
    m_lastDelightTime = petNow();
    markDirty();
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEvent("Pet", "DelightOccur",
        definitionIdentifier(),
        m_currentDelightTarget ? std::optional(m_currentDelightTarget->definitionIdentifier()) : std::nullopt);
}

bool QVPetModel::canGoIntoDelightState() const
{
    // A start time of 0 means that no cooldown is running. An elapsed one is only answered here;
    // updateDelightState is what clears it.
    if (!(m_delightCooldownStartTime > 0))
        return true;
    return petNow() - m_delightCooldownStartTime
        >= double(QVGameplayDefaultDef::getDefault()->delightCooldownInMinutes()) * 60.0;
}

// Moves the pet through its delight cycle: first an elapsed cooldown is cleared, then delight that
// has run out is turned into a new cooldown. Nothing here runs by itself, so the stored state is
// only as fresh as the last call.
void QVPetModel::updateDelightState()
{
    LDefinitionProxy<QVGameplayDefaultDef> tuning = QVGameplayDefaultDef::getDefault();
    if (m_delightCooldownStartTime > 0
        && petNow() - m_delightCooldownStartTime >= double(tuning->delightCooldownInMinutes()) * 60.0) {
        m_delightCooldownStartTime = 0;
        markDirty();
    }
    float decay = tuning->delightDecayPerMinute();
    // A non-zero stored amount marks delight that has not been turned into a cooldown yet. The
    // test of the decay keeps the division below from zero.
    if (m_lastDelightAmount != 0 && currentDelight() <= 0 && decay > 0) {
        // The cooldown is dated from the moment the delight ran out and not from this call: 25
        // points at 5 a minute last 25 / (5 / 60) = 300 seconds after the last event. On a late
        // call it may already be over, and the next update then clears it.
        m_delightCooldownStartTime = m_lastDelightTime + double(m_lastDelightAmount) / (double(decay) / 60.0);
        m_lastDelightTime = 0;
        m_lastDelightAmount = 0;
        markDirty();
    }
}

// Ends the delight at once and counts the cooldown from now. With the amount at 0,
// updateDelightState does not replace this start time.
void QVPetModel::startDelightCooldown()
{
    m_delightCooldownStartTime = petNow();
    m_lastDelightTime = 0;
    m_lastDelightAmount = 0;
    markDirty();
}

bool QVPetModel::isModelAvailableAsDelightTarget() const
{
    return wasAssignedToHome() && finishedMovingIn() && !m_courierMission;
}

void QVPetModel::setCurrentDelightTarget(Ref<LGameDefinition> target)
{
    // Only the same object counts as no change here; sameDelightTarget is the comparison by
    // content.
    if (target.get() == m_currentDelightTarget.get())
        return;
    Ref<QVPetModel> protect(*this);
    m_currentDelightTarget = std::move(target);
    // Posted after the field is set, so observers read the new target. The local reference keeps
    // the pet alive while they run.
    platform::NotificationCenter::defaultCenter().postNotificationName_object(kCurrentDelightTargetKey, protect);
}

// Two distinct objects match when both are definitions with equal type and identifier, so a proxy
// matches the definition it names. Null matches nothing, not even another null.
bool QVPetModel::sameDelightTarget(const platform::Object* a, const platform::Object* b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    auto* first = dynamic_cast<const LGameDefinitionProtocol*>(a);
    auto* second = dynamic_cast<const LGameDefinitionProtocol*>(b);
    return first && second && first->definitionType() == second->definitionType()
        && first->definitionIdentifier() == second->definitionIdentifier();
}

// ---- Persistence ------------------------------------------------------------------------

void QVPetModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVArrayObjectModel::initUsingLoader(loader);
    std::string_view identifier = loader.stringForKey("pet_def_identifier").stringView();
    if (!identifier.empty())
        m_petDef = LGameDefinitionProxy::proxyForType_andIdentifierViews("PetDef", identifier);
    // A record without "hbid" does not say where the pet lives: the town is asked
    // after loading (a pet id 0 house would be a house that does not exist).
    const platform::Value& home = loader.numberForKey("hbid");
    // Only an absent id sets this flag and leads to the lookup in didDeserialize; an id that was
    // saved is taken as it stands.
    m_loadedWithoutHome = home.isNull();
    m_homeBuildingId = m_loadedWithoutHome ? kNoHome : home.longLongValue();
    m_businessBuildingId = loader.numberForKey("bbid").longLongValue();
    m_moveInState = loader.numberForKey("mvin").intValue();
    platform::Value accessories = loader.arrayForKey("ptac");
    for (const platform::Value& accessory : accessories.arrayItems()) {
        // Entries that are no strings and repeated ones are skipped, which keeps the list as free
        // of duplicates as addAccessory does.
        if (accessory.isString()
            && std::find(m_accessoryIds.begin(), m_accessoryIds.end(), accessory.stringValue()) == m_accessoryIds.end())
            m_accessoryIds.push_back(accessory.stringValue());
    }
    m_lastDelightTime = loader.numberForKey("ldt").doubleValue();
    m_lastDelightAmount = loader.numberForKey("lda").floatValue();
    m_delightCooldownStartTime = loader.numberForKey("dcds").doubleValue();
    m_petCheckin = QVLoadCheckinRecord<QVPetCheckIn>(loader, "chkn");
    if (m_petCheckin && !m_petCheckin->checkinPlace()) {
        // It could never be saved again: a check-in goes somewhere.
        LLOG_ERROR(LogGroup::SaveGame, "Pet %lld was saved with a check-in without its place; dropped",
            static_cast<long long>(petId()));
        m_petCheckin = nullptr;
    }
    // Armed while the record is still being read; didDeserialize stops the timer again if the pet
    // turns out to be on a trip.
    if (m_petCheckin)
        m_petCheckin->setupTimer(*this);
    setCourierMission(loader.objectForKey<QVPetCourierMission>("cmsn"));
}

void QVPetModel::persist(LPersistableObjectArchiver& archiver)
{
    QVArrayObjectModel::persist(archiver);
    archiver.setText_forKey(definitionIdentifier(), "pet_def_identifier");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_homeBuildingId)), "hbid");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_businessBuildingId)), "bbid");
    archiver.setNumber_forKey(platform::Value(m_moveInState), "mvin");
    // The key is written only when something is worn.
    if (!m_accessoryIds.empty()) {
        std::vector<platform::Value> ids(m_accessoryIds.begin(), m_accessoryIds.end());
        archiver.setArray_forKey(platform::Value::array(std::move(ids)), "ptac");
    }
    archiver.setNumber_forKey(platform::Value(m_lastDelightTime), "ldt");
    archiver.setNumber_forKey(platform::Value(double(m_lastDelightAmount)), "lda");
    archiver.setNumber_forKey(platform::Value(m_delightCooldownStartTime), "dcds");
    if (m_petCheckin)
        archiver.setObject_forKey_required(platform::Value(Ref<platform::Object>(m_petCheckin)), "chkn", false);
    if (m_courierMission)
        archiver.setObject_forKey_required(platform::Value(Ref<platform::Object>(m_courierMission)), "cmsn", false);
}

void QVPetModel::didDeserialize(int pass)
{
    QVArrayObjectModel::didDeserialize(pass);
    // A saved trip whose destination or bucket the content no longer has can be neither
    // run nor paid: the pet comes home instead of riding it for ever.
    if (pass == 0 && m_courierMission && !m_courierMission->hasValidDefinitions()) {
        LLOG_ERROR(LogGroup::SaveGame, "Pet %lld's courier mission %@ names a missing definition; dropped",
            static_cast<long long>(petId()), m_courierMission->description());
        setCourierMission(nullptr);
    }
    // Leaving on a trip gives a check-in up: a save holding both keeps the trip, or the
    // check-in would start (or end) while the pet is away.
    if (pass == 0 && m_courierMission && m_petCheckin) {
        LLOG_ERROR(LogGroup::SaveGame, "Pet %lld was saved on a courier mission with a check-in; check-in dropped",
            static_cast<long long>(petId()));
        m_petCheckin->stop();
        m_petCheckin = nullptr;
    }
    // The mission and the check-in get the pass only after the drops above, so a dropped one is
    // never told.
    if (m_courierMission)
        m_courierMission->didDeserialize(pass);
    if (m_petCheckin)
        m_petCheckin->didDeserialize(pass);
    // The repairs below run once, in pass 0.
    if (pass != 0)
        return;
    if (m_loadedWithoutHome) {
        Ref<QVTownModel> town = QVTownModel::localTown();
        // The house is searched from the town's side by pet id, since the record itself does not
        // name it.
        Ref<QVHousingModel> house = town ? town->getHouseForPetId(petId()) : nullptr;
        m_homeBuildingId = house ? house->buildingId() : kNoHome;
        LLOG_ERROR(LogGroup::SaveGame, "Pet %lld was saved without its house; %@", static_cast<long long>(petId()),
            house ? platform::stringWithFormat("house %lld found", static_cast<long long>(house->buildingId()))
                  : std::string("none found"));
        m_loadedWithoutHome = false;
    }
    // Comes after the home lookup so that both ids are checked, and before the dreams are made,
    // because they are created from this pet and its ids should be settled by then.
    dropWrongBuildingReferences();
    if (Ref<QVPetDefStats> stats = petDefStats())
        stats->createPetDreams(*this);
}

void QVPetModel::dropWrongBuildingReferences()
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    // Without a town no id can be checked, so both stay as loaded.
    if (!town)
        return;
    // The save names the buildings by id: an id of another kind of building (a landmark,
    // a road) would be taken for a business or a house by everything the pet does.
    if (m_businessBuildingId != 0 && !dynamicRefCast<QVBusinessModel>(town->buildingForId(m_businessBuildingId))) {
        LLOG_ERROR(LogGroup::SaveGame,
            "Pet %lld was saved with business %lld, which is no business in the town; dropped",
            static_cast<long long>(petId()), static_cast<long long>(m_businessBuildingId));
        m_businessBuildingId = 0;
        markDirty();
    }
    if (m_homeBuildingId != kNoHome) {
        Ref<QVBuildingModel> home = town->buildingForId(m_homeBuildingId);
        if (home && !dynamicRefCast<QVHousingModel>(home)) {
            LLOG_ERROR(LogGroup::SaveGame, "Pet %lld was saved with home %lld, which is no house; dropped",
                static_cast<long long>(petId()), static_cast<long long>(m_homeBuildingId));
            m_homeBuildingId = kNoHome;
            markDirty();
        }
    }
}

std::string QVPetModel::description() const
{
    return platform::stringWithFormat("<QVPetModel %lld %@ home=%lld business=%lld movein=%d>",
        static_cast<long long>(petId()), definitionIdentifier(), static_cast<long long>(m_homeBuildingId),
        static_cast<long long>(m_businessBuildingId), m_moveInState);
}

// ---- the pet as a delight target and what it wears

Ref<QVPetDef> QVPetModel::delightTargetDef() const
{
    return petDef();
}

Ref<platform::Image> QVPetModel::imageForDelightTarget() const
{
    Ref<QVPetDef> definition = petDef();
    return definition ? definition->imageForDelightTarget() : nullptr;
}

std::string QVPetModel::nameForDelightTarget() const
{
    Ref<QVPetDef> definition = petDef();
    return definition ? definition->nameForDelightTarget() : std::string();
}

// Accessories whose definition is missing are left out of the result but stay in m_accessoryIds.
// They are therefore saved again and show up once the content has them.
std::vector<Ref<QVPetAccessoryDef>> QVPetModel::petAccessories() const
{
    std::vector<Ref<QVPetAccessoryDef>> worn;
    for (const std::string& identifier : m_accessoryIds)
        if (Ref<QVPetAccessoryDef> accessory = QVPetAccessoryDef::definition(identifier))
            worn.push_back(accessory);
    return worn;
}
