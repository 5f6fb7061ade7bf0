/*
 * Wraps a standard touch delegate in a handler that knows it both as an engine object and through
 * its protocol. The base class takes the object, and m_protocol serves the callbacks.
 */
#include "view/engine/director/CCStandardTouchHandler.h"

#include "platform/foundation/Assert.h"

Ref<CCStandardTouchHandler> CCStandardTouchHandler::handlerWithDelegate_priority(
    CCStandardTouchDelegate* delegate, int32_t priority)
{
    QV_ASSERT(delegate, "Touch delegate may not be nil");
    // A cross-cast from the protocol to the object side; it gives null when the delegate's class
    // does not derive from platform::Object.
    auto* object = dynamic_cast<platform::Object*>(delegate);
    QV_ASSERT(object, "a touch delegate must be an engine object");
    return makeRef<CCStandardTouchHandler>(*object, *delegate, priority);
}

CCStandardTouchHandler::CCStandardTouchHandler(
    platform::Object& object, CCStandardTouchDelegate& delegate, int32_t priority)
    : CCTouchHandler(object, priority)
    , m_protocol(delegate)
{
    setEnabledSelectors(delegate.implementedTouchSelectors() & kCCTouchSelectorAllBits);
}
