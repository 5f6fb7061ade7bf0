#pragma once

// A window's referee between gesture recognisers and views. It hands each new
// touch to the recognisers of the view it landed on and of that view's
// superviews (the deepest first, each view's in the order they were added),
// passes every later phase of the touch to those still following it, and keeps
// from the views the touches a recogniser took, cancelling them on the views that
// already had them. Owned by its window. Main-thread only.

#include "platform/ui/GestureRecognizer.h"

#include <optional>
#include <vector>

namespace platform {

class Window;

class GestureArbiter final : public Object {
public:
    // Before the views: new touches are gathered, then every recogniser gets its touches.
    void deliverToRecognizers(Event& event);
    // The phase in which the touch goes to its view now; none when a recogniser took it.
    std::optional<TouchPhase> phaseForView(const Touch& touch) const;
    // After the views: which touches they have had; lifted touches are forgotten and
    // recognisers left without touches settle.
    void eventDelivered(Event& event);

    // From the recognisers.
    bool mayBegin(GestureRecognizer& recognizer);
    void recognizerBegan(GestureRecognizer& recognizer);
    void recognizerFinished(GestureRecognizer& recognizer);
    void stopFollowing(GestureRecognizer& recognizer, const Touch& touch);
    // A recogniser disabled or detached: it follows nothing any more.
    void forgetRecognizer(GestureRecognizer& recognizer);
    // The window goes away: every recogniser lets go of its touches.
    void forgetAll();

    size_t followedTouchCount() const { return m_records.size(); }

private:
    struct TouchRecord {
        Ref<Touch> touch;
        std::vector<Ref<GestureRecognizer>> recognizers;
        bool viewHasTouch = false; // its view got the began phase
        bool withheld = false; // a recogniser took it from the view
    };
    TouchRecord* recordFor(const Touch& touch);
    const TouchRecord* recordFor(const Touch& touch) const;
    void gather(TouchRecord& record);
    void noteRecognizer(GestureRecognizer& recognizer);
    void settle();

    std::vector<TouchRecord> m_records;
    // Recognisers that follow touches or hold those of a finished gesture.
    std::vector<Ref<GestureRecognizer>> m_recognizers;
    Event* m_currentEvent = nullptr;
};

} // namespace platform
