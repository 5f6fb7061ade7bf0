#pragma once

// Mirrors a sprite horizontally, or turns its mirroring off.

#include "view/engine/actions/CCActionInstant.h"

class CCFlipX : public CCActionInstant {
public:
    static Ref<CCFlipX> actionWithFlipX(bool flip);
    void initWithFlipX(bool flip) { m_flipX = flip; }
    Ref<CCAction> copyWithZone() const override { return actionWithFlipX(m_flipX); }
    // The target must be a sprite (a CCFlipProtocol node).
    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override { return actionWithFlipX(!m_flipX); }

private:
    bool m_flipX = false;
};
