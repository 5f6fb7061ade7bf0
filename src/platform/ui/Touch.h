#pragma once

// A finger on the screen, from the moment it comes down until it lifts or is
// cancelled. It keeps its identity across events, remembers the view it first
// landed on (every later phase goes to that view) and keeps its locations in the
// coordinates of its window, converted on request.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <vector>

namespace platform {

class View;
class Window;

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

const char* describeTouchPhase(TouchPhase phase);

class Touch final : public Object {
public:
    Touch(Window& window, Point windowLocation, double timestamp);

    TouchPhase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    int32_t tapCount() const { return m_tapCount; }
    // The view the touch began on; none when it landed on no view (or was refused).
    View* view() const { return m_view.get(); }
    Window* window() const;

    // Locations in `view`'s coordinates; none means the window's.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;

    // For the event source and the window.
    void setView(View* view);
    void moveTo(Point windowLocation, double timestamp);
    void setPhase(TouchPhase phase, double timestamp);
    void setTapCount(int32_t count) { m_tapCount = count; }

    std::string description() const override;

private:
    Point convertFromWindow(Point p, const View* view) const;

    Weak<Window> m_window;
    Ref<View> m_view;
    Point m_location;
    Point m_previousLocation;
    TouchPhase m_phase = TouchPhase::Began;
    double m_timestamp;
    int32_t m_tapCount = 1;
};

using TouchSet = std::vector<Ref<Touch>>;

// The touches of one moment: every finger down, changed or not.
class Event final : public Object {
public:
    Event(TouchSet touches, double timestamp)
        : m_touches(std::move(touches))
        , m_timestamp(timestamp)
    {
    }

    const TouchSet& allTouches() const { return m_touches; }
    TouchSet touchesForView(const View& view) const;
    double timestamp() const { return m_timestamp; }

private:
    TouchSet m_touches;
    double m_timestamp;
};

} // namespace platform
