#pragma once

// What the world's scroll layers read of a pan or pinch recogniser. Positions and
// velocities are in the director's GL view (the view's own coordinates, origin top
// left). The view controllers hand their recognisers over through this interface;
// LGGestureSample is a plain one for scripted input.

#include "engine/CCGeometry.h"

#include <cstdint>
#include <vector>

enum class LGGestureState : int32_t { Possible, Began, Changed, Ended, Cancelled, Failed };

class LGGestureInput {
public:
    virtual ~LGGestureInput() = default;

    virtual LGGestureState state() const = 0;
    virtual CGPoint locationInView() const = 0;
    // Points per second.
    virtual CGPoint velocityInView() const = 0;
    virtual uint32_t numberOfTouches() const = 0;
    virtual CGPoint locationOfTouch(uint32_t index) const = 0;
    // A pinch's scale; the scroll layer writes back its zoom after each step.
    virtual float scale() const = 0;
    virtual void setScale(float scale) = 0;
};

struct LGGestureSample final : LGGestureInput {
    LGGestureState gestureState = LGGestureState::Possible;
    CGPoint location;
    CGPoint velocity;
    std::vector<CGPoint> touches;
    float gestureScale = 1;

    LGGestureState state() const override { return gestureState; }
    CGPoint locationInView() const override { return location; }
    CGPoint velocityInView() const override { return velocity; }
    uint32_t numberOfTouches() const override { return uint32_t(touches.size()); }
    CGPoint locationOfTouch(uint32_t index) const override
    {
        return index < touches.size() ? touches[index] : CGPointZero;
    }
    float scale() const override { return gestureScale; }
    void setScale(float scale) override { gestureScale = scale; }
};
