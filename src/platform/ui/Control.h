#pragma once

// A view that turns touches into events for targets: touch down, drags, touch up
// inside or outside, cancel, value changed and the editing events of text fields.
// Each event has its list of (target, action) pairs, called in the order they were
// added. A finger that strays up to kTouchSlop points outside the bounds still
// counts as inside, so a slightly missed release still presses the control.
// A disabled control takes no touches: they fall to the views below.

#include "platform/ui/View.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace platform {

enum ControlEvents : uint32_t {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x00000fffu,
    ControlEventAllEditingEvents = 0x000f0000u,
    ControlEventAllEvents = 0xffffffffu,
};

// The looks a control keeps per state; normal is none of the flags.
enum ControlState : uint32_t {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

class Control;

// One registration: a target's member function (taking the sender and the event, the
// sender only, or nothing), or a block with no target. The target is not kept alive.
struct ControlAction {
    Weak<Object> target;
    std::function<void(Object& target, Control& sender, Event* event)> call; // with a target
    std::function<void(Control&, Event*)> block; // without one
    std::shared_ptr<const void> method; // identity of the member function
    const std::type_info* methodType = nullptr;
    uint32_t events = 0;

    bool hasTarget(const Object& object) const { return target.address() == &object; }
    bool sameAs(const ControlAction& other) const;

    template <typename T, typename C, typename M> static ControlAction make(T& target, M C::*method)
    {
        static_assert(std::derived_from<T, Object> && std::derived_from<T, C> && std::is_function_v<M>,
            "an action is a member function of an object's class");
        static_assert(std::is_invocable_v<M C::*, C&, Control*,
                          Event*> || std::is_invocable_v<M C::*, C&, Control*> || std::is_invocable_v<M C::*, C&>,
            "an action takes (Control*, Event*), (Control*) or nothing");
        ControlAction entry;
        entry.target = Weak<Object>(static_cast<Object*>(&target));
        entry.call = [method](Object& t, Control& sender, Event* event) {
            C& object = static_cast<T&>(t);
            if constexpr (std::is_invocable_v<M C::*, C&, Control*, Event*>)
                std::invoke(method, object, &sender, event);
            else if constexpr (std::is_invocable_v<M C::*, C&, Control*>)
                std::invoke(method, object, &sender);
            else
                std::invoke(method, object);
        };
        entry.method = std::make_shared<M C::*>(method);
        entry.methodType = &typeid(M C::*);
        entry.sameMethod = [](const void* a, const void* b) {
            return *static_cast<M C::*const*>(a) == *static_cast<M C::*const*>(b);
        };
        return entry;
    }

private:
    bool (*sameMethod)(const void*, const void*) = nullptr;
};

class Control : public View {
    QV_DECLARE_CLASS(Control)
public:
    static constexpr float kTouchSlop = 70;

    using View::View;
    ~Control() override;

    // `method` is void(Control*, Event*), void(Control*) or void() of the target; the
    // target is not kept alive. Adding the same pair again only adds events.
    template <typename T, typename C, typename M>
    void addTarget_action_forControlEvents(T& target, M C::*method, uint32_t events)
    {
        addAction(ControlAction::make(target, method), events);
    }
    template <typename T, typename C, typename M>
    void removeTarget_action_forControlEvents(T& target, M C::*method, uint32_t events)
    {
        removeActions(ControlAction::make(target, method), events);
    }
    // Every action of the target for these events.
    void removeTarget_forControlEvents(const Object& target, uint32_t events);
    // A block (layout files bind their actions this way); removed with removeBlocksForControlEvents.
    void addBlock_forControlEvents(std::function<void(Control&, Event*)> block, uint32_t events);
    void removeBlocksForControlEvents(uint32_t events);
    // Every event with at least one action.
    uint32_t allControlEvents() const;
    size_t actionCountForControlEvent(ControlEvents event) const;

    // Calls each action registered for any of `events`, through sendAction.
    // Overridable: a subclass may add to or filter what a control sends.
    virtual void sendActionsForControlEvents(uint32_t events, Event* event = nullptr);
    // One action; subclasses override to look at every action sent (a click sound).
    virtual void sendAction_forEvent(const ControlAction& action, Event* event);

    // State
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    uint32_t state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    // Tracking hooks: begin answers whether to go on tracking.
    virtual bool beginTrackingWithTouch_withEvent(Touch& touch, Event* event);
    virtual bool continueTrackingWithTouch_withEvent(Touch& touch, Event* event);
    virtual void endTrackingWithTouch_withEvent(Touch* touch, Event* event);
    virtual void cancelTrackingWithEvent(Event* event);

    View* hitTest_withEvent(Point point, Event* event) override;
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;

protected:
    // Called after any of the three state flags changed (redraws by default).
    virtual void stateDidChange() { setNeedsDisplay(); }
    bool pointCountsAsInside(Point point) const;

private:
    void addAction(ControlAction action, uint32_t events);
    void removeActions(const ControlAction& action, uint32_t events);

    std::vector<ControlAction> m_actions;
    Ref<Touch> m_trackingTouch;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
};

// "touchUpInside" and the other names layout files give events; 0 for an unknown name.
uint32_t controlEventNamed(std::string_view name);

} // namespace platform
