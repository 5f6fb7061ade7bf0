#pragma once

// Gesture recognisers: objects attached to a view that watch the touches landing
// on it (or on its subviews) and turn them into a gesture with states, calling
// their targets' actions as the state moves.
//
// A recogniser sees a touch before the view it landed on. When one begins (or,
// for a discrete gesture, is recognised) it takes its touches: the others that
// share them fail (or are cancelled) unless the delegates let them run together,
// and the views that already had those touches get them cancelled
// (cancelsTouchesInView). Pending decisions made at a touch's end come before the
// view hears of the end, so a recognised tap leaves its view with a cancel, not
// an end. All timing runs on the platform clock. Main-thread only.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/TargetAction.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Touch.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

class GestureArbiter;
class GestureRecognizer;
class View;

enum class GestureRecognizerState : int32_t {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended, // a discrete gesture's only success
};

const char* describeGestureRecognizerState(GestureRecognizerState state);

// Asked by a recogniser; an object that is not a platform::Object is never asked.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Leaving the possible state for began or recognised; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // For every new touch the recogniser would get; false keeps the touch from it.
    virtual bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, Touch&) { return true; }
    // Whether the two may recognise over the same touches; either delegate may allow it.
    virtual bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        GestureRecognizer&, GestureRecognizer&)
    {
        return false;
    }
};

class GestureRecognizer : public Object {
public:
    GestureRecognizer();
    ~GestureRecognizer() override;

    // Targets and actions: `action` is a member function taking the recogniser or
    // nothing. The target is not kept alive; one that went away is dropped.
    template <typename T, typename C, typename M> void addTarget_action(T& target, M C::*action)
    {
        addTargetAction(TargetAction<GestureRecognizer&>(target, action));
    }
    template <typename T, typename C, typename M> void removeTarget_action(T& target, M C::*action)
    {
        removeTargetAction(TargetAction<GestureRecognizer&>(target, action));
    }
    // Every action of the target.
    void removeTarget(const Object& target);
    size_t targetCount() const { return m_targets.size(); }

    GestureRecognizerState state() const { return m_state; }
    // The view it is attached to (none when detached or the view went away).
    View* view() const;

    bool isEnabled() const { return m_enabled; }
    // Disabling cancels a gesture in progress (a possible one fails) and drops its touches.
    void setEnabled(bool enabled);
    GestureRecognizerDelegate* delegate() const;
    void setDelegate(GestureRecognizerDelegate* delegate);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }

    // The touches it follows now; after it ended, those of the gesture until they lift.
    size_t numberOfTouches() const { return m_touches.size(); }
    const TouchSet& touches() const { return m_touches; }
    // The centroid of its touches (the last one known once they are gone); none means the window.
    Point locationInView(const View* view) const;
    Point locationOfTouch_inView(size_t index, const View* view) const;

    // Whether the two may recognise together, by either one's delegate.
    bool recognizesSimultaneouslyWith(GestureRecognizer& other);

    std::string description() const override;

protected:
    // Subclasses follow the touches given to them and move the state.
    virtual void touchesBegan_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesMoved_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesEnded_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesCancelled_withEvent(const TouchSet& touches, Event* event);
    // Back to the possible state with no touches: forget the gesture.
    virtual void reset() { }
    // Moves the state: began and recognised ask the delegate and the other recognisers
    // first; every state but possible and failed calls the actions.
    void setState(GestureRecognizerState state);
    // The touch no longer comes here (a finger beyond what the gesture takes).
    void ignoreTouch(Touch& touch);
    // Touch locations in window coordinates.
    static Point windowLocation(const Touch& touch) { return touch.locationInView(nullptr); }
    // The centroid in window coordinates of the touches still down (or all when none is).
    Point windowCentroid() const;
    // Window points to `view`'s points, as a displacement.
    static Point convertVectorToView(Point vector, Point windowOrigin, const View* view);
    bool isFinished() const;

private:
    friend class GestureArbiter;
    friend class View;
    void addTargetAction(TargetAction<GestureRecognizer&> action);
    void removeTargetAction(const TargetAction<GestureRecognizer&>& action);
    void sendActions();
    void attachToView(View* view);
    void resetToPossible();
    void dropTouches();
    GestureArbiter* arbiter() const;

    std::vector<TargetAction<GestureRecognizer&>> m_targets;
    Weak<View> m_view;
    GestureRecognizerDelegate* m_delegate = nullptr;
    Weak<Object> m_delegateObject;
    GestureRecognizerState m_state = GestureRecognizerState::Possible;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    TouchSet m_touches;
    Point m_lastCentroid; // window points, kept once the touches are dropped
};

// A single tap of a given number of fingers that stay within 10 points of where they came down.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float kAllowableMovement = 10;

    uint32_t numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(uint32_t count) { m_touchesRequired = count ? count : 1; }

protected:
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    uint32_t m_touchesRequired = 1;
    std::vector<std::pair<const Touch*, Point>> m_starts;
    uint32_t m_lifted = 0;
};

// A drag: begins once the fingers' centroid moved 10 points, with between the
// minimum and maximum number of fingers down; ends when they lift.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float kHysteresis = 10;
    static constexpr double kVelocityWindow = 0.1; // seconds of movement the velocity is taken over
    static constexpr size_t kMaximumSamples = 64;

    uint32_t minimumNumberOfTouches() const { return m_minimumTouches; }
    void setMinimumNumberOfTouches(uint32_t count) { m_minimumTouches = count ? count : 1; }
    uint32_t maximumNumberOfTouches() const { return m_maximumTouches; }
    void setMaximumNumberOfTouches(uint32_t count) { m_maximumTouches = count ? count : 1; }

    // The centroid's displacement since the fingers came down (or since set), and its setter.
    Point translationInView(const View* view) const;
    void setTranslation_inView(Point translation, const View* view);
    // Points per second over the last tenth of a second of movement.
    Point velocityInView(const View* view) const;

protected:
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    void fingersChanged(); // keeps the translation steady when the centroid jumps
    void sample(double timestamp);
    size_t touchesDown() const;

    uint32_t m_minimumTouches = 1;
    uint32_t m_maximumTouches = UINT32_MAX;
    Point m_origin; // window point the translation counts from
    Point m_start; // window centroid where the gesture could begin
    std::deque<std::pair<double, Point>> m_samples;
};

// A press held still for the minimum duration; moves after that change it, a lift ends it.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float kAllowableMovement = 10;

    ~LongPressGestureRecognizer() override;
    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = seconds > 0 ? seconds : 0; }
    uint32_t numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(uint32_t count) { m_touchesRequired = count ? count : 1; }

protected:
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    void pressHeld();
    void stopTimer();

    double m_minimumPressDuration = 0.5;
    uint32_t m_touchesRequired = 1;
    std::vector<std::pair<const Touch*, Point>> m_starts;
    Ref<Timer> m_timer;
};

// Two fingers moving apart or together: begins once their distance changed by 8
// points; the scale is the distance over the starting distance, times the scale set.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float kHysteresis = 8;

    float scale() const { return m_scale; }
    // The scale from now on counts from this value at the current distance.
    void setScale(float scale);
    // Scale per second over the last movement.
    float velocity() const { return m_velocity; }

protected:
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    float distance() const;
    void pinchStarted();

    float m_scale = 1;
    float m_scaleBase = 1;
    float m_startDistance = 0;
    float m_velocity = 0;
    double m_lastTime = 0;
    bool m_paired = false;
};

enum SwipeGestureRecognizerDirection : uint32_t {
    SwipeGestureRecognizerDirectionRight = 1 << 0,
    SwipeGestureRecognizerDirectionLeft = 1 << 1,
    SwipeGestureRecognizerDirectionUp = 1 << 2,
    SwipeGestureRecognizerDirectionDown = 1 << 3,
};

// A quick stroke of the required fingers: recognised once they travelled 50 points
// in an allowed direction (and not much across it) within half a second.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr float kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

    uint32_t direction() const { return m_direction; }
    void setDirection(uint32_t direction) { m_direction = direction; }
    uint32_t numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(uint32_t count) { m_touchesRequired = count ? count : 1; }

protected:
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    uint32_t m_direction = SwipeGestureRecognizerDirectionRight;
    uint32_t m_touchesRequired = 1;
    Point m_start;
    double m_startTime = 0;
    bool m_started = false;
};

} // namespace platform
