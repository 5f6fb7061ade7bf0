#pragma once

// The handler of a targeted delegate: it sees one touch at a time, remembers the
// touches its delegate claimed when they began, and may swallow them so that later
// handlers never see them.

#include "view/engine/director/CCTouchDelegateProtocol.h"
#include "view/engine/director/CCTouchHandler.h"
#include "view/engine/director/CCTouchSet.h"

class CCTargetedTouchHandler : public CCTouchHandler {
public:
    // Creation; a missing delegate is a programming error.
    static Ref<CCTargetedTouchHandler> handlerWithDelegate_priority_swallowsTouches(
        CCTargetedTouchDelegate* delegate, int32_t priority, bool swallows);
    CCTargetedTouchHandler(
        platform::Object& object, CCTargetedTouchDelegate& delegate, int32_t priority, bool swallows);

    // The protocol side of the delegate; valid only while delegate() gives it alive.
    CCTargetedTouchDelegate& targetedDelegate() const { return m_protocol; }

    // Swallowing and claims.
    bool swallowsTouches() const { return m_swallowsTouches; }
    void setSwallowsTouches(bool swallows) { m_swallowsTouches = swallows; }
    CCTouchSet& claimedTouches() { return m_claimedTouches; }
    const CCTouchSet& claimedTouches() const { return m_claimedTouches; }

private:
    CCTargetedTouchDelegate& m_protocol;
    bool m_swallowsTouches;
    CCTouchSet m_claimedTouches;
};
