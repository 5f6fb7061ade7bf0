/*
 * Tracks one finger's current and previous place in window coordinates and converts either to a
 * view's coordinates on request. moveTo and setPhase advance the touch, and an Event picks out the
 * touches whose remembered view is the one asked about.
 */
#include "platform/ui/Touch.h"

#include "platform/foundation/Format.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

const char* describeTouchPhase(TouchPhase phase)
{
    switch (phase) {
    case TouchPhase::Began:
        return "began";
    case TouchPhase::Moved:
        return "moved";
    case TouchPhase::Stationary:
        return "stationary";
    case TouchPhase::Ended:
        return "ended";
    case TouchPhase::Cancelled:
        return "cancelled";
    }
    return "unknown";
}

Touch::Touch(Window& window, Point windowLocation, double timestamp)
    : m_window(window)
    , m_location(windowLocation)
    , m_previousLocation(windowLocation)
    , m_timestamp(timestamp)
{
}

Window* Touch::window() const
{
    // Held by its tree's owner for as long as the touch is in use; the weak link only
    // guards against a touch kept longer.
    return m_window.lock().get();
}

Point Touch::convertFromWindow(Point p, const View* view) const
{
    // Without a view, or once the window is gone, the point is returned unconverted, in window
    // coordinates.
    Ref<Window> window = m_window.lock();
    if (!view || !window)
        return p;
    return view->convertPoint_fromView(p, window.get());
}

Point Touch::locationInView(const View* view) const
{
    return convertFromWindow(m_location, view);
}

Point Touch::previousLocationInView(const View* view) const
{
    return convertFromWindow(m_previousLocation, view);
}

void Touch::setView(View* view)
{
    m_view = Ref<View>(view);
}

void Touch::moveTo(Point windowLocation, double timestamp)
{
    // Saved before it is overwritten: a touch at (10, 10) moved to (14, 10) reports (10, 10) as
    // its previous location.
    m_previousLocation = m_location;
    m_location = windowLocation;
    m_timestamp = timestamp;
    m_phase = TouchPhase::Moved;
}

// Leaves both locations as they are. A finger that lifts at a new place needs moveTo first,
// because moveTo sets the phase to Moved.
void Touch::setPhase(TouchPhase phase, double timestamp)
{
    m_phase = phase;
    m_timestamp = timestamp;
}

std::string Touch::description() const
{
    return stringWithFormat(
        "<Touch %s at (%g, %g)>", describeTouchPhase(m_phase), double(m_location.x), double(m_location.y));
}

TouchSet Event::touchesForView(const View& view) const
{
    TouchSet found;
    for (const Ref<Touch>& touch : m_touches) {
        // Compares identity, so touches that began on a subview are not included.
        if (touch->view() == &view)
            found.push_back(touch);
    }
    return found;
}

} // namespace platform
