/*
 * Shows a stack of subviews one at a time on a one-second game timer, and scrolls a view slowly to
 * its end until it is touched. Entries and timings are linked by tag: each added view gets the
 * index of its timing. Entries are therefore added before start, which shows entry 0, and
 * timerFired then hides one entry and shows the next.
 */
#include "view/widgets/QVCycleView.h"

#include "base/core/LGameTimer.h"
#include "platform/foundation/Assert.h"
#include "platform/ui/ViewAnimation.h"

using namespace platform;

QV_DEFINE_CLASS(QVCycleView, platform::View, builder)
{
}
QV_DEFINE_CLASS(QVUIScrollView, platform::ScrollView, builder)
{
}

QVCycleView::QVCycleView()
{
    setTag(-1);
}

QVCycleView::QVCycleView(const Rect& frame)
    : View(frame)
{
    setTag(-1);
}

QVCycleView::~QVCycleView()
{
    // The view registered itself by reference, so it has to be taken off the timer before it goes.
    // start registers only when there are two or more timings.
    if (m_listening)
        LGameTimer::sharedTimer()->removeTimerListener(*this);
}

void QVCycleView::addCycleEntry_timing(View& view, int32_t seconds)
{
    view.setTag(int64_t(m_timings.size()));
    m_timings.push_back(seconds);
    view.setHidden(true);
    addSubview(view);
}

void QVCycleView::setTiming_forAddedView(int32_t seconds, const View& view)
{
    bool added = view.superview() == this && view.tag() >= 0 && size_t(view.tag()) < m_timings.size();
    QV_ASSERT(added, "Could not find timing!");
    m_timings[size_t(view.tag())] = seconds;
}

void QVCycleView::start()
{
    QV_ASSERT(!wasStarted(), "Cycle view was already started!");
    m_currentEntry = 0;
    flags |= 1u;
    m_timeIntoCurrentEntry = 0;
    // Entries are found by their tags (the view's own tag is -1).
    for (const Ref<View>& child : subviews())
        if (child->tag() == 0)
            child->setHidden(false);
    if (m_timings.size() > 1) {
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
        m_listening = true;
    }
}

// Counts ticks and ignores the elapsed time, which works because start asks for one tick a second.
// With timings 3 and 5, the third tick switches to entry 1 and the fifth after that goes back to
// entry 0. Nothing moves while the subview count differs from the timing count, so an extra
// subview stops the cycle.
void QVCycleView::timerFired(float)
{
    ++m_timeIntoCurrentEntry;
    size_t count = subviews().size();
    if (count == 0 || count != m_timings.size())
        return;
    int32_t timing = m_timings[size_t(m_currentEntry)];
    if (timing < 0 || m_timeIntoCurrentEntry < timing)
        return;
    m_timeIntoCurrentEntry = 0;
    for (const Ref<View>& child : subviews()) {
        if (child->tag() == m_currentEntry)
            child->setHidden(true);
    }
    m_currentEntry = int32_t((size_t(m_currentEntry) + 1) % count);
    for (const Ref<View>& child : subviews()) {
        if (child->tag() == m_currentEntry)
            child->setHidden(false);
    }
}

void QVUIScrollView::startAutoScrolling()
{
    Ref<QVUIScrollView> self(this);
    // The end of the content, on the tablet too, whose menus are the phone's shown doubled.
    float y = contentSize().height - bounds().size.height;
    float x = contentOffset().x;
    // Content 900 high in bounds of 400 ends at offset 500. User interaction stays allowed so that
    // touchesBegan can arrive during the three seconds.
    ViewAnimation::transitionWithView_duration_options_animations_completion(
        *this, 3.0, ViewAnimationOptionAllowUserInteraction,
        [self, x, y] {
            self->setContentOffset({ x, y });
        },
        [](bool) {});
}

void QVUIScrollView::touchesBegan_withEvent(const TouchSet& touches, Event* event)
{
    Ref<QVUIScrollView> self(this);
    Point here = contentOffset();
    // Animating to where it is stops the slow scroll there.
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        0.01, 0, ViewAnimationOptionBeginFromCurrentState, [self, here] { self->setContentOffset(here); }, nullptr);
    ScrollView::touchesBegan_withEvent(touches, event);
}
