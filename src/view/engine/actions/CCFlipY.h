#pragma once

// Mirrors a sprite vertically, or turns its mirroring off.

#include "view/engine/actions/CCActionInstant.h"

class CCFlipY : public CCActionInstant {
public:
    static Ref<CCFlipY> actionWithFlipY(bool flip);
    void initWithFlipY(bool flip) { m_flipY = flip; }
    Ref<CCAction> copyWithZone() const override { return actionWithFlipY(m_flipY); }
    // The target must be a sprite (a CCFlipProtocol node).
    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override { return actionWithFlipY(!m_flipY); }

private:
    bool m_flipY = false;
};
