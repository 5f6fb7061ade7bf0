/*
 * Turns touches on a view into control events and runs the actions registered for them. The touch
 * methods follow one finger from press to release or cancel, updating the inside, tracking and
 * highlight flags before they send a mask of events. Sending picks the registered entries whose
 * mask shares a bit with it and calls each one's block or its weakly held target. Disabling the
 * control ends a press under way as a cancel. Adding and sending actions assert the main thread.
 */
#include "platform/ui/Control.h"

#include "platform/foundation/MainThread.h"

#include <algorithm>

namespace platform {

QV_DEFINE_CLASS(Control, View, builder)
{
    // Given as getter and setter pairs, so a write by name has the setter's effects: setting
    // enabled to false also ends a press.
    builder.property("enabled", &Control::isEnabled, &Control::setEnabled);
    builder.property("selected", &Control::isSelected, &Control::setSelected);
    builder.property("highlighted", &Control::isHighlighted, &Control::setHighlighted);
}

// Entries match on target address, method type and method. A block entry has no call, so it equals
// nothing, not even itself. The methods are compared only once their types are known to be equal.
bool ControlAction::sameAs(const ControlAction& other) const
{
    if (!call || !other.call)
        return false;
    if (target.address() != other.target.address() || methodType != other.methodType || !methodType)
        return false;
    return *methodType == *other.methodType && sameMethod(method.get(), other.method.get());
}

// Exact, case-sensitive match. An unknown name gives 0, which addAction ignores.
uint32_t controlEventNamed(std::string_view name)
{
    static constexpr std::pair<std::string_view, uint32_t> kNames[] = {
        { "touchDown", ControlEventTouchDown },
        { "touchDownRepeat", ControlEventTouchDownRepeat },
        { "touchDragInside", ControlEventTouchDragInside },
        { "touchDragOutside", ControlEventTouchDragOutside },
        { "touchDragEnter", ControlEventTouchDragEnter },
        { "touchDragExit", ControlEventTouchDragExit },
        { "touchUpInside", ControlEventTouchUpInside },
        { "touchUpOutside", ControlEventTouchUpOutside },
        { "touchCancel", ControlEventTouchCancel },
        { "valueChanged", ControlEventValueChanged },
        { "editingDidBegin", ControlEventEditingDidBegin },
        { "editingChanged", ControlEventEditingChanged },
        { "editingDidEnd", ControlEventEditingDidEnd },
        { "editingDidEndOnExit", ControlEventEditingDidEndOnExit },
    };
    for (const auto& [n, event] : kNames) {
        if (n == name)
            return event;
    }
    return 0;
}

Control::~Control() = default;

void Control::addAction(ControlAction action, uint32_t events)
{
    QV_ASSERT_MAIN_THREAD();
    if (events == 0)
        return;
    // The same target and method keep one entry: added for touchDown and then for touchUpInside,
    // it holds both bits and still runs once per send. Blocks cannot be compared, so one added
    // twice runs twice.
    if (action.call) {
        for (ControlAction& existing : m_actions) {
            if (existing.sameAs(action)) {
                existing.events |= events;
                return;
            }
        }
    }
    action.events = events;
    m_actions.push_back(std::move(action));
}

// Clears only the given bits; an entry goes once its mask is 0. Because matching uses sameAs,
// passing a block action removes nothing.
void Control::removeActions(const ControlAction& action, uint32_t events)
{
    for (ControlAction& existing : m_actions) {
        if (existing.sameAs(action))
            existing.events &= ~events;
    }
    std::erase_if(m_actions, [](const ControlAction& a) { return a.events == 0; });
}

void Control::removeTarget_forControlEvents(const Object& target, uint32_t events)
{
    for (ControlAction& existing : m_actions) {
        if (existing.call && existing.hasTarget(target))
            existing.events &= ~events;
    }
    std::erase_if(m_actions, [](const ControlAction& a) { return a.events == 0; });
}

void Control::addBlock_forControlEvents(std::function<void(Control&, Event*)> block, uint32_t events)
{
    if (!block)
        return;
    ControlAction action;
    action.block = std::move(block);
    addAction(std::move(action), events);
}

// Blocks have no identity to remove them by, so this takes the events from every block, whoever
// added it.
void Control::removeBlocksForControlEvents(uint32_t events)
{
    for (ControlAction& existing : m_actions) {
        if (existing.block)
            existing.events &= ~events;
    }
    std::erase_if(m_actions, [](const ControlAction& a) { return a.events == 0; });
}

uint32_t Control::allControlEvents() const
{
    uint32_t all = 0;
    for (const ControlAction& action : m_actions) {
        // An entry whose target has died stays in the list until the next send sweeps it out, so
        // it is left out here.
        if (!action.call || !action.target.expired())
            all |= action.events;
    }
    return all;
}

size_t Control::actionCountForControlEvent(ControlEvents event) const
{
    return size_t(std::count_if(m_actions.begin(), m_actions.end(),
        [&](const ControlAction& a) { return (a.events & event) != 0 && (!a.call || !a.target.expired()); }));
}

// An entry runs once per send however many bits match: one registered for both drag inside and
// drag enter gets a single call when a move sends the two together. An action removed during the
// pass still runs in it; one added waits for the next send.
void Control::sendActionsForControlEvents(uint32_t events, Event* event)
{
    QV_ASSERT_MAIN_THREAD();
    // An action may remove actions, or the control itself: walk a copy and keep the control.
    Ref<Control> protect { *this };
    std::vector<ControlAction> pass;
    for (const ControlAction& action : m_actions) {
        if (action.events & events)
            pass.push_back(action);
    }
    for (const ControlAction& action : pass)
        sendAction_forEvent(action, event);
    std::erase_if(m_actions, [](const ControlAction& a) { return a.call && a.target.expired(); });
}

void Control::sendAction_forEvent(const ControlAction& action, Event* event)
{
    if (action.block) {
        action.block(*this, event);
        return;
    }
    // Locked only when its turn comes, so a target that died earlier in the pass is skipped, and
    // this one stays alive until its call returns.
    if (Ref<Object> target = action.target.lock())
        action.call(*target, *this, event);
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled && m_trackingTouch) {
        // The finger stays down, but the press is over.
        Ref<Control> protect { *this };
        // Cleared first, so later moves, or the end, of this finger are ignored by the touch
        // methods.
        m_trackingTouch = nullptr;
        if (m_tracking)
            cancelTrackingWithEvent(nullptr);
        m_tracking = false;
        m_touchInside = false;
        // Set directly, not through setHighlighted, so that the call below reports both changes at
        // once.
        m_highlighted = false;
        sendActionsForControlEvents(ControlEventTouchCancel, nullptr);
    }
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

uint32_t Control::state() const
{
    uint32_t s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

// Edges count as inside: with bounds from 0 to 100 across, x may run from -kTouchSlop to 100 +
// kTouchSlop. The margin serves moves and releases; a press counts as inside without this test.
bool Control::pointCountsAsInside(Point p) const
{
    Rect b = bounds();
    return p.x >= b.minX() - kTouchSlop && p.x <= b.maxX() + kTouchSlop && p.y >= b.minY() - kTouchSlop
        && p.y <= b.maxY() + kTouchSlop;
}

// Returning false stops the later tracking hooks for this touch, but the highlight and the events
// still follow the finger.
bool Control::beginTrackingWithTouch_withEvent(Touch&, Event*)
{
    return true;
}

bool Control::continueTrackingWithTouch_withEvent(Touch&, Event*)
{
    return true;
}

void Control::endTrackingWithTouch_withEvent(Touch*, Event*)
{
}

void Control::cancelTrackingWithEvent(Event*)
{
}

View* Control::hitTest_withEvent(Point point, Event* event)
{
    // Ends the search before View's own, so the subviews of a disabled control are not found
    // either.
    if (!m_enabled)
        return nullptr;
    return View::hitTest_withEvent(point, event);
}

void Control::touchesBegan_withEvent(const TouchSet& touches, Event* event)
{
    if (touches.empty() || m_tracking || !m_enabled)
        return;
    Ref<Control> protect { *this };
    m_trackingTouch = touches.front();
    m_touchInside = true;
    m_tracking = beginTrackingWithTouch_withEvent(*m_trackingTouch, event);
    setHighlighted(true);
    uint32_t events = ControlEventTouchDown;
    if (m_trackingTouch->tapCount() > 1)
        events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events, event);
}

void Control::touchesMoved_withEvent(const TouchSet& touches, Event* event)
{
    if (!m_trackingTouch || std::find(touches.begin(), touches.end(), m_trackingTouch) == touches.end())
        return;
    Ref<Control> protect { *this };
    bool wasInside = m_touchInside;
    m_touchInside = pointCountsAsInside(m_trackingTouch->locationInView(this));
    // Runs on each move, but stateDidChange follows only when the finger crosses the margin.
    setHighlighted(m_touchInside);
    if (m_tracking)
        m_tracking = continueTrackingWithTouch_withEvent(*m_trackingTouch, event);
    uint32_t events = m_touchInside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    // Crossing adds to the drag event: going from inside to outside sends drag outside and drag
    // exit in one mask.
    if (wasInside != m_touchInside)
        events |= m_touchInside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(events, event);
}

void Control::touchesEnded_withEvent(const TouchSet& touches, Event* event)
{
    if (!m_trackingTouch || std::find(touches.begin(), touches.end(), m_trackingTouch) == touches.end())
        return;
    Ref<Control> protect { *this };
    // The member is emptied before the hook and the actions run, so one that disables the control
    // does not also send a cancel. The local reference keeps the touch for the rest of the method.
    Ref<Touch> touch = std::exchange(m_trackingTouch, nullptr);
    // Measured afresh, since the finger may have moved after the last move event; this decides
    // between up inside and up outside.
    m_touchInside = pointCountsAsInside(touch->locationInView(this));
    if (m_tracking)
        endTrackingWithTouch_withEvent(touch.get(), event);
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(m_touchInside ? ControlEventTouchUpInside : ControlEventTouchUpOutside, event);
    m_touchInside = false;
}

// Sends no up event, and the finger's position is not looked at.
void Control::touchesCancelled_withEvent(const TouchSet& touches, Event* event)
{
    if (!m_trackingTouch || std::find(touches.begin(), touches.end(), m_trackingTouch) == touches.end())
        return;
    Ref<Control> protect { *this };
    m_trackingTouch = nullptr;
    if (m_tracking)
        cancelTrackingWithEvent(event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel, event);
}

} // namespace platform
