/*
 * Turns finger movement and timed motion into changes of the bounds origin, and reports them to a
 * subclass hook and the delegate. The pan recogniser drives handlePan, which begins, follows and
 * ends a drag; the end of a drag picks a motion, and a repeating timer steps it until finishMotion
 * reports its end. Drags, animations and deceleration all write the offset through
 * setContentOffset, so layout, indicators and callbacks follow in one order. The single m_motion
 * record tells what is running, and is shared by the stepping, the hit test and the touch
 * handling. Callbacks may change or release the view, so several methods hold a reference to it
 * and read its state again afterwards.
 */
#include "platform/ui/ScrollView.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Serves twice: handlePan drops older samples by it, and releaseVelocity takes a longer pause
// before the lift as a finger at rest.
constexpr double kScrollSampleWindow = 0.1; // seconds of finger movement that make the release speed
constexpr float kPageFlickSpeed = 250; // points per second that turn a page however little it moved
constexpr float kOverscrollDamping = 25; // per second: how fast speed dies past an edge
constexpr float kIndicatorThickness = 3;
constexpr float kIndicatorInset = 2;
constexpr float kIndicatorShortest = 16;
constexpr double kIndicatorFlash = 0.5; // seconds a flash keeps them shown

// Fast at first and slow at the end, for settling after a release: at t = 0.5 it has already
// covered 0.875 of the way.
float scrollEaseOutCubic(float t)
{
    float u = 1 - t;
    return 1 - u * u * u;
}

// Slow at both ends, for animated scrolls: t = 0.25 gives 0.0625, t = 0.75 gives 0.9375, and the
// two halves meet at 0.5.
float scrollEaseInOutCubic(float t)
{
    return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
}

} // namespace

// The scroll view's drag: a pan that also tells its scroll view when a finger comes
// down, so that moving content stops under it.
class ScrollViewPanGestureRecognizer final : public PanGestureRecognizer {
protected:
    // Runs on touch down, before the finger has moved far enough to make a drag. The base class
    // takes the touch first, so the recogniser tracks it whatever the scroll view then does.
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override
    {
        PanGestureRecognizer::touchesBegan_withEvent(touches, event);
        if (auto* scroll = dynamic_cast<ScrollView*>(view()))
            scroll->fingerCameDown();
    }
};

QV_DEFINE_CLASS(ScrollView, View, builder)
{
    builder.property("pagingEnabled", &ScrollView::isPagingEnabled, &ScrollView::setPagingEnabled);
    builder.property("bounces", &ScrollView::bounces, &ScrollView::setBounces);
    builder.property("alwaysBounceVertical", &ScrollView::alwaysBounceVertical, &ScrollView::setAlwaysBounceVertical);
    builder.property("scrollEnabled", &ScrollView::isScrollEnabled, &ScrollView::setScrollEnabled);
    builder.property("scrollsToTop", &ScrollView::scrollsToTop, &ScrollView::setScrollsToTop);
    builder.property("showsHorizontalScrollIndicator", &ScrollView::showsHorizontalScrollIndicator,
        &ScrollView::setShowsHorizontalScrollIndicator);
    builder.property("showsVerticalScrollIndicator", &ScrollView::showsVerticalScrollIndicator,
        &ScrollView::setShowsVerticalScrollIndicator);
    builder.property("decelerationRate", &ScrollView::decelerationRate, &ScrollView::setDecelerationRate);
}

ScrollView::ScrollView()
    : ScrollView(Rect {})
{
}

// Content is larger than the bounds, hence the clipping. The view is its own pan's delegate, which
// routes the question of whether a drag may begin to gestureRecognizerShouldBegin. m_pan has to
// exist from here on, as setScrollEnabled and isTracking use it without a null check.
ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
    m_pan = makeRef<ScrollViewPanGestureRecognizer>();
    m_pan->addTarget_action(*this, &ScrollView::handlePan);
    m_pan->setDelegate(this);
    addGestureRecognizer(*m_pan);
}

ScrollView::~ScrollView()
{
    // Both timers are invalidated so that neither goes on firing for a view that is gone.
    if (m_timer)
        m_timer->invalidate();
    if (m_indicatorFade)
        m_indicatorFade->invalidate();
}

// The locked reference ends with this statement, so the result is good only while something else
// holds the object. Code here that calls out uses liveDelegate instead.
ScrollViewDelegate* ScrollView::delegate() const
{
    return dynamic_cast<ScrollViewDelegate*>(m_delegate.lock().get());
}

// Stores a strong reference in the caller's `keep`, which must outlive the use of the returned
// pointer: the delegate may drop its last other reference during its own callback. Gives null when
// the object is gone or does not implement the delegate interface. Passing the same `keep` again
// replaces the reference, so a pointer from the earlier call must not be used after that.
ScrollViewDelegate* ScrollView::liveDelegate(Ref<Object>& keep) const
{
    keep = m_delegate.lock();
    return dynamic_cast<ScrollViewDelegate*>(keep.get());
}

void ScrollView::setContentSize(Size size)
{
    // Each side is treated alone: a negative, infinite or NaN width becomes 0 and leaves a valid
    // height as it is.
    m_contentSize = { std::isfinite(size.width) ? std::max(size.width, 0.0f) : 0.0f,
        std::isfinite(size.height) ? std::max(size.height, 0.0f) : 0.0f };
    setNeedsLayout();
}

void ScrollView::setContentInset(ScrollInsets inset)
{
    m_contentInset = inset;
    setNeedsLayout();
}

void ScrollView::setDecelerationRate(float rate)
{
    // A rate of 1 or more would never stop; 0 or less is not a rate.
    m_decelerationRate = std::isfinite(rate) ? std::clamp(rate, 0.5f, 0.9999f) : ScrollViewDecelerationRateNormal;
}

void ScrollView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    // A drag in progress is cancelled with its recogniser.
    m_pan->setEnabled(enabled);
}

// Insets widen the range outwards, so a top inset of 20 lets the content rest at y = -20.
Point ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

// Content 1000 high in a view of 320 without insets can rest at up to 680. Content of 100 would
// give -220, so the minimum takes over and the range shrinks to one point. The maximum is thus not
// below the minimum, which std::clamp in clampedOffset requires.
Point ScrollView::maximumContentOffset() const
{
    Size b = bounds().size;
    Point least = minimumContentOffset();
    return { std::max(least.x, m_contentSize.width + m_contentInset.right - b.width),
        std::max(least.y, m_contentSize.height + m_contentInset.bottom - b.height) };
}

// An axis with an empty range still takes drags when it always bounces; the content then springs
// back to its single resting offset.
bool ScrollView::scrollsHorizontally() const
{
    return m_alwaysBounceHorizontal || maximumContentOffset().x > minimumContentOffset().x;
}

bool ScrollView::scrollsVertically() const
{
    return m_alwaysBounceVertical || maximumContentOffset().y > minimumContentOffset().y;
}

Point ScrollView::clampedOffset(Point offset) const
{
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return { std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y) };
}

// With a maximum of 680, a finger asking for 720 gets 700. Without bouncing it gets 680.
Point ScrollView::rubberBandedOffset(Point offset) const
{
    Point clamped = clampedOffset(offset);
    if (!m_bounces)
        return clamped;
    // Past an edge the content follows the finger at half its speed.
    return { clamped.x + (offset.x - clamped.x) / 2, clamped.y + (offset.y - clamped.y) / 2 };
}

void ScrollView::notifyDidScroll()
{
    Ref<Object> keep;
    if (ScrollViewDelegate* d = liveDelegate(keep))
        d->scrollViewDidScroll(*this);
}

// Takes the offset as given, without clamping, since drags and bounces need values past the edges;
// callers that want a resting offset clamp first. A running motion is not stopped either. An
// unchanged offset returns early, so the hook and the delegate hear only of real changes.
void ScrollView::setContentOffset(Point offset)
{
    QV_ASSERT_MAIN_THREAD();
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    Rect b = bounds();
    if (b.origin == offset)
        return;
    // The hook and the delegate may release the last outside reference to the view. The bounds are
    // written before either runs, so both read the new offset.
    Ref<ScrollView> protect { *this };
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    contentOffsetDidChange();
    // An offset set by other code while nothing moves does not bring up the indicators.
    if (m_dragging || isMoving() || m_indicatorFade)
        showIndicators();
    notifyDidScroll();
}

// The bars are subviews, so they lie in content coordinates and would scroll away with the
// content; they are placed again after each offset change by adding the current offset. Example
// for the vertical bar: 320 visible of 1000 gives a track of 313 and a length of about 100. At
// offset 340, half way through the range of 680, the bar starts about 108 points below the visible
// top.
void ScrollView::showIndicators()
{
    Rect b = bounds();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    for (int axis = 0; axis < 2; ++axis) {
        bool wanted = axis == 0 ? m_showsHorizontalIndicator && hi.x > lo.x : m_showsVerticalIndicator && hi.y > lo.y;
        Ref<View>& bar = m_indicators[axis];
        if (!wanted) {
            if (bar)
                bar->setHidden(true);
            continue;
        }
        // Bars are made when first needed and then reused, hidden in between. They take no
        // touches, so the content beneath stays reachable.
        if (!bar) {
            bar = makeRef<View>();
            bar->setBackgroundColor(Color { 0, 0, 0, 0.45f });
            bar->setUserInteractionEnabled(false);
        }
        // Along the edge, as long as the part shown is of the whole, shorter while pulled past an end.
        float visible = axis == 0 ? b.size.width : b.size.height;
        // The scroll range plus the visible part, so insets count as content. A wanted bar has a
        // range above zero, which keeps this divisor above zero too.
        float content = visible + (axis == 0 ? hi.x - lo.x : hi.y - lo.y);
        float offset = axis == 0 ? b.origin.x : b.origin.y;
        float start = axis == 0 ? lo.x : lo.y, end = axis == 0 ? hi.x : hi.y;
        // Leaves the inset at both ends, and one bar's thickness so that the two bars do not meet
        // in the corner.
        float track = visible - 2 * kIndicatorInset - kIndicatorThickness;
        float length = std::max(track * visible / content, kIndicatorShortest);
        // Pulled 40 points past the end, a bar of 100 shrinks to 60, and at the least to its own
        // thickness. The clamped fraction holds it against the end of the track meanwhile.
        float overshoot = offset < start ? start - offset : offset > end ? offset - end : 0;
        length = std::max(length - overshoot, kIndicatorThickness);
        float fraction = std::clamp((offset - start) / std::max(end - start, 1.0f), 0.0f, 1.0f);
        float along = offset + kIndicatorInset + (track - length) * fraction;
        if (axis == 0)
            bar->setFrame(
                Rect::make(along, b.maxY() - kIndicatorInset - kIndicatorThickness, length, kIndicatorThickness));
        else
            bar->setFrame(
                Rect::make(b.maxX() - kIndicatorInset - kIndicatorThickness, along, kIndicatorThickness, length));
        bar->setHidden(false);
        // Content added later would cover the bar, so it is moved to the front unless it is there
        // already.
        if (bar->superview() != this)
            addSubview(*bar);
        else if (subviews().back().get() != bar.get())
            bringSubviewToFront(*bar);
    }
}

void ScrollView::hideIndicators()
{
    if (m_indicatorFade)
        return; // a flash still holds them
    for (const Ref<View>& bar : m_indicators) {
        if (bar)
            bar->setHidden(true);
    }
}

void ScrollView::flashScrollIndicators()
{
    // A second flash starts the time anew; the older timer would otherwise end it early.
    if (m_indicatorFade)
        m_indicatorFade->invalidate();
    m_indicatorFade = RunLoop::main().scheduleOnce(kIndicatorFlash, [weak = Weak<ScrollView>(this)] {
        if (Ref<ScrollView> view = weak.lock()) {
            // Cleared first, because hideIndicators does nothing while this timer is set. A drag
            // or motion still in progress keeps the bars, and its own end hides them.
            view->m_indicatorFade = nullptr;
            if (!view->m_dragging && !view->isMoving())
                view->hideIndicators();
        }
    });
    showIndicators();
}

void ScrollView::setContentOffset_animated(Point offset, bool animated)
{
    // A motion left running would overwrite the new offset on its next step, so it is stopped
    // first.
    if (!animated) {
        stopMotion();
        setContentOffset(offset);
        return;
    }
    // Already there: any motion stops, and no end of animation is reported.
    if (offset == contentOffset()) {
        stopMotion();
        return;
    }
    startMotion(MotionKind::Animating, offset, kSettleDuration);
}

void ScrollView::scrollRectToVisible_animated(const Rect& rect, bool animated)
{
    Rect b = bounds();
    Point offset = b.origin;
    // Works on one axis. With 320 visible from 100, a rect from 400 to 450 ends 30 points below
    // the view, so the origin becomes 130. A rect starting before the origin, or larger than the
    // view, is aligned at its start instead. One that already fits leaves the origin alone.
    auto axis = [](float& origin, float visible, float lo, float size) {
        if (lo < origin || size > visible)
            origin = lo;
        else if (lo + size > origin + visible)
            origin = lo + size - visible;
    };
    axis(offset.x, b.size.width, rect.origin.x, rect.size.width);
    axis(offset.y, b.size.height, rect.origin.y, rect.size.height);
    setContentOffset_animated(clampedOffset(offset), animated);
}

void ScrollView::scrollToTop()
{
    if (!m_scrollsToTop)
        return;
    Ref<Object> keep;
    if (ScrollViewDelegate* d = liveDelegate(keep); d && !d->scrollViewShouldScrollToTop(*this))
        return;
    // Only y changes, and the top includes the inset. The flag makes finishMotion report the
    // arrival after the animation; a view already at the top reports it at once.
    Point top { contentOffset().x, minimumContentOffset().y };
    m_scrollingToTop = true;
    if (top == contentOffset()) {
        m_scrollingToTop = false;
        if (ScrollViewDelegate* d = liveDelegate(keep))
            d->scrollViewDidScrollToTop(*this);
        return;
    }
    startMotion(MotionKind::Animating, top, kSettleDuration);
}

// Settling counts as decelerating, an animated scroll does not; hitTest relies on this difference.
bool ScrollView::isDecelerating() const
{
    return m_motion.kind == MotionKind::Decelerating || m_motion.kind == MotionKind::Settling;
}

bool ScrollView::touchesShouldCancelInContentView(View&)
{
    return true;
}

// Touches

void ScrollView::fingerCameDown()
{
    // A finger that catches moving content stops it (and touches nothing under it: see hitTest).
    if (isMoving() && m_motion.kind != MotionKind::Animating) {
        // Remembered until this touch ends or is cancelled, so that it does not also count as a
        // tap. An animated scroll stops below without the flag, and its touch reaches the content
        // as usual. The hit test must have run before the motion stops here, as it looks for that
        // motion.
        m_caughtMotion = true;
        stopMotion();
    } else if (m_motion.kind == MotionKind::Animating) {
        stopMotion();
    }
}

View* ScrollView::hitTest_withEvent(Point point, Event* event)
{
    // The normal search runs first, so a point outside the view still hits nothing. Only a hit on
    // content is redirected to the scroll view, and only while it decelerates or settles.
    View* hit = View::hitTest_withEvent(point, event);
    if (hit && hit != this && m_scrollEnabled && isDecelerating())
        return this;
    return hit;
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    if (&recognizer != m_pan.get())
        return true;
    if (!m_scrollEnabled || (!scrollsHorizontally() && !scrollsVertically()))
        return false;
    // A drag mostly along an axis this view cannot scroll is left to a view around it.
    Point moved = m_pan->translationInView(this);
    // In a view that scrolls only vertically, a move of (12, 5) is refused and (5, 12) accepted.
    // An exact diagonal passes, since the comparison is strict.
    if (!scrollsHorizontally() && std::abs(moved.x) > std::abs(moved.y))
        return false;
    if (!scrollsVertically() && std::abs(moved.y) > std::abs(moved.x))
        return false;
    // Content that holds the finger keeps it unless this view may take it.
    for (const Ref<Touch>& touch : recognizer.touches()) {
        View* content = touch->view();
        if (content && content != this && content->isDescendantOfView(*this)
            && (!m_canCancelContentTouches || !touchesShouldCancelInContentView(*content)))
            return false;
    }
    return true;
}

// The finger is located in the superview, because this view's own coordinates shift with each
// offset change and would feed the scrolling back into the drag.
void ScrollView::handlePan(GestureRecognizer&)
{
    Ref<ScrollView> protect { *this };
    const TouchSet& touches = m_pan->touches();
    double time = touches.empty() ? RunLoop::main().now() : touches.front()->timestamp();
    Point location = m_pan->locationInView(superview());
    switch (m_pan->state()) {
    case GestureRecognizerState::Began:
        m_samples.clear();
        m_samples.push_back({ time, location });
        beginDrag(location, time);
        break;
    case GestureRecognizerState::Changed:
        m_samples.push_back({ time, location });
        // Two samples are kept even when the older is out of the window, as a speed needs a pair.
        while (m_samples.size() > 2 && time - m_samples.front().time > kScrollSampleWindow)
            m_samples.pop_front();
        dragTo(location, time);
        break;
    case GestureRecognizerState::Ended:
        // The lift moves the content but adds no sample, so releaseVelocity can measure how long
        // the finger rested after its last move.
        dragTo(location, time);
        endDrag(time);
        break;
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
        // Without samples the release speed is zero, so a cancelled drag throws nothing, yet it
        // still settles from past an edge or between pages. A recogniser that failed before any
        // drag began has nothing to end.
        if (m_dragging) {
            m_samples.clear();
            endDrag(time);
        }
        break;
    case GestureRecognizerState::Possible:
        break;
    }
}

// Touches the content handed up (or that landed on this view itself): the table's
// selection follows them. They go no further up.
void ScrollView::touchesBegan_withEvent(const TouchSet& touches, Event*)
{
    // One content touch is followed at a time; further fingers are ignored until it ends. It is
    // recorded even when it caught moving content, so that its end clears that flag.
    if (touches.empty() || m_contentTouch)
        return;
    m_contentTouch = touches.front();
    if (m_caughtMotion)
        return;
    View* content = m_contentTouch->view() == this ? nullptr : m_contentTouch->view();
    contentTouchBegan(content, m_contentTouch->locationInView(this));
}

// Left empty on purpose of the rule above: the base class would forward the moves to the next
// responder.
void ScrollView::touchesMoved_withEvent(const TouchSet&, Event*)
{
}

void ScrollView::touchesEnded_withEvent(const TouchSet& touches, Event*)
{
    if (!m_contentTouch || std::find(touches.begin(), touches.end(), m_contentTouch) == touches.end())
        return;
    Ref<ScrollView> protect { *this };
    // The touch is cleared before the hook runs, so the hook finds the view ready for a new one.
    // In the next test the flag is reset first, whether or not a drag is on.
    Ref<Touch> touch = std::exchange(m_contentTouch, nullptr);
    if (std::exchange(m_caughtMotion, false) || m_dragging)
        return;
    View* content = touch->view() == this ? nullptr : touch->view();
    contentTapped(content, touch->locationInView(this));
}

void ScrollView::touchesCancelled_withEvent(const TouchSet& touches, Event*)
{
    if (!m_contentTouch || std::find(touches.begin(), touches.end(), m_contentTouch) == touches.end())
        return;
    Ref<ScrollView> protect { *this };
    Ref<Touch> touch = std::exchange(m_contentTouch, nullptr);
    // A touch that caught moving content was not announced to contentTouchBegan, so there is
    // nothing to take back.
    if (std::exchange(m_caughtMotion, false))
        return;
    contentTouchCancelled(touch->view() == this ? nullptr : touch->view());
}

// Dragging

void ScrollView::beginDrag(Point location, double)
{
    // The drag is anchored where it was recognised, so the content does not jump by the distance
    // the finger moved before that.
    m_dragging = true;
    m_touchStart = location;
    m_offsetAtDragStart = contentOffset();
    Ref<Object> keep;
    if (ScrollViewDelegate* d = liveDelegate(keep))
        d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(Point location, double)
{
    if (!m_dragging)
        return;
    // Computed afresh from the anchor rather than from the last offset; otherwise the halving past
    // an edge would compound with each move. From offset 100, a finger going from y = 300 to 250
    // asks for 150.
    Point wanted = m_offsetAtDragStart;
    if (scrollsHorizontally())
        wanted.x -= location.x - m_touchStart.x;
    if (scrollsVertically())
        wanted.y -= location.y - m_touchStart.y;
    setContentOffset(rubberBandedOffset(wanted));
}

Point ScrollView::releaseVelocity(double time) const
{
    if (m_samples.size() < 2)
        return {};
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    // A finger that rested before lifting throws nothing.
    if (time - last.time > kScrollSampleWindow || last.time <= first.time)
        return {};
    // The offset runs against the finger: 30 points upward in 0.1 seconds give +300 points per
    // second. The check above keeps this divisor positive.
    auto dt = float(last.time - first.time);
    Point v { -(last.location.x - first.location.x) / dt, -(last.location.y - first.location.y) / dt };
    if (!scrollsHorizontally())
        v.x = 0;
    if (!scrollsVertically())
        v.y = 0;
    return v;
}

// With pages of 320 and a drag from 0 to 100, a slow release returns to 0, while one at 300 points
// per second goes on to 320. The limit counts from the page where the drag started. The final
// clamp lets a last, partial page rest at the maximum offset instead of a full multiple.
Point ScrollView::pageTarget(Point velocity) const
{
    Size page = bounds().size;
    Point offset = contentOffset();
    auto axis = [](float offsetNow, float startOffset, float size, float speed) {
        if (size <= 0)
            return offsetNow;
        float startPage = std::round(startOffset / size);
        float target = std::round(offsetNow / size);
        if (speed > kPageFlickSpeed)
            target = std::floor(offsetNow / size) + 1;
        else if (speed < -kPageFlickSpeed)
            target = std::ceil(offsetNow / size) - 1;
        // One page at most per flick.
        target = std::clamp(target, startPage - 1, startPage + 1);
        return target * size;
    };
    Point target { axis(offset.x, m_offsetAtDragStart.x, page.width, velocity.x),
        axis(offset.y, m_offsetAtDragStart.y, page.height, velocity.y) };
    return clampedOffset(target);
}

// The speed is read before the samples are cleared, and dragging is off before the delegate hears
// of the end. The motion is chosen first because the delegate is told whether one follows; a
// bounce or page settling counts as well as a throw.
void ScrollView::endDrag(double time)
{
    Point velocity = releaseVelocity(time);
    m_dragging = false;
    m_samples.clear();
    Ref<Object> keep;
    Point offset = contentOffset();
    Point target;
    MotionKind kind = MotionKind::None;
    if (m_pagingEnabled) {
        target = pageTarget(velocity);
        if (target != offset)
            kind = MotionKind::Settling;
    } else if (clampedOffset(offset) != offset) {
        // Past an edge the release speed plays no part: the content goes straight back.
        target = clampedOffset(offset);
        kind = MotionKind::Settling;
    } else if (std::hypot(velocity.x, velocity.y) > kStopSpeed) {
        kind = MotionKind::Decelerating;
    }
    if (ScrollViewDelegate* d = liveDelegate(keep))
        d->scrollViewDidEndDragging_willDecelerate(*this, kind != MotionKind::None);
    if (kind == MotionKind::None) {
        hideIndicators();
        return;
    }
    if (ScrollViewDelegate* d = liveDelegate(keep))
        d->scrollViewWillBeginDecelerating(*this);
    startMotion(kind, target, kSettleDuration, velocity);
}

// Motion

void ScrollView::startMotion(MotionKind kind, Point target, double duration, Point velocity)
{
    // Replaces any motion in progress without reporting its end, and keeps a timer that already
    // runs. The start point is the offset at this moment, after any delegate calls made by
    // endDrag.
    double now = RunLoop::main().now();
    m_motion = Motion {};
    m_motion.kind = kind;
    m_motion.from = contentOffset();
    m_motion.to = target;
    m_motion.velocity = velocity;
    m_motion.start = now;
    m_motion.last = now;
    m_motion.duration = duration;
    if (!m_timer)
        m_timer = RunLoop::main().scheduleRepeating(kStepInterval, *this, &ScrollView::stepMotion);
}

// Silent: the delegate hears of an end only through finishMotion. The cleared timer is what makes
// startMotion schedule a new one.
void ScrollView::stopMotion()
{
    m_motion = Motion {};
    m_scrollingToTop = false;
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void ScrollView::stepMotion()
{
    Ref<ScrollView> protect { *this };
    double now = RunLoop::main().now();
    // Measured from the clock, so a late step covers the whole gap.
    auto dt = float(now - m_motion.last);
    m_motion.last = now;
    switch (m_motion.kind) {
    case MotionKind::None:
        stopMotion();
        return;
    case MotionKind::Decelerating: {
        // Exact over the step: x += v (r^(1000 dt) - 1) / (1000 ln r), v *= r^(1000 dt).
        float k = 1000 * std::log(m_decelerationRate);
        float decay = std::exp(k * dt);
        Point v = m_motion.velocity;
        Point offset = contentOffset();
        offset.x += v.x * (decay - 1) / k;
        offset.y += v.y * (decay - 1) / k;
        v = { v.x * decay, v.y * decay };
        Point clamped = clampedOffset(offset);
        // An offset equal to its clamped value is within range and stays untouched. Past an edge,
        // a bouncing view loses about a third more of its speed in each step of 1/60 second; a
        // view that does not bounce stops at the edge on that axis.
        auto edge = [&](float& position, float bound, float& speed) {
            if (position == bound)
                return;
            if (!m_bounces) {
                position = bound;
                speed = 0;
            } else {
                speed *= std::exp(-kOverscrollDamping * dt);
            }
        };
        edge(offset.x, clamped.x, v.x);
        edge(offset.y, clamped.y, v.y);
        // Stored before the offset changes, because a callback may start another motion whose
        // record must not be overwritten.
        m_motion.velocity = v;
        setContentOffset(offset);
        if (m_motion.kind != MotionKind::Decelerating)
            return; // a delegate moved it elsewhere
        if (std::hypot(v.x, v.y) < kStopSpeed) {
            // Too slow but still past an edge: the same record turns into a settling motion under
            // the same timer, so the delegate gets one end report, after the bounce.
            if (clampedOffset(contentOffset()) != contentOffset()) {
                Point target = clampedOffset(contentOffset());
                m_motion.kind = MotionKind::Settling;
                m_motion.from = contentOffset();
                m_motion.to = target;
                m_motion.start = now;
                m_motion.duration = kSettleDuration;
            } else {
                finishMotion();
            }
        }
        return;
    }
    case MotionKind::Settling:
    case MotionKind::Animating: {
        auto t = float(std::clamp((now - m_motion.start) / m_motion.duration, 0.0, 1.0));
        float e = m_motion.kind == MotionKind::Settling ? scrollEaseOutCubic(t) : scrollEaseInOutCubic(t);
        MotionKind kind = m_motion.kind;
        // The last step uses the target itself, so rounding leaves no remainder.
        Point p = t >= 1 ? m_motion.to
                         : Point { m_motion.from.x + (m_motion.to.x - m_motion.from.x) * e,
                               m_motion.from.y + (m_motion.to.y - m_motion.from.y) * e };
        setContentOffset(p);
        if (t >= 1 && m_motion.kind == kind)
            finishMotion();
        return;
    }
    }
}

void ScrollView::finishMotion()
{
    // Kind and flag are copied since stopMotion clears both. Stopping comes before the callbacks,
    // so the delegate finds the view at rest and a motion it starts there survives.
    MotionKind kind = m_motion.kind;
    bool toTop = m_scrollingToTop;
    stopMotion();
    hideIndicators();
    Ref<Object> keep;
    ScrollViewDelegate* d = liveDelegate(keep);
    if (!d)
        return;
    if (kind == MotionKind::Animating) {
        d->scrollViewDidEndScrollingAnimation(*this);
        if (toTop)
            d->scrollViewDidScrollToTop(*this);
    } else {
        d->scrollViewDidEndDecelerating(*this);
    }
}

} // namespace platform
