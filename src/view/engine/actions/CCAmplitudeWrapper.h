#pragma once

// Shared by the amplitude wrappers: runs the wrapped effect with the wrapper's own
// progress and a strength computed from it. The wrapped effect is started by the
// wrapper and never stepped by the action manager.

#include "view/engine/actions/CCActionInterval.h"

class CCAmplitudeWrapper : public CCActionInterval {
public:
    void initWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

    float rate() const { return m_rate; }
    void setRate(float rate) { m_rate = rate; }
    CCActionInterval* inner() const { return m_other.get(); }

protected:
    virtual float amplitudeAt(ccTime t) const = 0;
    template <typename Wrapper> Ref<Wrapper> wrapperReverse() const
    {
        Ref<Wrapper> wrapper = makeRef<Wrapper>();
        wrapper->initWithAction_duration(ccReverseAction(*m_other), m_duration);
        return wrapper;
    }
    template <typename Wrapper> Ref<Wrapper> wrapperCopy() const
    {
        Ref<Wrapper> wrapper = makeRef<Wrapper>();
        wrapper->initWithAction_duration(ccCopyAction(*m_other), m_duration);
        return wrapper;
    }

    float m_rate = 1;
    Ref<CCActionInterval> m_other;
};
