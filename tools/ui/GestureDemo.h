#pragma once

// qv-ui --gestures: a one-finger pan and a pinch on the demonstration's GL scene view.
// Every state either recogniser reaches is printed as
//   <seconds> gesture  pan    <state>  (<x>, <y>) translation (<dx>, <dy>)
//   <seconds> gesture  pinch  <state>  (<x>, <y>) scale <s>
// with the location and translation in the scene view's points.

#include "platform/ui/GLSceneView.h"
#include "platform/ui/GestureRecognizer.h"

// A drag on the scene, then two fingers spreading apart on it.
extern const char* const kGestureDemoTouches;

class GestureDemo : public platform::Object {
public:
    // Adds the recognisers to the view (which then takes several fingers).
    static Ref<GestureDemo> attach(platform::GLSceneView& view);

    void handlePan(platform::GestureRecognizer& recognizer);
    void handlePinch(platform::GestureRecognizer& recognizer);

private:
    Ref<platform::PanGestureRecognizer> m_pan;
    Ref<platform::PinchGestureRecognizer> m_pinch;
};
