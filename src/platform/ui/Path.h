#pragma once

// A path kept as a list of elements in its own coordinates: built once, added to
// drawing contexts, asked whether it holds a point under either fill rule.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"

#include <vector>

namespace platform {

enum class PathFillRule { Winding, EvenOdd };

class Path final : public Object {
public:
    struct Element {
        enum class Kind { Move, Line, Curve, Close } kind;
        Point points[3];
    };

    static Ref<Path> path() { return makeRef<Path>(); }

    void moveToPoint(Point p);
    void addLineToPoint(Point p);
    void addCurveToPoint(Point control1, Point control2, Point end);
    void addQuadCurveToPoint(Point control, Point end);
    // Angles in radians; clockwise means decreasing angles, as in a y-up space.
    void addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, float radius);
    void addPath(const Path& other);
    void closeSubpath();

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }
    Point currentPoint() const { return m_current; }
    bool containsPoint(Point p, PathFillRule rule) const;

private:
    std::vector<Element> m_elements;
    Point m_current;
    Point m_subpathStart;
    bool m_hasCurrent = false;
};

} // namespace platform
