/*
 * Decides what a pet does next by a weighted draw and queues the steps for it. buildSteps() leads
 * to makeNewDecision(), which empties the sequence and calls buildNewDecisionGoalSteps(). There
 * the delight state settles the list of needs, the pet model gives each a weight, and a random
 * roll selects one, whose builder adds the steps. The choice is kept in m_lastNeed. A pet that is
 * due for delight and has reached 100 skips the draw.
 */
#include "screens/town/ai/QVPetDoBehaviorGoal.h"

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
#include "screens/town/ai/QVLookForInteractionGoal.h"
#include "screens/town/ai/QVPetGoHomeGoal.h"
#include "screens/town/ai/QVPetGoalHelpers.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/ai/QVPetWanderGoal.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

namespace {

// The developer setting that sends every pet into the delight state.
constexpr unsigned kDebugForcePetsIntoDelight = 4;

} // namespace

void QVPetDoBehaviorGoal::makeNewDecision()
{
    // The builders append, so old steps must go first; setting Active lets a goal that had
    // completed or failed run again.
    clearSteps();
    setState(QVAIGoalState::Active);
    buildNewDecisionGoalSteps();
}

QVPetState QVPetDoBehaviorGoal::internalGetCurrentPetState()
{
    const QVPetState state = QVAISequenceGoal::internalGetCurrentPetState();
    // A step without an answer of its own counts as a free pet, which keeps Unanswered away from
    // the assert in QVPetRootGoal::currentPetState().
    return state == QVPetState::Unanswered ? QVPetState::Free : state;
}

void QVPetDoBehaviorGoal::buildNewDecisionGoalSteps()
{
    QVPetModel* pet = this->pet();
    if (!pet)
        return;
    pet->updateDelightState();
    std::vector<std::string> candidates;
    if (pet->shouldGoIntoDelightState()) {
        // From 100 upwards the outcome is fixed: no weights are asked for, and the debug setting
        // below is not reached.
        if (pet->currentDelight() >= 100) {
            m_lastNeed = "super_delight";
            addStep(QVPetDelightCompleteGoal::create());
            QVAnalyticsManager::getInstance()->addEvent_action_name_value(
                "Pet", "SuperDelight", platform::Value(QVPetGoalHelpers::petDefIdentifier(pet)), platform::Value());
            return;
        }
        candidates = { "afternoon_delight" };
    } else {
        candidates = { "wander", "social", "emote", "home", "item_interact", "idle" };
        if (pet->canGoIntoDelightState())
            candidates.push_back("afternoon_delight");
    }
    // Replaces the list but not the weights: if afternoon_delight weighs 0, the total is 0 and the
    // pet wanders all the same.
    if (platform::Services::get<QVDebugSettingsServices>()->test(kDebugForcePetsIntoDelight))
        candidates = { "afternoon_delight" };

    // Ties each need to its builder. A candidate missing from this table would get an empty
    // buildGoalFunc and, if drawn, add no steps.
    static const std::vector<std::pair<std::string_view, void (QVPetDoBehaviorGoal::*)()>> builders = {
        { "wander", &QVPetDoBehaviorGoal::buildHangOutSteps },
        { "social", &QVPetDoBehaviorGoal::buildSocialSteps },
        { "emote", &QVPetDoBehaviorGoal::buildEmoteSteps },
        { "home", &QVPetDoBehaviorGoal::buildGoHomeSteps },
        { "item_interact", &QVPetDoBehaviorGoal::buildItemInteractSteps },
        { "afternoon_delight", &QVPetDoBehaviorGoal::buildAfternoonDelightSteps },
        { "idle", &QVPetDoBehaviorGoal::buildIdleSteps },
    };
    std::vector<QVBehavior> behaviors;
    int64_t total = 0;
    for (const std::string& need : candidates) {
        QVBehavior behavior;
        behavior.need = need;
        // A negative weight is raised to 0, since it would otherwise shrink the total and make the
        // running sum below go backwards.
        behavior.weight = std::max(0, pet->weightForNeed(need));
        for (const auto& entry : builders)
            if (entry.first == need)
                behavior.buildGoalFunc = [method = entry.second](QVPetDoBehaviorGoal& goal) { (goal.*method)(); };
        total += behavior.weight;
        behaviors.push_back(std::move(behavior));
    }
    // The roll lies between 0 and total - 1; the test for a positive total also avoids a modulo by
    // zero.
    const int64_t roll = total > 0 ? int64_t(platform::Random::next() % uint64_t(total)) : 0;
    std::string chosen = "wander";
    std::function<void(QVPetDoBehaviorGoal&)> build = [](QVPetDoBehaviorGoal& goal) { goal.buildHangOutSteps(); };
    int64_t sum = 0;
    // Takes the first candidate whose running sum exceeds the roll. With weights 10, 5, 0 and 5
    // the total is 20; a roll of 12 passes over the first (10) and stops at the second (15). The
    // third adds nothing to the sum and so cannot be drawn.
    for (const QVBehavior& behavior : behaviors) {
        sum += behavior.weight;
        if (sum > roll) {
            chosen = behavior.need;
            build = behavior.buildGoalFunc;
            break;
        }
    }
    m_lastNeed = chosen;
    if (build)
        build(*this);
}

void QVPetDoBehaviorGoal::buildHangOutSteps()
{
    addStep(makeRef<QVPetWanderGoal>());
}

void QVPetDoBehaviorGoal::buildSocialSteps()
{
    addStep(makeRef<QVLookForInteractionGoal>(QVAIMovementParams::defaultPetWalkParams()));
}

void QVPetDoBehaviorGoal::buildEmoteSteps()
{
    addStep(makeRef<QVGotoRandomGoal>(QVAIMovementParams::defaultPetWalkParams()));
    addStep(makeRef<QVRandomIdleGoal>());
}

void QVPetDoBehaviorGoal::buildGoHomeSteps()
{
    addStep(makeRef<QVPetGoHomeGoal>(false));
}

void QVPetDoBehaviorGoal::buildItemInteractSteps()
{
    addStep(makeRef<QVPetGoHomeGoal>(false));
}

void QVPetDoBehaviorGoal::buildAfternoonDelightSteps()
{
    addStep(makeRef<QVPetDelightGoal>());
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "Pet", "Delight", platform::Value(QVPetGoalHelpers::petDefIdentifier(pet())), platform::Value());
}

void QVPetDoBehaviorGoal::buildIdleSteps()
{
    addStep(QVIdleGoal::create_behavior(25.0, QVBehaviorAnimType::IdleHappy));
}
