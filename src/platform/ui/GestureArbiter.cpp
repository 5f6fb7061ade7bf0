/*
 * Decides which gesture recognisers follow a touch and whether the touch's view still hears of it.
 * For an event, deliverToRecognizers runs first, phaseForView then says what a view may be told,
 * and eventDelivered closes the event. The shared state is one record per touch, listing its
 * recognisers and two flags: withheld from the view, and already seen by the view. A recogniser
 * that begins comes back through recognizerBegan, which ends its rivals and cancels the touches in
 * the views.
 */
#include "platform/ui/GestureArbiter.h"

#include "platform/foundation/MainThread.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace platform {

namespace {

// A finger that rests without moving still counts as down; only Ended and Cancelled do not.
bool arbiterTouchIsDown(const Touch& touch)
{
    return touch.phase() != TouchPhase::Ended && touch.phase() != TouchPhase::Cancelled;
}

bool arbiterLists(const std::vector<Ref<GestureRecognizer>>& list, const GestureRecognizer& recognizer)
{
    return std::any_of(
        list.begin(), list.end(), [&](const Ref<GestureRecognizer>& entry) { return entry.get() == &recognizer; });
}

} // namespace

// The pointer leads into m_records, so it is good only until a record is added or erased.
GestureArbiter::TouchRecord* GestureArbiter::recordFor(const Touch& touch)
{
    for (TouchRecord& record : m_records) {
        if (record.touch.get() == &touch)
            return &record;
    }
    return nullptr;
}

const GestureArbiter::TouchRecord* GestureArbiter::recordFor(const Touch& touch) const
{
    return const_cast<GestureArbiter*>(this)->recordFor(touch);
}

void GestureArbiter::noteRecognizer(GestureRecognizer& recognizer)
{
    if (!arbiterLists(m_recognizers, recognizer))
        m_recognizers.emplace_back(recognizer);
}

// Walks from the touched view up through its superviews, so the recognisers of inner views come
// first in the record and are called first. The candidates are copied before anything is asked of
// them, because a delegate may change a view's recogniser list during the walk.
void GestureArbiter::gather(TouchRecord& record)
{
    Ref<Touch> touch = record.touch;
    std::vector<Ref<GestureRecognizer>> candidates;
    for (View* view = touch->view(); view; view = view->superview()) {
        for (const Ref<GestureRecognizer>& recognizer : view->gestureRecognizers())
            candidates.push_back(recognizer);
    }
    for (const Ref<GestureRecognizer>& recognizer : candidates) {
        if (!recognizer->isEnabled())
            continue;
        if (recognizer->isFinished()) {
            // A finished gesture takes no new finger until its own have lifted.
            const TouchSet& held = recognizer->touches();
            if (std::any_of(held.begin(), held.end(), [](const Ref<Touch>& t) { return arbiterTouchIsDown(*t); }))
                continue;
            recognizer->resetToPossible();
        }
        if (GestureRecognizerDelegate* delegate = recognizer->delegate();
            delegate && !delegate->gestureRecognizer_shouldReceiveTouch(*recognizer, *touch))
            continue;
        // The delegate may have disabled it or taken it off its view.
        if (!recognizer->isEnabled() || !recognizer->view())
            continue;
        // Following is noted in three places: the record decides who gets the touch, the
        // recogniser's own list says which fingers it holds, and m_recognizers lets settle find it
        // later.
        record.recognizers.push_back(recognizer);
        recognizer->m_touches.push_back(touch);
        noteRecognizer(*recognizer);
    }
}

void GestureArbiter::deliverToRecognizers(Event& event)
{
    QV_ASSERT_MAIN_THREAD();
    // Recognisers call out to other code, which may drop the last outside reference to this
    // arbiter.
    Ref<GestureArbiter> protect { *this };
    // recognizerBegan uses this event for the views' cancel calls. The previous value is put back
    // at the end, so a delivery nested in another leaves the outer one's event in place.
    Event* outer = std::exchange(m_currentEvent, &event);
    for (const Ref<Touch>& touch : event.allTouches()) {
        // A touch that already has a record is not gathered again, and one without a view gets no
        // record, so no recogniser follows it.
        if (touch->phase() != TouchPhase::Began || recordFor(*touch) || !touch->view())
            continue;
        m_records.push_back(TouchRecord { touch, {}, false, false });
        gather(m_records.back());
    }
    static constexpr TouchPhase kRecognizerPhases[]
        = { TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled };
    // The phases run in this fixed order, whatever the order of the touches: if finger 1 lifts and
    // finger 2 lands in the same event, a recogniser following both hears of finger 2's start
    // before finger 1's end.
    for (TouchPhase phase : kRecognizerPhases) {
        // Each recogniser gets its touches of one phase at once, in the order it first follows one.
        std::vector<std::pair<Ref<GestureRecognizer>, TouchSet>> groups;
        // Recognisers and touches are copied into groups before any is called, since the calls can
        // change the records' lists.
        for (const TouchRecord& record : m_records) {
            if (record.touch->phase() != phase)
                continue;
            for (const Ref<GestureRecognizer>& recognizer : record.recognizers) {
                auto slot = std::find_if(groups.begin(), groups.end(),
                    [&](const auto& group) { return group.first.get() == recognizer.get(); });
                if (slot == groups.end())
                    groups.emplace_back(recognizer, TouchSet { record.touch });
                else
                    slot->second.push_back(record.touch);
            }
        }
        for (auto& group : groups) {
            const auto& recognizer = group.first; // named: lambdas capture no structured bindings
            auto& touches = group.second;
            // What an earlier recogniser decided may have taken touches from this one.
            std::erase_if(touches, [&](const Ref<Touch>& touch) {
                const TouchRecord* record = recordFor(*touch);
                return !record || !arbiterLists(record->recognizers, *recognizer);
            });
            if (touches.empty() || recognizer->isFinished())
                continue;
            switch (phase) {
            case TouchPhase::Began:
                recognizer->touchesBegan_withEvent(touches, &event);
                break;
            case TouchPhase::Moved:
                recognizer->touchesMoved_withEvent(touches, &event);
                break;
            case TouchPhase::Ended:
                recognizer->touchesEnded_withEvent(touches, &event);
                break;
            default:
                recognizer->touchesCancelled_withEvent(touches, &event);
                break;
            }
        }
    }
    m_currentEvent = outer;
}

std::optional<TouchPhase> GestureArbiter::phaseForView(const Touch& touch) const
{
    // A withheld touch gives no phase at all, its ending included; a touch without a record passes
    // with its own phase.
    const TouchRecord* record = recordFor(touch);
    if (record && record->withheld)
        return std::nullopt;
    return touch.phase();
}

void GestureArbiter::eventDelivered(Event& event)
{
    // The flag is set only now, after the views had their turn. If a recogniser begins in the very
    // event that brings the finger down, the flag is still false and the view gets no cancel for a
    // touch it never saw.
    for (const Ref<Touch>& touch : event.allTouches()) {
        if (TouchRecord* record = recordFor(*touch); record && !record->withheld && touch->view())
            record->viewHasTouch = true;
    }
    Ref<GestureArbiter> protect { *this };
    settle();
    // Records of lifted fingers last until here, so phaseForView could still hold back their Ended
    // phase during this event.
    std::erase_if(m_records, [](const TouchRecord& record) { return !arbiterTouchIsDown(*record.touch); });
}

void GestureArbiter::settle()
{
    // A copy, because finished recognisers are erased from m_recognizers inside the loop.
    std::vector<Ref<GestureRecognizer>> pass = m_recognizers;
    for (const Ref<GestureRecognizer>& recognizer : pass) {
        bool following = std::any_of(m_records.begin(), m_records.end(), [&](const TouchRecord& record) {
            return arbiterTouchIsDown(*record.touch) && arbiterLists(record.recognizers, *recognizer);
        });
        if (!following && !recognizer->isFinished()) {
            // Its fingers are gone without a decision: a possible gesture fails, one in progress is cancelled.
            recognizer->setState(recognizer->state() == GestureRecognizerState::Possible
                    ? GestureRecognizerState::Failed
                    : GestureRecognizerState::Cancelled);
        }
        if (recognizer->isFinished()) {
            const TouchSet& held = recognizer->touches();
            // With two fingers held and one lifted, a finished recogniser stays listed and keeps
            // its touches; gather refuses it new fingers by the same test.
            if (std::none_of(held.begin(), held.end(), [](const Ref<Touch>& t) { return arbiterTouchIsDown(*t); })) {
                // The state stays readable; the touches (which hold their views) are let go.
                recognizer->dropTouches();
                std::erase_if(m_recognizers, [&](const auto& entry) { return entry.get() == recognizer.get(); });
            }
        }
    }
}

// Only recognisers that share a finger can block each other: one in Began or Changed on the same
// touch refuses this one unless the two may run together, while one on another finger has no say.
bool GestureArbiter::mayBegin(GestureRecognizer& recognizer)
{
    for (const Ref<Touch>& touch : recognizer.touches()) {
        const TouchRecord* record = recordFor(*touch);
        if (!record)
            continue;
        std::vector<Ref<GestureRecognizer>> others = record->recognizers;
        for (const Ref<GestureRecognizer>& other : others) {
            if (other.get() == &recognizer)
                continue;
            bool active
                = other->state() == GestureRecognizerState::Began || other->state() == GestureRecognizerState::Changed;
            if (active && !recognizer.recognizesSimultaneouslyWith(*other))
                return false;
        }
    }
    return true;
}

// Works in three steps: collect the losers and the views to cancel, end the losers, then tell the
// views. Collecting comes first because the later calls can change the records being walked.
void GestureArbiter::recognizerBegan(GestureRecognizer& recognizer)
{
    Ref<GestureArbiter> protect { *this };
    TouchSet taken = recognizer.touches();
    std::vector<Ref<GestureRecognizer>> losers;
    std::vector<std::pair<Ref<View>, TouchSet>> cancelled;
    for (const Ref<Touch>& touch : taken) {
        TouchRecord* record = recordFor(*touch);
        if (!record)
            continue;
        for (const Ref<GestureRecognizer>& other : record->recognizers) {
            if (other.get() != &recognizer && !arbiterLists(losers, *other)
                && !recognizer.recognizesSimultaneouslyWith(*other))
                losers.push_back(other);
        }
        if (!recognizer.cancelsTouchesInView() || record->withheld)
            continue;
        // Set before the view is told and not cleared afterwards, so a second recogniser beginning
        // on this touch skips it and the view is cancelled once.
        record->withheld = true;
        if (!record->viewHasTouch || !touch->view())
            continue;
        // Touches are grouped by view, so a view with two taken fingers gets one call with both.
        auto slot = std::find_if(
            cancelled.begin(), cancelled.end(), [&](const auto& entry) { return entry.first.get() == touch->view(); });
        if (slot == cancelled.end())
            cancelled.emplace_back(Ref<View>(touch->view()), TouchSet { touch });
        else
            slot->second.push_back(touch);
    }
    for (const Ref<GestureRecognizer>& loser : losers) {
        // Ending an earlier loser may already have finished this one.
        if (loser->isFinished())
            continue;
        loser->setState(loser->state() == GestureRecognizerState::Possible ? GestureRecognizerState::Failed
                                                                           : GestureRecognizerState::Cancelled);
    }
    if (cancelled.empty())
        return;
    // Outside an event (a timer began the gesture) the views hear of it in an event of their own.
    Ref<Event> own;
    Event* event = m_currentEvent;
    if (!event) {
        TouchSet all;
        for (const TouchRecord& record : m_records)
            all.push_back(record.touch);
        // Carries the touches of all records, not just the taken ones, and the time of the first
        // taken touch. The reference is declared outside this block so the event lives through the
        // calls below.
        own = makeRef<Event>(std::move(all), taken.empty() ? 0 : taken.front()->timestamp());
        event = own.get();
    }
    for (auto& [view, touches] : cancelled)
        view->touchesCancelled_withEvent(touches, event);
}

// Takes the recogniser off the touches' records only; it stays in m_recognizers with its touches
// until settle finds its fingers lifted.
void GestureArbiter::recognizerFinished(GestureRecognizer& recognizer)
{
    for (TouchRecord& record : m_records)
        std::erase_if(record.recognizers, [&](const auto& entry) { return entry.get() == &recognizer; });
}

// If this was the last finger down that it followed, the next settle fails or cancels it.
void GestureArbiter::stopFollowing(GestureRecognizer& recognizer, const Touch& touch)
{
    if (TouchRecord* record = recordFor(touch))
        std::erase_if(record->recognizers, [&](const auto& entry) { return entry.get() == &recognizer; });
}

void GestureArbiter::forgetRecognizer(GestureRecognizer& recognizer)
{
    // The lists cleared below may hold the last references to the recogniser.
    Ref<GestureRecognizer> protect { recognizer };
    recognizerFinished(recognizer);
    std::erase_if(m_recognizers, [&](const auto& entry) { return entry.get() == &recognizer; });
}

// Drops all tracking without changing a recogniser's state or sending the views a cancel. The list
// is moved out first, so m_recognizers is already empty while the touches are let go.
void GestureArbiter::forgetAll()
{
    std::vector<Ref<GestureRecognizer>> pass = std::move(m_recognizers);
    m_recognizers.clear();
    for (const Ref<GestureRecognizer>& recognizer : pass)
        recognizer->dropTouches();
    m_records.clear();
}

} // namespace platform
