/*
 * Turns batches of raw finger changes into touches and hands them to views. A batch updates the
 * touches in m_fingers, gathers them into one event, picks a view for each new finger, sends the
 * event and then drops the fingers that lifted. Delivery runs in phase order and goes through the
 * gesture arbiter, which sees the event first and decides the phase each view hears.
 */
#include "platform/ui/Window.h"
#include "platform/ui/ViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/GestureArbiter.h"

#include <algorithm>

namespace platform {

QV_DEFINE_CLASS(Window, View, builder)
{
}

Window::Window()
    : Window(Rect {})
{
}

Window::Window(const Rect& frame)
    : View(frame)
    , m_gestureArbiter(makeRef<GestureArbiter>())
{
    setWindowRecursively(this);
    Application::sharedApplication().addWindow(*this);
}

Window::~Window()
{
    // Done while the views still have their window; the links back to it are cut next.
    m_gestureArbiter->forgetAll(); // recognisers holding touches would keep their views
    setWindowRecursively(nullptr);
    if (Application* application = Application::existingApplication())
        application->removeWindow(*this);
}

void Window::makeKeyAndVisible()
{
    Application::sharedApplication().makeKeyWindow(*this);
    setHidden(false);
}

bool Window::isKeyWindow() const
{
    Application* application = Application::existingApplication();
    return application && application->keyWindow() == this;
}

bool Window::ignoresNewTouches() const
{
    Application* application = Application::existingApplication();
    return application && application->isIgnoringInteractionEvents();
}

View* Window::viewForNewTouch(Point location, Event* event)
{
    if (ignoresNewTouches())
        return nullptr;
    View* hit = hitTest_withEvent(location, event);
    if (!hit)
        return nullptr;
    for (const auto& [finger, touch] : m_fingers) {
        View* holder = touch->view();
        // A touch has no view if its finger was refused, or came down in this batch and is still
        // waiting for its hit test.
        if (!holder)
            continue;
        // One finger at a time for a view that takes a single touch; an exclusive
        // view shares the screen with no other view's touches.
        if (holder == hit && !hit->isMultipleTouchEnabled())
            return nullptr;
        if (holder != hit && (holder->isExclusiveTouch() || hit->isExclusiveTouch()))
            return nullptr;
    }
    return hit;
}

void Window::handleFingers(const std::vector<FingerChange>& changes, double timestamp)
{
    // Handlers run by sendEvent may let go of the window, yet m_fingers is read again afterwards.
    Ref<Window> protect { *this };
    // Fingers the batch does not mention stay in the event as stationary, a phase sendEvent does
    // not deliver.
    for (auto& [finger, touch] : m_fingers)
        touch->setPhase(TouchPhase::Stationary, timestamp);
    std::vector<std::pair<int64_t, Ref<Touch>>> began;
    for (const FingerChange& change : changes) {
        auto found = m_fingers.find(change.finger);
        if (change.phase == TouchPhase::Began) {
            if (found != m_fingers.end())
                continue;
            auto touch = makeRef<Touch>(*this, change.location, timestamp);
            m_fingers.emplace(change.finger, touch);
            began.emplace_back(change.finger, touch);
            continue;
        }
        if (found == m_fingers.end() || change.phase == TouchPhase::Stationary)
            continue;
        if (change.phase == TouchPhase::Moved)
            found->second->moveTo(change.location, timestamp);
        else
            found->second->setPhase(change.phase, timestamp);
    }
    // Taken before lifted fingers are erased, so the event still lists them with their final
    // phase.
    TouchSet all;
    for (const auto& [finger, touch] : m_fingers)
        all.push_back(touch);
    auto event = makeRef<Event>(std::move(all), timestamp);
    // Hit-tested one by one, so the rules for single and exclusive touches see the
    // fingers that came down earlier in the same event.
    for (auto& [finger, touch] : began)
        touch->setView(viewForNewTouch(touch->locationInView(nullptr), event.get()));
    sendEvent(*event);
    // The iterator is taken after delivery, so a handler that cancelled all touches and emptied
    // the map does no harm here.
    for (auto it = m_fingers.begin(); it != m_fingers.end();) {
        TouchPhase phase = it->second->phase();
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
            it = m_fingers.erase(it);
        else
            ++it;
    }
}

void Window::cancelAllTouches(double timestamp)
{
    // Collected first because handleFingers erases from the map. The location only fills the
    // field: a cancelled change sets the phase and moves nothing.
    std::vector<FingerChange> changes;
    for (const auto& [finger, touch] : m_fingers)
        changes.push_back({ finger, TouchPhase::Cancelled, touch->locationInView(nullptr) });
    if (!changes.empty())
        handleFingers(changes, timestamp);
}

void Window::sendEvent(Event& event)
{
    // Held to the end, since a handler could release the window, and its arbiter with it, before
    // eventDelivered.
    Ref<GestureArbiter> arbiter = m_gestureArbiter;
    arbiter->deliverToRecognizers(event);
    static constexpr TouchPhase kDeliveredPhases[]
        = { TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled };
    // The grouping is made afresh for each phase, after the earlier handlers have run, so the
    // arbiter's latest answer counts. With two fingers beginning on one view and a third on
    // another, the first view gets one call with two touches and the second a call with one.
    for (TouchPhase phase : kDeliveredPhases) {
        // Views in the order their first touch appears; each gets its touches at once.
        std::vector<std::pair<Ref<View>, TouchSet>> byView;
        for (const Ref<Touch>& touch : event.allTouches()) {
            if (arbiter->phaseForView(*touch) != phase || !touch->view())
                continue;
            auto slot = std::find_if(
                byView.begin(), byView.end(), [&](const auto& entry) { return entry.first.get() == touch->view(); });
            if (slot == byView.end())
                byView.emplace_back(Ref<View>(touch->view()), TouchSet { touch });
            else
                slot->second.push_back(touch);
        }
        // The calls start once the grouping is complete, and each entry holds its view, so a
        // handler may remove views from the tree.
        for (auto& [view, touches] : byView) {
            switch (phase) {
            case TouchPhase::Began:
                view->touchesBegan_withEvent(touches, &event);
                break;
            case TouchPhase::Moved:
                view->touchesMoved_withEvent(touches, &event);
                break;
            case TouchPhase::Ended:
                view->touchesEnded_withEvent(touches, &event);
                break;
            default:
                view->touchesCancelled_withEvent(touches, &event);
                break;
            }
        }
    }
    arbiter->eventDelivered(event);
}

} // namespace platform
