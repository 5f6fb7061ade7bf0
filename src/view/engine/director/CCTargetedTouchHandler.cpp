/*
 * Wraps a targeted touch delegate in a handler that also carries the swallow flag and the claimed
 * touches. The delegate is checked for null, then cast across to its engine object, before both
 * sides go to the constructor.
 */
#include "view/engine/director/CCTargetedTouchHandler.h"

#include "platform/foundation/Assert.h"

Ref<CCTargetedTouchHandler> CCTargetedTouchHandler::handlerWithDelegate_priority_swallowsTouches(
    CCTargetedTouchDelegate* delegate, int32_t priority, bool swallows)
{
    QV_ASSERT(delegate, "Touch delegate may not be nil");
    auto* object = dynamic_cast<platform::Object*>(delegate);
    QV_ASSERT(object, "a touch delegate must be an engine object");
    return makeRef<CCTargetedTouchHandler>(*object, *delegate, priority, swallows);
}

// The mask drops bits outside the four touch kinds. A delegate that reports only moved (2) ends up
// with 2 | 1 = 3.
CCTargetedTouchHandler::CCTargetedTouchHandler(
    platform::Object& object, CCTargetedTouchDelegate& delegate, int32_t priority, bool swallows)
    : CCTouchHandler(object, priority)
    , m_protocol(delegate)
    , m_swallowsTouches(swallows)
{
    // Began is required of every targeted delegate.
    setEnabledSelectors((delegate.implementedTouchSelectors() & kCCTouchSelectorAllBits) | kCCTouchSelectorBeganBit);
}
