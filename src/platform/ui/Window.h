#pragma once

// The root of a tree of views on the screen. Its frame is in screen points; its
// bounds are the coordinates touches arrive in. The window turns finger changes
// from the event source into touches: a new finger is hit-tested once and keeps
// that view until it lifts; sendEvent then hands each changed touch to its view in
// its phase. A subclass may override sendEvent to look at every event first.

#include "platform/ui/View.h"

#include <map>
#include <vector>

namespace platform {

class GestureArbiter;
class ViewController;

class Window : public View {
    QV_DECLARE_CLASS(Window)
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;
    static Ref<Window> windowWithFrame(const Rect& frame) { return makeRef<Window>(frame); }

    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // Delivers each touch that changed to its view: began, moved, ended and cancelled
    // touches, in that order, one call per view and phase. The gesture recognisers of
    // the touched views see the event first and may keep touches from the views.
    virtual void sendEvent(Event& event);
    GestureArbiter& gestureArbiter() { return *m_gestureArbiter; }

    // Touch input. Locations are window coordinates; a finger is any number the source
    // keeps for one finger. Changes that make no sense (a move of a finger that is not
    // down, a second down of one finger) are ignored: they come from outside.
    struct FingerChange {
        int64_t finger = 0;
        TouchPhase phase = TouchPhase::Began;
        Point location;
    };
    void handleFingers(const std::vector<FingerChange>& changes, double timestamp);
    // Cancels every finger down (the window goes away, the application resigns).
    void cancelAllTouches(double timestamp);
    size_t activeTouchCount() const { return m_fingers.size(); }

    // Whether new fingers are refused: while the application ignores interaction.
    // Fingers already down go on to their views, so no view is left holding a touch.
    virtual bool ignoresNewTouches() const;

    // The controller whose view fills the window (held); its view is added and it
    // hears the appearance calls, and a former root hears the disappearance ones.
    ViewController* rootViewController() const { return m_rootViewController.get(); }
    void setRootViewController(ViewController* controller);

private:
    View* viewForNewTouch(Point location, Event* event);
    Ref<ViewController> m_rootViewController;

    std::map<int64_t, Ref<Touch>> m_fingers;
    Ref<GestureArbiter> m_gestureArbiter;
};

} // namespace platform
