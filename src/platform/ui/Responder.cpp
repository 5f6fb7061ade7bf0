#include "platform/ui/Responder.h"

namespace platform {

// The next responder is held across the call: a handler may drop the tree it sits in.
void Responder::touchesBegan_withEvent(const TouchSet& touches, Event* event)
{
    if (Ref<Responder> next { nextResponder() })
        next->touchesBegan_withEvent(touches, event);
}

void Responder::touchesMoved_withEvent(const TouchSet& touches, Event* event)
{
    if (Ref<Responder> next { nextResponder() })
        next->touchesMoved_withEvent(touches, event);
}

void Responder::touchesEnded_withEvent(const TouchSet& touches, Event* event)
{
    if (Ref<Responder> next { nextResponder() })
        next->touchesEnded_withEvent(touches, event);
}

void Responder::touchesCancelled_withEvent(const TouchSet& touches, Event* event)
{
    if (Ref<Responder> next { nextResponder() })
        next->touchesCancelled_withEvent(touches, event);
}

} // namespace platform
