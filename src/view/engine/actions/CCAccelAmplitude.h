/*
 * Supplies only the strength curve, through amplitudeAt; copying and reversing are left to the
 * base's templates, which are given this class as their type argument.
 */
#pragma once

// Wraps an effect whose strength rises from 0 to full.

#include "view/engine/actions/CCAmplitudeWrapper.h"

class CCAccelAmplitude : public CCAmplitudeWrapper {
public:
    static Ref<CCAccelAmplitude> actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return wrapperCopy<CCAccelAmplitude>(); }
    Ref<CCFiniteTimeAction> reverse() const override { return wrapperReverse<CCAccelAmplitude>(); }

protected:
    float amplitudeAt(ccTime t) const override;
};
