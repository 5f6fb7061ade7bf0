#pragma once

// An action with a duration: the kind that sequences, spawns and repeats are made of.

#include "engine/actions/CCAction.h"

class CCFiniteTimeAction : public CCAction {
public:
    ccTime duration() const { return duration_; }
    void setDuration(ccTime duration) { duration_ = duration; }

    // A new, unstarted action playing the opposite way; none when the action has no reverse.
    virtual Ref<CCFiniteTimeAction> reverse() const { return nullptr; }

protected:
    ccTime duration_ = 0;
};

// Reverses an action keeping its static type (reverses of timed actions are timed actions).
template <typename T> Ref<T> ccReverseAction(const T& action)
{
    return staticRefCast<T>(action.reverse());
}
