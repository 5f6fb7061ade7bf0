#pragma once

// The goal protocol of the town's walkers and houses: a goal runs under a parent goal
// on a town object, is activated on its first update, and ends completed or failed.
// A sequence goal runs a list of steps one after the other. The goals themselves
// (walking, idling, the pets' decisions, crowds) build on these two classes.

#include "screens/town/ai/QVAIComponent.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LGSprite;
class QVIsoObject;
class QVPetIsoObject;
class QVPetModel;

enum class QVAIGoalState : int32_t {
    Active = 0,
    // Also what a stopped or interrupted goal ends in.
    Completed = 1,
    Failed = 2,
    // Not activated yet, or deactivated.
    Inactive = 3,
};

enum class QVGoalInterruptReason : int32_t {
    // Sending a pet away, a move to an emote or delight target, the delight state, a
    // conversation the player asked for.
    Urgent = 0,
    // A pet starting a conversation with another on its own.
    PetConversation = 1,
    Ordinary = 2,
};

// What a pet is doing, as its goals answer it (the pet model reads it through its body).
enum class QVPetState : int32_t {
    AtNewHome = 0,
    MovingIn = 1,
    Leaving = 2,
    Away = 3,
    AtHome = 4,
    GoingHome = 5,
    ShowingEmote = 6,
    GoingToEmote = 7,
    Delighted = 8,
    DelightRewardWaiting = 9,
    Talking = 10,
    Celebrating = 11,
    Controlled = 12,
    Free = 13,
    // No goal answered: a goal is missing its answer.
    Unanswered = -1,
};

class QVAIGoal;

// Each goal class names itself; the table of which goal may run under which is kept by name.
#define QV_AI_GOAL_CLASS(Name)                                                                                         \
public:                                                                                                                \
    static constexpr std::string_view goalClassNameStatic()                                                            \
    {                                                                                                                  \
        return #Name;                                                                                                  \
    }                                                                                                                  \
    std::string_view goalClassName() const override                                                                    \
    {                                                                                                                  \
        return #Name;                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:

class QVAIGoalDelegate {
public:
    virtual void goalFinishedWithSuccess(QVAIGoal& goal) = 0;
    virtual void goalFinishedWithFailure(QVAIGoal& goal) = 0;

protected:
    ~QVAIGoalDelegate() = default;
};

class QVAIGoal : public QVAIComponent {
public:
    QVAIGoal();
    ~QVAIGoal() override;

    static constexpr std::string_view goalClassNameStatic() { return "QVAIGoal"; }
    virtual std::string_view goalClassName() const { return "QVAIGoal"; }

    // The brain entry: activates an inactive goal, then steps an active one.
    void update(float seconds) override;
    void dispose() override;

    virtual void activate();
    virtual void deactivate();
    virtual void updateGoal(float seconds);

    // Not owned.
    QVIsoObject* isoObject() const { return m_isoObject; }
    void setIsoObject(QVIsoObject* object) { m_isoObject = object; }
    QVAIGoal* parentGoal() const { return m_parentGoal; }
    void setParentGoal(QVAIGoal* goal) { m_parentGoal = goal; }
    QVAIGoal* currentSubGoal() const { return m_currentSubGoal.get(); }
    virtual void setCurrentSubGoal(const Ref<QVAIGoal>& goal);
    QVAIGoal* getBottomSubGoal();
    template <typename T> T* subGoalOfClass(bool stopAtFirstHit = true)
    {
        T* found = nullptr;
        for (QVAIGoal* goal = this; goal; goal = goal->currentSubGoal()) {
            if (auto* hit = dynamic_cast<T*>(goal)) {
                found = hit;
                if (stopAtFirstHit)
                    break;
            }
        }
        return found;
    }

    QVAIGoalState state() const { return m_state; }
    void setState(QVAIGoalState state) { m_state = state; }
    float duration() const { return m_duration; }
    void setDuration(float seconds) { m_duration = seconds; }
    float timeInGoal() const { return m_timeInGoal; }
    const std::string& behavior() const { return m_behavior; }
    virtual void setBehavior(std::string behavior) { m_behavior = std::move(behavior); }
    bool loop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    bool interruptable() const { return m_interruptable; }
    void setInterruptable(bool interruptable) { m_interruptable = interruptable; }
    QVAIGoalDelegate* goalDelegate() const { return m_goalDelegate; }
    void setGoalDelegate(QVAIGoalDelegate* delegate) { m_goalDelegate = delegate; }

    // Asked of the goal at the top of a tree; true when `goal` took over.
    virtual bool attemptInterrupt_withReason(const Ref<QVAIGoal>& goal, QVGoalInterruptReason reason);
    bool attemptInterrupt(const Ref<QVAIGoal>& goal)
    {
        return attemptInterrupt_withReason(goal, QVGoalInterruptReason::Ordinary);
    }
    virtual bool canSelfBeInterruptedWithReason(QVGoalInterruptReason) { return m_interruptable; }
    virtual void interruptSelf(const Ref<QVAIGoal>&) { }

    void notifyDelegateOfSuccess();
    void notifyDelegateOfFailure();

    // The object as a pet body (asserting that it is one), and that pet's model.
    QVPetIsoObject* petIso() const;
    QVPetModel* pet() const;
    // The object's scene node.
    LGSprite* node() const;

    // The pet state of the goal tree from here down: the running step answers, a goal
    // without one is free; goals that stand for a state answer it themselves.
    virtual QVPetState internalGetCurrentPetState();

    // Which goal classes may run under which (a check callers may make; the goals
    // themselves never consult it). Generic goals may run under any parent.
    static bool isAcceptableSubGoal_child(std::string_view parentClass, std::string_view childClass);
    static void buildHierarchy();
    static void add_c(std::string_view parentClass, std::vector<std::string_view> childClasses);
    static void addGeneric(std::string_view goalClass);

protected:
    void addTimeInGoal(float seconds) { m_timeInGoal += seconds; }

private:
    QVIsoObject* m_isoObject = nullptr;
    float m_duration = -1.0f;
    float m_timeInGoal = 0;
    std::string m_behavior;
    QVAIGoal* m_parentGoal = nullptr;
    Ref<QVAIGoal> m_currentSubGoal;
    bool m_loop = false;
    QVAIGoalState m_state = QVAIGoalState::Inactive;
    bool m_interruptable = false;
    QVAIGoalDelegate* m_goalDelegate = nullptr;
};

class QVAISequenceGoal : public QVAIGoal {
    QV_AI_GOAL_CLASS(QVAISequenceGoal)
public:
    QVAISequenceGoal();
    explicit QVAISequenceGoal(std::vector<Ref<QVAIGoal>> initialGoals);

    void activate() override;
    void deactivate() override;
    void updateGoal(float seconds) override;
    void interruptSelf(const Ref<QVAIGoal>& goal) override;

    // Fills the steps; the base adds the initial goals in order.
    virtual void buildSteps();
    void addStep(const Ref<QVAIGoal>& goal);
    void addStep_atIndex(const Ref<QVAIGoal>& goal, uint32_t index);
    void removeStep(uint32_t index);
    void clearSteps();
    void reset();
    // `goal` runs first, then the rebuilt steps.
    void resetWithGoal(const Ref<QVAIGoal>& goal);
    uint32_t stepIndex() const { return m_stepIndex; }
    void setStepIndex(uint32_t index);
    const std::vector<Ref<QVAIGoal>>& steps() const { return m_steps; }

private:
    std::vector<Ref<QVAIGoal>> m_steps;
    uint32_t m_stepIndex = 0;
    std::vector<Ref<QVAIGoal>> m_initialGoals;
};
