#pragma once

// A window-sized node that can take touches (as a standard touch delegate of
// priority 0 unless a subclass registers otherwise) and accelerometer updates, each
// only while it runs and has them switched on.

#include "view/engine/director/CCTouchDelegateProtocol.h"
#include "view/engine/layers/CCAccelerometer.h"
#include "view/engine/nodes/CCNode.h"

class CCLayer : public CCNode,
                public CCStandardTouchDelegate,
                public CCTargetedTouchDelegate,
                public CCAccelerometerDelegate {
public:
    CCLayer();
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }
    static Ref<CCLayer> node() { return makeRef<CCLayer>(); }

    // Touches
    virtual void registerWithTouchDispatcher();
    bool isTouchEnabled() const { return m_isTouchEnabled; }
    virtual void setIsTouchEnabled(bool enabled);
    // Layers registered as targeted delegates must override this.
    bool ccTouchBegan_withEvent(CCTouch& touch, platform::Object* event) override;

    // Accelerometer
    bool isAccelerometerEnabled() const { return m_isAccelerometerEnabled; }
    virtual void setIsAccelerometerEnabled(bool enabled);

    // Running state
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

private:
    bool m_isTouchEnabled = false;
    bool m_isAccelerometerEnabled = false;
};
