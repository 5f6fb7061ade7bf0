/*
 * Walks a pet to the front of its house and lets it idle there. buildSteps() looks up the house
 * and queues the walk and the idle; isAtHome() is true while that idle is the current step, and
 * both the reported state and the arrival work depend on it. On a first arrival activate() also
 * shows an emote, and updateGoal() hides the pet and carries out the move-in. The pet is made
 * visible again when the goal completes.
 */
#include "screens/town/ai/QVPetGoHomeGoal.h"

#include "base/core/LLogMacro.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVQuillvaleActivityCenter.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVGoToBuildingGoal.h"
#include "screens/town/ai/QVPetGoalHelpers.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

namespace {

// The player may tweet a pet's arrival when its kind asks for it.
void offerArrivalTweet(QVPetModel& pet)
{
    Ref<QVPetDef> def = pet.petDef();
    if (!def || !def->tweetArrival())
        return;
    const std::string text = LStringTable::sharedStrings()->stringForKey_replacements(
        "twitter.petArrived", { { "pet", platform::Value(def->storeDisplayName()) } });
    platform::Services::get<QVTownShareServices>()->displayTwitterUIWithText_image_reason(
        text, def->fullSizeImage(), "pet_arrival");
}

} // namespace

QVPetGoHomeGoal::QVPetGoHomeGoal(bool firstTime)
    : m_isFirstTimeHome(firstTime)
{
    setInterruptable(false);
}

QVPetGoHomeGoal::~QVPetGoHomeGoal() = default;

QVBuildingIsoObject* QVPetGoHomeGoal::getHomeBuilding()
{
    // The outcome is remembered even if no house was found, so the world is scanned once. A call
    // made before the pet or its world is there returns null without setting the flag, and a later
    // call can still search.
    if (m_homeLooked)
        return m_homeBuilding.get();
    QVPetModel* pet = this->pet();
    LGWorld* world = isoObject() ? isoObject()->world() : nullptr;
    if (!pet || !world)
        return nullptr;
    m_homeLooked = true;
    for (const Ref<LGObject>& object : world->objectsInWorldWithIncFlags_excFlags(kQVCollisionBuilding, 0)) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        // Only buildings with a housing model are compared by id; others are passed over.
        auto* house = building ? dynamic_cast<QVHousingModel*>(building->building()) : nullptr;
        if (house && house->buildingId() == pet->homeBuildingId()) {
            m_homeBuilding = Ref<QVBuildingIsoObject>(building);
            break;
        }
    }
    return m_homeBuilding.get();
}

bool QVPetGoHomeGoal::isAtHome() const
{
    // The walk step is a QVGotoPointGoal, so a QVIdleGoal as current step means that the walk is
    // over.
    return dynamic_cast<QVIdleGoal*>(currentSubGoal()) != nullptr;
}

void QVPetGoHomeGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    QVBuildingIsoObject* home = getHomeBuilding();
    if (!home) {
        // Failing, instead of finishing with no steps, tells the parent that the pet did not get
        // home.
        setState(QVAIGoalState::Failed);
        return;
    }
    QVAddGoToBuildingSteps_movement(*this, *home,
        m_isFirstTimeHome ? QVAIMovementParams::userInteractionWalkParams()
                          : QVAIMovementParams::defaultPetWalkParams());
    // A first arrival is a short stop of 5 seconds, an ordinary visit lasts 20.
    addStep(QVIdleGoal::create_behavior(m_isFirstTimeHome ? 5.0 : 20.0, QVBehaviorAnimType::IdleHappy));
}

void QVPetGoHomeGoal::activate()
{
    QVAISequenceGoal::activate();
    if (m_isFirstTimeHome) {
        m_lootTarget = QVEmoteLootTarget::initWithEmote_isoObject(QVEmoteDef::GetJustGotToTownEmote(), isoObject());
        m_lootTarget->attachEmote();
    }
}

void QVPetGoHomeGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    if (m_isFirstTimeHome && !m_swappedSkin && isAtHome()) {
        // Raised at once, because isAtHome() stays true over many updates of the idle and the
        // move-in must run only in the first.
        m_swappedSkin = true;
        QVPetGoalHelpers::setNodeVisible(isoObject(), false);
        if (QVPetModel* pet = this->pet()) {
            // Holds the model for the length of the calls below, which hand control to other code.
            Ref<QVPetModel> keep(pet);
            pet->informMoveInComplete();
            if (auto* house = dynamic_cast<QVHousingIsoObject*>(getHomeBuilding()))
                house->petArrivedForMoveIn();
            offerArrivalTweet(*pet);
        }
        if (m_lootTarget)
            m_lootTarget->clearEmote();
    }
    // Ends the hiding done on a first arrival; after an ordinary visit the pet was not hidden here
    // and simply stays visible.
    if (state() == QVAIGoalState::Completed)
        QVPetGoalHelpers::setNodeVisible(isoObject(), true);
}

QVPetState QVPetGoHomeGoal::internalGetCurrentPetState()
{
    const bool home = isAtHome();
    if (m_isFirstTimeHome)
        return home ? QVPetState::AtNewHome : QVPetState::MovingIn;
    return home ? QVPetState::AtHome : QVPetState::GoingHome;
}
