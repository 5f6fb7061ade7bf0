/*
 * Turns the phases of touches into gesture states and tells registered targets about them, for a
 * base recogniser and its tap, pan, long-press, pinch and swipe forms. A subclass measures its
 * touches in the touch handlers and calls setState, which asks the delegate and the window's
 * arbiter before a gesture may start, runs the actions, and reports a finish to the arbiter.
 * Positions are kept in window coordinates and converted to a view's only when needed. What a
 * subclass has measured lasts until reset, which resetToPossible calls once the state and the
 * touches are cleared.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureArbiter.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Point gesturePointSum(Point a, Point b)
{
    return { a.x + b.x, a.y + b.y };
}

Point gesturePointDifference(Point a, Point b)
{
    return { a.x - b.x, a.y - b.y };
}

float gestureDistance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A resting finger counts as down: only the ended and cancelled phases rule a touch out.
bool gestureTouchIsDown(const Touch& touch)
{
    return touch.phase() != TouchPhase::Ended && touch.phase() != TouchPhase::Cancelled;
}

bool gestureIsActive(GestureRecognizerState state)
{
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}

// Touches are matched by address, not by position. The result points into the vector, so it holds
// only until the vector changes; null means the touch was not recorded.
const Point* gestureStartOf(const std::vector<std::pair<const Touch*, Point>>& starts, const Touch& touch)
{
    for (const auto& [known, start] : starts) {
        if (known == &touch)
            return &start;
    }
    return nullptr;
}

} // namespace

const char* describeGestureRecognizerState(GestureRecognizerState state)
{
    switch (state) {
    case GestureRecognizerState::Possible:
        return "possible";
    case GestureRecognizerState::Began:
        return "began";
    case GestureRecognizerState::Changed:
        return "changed";
    case GestureRecognizerState::Ended:
        return "ended";
    case GestureRecognizerState::Cancelled:
        return "cancelled";
    case GestureRecognizerState::Failed:
        return "failed";
    }
    return "unknown";
}

// The recogniser -----------------------------------------------------------------

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTargetAction(TargetAction<GestureRecognizer&> action)
{
    // An equal action is kept once, so adding it twice still runs it once for each state change.
    if (std::find(m_targets.begin(), m_targets.end(), action) == m_targets.end())
        m_targets.push_back(std::move(action));
}

void GestureRecognizer::removeTargetAction(const TargetAction<GestureRecognizer&>& action)
{
    std::erase(m_targets, action);
}

// Entries whose target has already gone are dropped along with those of the given target.
void GestureRecognizer::removeTarget(const Object& target)
{
    std::erase_if(m_targets, [&](const auto& entry) { return entry.targetAddress() == &target || entry.expired(); });
}

View* GestureRecognizer::view() const
{
    // The view owns its recognisers; the weak link covers one kept after its view.
    return m_view.lock().get();
}

// Looked up through the view on each call, so it follows a view that changes windows. It is null
// while the recogniser has no view or the view has no window, and callers must check.
GestureArbiter* GestureRecognizer::arbiter() const
{
    View* attached = view();
    Window* window = attached ? attached->window() : nullptr;
    return window ? &window->gestureArbiter() : nullptr;
}

GestureRecognizerDelegate* GestureRecognizer::delegate() const
{
    // m_delegate is a raw pointer; the weak link beside it tells whether it may still be used.
    return m_delegateObject.expired() ? nullptr : m_delegate;
}

void GestureRecognizer::setDelegate(GestureRecognizerDelegate* delegate)
{
    m_delegate = delegate;
    // The delegate interface is cast across to Object because only an Object can be followed
    // weakly.
    m_delegateObject = delegate ? Weak<Object>(dynamic_cast<Object*>(delegate)) : Weak<Object>();
    if (delegate && m_delegateObject.expired())
        m_delegate = nullptr; // not an object: it could not be known to be alive
}

// Disabling in mid-gesture first reports an end: an active gesture is cancelled, and one still
// possible with touches fails. Only then are the touches let go and the state returned to
// possible.
void GestureRecognizer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // The actions run by setState may release the last outside reference to this recogniser.
    Ref<GestureRecognizer> protect { *this };
    m_enabled = enabled;
    if (enabled)
        return;
    if (gestureIsActive(m_state))
        setState(GestureRecognizerState::Cancelled);
    else if (m_state == GestureRecognizerState::Possible && !m_touches.empty())
        setState(GestureRecognizerState::Failed);
    // Looked up after setState, since an action may have moved or detached the view.
    if (GestureArbiter* referee = arbiter())
        referee->forgetRecognizer(*this);
    resetToPossible();
}

// One yes is enough: the other side's delegate is asked only when this side's is absent or
// refuses.
bool GestureRecognizer::recognizesSimultaneouslyWith(GestureRecognizer& other)
{
    // The first delegate call may release the other recogniser, which is used again below.
    Ref<GestureRecognizer> protectOther { other };
    if (GestureRecognizerDelegate* mine = delegate();
        mine && mine->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other))
        return true;
    GestureRecognizerDelegate* theirs = other.delegate();
    return theirs && theirs->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this);
}

bool GestureRecognizer::isFinished() const
{
    return m_state == GestureRecognizerState::Ended || m_state == GestureRecognizerState::Cancelled
        || m_state == GestureRecognizerState::Failed;
}

// The single path for reported state changes. Leaving possible for began or recognised needs an
// enabled recogniser, a willing delegate and the arbiter's consent, asked in that order; one
// refusal turns the request into a failure, which sends no actions. Callers must therefore not
// assume that the state they asked for is the one they got.
void GestureRecognizer::setState(GestureRecognizerState state)
{
    Ref<GestureRecognizer> protect { *this };
    GestureArbiter* referee = arbiter();
    bool starting = m_state == GestureRecognizerState::Possible
        && (state == GestureRecognizerState::Began || state == GestureRecognizerState::Recognized);
    if (starting) {
        GestureRecognizerDelegate* asked = delegate();
        if (!m_enabled || (asked && !asked->gestureRecognizerShouldBegin(*this))
            || (referee && !referee->mayBegin(*this)))
            state = GestureRecognizerState::Failed;
    }
    // A repeated state is dropped, except changed, which must reach the targets on each move.
    if (state == m_state && state != GestureRecognizerState::Changed)
        return;
    m_state = state;
    // Remembered while touches are held, so that a location can still be given after they are
    // dropped.
    if (!m_touches.empty())
        m_lastCentroid = windowCentroid();
    // The arbiter hears of the start before the targets do, so its handling of the other
    // recognisers and views comes ahead of the actions.
    if (starting && state != GestureRecognizerState::Failed && referee)
        referee->recognizerBegan(*this);
    if (state != GestureRecognizerState::Possible && state != GestureRecognizerState::Failed)
        sendActions();
    // The state and the arbiter are read afresh, because an action may have disabled the
    // recogniser or taken its view out of the window.
    if (isFinished()) {
        if (GestureArbiter* now = arbiter())
            now->recognizerFinished(*this);
    }
}

void GestureRecognizer::sendActions()
{
    // A copy is walked because an action may add or remove targets. One removed during the walk is
    // still called this time; one added waits for the next.
    std::vector<TargetAction<GestureRecognizer&>> targets = m_targets;
    bool lost = false;
    for (const auto& target : targets)
        lost |= !target.invoke(*this);
    if (lost)
        std::erase_if(m_targets, [](const auto& entry) { return entry.expired(); });
}

void GestureRecognizer::attachToView(View* view)
{
    if (view == this->view())
        return;
    // This must come before m_view changes, since the arbiter is found through the old view.
    if (GestureArbiter* referee = arbiter())
        referee->forgetRecognizer(*this);
    resetToPossible();
    m_view = view ? Weak<View>(view) : Weak<View>();
}

// Sets the state directly, so no actions run and the arbiter is not told. Callers report a cancel
// or a failure first if one is due.
void GestureRecognizer::resetToPossible()
{
    m_state = GestureRecognizerState::Possible;
    dropTouches();
    reset();
}

void GestureRecognizer::dropTouches()
{
    if (!m_touches.empty())
        m_lastCentroid = windowCentroid();
    m_touches.clear();
}

void GestureRecognizer::ignoreTouch(Touch& touch)
{
    // Erasing the held reference could otherwise destroy the touch before the arbiter is told of
    // it.
    Ref<Touch> protect { touch };
    std::erase_if(m_touches, [&](const Ref<Touch>& held) { return held.get() == &touch; });
    if (GestureArbiter* referee = arbiter())
        referee->stopFollowing(*this, touch);
}

// Averages the touches still down: fingers at (10, 20) and (30, 40) give (20, 30). When all have
// lifted, the lifted ones are averaged instead, so a gesture that ends still has a place. With no
// touches held, the last remembered centroid is returned.
Point GestureRecognizer::windowCentroid() const
{
    Point sum;
    size_t count = 0;
    for (const Ref<Touch>& touch : m_touches) {
        if (gestureTouchIsDown(*touch)) {
            sum = gesturePointSum(sum, windowLocation(*touch));
            ++count;
        }
    }
    if (count == 0) {
        for (const Ref<Touch>& touch : m_touches) {
            sum = gesturePointSum(sum, windowLocation(*touch));
            ++count;
        }
    }
    if (count == 0)
        return m_lastCentroid;
    return { sum.x / float(count), sum.y / float(count) };
}

// A null view asks for window coordinates.
Point GestureRecognizer::locationInView(const View* view) const
{
    Point centroid = windowCentroid();
    return view ? view->convertPoint_fromView(centroid, nullptr) : centroid;
}

Point GestureRecognizer::locationOfTouch_inView(size_t index, const View* view) const
{
    QV_ASSERT(index < m_touches.size(), "Touch index out of range");
    return m_touches[index]->locationInView(view);
}

// Converts both ends of the vector and subtracts them, so the view's offset cancels while its
// scale and rotation remain. In a view drawn at twice its size, a window vector of (10, 0) becomes
// (5, 0).
Point GestureRecognizer::convertVectorToView(Point vector, Point windowOrigin, const View* view)
{
    if (!view)
        return vector;
    Point from = view->convertPoint_fromView(windowOrigin, nullptr);
    Point to = view->convertPoint_fromView(gesturePointSum(windowOrigin, vector), nullptr);
    return gesturePointDifference(to, from);
}

void GestureRecognizer::touchesBegan_withEvent(const TouchSet&, Event*)
{
}
void GestureRecognizer::touchesMoved_withEvent(const TouchSet&, Event*)
{
}
void GestureRecognizer::touchesEnded_withEvent(const TouchSet&, Event*)
{
}
void GestureRecognizer::touchesCancelled_withEvent(const TouchSet&, Event*)
{
}

std::string GestureRecognizer::description() const
{
    return stringWithFormat(
        "<%s %s, %zu touches>", typeid(*this).name(), describeGestureRecognizerState(m_state), m_touches.size());
}

// Views own their recognisers.

void View::addGestureRecognizer(GestureRecognizer& recognizer)
{
    // Leaving the previous view may drop the last reference held elsewhere.
    Ref<GestureRecognizer> keep { recognizer };
    // A recogniser belongs to one view at a time. Removal from the old view also resets it, so no
    // touches come along.
    if (View* previous = recognizer.view(); previous && previous != this)
        previous->removeGestureRecognizer(recognizer);
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), keep) != m_gestureRecognizers.end())
        return;
    m_gestureRecognizers.push_back(keep);
    recognizer.attachToView(this);
}

void View::removeGestureRecognizer(GestureRecognizer& recognizer)
{
    Ref<GestureRecognizer> keep { recognizer };
    auto found = std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), keep);
    if (found == m_gestureRecognizers.end())
        return;
    recognizer.attachToView(nullptr);
    // Searched again by value, not through the earlier iterator, which would be stale if detaching
    // had led to a change in the list.
    std::erase(m_gestureRecognizers, keep);
}

// Tap ------------------------------------------------------------------------------

void TapGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event*)
{
    for (const Ref<Touch>& touch : touches)
        m_starts.emplace_back(touch.get(), windowLocation(*touch));
    // Starts are not removed when a finger lifts, so a finger lifted and put down again counts
    // twice. With two required, a third landing fails the tap even if only two fingers are down.
    if (m_starts.size() > m_touchesRequired)
        setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    for (const Ref<Touch>& touch : touches) {
        const Point* start = gestureStartOf(m_starts, *touch);
        if (start && gestureDistance(*start, windowLocation(*touch)) > kAllowableMovement) {
            setState(GestureRecognizerState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event)
{
    touchesMoved_withEvent(touches, event); // the lift may be somewhere else
    // The movement check just made may have failed the tap.
    if (state() != GestureRecognizerState::Possible)
        return;
    m_lifted += uint32_t(touches.size());
    // The tap waits for the last finger. With two down, the first lift makes m_lifted 1 and
    // returns; the second makes it 2 and decides.
    if (m_lifted < m_starts.size())
        return;
    setState(
        m_starts.size() == m_touchesRequired ? GestureRecognizerState::Recognized : GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesCancelled_withEvent(const TouchSet&, Event*)
{
    setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::reset()
{
    m_starts.clear();
    m_lifted = 0;
}

// Pan ------------------------------------------------------------------------------

size_t PanGestureRecognizer::touchesDown() const
{
    return size_t(std::count_if(
        touches().begin(), touches().end(), [](const Ref<Touch>& touch) { return gestureTouchIsDown(*touch); }));
}

// Keeps a finger that joins or leaves from looking like movement. With one finger at x 100 and
// another landing at 200, the centroid jumps to 150; the origin, the start and the samples all
// shift by 50, so translation and velocity stay as they were. Without samples, the gesture starts
// at the centroid.
void PanGestureRecognizer::fingersChanged()
{
    Point centroid = windowCentroid();
    if (!m_samples.empty()) {
        Point jump = gesturePointDifference(centroid, m_samples.back().second);
        m_origin = gesturePointSum(m_origin, jump);
        m_start = gesturePointSum(m_start, jump);
        for (auto& [time, point] : m_samples)
            point = gesturePointSum(point, jump);
    } else {
        m_origin = m_start = centroid;
    }
}

// Keeps just enough history for the velocity. With a window of 0.1 and samples at 0, 0.05 and 0.2,
// the one at 0 goes and 0.05 stays as the baseline.
void PanGestureRecognizer::sample(double timestamp)
{
    m_samples.emplace_back(timestamp, windowCentroid());
    // The newest sample older than the window stays as the baseline.
    while (m_samples.size() > 2 && m_samples[1].first <= timestamp - kVelocityWindow)
        m_samples.pop_front();
    // Many moves in one instant would otherwise pile up.
    while (m_samples.size() > kMaximumSamples)
        m_samples.pop_front();
}

void PanGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event*)
{
    for (const Ref<Touch>& touch : touches) {
        // Each ignored touch leaves the held list at once, so the count falls and the loop stops
        // ignoring when the maximum is met.
        if (touchesDown() > m_maximumTouches)
            ignoreTouch(*touch);
    }
    // Shifting comes before sampling; the other way round, the new finger's jump would be recorded
    // as travel.
    fingersChanged();
    if (!touches.empty())
        sample(touches.front()->timestamp());
}

void PanGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    // Sampled before setState, because actions read the translation from the last sample. The set
    // must not be empty.
    sample(touches.front()->timestamp());
    if (state() == GestureRecognizerState::Possible) {
        size_t down = touchesDown();
        // Travel is measured from m_start, which setTranslation_inView leaves alone. The origin is
        // not moved when the pan begins, so the first translation already includes the distance
        // covered up to then.
        if (down >= m_minimumTouches && down <= m_maximumTouches
            && gestureDistance(windowCentroid(), m_start) >= kHysteresis)
            setState(GestureRecognizerState::Began);
    } else if (gestureIsActive(state())) {
        setState(GestureRecognizerState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event*)
{
    size_t down = touchesDown();
    if (gestureIsActive(state()) && down < m_minimumTouches) {
        sample(touches.front()->timestamp());
        setState(GestureRecognizerState::Ended);
        return;
    }
    if (state() == GestureRecognizerState::Possible && down == 0) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Fingers left, enough stay: the gesture goes on with the others.
    for (const Ref<Touch>& touch : touches)
        ignoreTouch(*touch);
    fingersChanged();
}

void PanGestureRecognizer::touchesCancelled_withEvent(const TouchSet&, Event*)
{
    setState(gestureIsActive(state()) ? GestureRecognizerState::Cancelled : GestureRecognizerState::Failed);
}

void PanGestureRecognizer::reset()
{
    m_samples.clear();
    m_origin = m_start = {};
}

Point PanGestureRecognizer::translationInView(const View* view) const
{
    Point current = m_samples.empty() ? m_origin : m_samples.back().second;
    return convertVectorToView(gesturePointDifference(current, m_origin), m_origin, view);
}

// Moves the origin, not the samples, so velocity is unaffected. With the centroid at x 150 and no
// view, setting 0 puts the origin at 150, and setting 20 puts it at 130. With a view, the
// subtraction is done in its coordinates and the result is taken back to the window.
void PanGestureRecognizer::setTranslation_inView(Point translation, const View* view)
{
    Point current = m_samples.empty() ? m_origin : m_samples.back().second;
    Point windowTranslation = translation;
    if (view) {
        Point here = view->convertPoint_fromView(current, nullptr);
        Point back = view->convertPoint_toView(gesturePointDifference(here, translation), nullptr);
        windowTranslation = gesturePointDifference(current, back);
    }
    m_origin = gesturePointDifference(current, windowTranslation);
}

// Average speed between the oldest and the newest kept sample. It is zero with fewer than two
// samples or when no time passed between them, which also avoids a division by zero.
Point PanGestureRecognizer::velocityInView(const View* view) const
{
    if (m_samples.size() < 2)
        return {};
    const auto& [t0, p0] = m_samples.front();
    const auto& [t1, p1] = m_samples.back();
    double dt = t1 - t0;
    if (dt <= 0)
        return {};
    Point perSecond { float((p1.x - p0.x) / dt), float((p1.y - p0.y) / dt) };
    return convertVectorToView(perSecond, p1, view);
}

// Long press -----------------------------------------------------------------------

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    // A pending timer would otherwise still be set to call pressHeld on this object.
    stopTimer();
}

void LongPressGestureRecognizer::stopTimer()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

void LongPressGestureRecognizer::pressHeld()
{
    // The timer fires once, so it is let go here; a later press can then schedule a new one.
    m_timer = nullptr;
    if (state() == GestureRecognizerState::Possible && !touches().empty())
        setState(GestureRecognizerState::Began);
}

void LongPressGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event*)
{
    // Extra fingers do not disturb a press already under way, whereas before it begins one too
    // many fails it.
    if (gestureIsActive(state())) {
        for (const Ref<Touch>& touch : touches)
            ignoreTouch(*touch);
        return;
    }
    for (const Ref<Touch>& touch : touches)
        m_starts.emplace_back(touch.get(), windowLocation(*touch));
    if (m_starts.size() > m_touchesRequired) {
        stopTimer();
        setState(GestureRecognizerState::Failed);
    } else if (m_starts.size() == m_touchesRequired && !m_timer) {
        m_timer = RunLoop::main().scheduleOnce(m_minimumPressDuration, *this, &LongPressGestureRecognizer::pressHeld);
    }
}

void LongPressGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    // Once the press has begun, the finger may move any distance; the limit below holds only
    // during the wait.
    if (gestureIsActive(state())) {
        setState(GestureRecognizerState::Changed);
        return;
    }
    for (const Ref<Touch>& touch : touches) {
        const Point* start = gestureStartOf(m_starts, *touch);
        if (start && gestureDistance(*start, windowLocation(*touch)) > kAllowableMovement) {
            stopTimer();
            setState(GestureRecognizerState::Failed);
            return;
        }
    }
}

// One lifted finger is enough to end an active press, or to fail one whose time has not yet come.
void LongPressGestureRecognizer::touchesEnded_withEvent(const TouchSet&, Event*)
{
    stopTimer();
    setState(gestureIsActive(state()) ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::touchesCancelled_withEvent(const TouchSet&, Event*)
{
    stopTimer();
    setState(gestureIsActive(state()) ? GestureRecognizerState::Cancelled : GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::reset()
{
    stopTimer();
    m_starts.clear();
}

// Pinch ----------------------------------------------------------------------------

float PinchGestureRecognizer::distance() const
{
    const Touch* pair[2] = {};
    size_t found = 0;
    for (const Ref<Touch>& touch : touches()) {
        if (found < 2 && gestureTouchIsDown(*touch))
            pair[found++] = touch.get();
    }
    if (found < 2)
        return m_startDistance;
    return gestureDistance(windowLocation(*pair[0]), windowLocation(*pair[1]));
}

// Takes the present scale as the base, so a new pair of fingers carries on from it.
void PinchGestureRecognizer::pinchStarted()
{
    m_paired = true;
    m_startDistance = std::max(distance(), 1.0f); // two fingers on one spot would scale without bound
    m_scaleBase = m_scale;
}

// Measures again from the present finger distance. If the fingers are 150 apart when the scale is
// set to 1, moving to 180 gives 1.2. Before there is a pair, only the scale and its base change.
void PinchGestureRecognizer::setScale(float scale)
{
    m_scale = scale;
    m_scaleBase = scale;
    if (m_paired)
        m_startDistance = std::max(distance(), 1.0f);
}

void PinchGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event*)
{
    for (const Ref<Touch>& touch : touches) {
        size_t down = size_t(std::count_if(this->touches().begin(), this->touches().end(),
            [](const Ref<Touch>& held) { return gestureTouchIsDown(*held); }));
        if (down > 2)
            ignoreTouch(*touch);
    }
    // m_paired keeps later touches from restarting the measurement. The time is noted here for the
    // velocity.
    if (!m_paired && numberOfTouches() == 2) {
        pinchStarted();
        m_lastTime = touches.front()->timestamp();
    }
}

void PinchGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    if (!m_paired)
        return;
    float current = distance();
    double now = touches.front()->timestamp();
    if (state() == GestureRecognizerState::Possible) {
        // Small changes in distance do not start a pinch. The scale is still measured from the
        // start distance, so a pinch from 100 that begins at 120 reports 1.2 at once.
        if (std::fabs(current - m_startDistance) < kHysteresis)
            return;
        m_scale = m_scaleBase * current / m_startDistance;
        m_velocity = 0;
        m_lastTime = now;
        setState(GestureRecognizerState::Began);
        return;
    }
    float scale = m_scaleBase * current / m_startDistance;
    // The velocity needs the previous scale, so it comes before m_scale is updated. Going from 1.0
    // to 1.1 in 0.05 gives 2. Events with the same timestamp keep the earlier velocity.
    if (now > m_lastTime)
        m_velocity = float((scale - m_scale) / (now - m_lastTime));
    m_scale = scale;
    m_lastTime = now;
    setState(GestureRecognizerState::Changed);
}

void PinchGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event*)
{
    if (gestureIsActive(state())) {
        setState(GestureRecognizerState::Ended);
        return;
    }
    // Before the pinch begins, a lift only breaks the pair: the finger that stays can pair with a
    // new one. With none left, the pinch fails.
    for (const Ref<Touch>& touch : touches)
        ignoreTouch(*touch);
    m_paired = false;
    if (numberOfTouches() == 0)
        setState(GestureRecognizerState::Failed);
}

void PinchGestureRecognizer::touchesCancelled_withEvent(const TouchSet&, Event*)
{
    setState(gestureIsActive(state()) ? GestureRecognizerState::Cancelled : GestureRecognizerState::Failed);
}

void PinchGestureRecognizer::reset()
{
    m_scale = 1;
    m_scaleBase = 1;
    m_startDistance = 0;
    m_velocity = 0;
    m_paired = false;
}

// Swipe ----------------------------------------------------------------------------

void SwipeGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event*)
{
    // Once the required fingers are down and timed, one more landing fails the swipe.
    if (m_started || numberOfTouches() > m_touchesRequired) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Fingers may land one after another; place and time are taken when the last required one
    // arrives.
    if (numberOfTouches() == m_touchesRequired) {
        m_started = true;
        m_start = windowCentroid();
        m_startTime = touches.front()->timestamp();
    }
}

void SwipeGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    if (!m_started)
        return;
    // The time limit is checked as the fingers move, not by a timer.
    if (touches.front()->timestamp() - m_startTime > kMaximumDuration) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Measured in the view's own coordinates, so directions follow a rotated view.
    Point travel = convertVectorToView(gesturePointDifference(windowCentroid(), m_start), m_start, view());
    struct Way {
        uint32_t direction;
        float along, across;
    };
    // Each row gives the travel along its direction and the travel across it, with y growing
    // downwards. For (60, 20), right has 60 along and 20 across, while left has -60 and cannot
    // reach the minimum.
    const Way ways[] = {
        { SwipeGestureRecognizerDirectionRight, travel.x, travel.y },
        { SwipeGestureRecognizerDirectionLeft, -travel.x, travel.y },
        { SwipeGestureRecognizerDirectionDown, travel.y, travel.x },
        { SwipeGestureRecognizerDirectionUp, -travel.y, travel.x },
    };
    for (const Way& way : ways) {
        // The drift across may be at most half the travel along. At 60 along, 20 across passes and
        // 40 does not.
        if ((m_direction & way.direction) && way.along >= kMinimumDistance
            && std::fabs(way.across) <= way.along * 0.5f) {
            setState(GestureRecognizerState::Recognized);
            return;
        }
    }
}

void SwipeGestureRecognizer::touchesEnded_withEvent(const TouchSet&, Event*)
{
    // A swipe is recognised while the fingers move, so a lift before that means it did not happen.
    setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesCancelled_withEvent(const TouchSet&, Event*)
{
    setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::reset()
{
    m_started = false;
    m_start = {};
    m_startTime = 0;
}

} // namespace platform
