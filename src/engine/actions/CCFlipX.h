#pragma once

// Mirrors a sprite horizontally, or turns its mirroring off.

#include "engine/actions/CCActionInstant.h"

class CCFlipX : public CCActionInstant {
public:
    static Ref<CCFlipX> actionWithFlipX(bool flip);
    void initWithFlipX(bool flip) { flipX_ = flip; }
    Ref<CCAction> copyWithZone() const override { return actionWithFlipX(flipX_); }
    // The target must be a sprite (a CCFlipProtocol node).
    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override { return actionWithFlipX(!flipX_); }

private:
    bool flipX_ = false;
};
