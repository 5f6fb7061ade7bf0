#pragma once

// What the GL view passes its raw touch sets to (the touch dispatcher).

class CCTouchSet;

namespace platform {
class Object;
}

class EAGLTouchDelegate {
public:
    virtual ~EAGLTouchDelegate() = default;
    virtual void touchesBegan_withEvent(const CCTouchSet& touches, platform::Object* event) = 0;
    virtual void touchesMoved_withEvent(const CCTouchSet& touches, platform::Object* event) = 0;
    virtual void touchesEnded_withEvent(const CCTouchSet& touches, platform::Object* event) = 0;
    virtual void touchesCancelled_withEvent(const CCTouchSet& touches, platform::Object* event) = 0;
};
