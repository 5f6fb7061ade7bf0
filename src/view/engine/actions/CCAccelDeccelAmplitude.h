#pragma once

// Wraps an effect whose strength rises to full at the middle and falls back to 0.

#include "view/engine/actions/CCAmplitudeWrapper.h"

class CCAccelDeccelAmplitude : public CCAmplitudeWrapper {
public:
    static Ref<CCAccelDeccelAmplitude> actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return wrapperCopy<CCAccelDeccelAmplitude>(); }
    Ref<CCFiniteTimeAction> reverse() const override { return wrapperReverse<CCAccelDeccelAmplitude>(); }

protected:
    float amplitudeAt(ccTime t) const override;
};
