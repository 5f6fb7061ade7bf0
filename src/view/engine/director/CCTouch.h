#pragma once

// One finger on the GL view: where it is now and was at the previous event, in the
// view's coordinates (points, origin top left), its phase and the time of its last
// change. The same object follows the finger from began to ended or cancelled, so
// identity tells touches apart. The window (or a scripted input file) makes and
// updates these and hands them to the GL view in touch sets.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

enum class CCTouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class CCTouch : public platform::Object {
public:
    // Creation: a finger that just came down.
    static Ref<CCTouch> touchWithLocation_timestamp(CGPoint location, double timestamp);
    CCTouch(CGPoint location, double timestamp);

    // State.
    CGPoint locationInView() const { return m_location; }
    CGPoint previousLocationInView() const { return m_previousLocation; }
    CCTouchPhase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }

    // Updates from the window: the current location becomes the previous one.
    void moveToLocation_timestamp(CGPoint location, double timestamp);
    void setPhase_timestamp(CCTouchPhase phase, double timestamp);

    std::string description() const override;

private:
    CGPoint m_location;
    CGPoint m_previousLocation;
    CCTouchPhase m_phase = CCTouchPhase::Began;
    double m_timestamp = 0;
};
