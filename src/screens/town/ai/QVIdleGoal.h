#pragma once

// Idling: the object shows one behaviour for a while (or for ever) and then the goal
// completes. The random idle shows what the object idles with when it has nothing to do.

#include "screens/town/ai/QVAIGoal.h"

#include <string>

enum class QVBehaviorAnimType : int32_t;

class QVIdleGoal : public QVAIGoal {
    QV_AI_GOAL_CLASS(QVIdleGoal)
public:
    // No idle time: 0 (it ends on its first update), not interruptable.
    QVIdleGoal();
    // seconds < 0: for ever. No behaviour.
    explicit QVIdleGoal(float idleTime);
    QVIdleGoal(float idleTime, std::string behavior);

    void activate() override;
    void deactivate() override;

    float idleTime() const { return m_idleTime; }
    void setIdleTime(float seconds) { m_idleTime = seconds; }
    bool isInfiniteIdle() const;

    // Pets' idles by behaviour kind (the animation name comes from the pets' defaults).
    static Ref<QVIdleGoal> create_behavior(double seconds, QVBehaviorAnimType kind);
    static Ref<QVIdleGoal> createDanceGoal(double seconds);
    // For ever, happy.
    static Ref<QVIdleGoal> infinitePetIdleGoal();
    void setPetBehavior(QVBehaviorAnimType kind);

private:
    bool showsPetDance() const;

    float m_idleTime = 0;
};

class QVRandomIdleGoal : public QVIdleGoal {
    QV_AI_GOAL_CLASS(QVRandomIdleGoal)
public:
    using QVIdleGoal::QVIdleGoal;
    // The behaviour is the object's own idle.
    void activate() override;
};
