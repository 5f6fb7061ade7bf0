#pragma once

// An action with a duration: the kind that sequences, spawns and repeats are made of.

#include "view/engine/actions/CCAction.h"

class CCFiniteTimeAction : public CCAction {
public:
    ccTime duration() const { return m_duration; }
    void setDuration(ccTime duration) { m_duration = duration; }

    // A new, unstarted action playing the opposite way; none when the action has no reverse.
    virtual Ref<CCFiniteTimeAction> reverse() const { return nullptr; }

protected:
    ccTime m_duration = 0;
};

// Reverses an action keeping its static type (reverses of timed actions are timed actions).
template <typename T> Ref<T> ccReverseAction(const T& action)
{
    return staticRefCast<T>(action.reverse());
}
