#pragma once

// A view whose bounds origin (the content offset) moves over a larger content. Its
// pan gesture recogniser drags it once a finger moved 10 points, cancelling the touch
// the content under the finger had (unless touchesShouldCancelInContentView says
// no); a release with speed decelerates, past an edge it bounces back, and a paging
// view settles on a multiple of its size. A finger that comes down on moving content
// stops it and touches nothing under it. All motion is stepped on the platform clock
// from the main run loop, 60 times a second, so virtual time gives the same offsets
// every run. Nested scroll views: the innermost that can scroll drags.
//
// Deceleration follows v(t) = v0 * rate^(1000 t) (rate per millisecond), integrated
// exactly in every step, and stops once the speed falls under kStopSpeed.

#include "platform/foundation/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <deque>

namespace platform {

class ScrollView;

// Every call has a neutral default.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    virtual void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool) { }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) { }
};

struct ScrollInsets {
    float top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const ScrollInsets&) const = default;
};

inline constexpr float ScrollViewDecelerationRateNormal = 0.998f;
inline constexpr float ScrollViewDecelerationRateFast = 0.99f;

class ScrollViewPanGestureRecognizer;

class ScrollView : public View, public GestureRecognizerDelegate {
    QV_DECLARE_CLASS(ScrollView)
public:
    static constexpr float kStopSpeed = 10; // points per second under which deceleration ends
    static constexpr double kStepInterval = 1.0 / 60;
    static constexpr double kSettleDuration = 0.3; // a bounce back, a page settling, an animated scroll

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    // The delegate is not kept alive; it is any object implementing ScrollViewDelegate.
    ScrollViewDelegate* delegate() const;
    void setDelegate(Object* delegate) { m_delegate = Weak<Object>(delegate); }
    // The delegate as set, held for the caller while it calls out.
    Ref<Object> delegateObject() const { return m_delegate.lock(); }

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    void setContentOffset_animated(Point offset, bool animated);
    ScrollInsets contentInset() const { return m_contentInset; }
    void setContentInset(ScrollInsets inset);
    // Offsets the content may rest at (a drag may pull past them when bouncing).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Scrolls the least that shows `rect` (content coordinates) whole, or its top left.
    void scrollRectToVisible_animated(const Rect& rect, bool animated);
    // A tap on the status bar: scrolls to the top when the view and its delegate agree.
    void scrollToTop();

    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool paging) { m_pagingEnabled = paging; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool always) { m_alwaysBounceVertical = always; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool always) { m_alwaysBounceHorizontal = always; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }
    // Shows the indicators for a moment (they show by themselves while the content moves).
    void flashScrollIndicators();
    // The indicator bars, none until first shown (for probes and tests).
    View* verticalScrollIndicator() const { return m_indicators[1].get(); }
    View* horizontalScrollIndicator() const { return m_indicators[0].get(); }
    float decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(float rate);
    bool canCancelContentTouches() const { return m_canCancelContentTouches; }
    void setCanCancelContentTouches(bool can) { m_canCancelContentTouches = can; }
    // Whether a drag that begins takes the touch from `view`, the content under the finger.
    virtual bool touchesShouldCancelInContentView(View& view);

    // The recogniser that drags it (others may be told to wait for it or run with it).
    PanGestureRecognizer& panGestureRecognizer() { return *m_pan; }
    bool isTracking() const { return m_pan->numberOfTouches() > 0 || m_dragging; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const;
    // Any motion of its own in progress (deceleration, bounce, paging, animated scroll).
    bool isMoving() const { return m_motion.kind != MotionKind::None; }

    // Moving content takes a new touch itself (see above).
    View* hitTest_withEvent(Point point, Event* event) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;

protected:
    // After every change of the content offset (table views tile their cells here).
    virtual void contentOffsetDidChange() { }
    // The content under a finger that did not drag: touch down, tap (released without
    // dragging) and cancel. `content` is the deepest view hit, or none.
    virtual void contentTouchBegan(View*, Point) { }
    virtual void contentTapped(View*, Point) { }
    virtual void contentTouchCancelled(View*) { }

private:
    enum class MotionKind { None, Decelerating, Settling, Animating };
    struct Motion {
        MotionKind kind = MotionKind::None;
        Point velocity; // decelerating: points per second of the offset
        Point from, to; // settling and animating
        double start = 0;
        double last = 0;
        double duration = 0;
    };
    struct Sample {
        double time;
        Point location;
    };

    ScrollViewDelegate* liveDelegate(Ref<Object>& keep) const;
    void notifyDidScroll();
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    Point clampedOffset(Point offset) const;
    Point rubberBandedOffset(Point offset) const;
    void beginDrag(Point location, double time);
    void dragTo(Point location, double time);
    void endDrag(double time);
    Point releaseVelocity(double time) const;
    Point pageTarget(Point velocity) const;
    void startMotion(MotionKind kind, Point target, double duration, Point velocity = {});
    void stopMotion();
    void stepMotion();
    void finishMotion();
    friend class ScrollViewPanGestureRecognizer;
    void fingerCameDown();
    void handlePan(GestureRecognizer& recognizer);
    void showIndicators();
    void hideIndicators();

    Weak<Object> m_delegate;
    Size m_contentSize;
    ScrollInsets m_contentInset;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_scrollEnabled = true;
    bool m_scrollsToTop = true;
    bool m_showsHorizontalIndicator = true;
    bool m_showsVerticalIndicator = true;
    bool m_canCancelContentTouches = true;
    float m_decelerationRate = ScrollViewDecelerationRateNormal;

    Ref<PanGestureRecognizer> m_pan;
    Ref<Touch> m_contentTouch; // the touch the content handed up, or that landed here
    bool m_caughtMotion = false; // the current finger stopped moving content
    bool m_dragging = false;
    Point m_touchStart;
    Point m_offsetAtDragStart;
    std::deque<Sample> m_samples;

    Motion m_motion;
    Ref<Timer> m_timer;
    Ref<View> m_indicators[2]; // horizontal, vertical
    Ref<Timer> m_indicatorFade;
    bool m_scrollingToTop = false;
};

} // namespace platform
