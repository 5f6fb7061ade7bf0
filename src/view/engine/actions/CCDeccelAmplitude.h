/*
 * Supplies just the strength curve; copying and reversing go through the base's templates, which
 * are given this class as the wrapper type to work with.
 */
#pragma once

// Wraps an effect whose strength falls from full to 0.

#include "view/engine/actions/CCAmplitudeWrapper.h"

class CCDeccelAmplitude : public CCAmplitudeWrapper {
public:
    static Ref<CCDeccelAmplitude> actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return wrapperCopy<CCDeccelAmplitude>(); }
    Ref<CCFiniteTimeAction> reverse() const override { return wrapperReverse<CCDeccelAmplitude>(); }

protected:
    float amplitudeAt(ccTime t) const override;
};
