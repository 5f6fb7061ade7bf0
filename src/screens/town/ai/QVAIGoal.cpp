/*
 * Runs trees of goals for town objects. A root goal gets update, which activates it when Inactive
 * and steps it when Active; from there a sequence steps its child directly through updateGoal and
 * reads the child's state to stay, fail or move on. A goal holds its sub goal by Ref, but its
 * parent, object and delegate by plain pointer. setCurrentSubGoal swaps children and also sets the
 * holder's own state, so the order of calls around it matters.
 */
#include "screens/town/ai/QVAIGoal.h"

#include "platform/foundation/Assert.h"
#include "screens/town/objects/QVIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"

#include <algorithm>
#include <map>
#include <set>

// ---- Goal -----------------------------------------------------------------------------------

QVAIGoal::QVAIGoal() = default;

QVAIGoal::~QVAIGoal()
{
    m_currentSubGoal = nullptr;
    m_parentGoal = nullptr;
    m_isoObject = nullptr;
    m_goalDelegate = nullptr;
}

void QVAIGoal::update(float seconds)
{
    if (m_state == QVAIGoalState::Inactive)
        activate();
    if (m_state == QVAIGoalState::Active)
        updateGoal(seconds);
}

void QVAIGoal::dispose()
{
    deactivate();
}

void QVAIGoal::activate()
{
    QV_ASSERT(m_isoObject, "Goal %s activating with no iso object!", std::string(goalClassName()).c_str());
    // A Completed or Failed goal stays as it is; it has to pass through deactivate before it can
    // run again.
    if (m_state == QVAIGoalState::Inactive)
        m_state = QVAIGoalState::Active;
}

void QVAIGoal::deactivate()
{
    if (Ref<QVAIGoal> sub = std::move(m_currentSubGoal))
        sub->deactivate();
    m_state = QVAIGoalState::Inactive;
}

void QVAIGoal::updateGoal(float seconds)
{
    m_timeInGoal += seconds;
    // A negative duration means no time limit. With 1.0 second and steps of 0.4 the rest goes 0.6,
    // 0.2, then below zero on the third step, which completes the goal. It is then set to 0,
    // because a negative rest would read as no limit.
    if (m_duration >= 0) {
        m_duration -= seconds;
        if (m_duration <= 0) {
            m_duration = 0;
            m_state = QVAIGoalState::Completed;
        }
    }
}

void QVAIGoal::setCurrentSubGoal(const Ref<QVAIGoal>& goal)
{
    // Kept until the new one is in place: it may be the same goal.
    Ref<QVAIGoal> previous = std::move(m_currentSubGoal);
    // The old child stops before the new one starts, so passing the same goal again restarts it.
    if (previous)
        previous->deactivate();
    m_currentSubGoal = goal;
    if (!goal) {
        // Without a child the goal counts as not started, so a caller that wants it to keep
        // running must set the state afterwards.
        m_state = QVAIGoalState::Inactive;
        return;
    }
    if (goal->parentGoal() != this)
        goal->setParentGoal(this);
    if (goal->isoObject() != m_isoObject)
        goal->setIsoObject(m_isoObject);
    goal->activate();
    m_state = QVAIGoalState::Active;
}

QVAIGoal* QVAIGoal::getBottomSubGoal()
{
    QVAIGoal* goal = this;
    while (QVAIGoal* sub = goal->currentSubGoal())
        goal = sub;
    return goal;
}

// Asks downwards and acts upwards: a refusal anywhere on the chain leaves it unchanged, and the
// childless goal at the bottom agrees without taking the new goal. With sequence A running
// sequence B, B takes the goal first, then A drops B and takes it over.
bool QVAIGoal::attemptInterrupt_withReason(const Ref<QVAIGoal>& goal, QVGoalInterruptReason reason)
{
    if (!canSelfBeInterruptedWithReason(reason))
        return false;
    Ref<QVAIGoal> sub = m_currentSubGoal;
    if (!sub)
        return true;
    if (!sub->attemptInterrupt_withReason(goal, reason))
        return false;
    m_state = QVAIGoalState::Completed;
    interruptSelf(goal);
    return true;
}

void QVAIGoal::notifyDelegateOfSuccess()
{
    if (m_goalDelegate)
        m_goalDelegate->goalFinishedWithSuccess(*this);
}

void QVAIGoal::notifyDelegateOfFailure()
{
    if (m_goalDelegate)
        m_goalDelegate->goalFinishedWithFailure(*this);
}

QVPetIsoObject* QVAIGoal::petIso() const
{
    auto* pet = dynamic_cast<QVPetIsoObject*>(m_isoObject);
    QV_ASSERT(pet, "Not a pet iso object!");
    return pet;
}

QVPetModel* QVAIGoal::pet() const
{
    QVPetIsoObject* body = petIso();
    return body ? body->pet() : nullptr;
}

LGSprite* QVAIGoal::node() const
{
    return m_isoObject ? m_isoObject->node() : nullptr;
}

QVPetState QVAIGoal::internalGetCurrentPetState()
{
    return m_currentSubGoal ? m_currentSubGoal->internalGetCurrentPetState() : QVPetState::Free;
}

// ---- Which goal may run under which -----------------------------------------------------------

namespace {

struct GoalHierarchy {
    bool built = false;
    std::set<std::string, std::less<>> generic;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> parents;
};

GoalHierarchy& hierarchy()
{
    // Main thread only, like every goal.
    static GoalHierarchy table;
    return table;
}

} // namespace

void QVAIGoal::addGeneric(std::string_view goalClass)
{
    hierarchy().generic.emplace(goalClass);
}

void QVAIGoal::add_c(std::string_view parentClass, std::vector<std::string_view> childClasses)
{
    GoalHierarchy& table = hierarchy();
    QV_ASSERT(!table.parents.contains(parentClass), "Adding parent, but already exists!");
    auto& children = table.parents[std::string(parentClass)];
    for (std::string_view child : childClasses)
        children.emplace(child);
}

void QVAIGoal::buildHierarchy()
{
    GoalHierarchy& table = hierarchy();
    // A second pass would hit the assert in add_c, since the parents are already there.
    if (table.built)
        return;
    table.built = true;
    for (std::string_view generic :
        { "QVAIGoal", "QVIdleGoal", "QVGotoPointGoal", "QVAISequenceGoal", "QVGotoLinearGoal", "QVGotoRandomGoal" })
        addGeneric(generic);
    add_c("QVPetRootGoal",
        { "QVPetDoBehaviorGoal", "QVPetOffGridGoal", "QVPetGoHomeGoal", "QVPetControlGoal", "QVGoToGrandOpeningGoal" });
    add_c("QVPetDoBehaviorGoal",
        { "QVRandomIdleGoal", "QVPetWanderGoal", "QVPetUniqueEmoteGoal", "QVLookForInteractionGoal", "QVPetGoHomeGoal",
            "QVPetInteractWithPetGoal", "QVPetConversationGoal", "QVPetDelightGoal", "QVPetDelightCompleteGoal" });
    add_c("QVLookForInteractionGoal", {});
    add_c("QVPetWanderGoal", { "QVRandomIdleGoal" });
    add_c("QVPetOffGridGoal", { "QVGoToBuildingGoal" });
    add_c("QVPetInteractWithPetGoal", { "QVPetConversationGoal" });
    add_c("QVInteractWithObjectGoal", { "QVGoToBuildingGoal", "QVRandomIdleGoal" });
    add_c("QVPetConversationGoal", { "QVWaitForPartnerGoal", "QVPartnerArrivedGoal", "QVConversationPartGoal" });
    add_c("QVPetDelightGoal", { "QVPetInteractWithPetGoal" });
    add_c("QVGoToGrandOpeningGoal", { "QVGotoPointGoal", "QVBesiegeGoal", "QVIdleGoal" });
    add_c("QVBuildingRootGoal", { "QVCrowdObjectGoal" });
    add_c("QVHoplinRootGoal", { "QVGoToGrandOpeningGoal" });
}

// Generic and empty child names pass under any parent, even one with no entry. QVPetWanderGoal
// passes under QVPetDoBehaviorGoal by its entry, while QVRandomIdleGoal under QVPetRootGoal is
// refused: it is neither generic nor listed there.
bool QVAIGoal::isAcceptableSubGoal_child(std::string_view parentClass, std::string_view childClass)
{
    buildHierarchy();
    const GoalHierarchy& table = hierarchy();
    if (childClass.empty() || table.generic.contains(childClass))
        return true;
    auto parent = table.parents.find(parentClass);
    return parent != table.parents.end() && parent->second.contains(childClass);
}

// ---- Sequence -------------------------------------------------------------------------------

QVAISequenceGoal::QVAISequenceGoal()
{
    // Plain goals refuse interruption by default; a sequence allows it so that requests can reach
    // its running step.
    setInterruptable(true);
    m_steps.reserve(16);
}

QVAISequenceGoal::QVAISequenceGoal(std::vector<Ref<QVAIGoal>> initialGoals)
    : QVAISequenceGoal()
{
    m_initialGoals = std::move(initialGoals);
}

void QVAISequenceGoal::activate()
{
    // Has to come before the base activate: clearing leaves the state Inactive, the only state the
    // base turns into Active. This also lets a finished sequence start over.
    clearSteps();
    QVAIGoal::activate();
    buildSteps();
    if (state() != QVAIGoalState::Active)
        return;
    m_stepIndex = 0;
    if (!m_steps.empty())
        setCurrentSubGoal(m_steps.front());
    else
        setState(QVAIGoalState::Completed);
}

void QVAISequenceGoal::deactivate()
{
    QVAIGoal::deactivate();
    clearSteps();
    m_stepIndex = 0;
}

void QVAISequenceGoal::updateGoal(float seconds)
{
    if (state() != QVAIGoalState::Active)
        return;
    if (m_stepIndex < m_steps.size()) {
        // Held by a Ref because the step's own update may clear the list.
        Ref<QVAIGoal> step = m_steps[m_stepIndex];
        if (step->isoObject() != isoObject())
            step->setIsoObject(isoObject());
        if (currentSubGoal() != step.get())
            setCurrentSubGoal(step);
        step->updateGoal(seconds);
        const QVAIGoalState stepState = step->state();
        if (stepState == QVAIGoalState::Failed) {
            setState(QVAIGoalState::Failed);
            return;
        }
        // Also returns when the step is Inactive, as after its own update reset the sequence, so
        // the new list is not advanced.
        if (stepState != QVAIGoalState::Completed)
            return;
    }
    // With three steps and index 2 done, next is 3: a looping sequence rebuilds its list and goes
    // back to 0, any other completes. A following step is activated here but first stepped on the
    // next update.
    uint32_t next = m_stepIndex + 1;
    if (loop() && next >= m_steps.size()) {
        clearSteps();
        buildSteps();
        next = 0;
    }
    if (next < m_steps.size())
        setStepIndex(next);
    else
        setState(QVAIGoalState::Completed);
}

void QVAISequenceGoal::interruptSelf(const Ref<QVAIGoal>& goal)
{
    if (QVAIGoal* current = currentSubGoal())
        current->setState(QVAIGoalState::Completed);
    clearSteps();
    addStep(goal);
    // Clearing left the state Inactive; without this the next update would call activate, which
    // rebuilds the list and loses the goal just added.
    setState(QVAIGoalState::Active);
}

void QVAISequenceGoal::buildSteps()
{
    for (const Ref<QVAIGoal>& goal : m_initialGoals)
        addStep(goal);
}

void QVAISequenceGoal::addStep(const Ref<QVAIGoal>& goal)
{
    addStep_atIndex(goal, uint32_t(m_steps.size()));
}

void QVAISequenceGoal::addStep_atIndex(const Ref<QVAIGoal>& goal, uint32_t index)
{
    if (!goal)
        return;
    // An index past the end appends: 9 in a list of two becomes 2. m_stepIndex does not shift, so
    // inserting at or before it changes which step it names.
    index = std::min<uint32_t>(index, uint32_t(m_steps.size()));
    m_steps.insert(m_steps.begin() + index, goal);
    goal->setParentGoal(this);
    goal->setIsoObject(isoObject());
}

void QVAISequenceGoal::removeStep(uint32_t index)
{
    if (index < m_steps.size())
        m_steps.erase(m_steps.begin() + index);
}

void QVAISequenceGoal::clearSteps()
{
    m_stepIndex = 0;
    setCurrentSubGoal(nullptr);
    // Steps may still point here; they go with the list.
    std::vector<Ref<QVAIGoal>> steps = std::move(m_steps);
    m_steps.clear();
    m_steps.reserve(16);
}

// Leaves the sequence Inactive, so the next update activates it and builds the steps once more.
void QVAISequenceGoal::reset()
{
    clearSteps();
    buildSteps();
}

void QVAISequenceGoal::resetWithGoal(const Ref<QVAIGoal>& goal)
{
    if (QVAIGoal* current = currentSubGoal())
        current->setState(QVAIGoalState::Completed);
    clearSteps();
    buildSteps();
    addStep_atIndex(goal, 0);
    setState(QVAIGoalState::Active);
}

void QVAISequenceGoal::setStepIndex(uint32_t index)
{
    // An index past the end is only stored; the child stays in place and the next updateGoal loops
    // or completes the sequence.
    m_stepIndex = index;
    if (index < m_steps.size())
        setCurrentSubGoal(m_steps[index]);
}
