/*
 * Attaches a one-finger pan and a pinch to a GL scene view and prints a line whenever either calls
 * its handler. The recognisers are members because the handlers read translation and scale from
 * them, while state and location come from the recogniser passed in.
 */
#include "GestureDemo.h"

#include <cstdio>

using namespace platform;

// The drag covers 70 points across and 5 down. The two fingers go from 90 to 120 points apart
// around a midpoint that stays at x 65.
const char* const kGestureDemoTouches = R"(# a drag on the scene below the card
0.10 down 1 60 230
0.20 move 1 66 231
0.30 move 1 90 232
0.40 move 1 130 235
0.50 up 1 130 235
# two fingers on the scene beside the label, spreading apart
0.80 down 1 20 280
0.80 down 2 110 280
0.90 move 1 15 280
0.90 move 2 115 280
1.00 move 1 5 280
1.00 move 2 125 280
1.10 up 1 5 280
1.10 up 2 125 280
)";

namespace {

// Uses the touch's own timestamp, not the clock behind printDemoCall, and gives 0 when the
// recogniser holds no touches.
double gestureDemoTime(const GestureRecognizer& recognizer)
{
    return recognizer.touches().empty() ? 0 : recognizer.touches().front()->timestamp();
}

} // namespace

Ref<GestureDemo> GestureDemo::attach(GLSceneView& view)
{
    auto demo = makeRef<GestureDemo>();
    // The pinch needs two fingers at once, so the view must accept more than one touch.
    view.setMultipleTouchEnabled(true);
    demo->m_pan = makeRef<PanGestureRecognizer>();
    // Limits the pan to one finger, which leaves two-finger movement to the pinch.
    demo->m_pan->setMaximumNumberOfTouches(1);
    demo->m_pan->addTarget_action(*demo, &GestureDemo::handlePan);
    view.addGestureRecognizer(*demo->m_pan);
    demo->m_pinch = makeRef<PinchGestureRecognizer>();
    demo->m_pinch->addTarget_action(*demo, &GestureDemo::handlePinch);
    view.addGestureRecognizer(*demo->m_pinch);
    return demo;
}

void GestureDemo::handlePan(GestureRecognizer& recognizer)
{
    View* view = recognizer.view();
    Point at = recognizer.locationInView(view);
    // Translation belongs to the pan type, not to the base type passed in, hence the member.
    Point moved = m_pan->translationInView(view);
    std::printf("%.3f gesture  pan    %-9s (%.1f, %.1f) translation (%.1f, %.1f)\n", gestureDemoTime(recognizer),
        describeGestureRecognizerState(recognizer.state()), double(at.x), double(at.y), double(moved.x),
        double(moved.y));
}

void GestureDemo::handlePinch(GestureRecognizer& recognizer)
{
    Point at = recognizer.locationInView(recognizer.view());
    std::printf("%.3f gesture  pinch  %-9s (%.1f, %.1f) scale %.2f\n", gestureDemoTime(recognizer),
        describeGestureRecognizerState(recognizer.state()), double(at.x), double(at.y), double(m_pinch->scale()));
}
