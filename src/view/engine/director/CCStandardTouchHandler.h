#pragma once

// The handler of a standard delegate: it receives whole touch sets.

#include "view/engine/director/CCTouchDelegateProtocol.h"
#include "view/engine/director/CCTouchHandler.h"

class CCStandardTouchHandler : public CCTouchHandler {
public:
    // Creation; a missing delegate is a programming error.
    static Ref<CCStandardTouchHandler> handlerWithDelegate_priority(
        CCStandardTouchDelegate* delegate, int32_t priority);
    CCStandardTouchHandler(platform::Object& object, CCStandardTouchDelegate& delegate, int32_t priority);

    // The protocol side of the delegate; valid only while delegate() gives it alive.
    CCStandardTouchDelegate& standardDelegate() const { return m_protocol; }

private:
    CCStandardTouchDelegate& m_protocol;
};
