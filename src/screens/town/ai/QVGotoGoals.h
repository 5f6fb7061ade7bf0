#pragma once

// The goals that move a town object: in a straight line to a cell, along a found path
// (a few straight legs that turn where the path turns), and to a random free cell.

#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/ai/QVAIMovementParams.h"
#include "view/engine/support/CCGeometry.h"
#include "view/world/path/LGPathParams.h"

class QVGotoLinearGoal : public QVAIGoal {
    QV_AI_GOAL_CLASS(QVGotoLinearGoal)
public:
    QVGotoLinearGoal(CGPoint gridTarget, const Ref<QVAIMovementParams>& movement);

    void activate() override;
    void updateGoal(float seconds) override;

    // The target's world point through the object's world; (0, 0) without one.
    virtual CGPoint getWorldTarget() const;
    // The facing toward the target from the object's current cell.
    virtual int32_t getOrientationToTargetForObject() const;

    CGPoint gridTarget() const { return m_gridTarget; }
    CGPoint worldTarget() const { return m_worldTarget; }
    CGPoint velocity() const { return m_velocity; }
    QVAIMovementParams* movementParams() const { return m_movementParams.get(); }

private:
    CGPoint m_gridTarget;
    CGPoint m_worldTarget = CGPointZero;
    Ref<QVAIMovementParams> m_movementParams;
    CGPoint m_velocity = CGPointZero;
    CGPoint m_min = CGPointZero;
    CGPoint m_max = CGPointZero;
};

class QVGotoPointGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVGotoPointGoal)
public:
    // The default path parameters.
    QVGotoPointGoal(CGPoint gridTarget, const Ref<QVAIMovementParams>& movement);
    QVGotoPointGoal(CGPoint gridTarget, LGPathParams params, const Ref<QVAIMovementParams>& movement);

    void buildSteps() override;
    // None of the object's cell and its four neighbours can be entered.
    bool isStuck() const;
    uint32_t numSteps() const { return uint32_t(steps().size()); }

    CGPoint gridTarget() const { return m_gridTarget; }
    const LGPathParams& params() const { return m_params; }
    QVAIMovementParams* movementParams() const { return m_movementParams.get(); }

private:
    CGPoint m_gridTarget;
    LGPathParams m_params;
    Ref<QVAIMovementParams> m_movementParams;
};

class QVGotoRandomGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVGotoRandomGoal)
public:
    explicit QVGotoRandomGoal(const Ref<QVAIMovementParams>& movement);

    void buildSteps() override;
    QVAIMovementParams* movementParams() const { return m_movementParams.get(); }

private:
    Ref<QVAIMovementParams> m_movementParams;
};
