/*
 * Slides rows of views out from their start positions and back, and runs several such rows as one
 * unit. A bar works out a target, a duration and a delay per item, starts the animations, and
 * hears from their completions through itemOpened and itemClosed. These pass the news to the
 * container, which notifies its delegate for one chosen bar. The container's open or closed state
 * changes when a toggle starts, and a new toggle is refused while a bar is still animating.
 * One-time setup must come before items or bars are added, because it empties the lists.
 */
#include "view/widgets/QVToolBar.h"

#include "game/model/analytics/QVAnalyticsManager.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ViewAnimation.h"
#include "view/widgets/QVWidgetTutorialHooks.h"

#include <algorithm>

using namespace platform;

QV_DEFINE_CLASS(QVToolBar, LInvisibleView, builder)
{
}
QV_DEFINE_CLASS(QVToolBarContainer, LInvisibleView, builder)
{
}

// ---- QVToolBar

QVToolBar::~QVToolBar() = default;

// Bit 0 blocks a second setup, even one with other arguments. With toggleVisibility the flags
// become 3, otherwise 1. addItem reads bit 1 to decide whether to hide a view, which is another
// reason to call this first.
void QVToolBar::oneTimeInit_toggleVis(Direction direction, bool toggleVisibility)
{
    if (flags & 1u)
        return;
    flags = 1u | (toggleVisibility ? 2u : 0u);
    m_offset = 0;
    m_perElementDuration = 0.1f;
    m_direction = direction;
    m_fixedGlobalOffset = {};
    m_items.clear();
    setBackgroundColor(clearColor());
}

void QVToolBar::igcComplete()
{
    Services::get<QVWidgetTutorialHooks>()->toolBarIgcComplete(*this);
}

// The view's centre at this moment becomes its closed position, so place the view before adding
// it. Moving it afterwards does not change where open and close start or end. The returned entry
// is shared with m_items and can still be adjusted.
QVToolBarEntry& QVToolBar::addItem(View& view)
{
    if (toggleVisibility())
        view.setHidden(true);
    auto entry = makeRef<QVToolBarEntry>();
    entry->view = Ref<View>(&view);
    entry->startCenter = view.center();
    m_items.push_back(entry);
    if (view.superview() != this)
        addSubview(view);
    return *entry;
}

QVToolBarEntry& QVToolBar::addItem_offsetOverride(View& view, Point offset)
{
    // The override replaces both the computed distance and the fixed global offset for this item.
    // Its size still counts towards the distance of the items after it.
    QVToolBarEntry& entry = addItem(view);
    entry.useOffsetOverride = true;
    entry.offsetOverride = offset;
    return entry;
}

void QVToolBar::setContainer(QVToolBarContainer* container)
{
    // Weak because the container holds its bars strongly; a strong reference back would keep both
    // alive forever.
    m_container = Weak<QVToolBarContainer>(container);
}

// A unit vector in view coordinates, where y grows downwards. The zero component cancels the
// distance on the other axis in openCenter.
Point QVToolBar::step() const
{
    switch (m_direction) {
    case 1:
        return { -1, 0 };
    case 2:
        return { 0, 1 };
    case 4:
        return { 1, 0 };
    case 8:
        return { 0, -1 };
    default:
        return { 0, 0 };
    }
}

// Adds the full extents of the earlier items, half of this item's own extent and one gap before
// each item. With widths 40 and 60 and m_offset 10, item 0 gets 20 + 10 = 30 and item 1 gets 40 +
// 10 + 30 + 10 = 90. An index past the end leaves out the half extent.
float QVToolBar::getOffset_orient(size_t index, int orient) const
{
    auto extent = [orient](const QVToolBarEntry& entry) {
        Size size = entry.view->frame().size;
        return orient == 0 ? size.width : size.height;
    };
    float distance = 0;
    for (size_t i = 0; i < index && i < m_items.size(); ++i)
        distance += extent(*m_items[i]) + m_offset;
    if (index < m_items.size())
        distance += extent(*m_items[index]) / 2;
    return distance + m_offset;
}

Point QVToolBar::openCenter(size_t index) const
{
    // The index is not checked here and must be below the item count.
    const QVToolBarEntry& entry = *m_items[index];
    if (entry.useOffsetOverride)
        return { entry.startCenter.x + entry.offsetOverride.x, entry.startCenter.y + entry.offsetOverride.y };
    Point d = step();
    return { entry.startCenter.x + d.x * getOffset_orient(index, 0) + m_fixedGlobalOffset.x,
        entry.startCenter.y + d.y * getOffset_orient(index, 1) + m_fixedGlobalOffset.y };
}

// When visibility toggles, later items start earlier and travel longer, so that all arrive
// together. For three items at 0.1 s each and no global delay, the delays are 0.2, 0.1 and 0 and
// the durations 0.1, 0.2 and 0.3, all ending at 0.3. Otherwise all items move at once for 0.1 s.
float QVToolBar::getOpenAnimState_globalDelay_duration_delay(
    size_t index, float globalDelay, float* duration, float* delay) const
{
    QV_ASSERT(duration && delay, "Must be non-NIL");
    float e = m_perElementDuration;
    auto n = float(m_items.size());
    auto i = float(index);
    if (toggleVisibility()) {
        *duration = e * (i + 1);
        *delay = globalDelay + e * (n - 1 - i);
    } else {
        *duration = e;
        *delay = globalDelay;
    }
    return *delay + *duration;
}

// The stagger runs the other way here: three items at 0.1 s get delays 0, 0.1 and 0.2 and
// durations 0.2, 0.1 and 0, all ending at 0.2. The last item's zero duration is why close has a
// separate path.
float QVToolBar::getCloseAnimState_globalDelay_duration_delay(
    size_t index, float globalDelay, float* duration, float* delay) const
{
    QV_ASSERT(duration && delay, "Must be non-NIL");
    float e = m_perElementDuration;
    auto n = float(m_items.size());
    auto i = float(index);
    if (toggleVisibility()) {
        *duration = e * (n - 1 - i);
        *delay = globalDelay + e * i;
    } else {
        *duration = e;
        *delay = globalDelay;
    }
    return *delay + *duration;
}

// The result is an end time that includes globalDelay, not a length: three toggling items with a
// delay of 0.5 give 0.7. An empty bar gives 0 whatever the delay.
float QVToolBar::totalCloseTime(float globalDelay) const
{
    float latest = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        float duration = 0, delay = 0;
        latest = std::max(latest, getCloseAnimState_globalDelay_duration_delay(i, globalDelay, &duration, &delay));
    }
    return latest;
}

void QVToolBar::open(float globalDelay)
{
    // An empty bar must not be marked as animating, since only an item's completion clears the
    // mark.
    if (m_items.empty())
        return;
    m_animating = true;
    Ref<QVToolBar> protect(this);
    for (size_t i = 0; i < m_items.size(); ++i) {
        float duration = 0, delay = 0;
        getOpenAnimState_globalDelay_duration_delay(i, globalDelay, &duration, &delay);
        Ref<View> view = m_items[i]->view;
        // Each slide begins at the closed position, wherever the view was left.
        view->setCenter(m_items[i]->startCenter);
        if (toggleVisibility())
            view->setHidden(false);
        Point target = openCenter(i);
        // A pending completion does not keep the bar alive, while the view is held until its
        // animation block is released.
        Weak<QVToolBar> weakSelf(this);
        ViewAnimation::animateWithDuration_delay_options_animations_completion(
            duration, delay, ViewAnimationOptionAllowAnimatedContent, [view, target] { view->setCenter(target); },
            [weakSelf, i](bool) {
                if (Ref<QVToolBar> bar = weakSelf.lock())
                    bar->itemOpened(i);
            });
    }
}

void QVToolBar::close(float globalDelay)
{
    if (m_items.empty())
        return;
    m_animating = true;
    for (size_t i = 0; i < m_items.size(); ++i) {
        float duration = 0, delay = 0;
        getCloseAnimState_globalDelay_duration_delay(i, globalDelay, &duration, &delay);
        Ref<View> view = m_items[i]->view;
        Point target = m_items[i]->startCenter;
        Weak<QVToolBar> weakSelf(this);
        // Reached by the last item of a bar that toggles visibility, and so by the sole item of a
        // one-item bar. The view still jumps back if the bar has gone by then; only the bar's
        // bookkeeping is skipped.
        if (duration <= 0) {
            // The last item's close takes no time: it stays open until its moment, then jumps.
            RunLoop::main().scheduleOnce(delay, [weakSelf, view, target, i] {
                view->setCenter(target);
                if (Ref<QVToolBar> bar = weakSelf.lock())
                    bar->itemClosed(i);
            });
            continue;
        }
        ViewAnimation::animateWithDuration_delay_options_animations_completion(
            duration, delay, ViewAnimationOptionAllowAnimatedContent, [view, target] { view->setCenter(target); },
            [weakSelf, i](bool) {
                if (Ref<QVToolBar> bar = weakSelf.lock())
                    bar->itemClosed(i);
            });
    }
}

void QVToolBar::itemOpened(size_t index)
{
    // The completion of the last item alone ends the bar's animating state, whereas the first
    // item's completion informs the tutorial hooks.
    if (index + 1 == m_items.size())
        m_animating = false;
    if (index == 0)
        Services::get<QVWidgetTutorialHooks>()->toolBarAnimateOpen(*this);
    if (Ref<QVToolBarContainer> owner = m_container.lock())
        owner->toolBarAnimationFished_didOpen(*this, true);
}

void QVToolBar::itemClosed(size_t index)
{
    // Hiding waits until the item is back at its start, so the slide itself stays visible.
    if (toggleVisibility() && index < m_items.size())
        m_items[index]->view->setHidden(true);
    if (index + 1 == m_items.size())
        m_animating = false;
    if (Ref<QVToolBarContainer> owner = m_container.lock())
        owner->toolBarAnimationFished_didOpen(*this, false);
}

// ---- QVToolBarContainer

QVToolBarContainer::~QVToolBarContainer() = default;

void QVToolBarContainer::oneTimeInit()
{
    // The guard keeps a repeated call from dropping bars that are already registered.
    if (toolBarContainerFlags & 1u)
        return;
    toolBarContainerFlags |= 1u;
    m_state = 1;
    m_toolBars.clear();
    m_toolBarDelays.clear();
    setBackgroundColor(clearColor());
}

// Bars and delays are pushed together so that one index fits both lists. Registration order
// matters: closing runs through it backwards, and the delegate is notified for the last bar on
// opening and the first on closing.
void QVToolBarContainer::registerToolBar_delay(QVToolBar& bar, float delay)
{
    QV_ASSERT(bar.superview() == this, "Trying to register a toolBar that's not a child!");
    bar.setContainer(this);
    m_toolBars.push_back(Ref<QVToolBar>(&bar));
    m_toolBarDelays.push_back(delay);
}

bool QVToolBarContainer::isAnimating() const
{
    return std::any_of(
        m_toolBars.begin(), m_toolBars.end(), [](const Ref<QVToolBar>& bar) { return bar->animating(); });
}

float QVToolBarContainer::latestStartTime() const
{
    float latest = 0;
    for (float delay : m_toolBarDelays)
        latest = std::max(latest, delay);
    return latest;
}

bool QVToolBarContainer::tryOpen()
{
    // Refusing while any bar moves keeps an opening and a closing from overlapping on the same
    // views.
    if (isAnimating() || m_state != 1)
        return false;
    m_state = 0;
    // The copy keeps the bars alive and the loop steady should the member list change meanwhile.
    std::vector<Ref<QVToolBar>> bars = m_toolBars;
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i]->open(m_toolBarDelays[i]);
    return true;
}

bool QVToolBarContainer::tryClose()
{
    if (isAnimating() || m_state != 0)
        return false;
    m_state = 1;
    std::vector<Ref<QVToolBar>> bars = m_toolBars;
    float start = 0;
    // The bar registered last is closed first, and the start time builds up from bar to bar.
    for (size_t i = bars.size(); i-- > 0;) {
        bars[i]->close(start);
        // The bar's latest end already counts the start it was given.
        start += bars[i]->totalCloseTime(start) + m_toolBarDelays[i];
    }
    return true;
}

void QVToolBarContainer::toggleOpenCloseState()
{
    QVAnalyticsManager::getInstance()->addButtonClick_fromPage("hud_multi_tool", runtimeClassName());
    // While a bar is moving both attempts are refused, so the click is recorded but nothing
    // toggles.
    if (!tryOpen())
        tryClose();
}

void QVToolBarContainer::setHidden(bool hidden)
{
    // Showing the container again does not reopen its bars. Hiding it when already closed starts
    // no animation, since tryClose requires state 0.
    LInvisibleView::setHidden(hidden);
    if (hidden)
        tryClose();
}

void QVToolBarContainer::toolBarAnimationFished_didOpen(QVToolBar& bar, bool opened)
{
    if (m_toolBars.empty())
        return;
    // Reports from the other bars are dropped, so the delegate is called for this bar's items
    // alone.
    QVToolBar* watched = opened ? m_toolBars.back().get() : m_toolBars.front().get();
    if (&bar != watched)
        return;
    // The delegate may let go of the container during the call; the lock below likewise holds the
    // delegate's object until the call returns.
    Ref<QVToolBarContainer> protect(this);
    if (Ref<Object> alive = m_delegateObject.lock())
        m_delegate->toolBarWillToggle(*this);
}

QVToolBarContainerDelegate* QVToolBarContainer::containerDelegate() const
{
    // The raw pointer is handed out only while the weak reference shows its object still exists.
    return m_delegateObject.expired() ? nullptr : m_delegate;
}

void QVToolBarContainer::setContainerDelegate(QVToolBarContainerDelegate* delegate)
{
    // The interface itself carries no reference count, so its lifetime is followed through the
    // Object base of the same instance. Passing null clears both members.
    auto* object = dynamic_cast<Object*>(delegate);
    QV_ASSERT(!delegate || object, "A tool bar container's delegate must be an object");
    m_delegate = object ? delegate : nullptr;
    m_delegateObject = Weak<Object>(object);
}
