#pragma once

// Something that takes touches. What a responder does not handle goes on to the
// next responder (a view's is its controller or its superview), so a plain view
// passes its touches up the tree.

#include "platform/foundation/Object.h"
#include "platform/ui/Touch.h"

namespace platform {

class Responder : public Object {
public:
    virtual Responder* nextResponder() const { return nullptr; }

    // The four touch phases; each forwards to the next responder.
    virtual void touchesBegan_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesMoved_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesEnded_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesCancelled_withEvent(const TouchSet& touches, Event* event);
};

} // namespace platform
