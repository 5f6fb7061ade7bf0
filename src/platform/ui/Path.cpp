/*
 * Records a path as a list of moves, lines, curves and closes, and answers whether a point lies
 * inside it. The building methods share the current point and the start of the open subpath: each
 * step continues from the first, and closing returns to the second. Arcs, ellipses and quadratic
 * curves are turned into cubic curves, so containsPoint has just four kinds of element to replay
 * into Cairo.
 */
#include "platform/ui/Path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

void Path::moveToPoint(Point p)
{
    m_elements.push_back({ Element::Kind::Move, { p } });
    m_current = m_subpathStart = p;
    m_hasCurrent = true;
}

void Path::addLineToPoint(Point p)
{
    // With nothing to draw from, the point becomes the start of a subpath.
    if (!m_hasCurrent) {
        moveToPoint(p);
        return;
    }
    m_elements.push_back({ Element::Kind::Line, { p } });
    m_current = p;
}

void Path::addCurveToPoint(Point control1, Point control2, Point end)
{
    if (!m_hasCurrent)
        moveToPoint(control1);
    m_elements.push_back({ Element::Kind::Curve, { control1, control2, end } });
    m_current = end;
}

void Path::addQuadCurveToPoint(Point control, Point end)
{
    Point start = m_hasCurrent ? m_current : control;
    // The cubic form of a quadratic curve has its controls two thirds of the way from each end to
    // the single control. From (0,0) by (3,3) to (6,0) they are (2,2) and (4,2). With no current
    // point, the curve starts at the control.
    Point c1 { start.x + 2.0f / 3 * (control.x - start.x), start.y + 2.0f / 3 * (control.y - start.y) };
    Point c2 { end.x + 2.0f / 3 * (control.x - end.x), end.y + 2.0f / 3 * (control.y - end.y) };
    addCurveToPoint(c1, c2, end);
}

void Path::addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise)
{
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    float sweep = endAngle - startAngle;
    // Increasing angles unless clockwise; a sweep is at most one turn.
    if (!clockwise) {
        // Brings the end angle round to the asked direction. From 0 to -90 degrees without
        // clockwise becomes a sweep of 270; from 0 to 90 with clockwise becomes -270.
        while (sweep < 0)
            sweep += kTurn;
        sweep = std::min(sweep, kTurn);
    } else {
        while (sweep > 0)
            sweep -= kTurn;
        sweep = std::max(sweep, -kTurn);
    }
    Point start { center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle) };
    // An arc continues the open subpath with a straight line to its start; addRoundedRect gets its
    // edges this way.
    if (m_hasCurrent)
        addLineToPoint(start);
    else
        moveToPoint(start);
    // Bezier quarter-arcs (at most 90 degrees each).
    int segments = std::max(1, int(std::ceil(std::fabs(sweep) / (kTurn / 4) - 1e-4f)));
    // The small amount taken off before rounding up keeps a quarter turn that rounding made
    // slightly too large as one curve. A full turn gives four curves, and a sweep of zero still
    // gives one.
    float step = sweep / float(segments);
    // Length of the control arms for a unit circle, about 0.5523 for a quarter turn. It is
    // negative for a negative sweep, which points the arms the other way.
    float k = 4.0f / 3 * std::tan(step / 4);
    float a = startAngle;
    for (int i = 0; i < segments; ++i) {
        float b = a + step;
        Point p0 { center.x + radius * std::cos(a), center.y + radius * std::sin(a) };
        Point p3 { center.x + radius * std::cos(b), center.y + radius * std::sin(b) };
        // The arms lie along the tangents, (-sin, cos) at each end, so neighbouring curves join
        // smoothly.
        Point c1 { p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a) };
        Point c2 { p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b) };
        m_elements.push_back({ Element::Kind::Curve, { c1, c2, p3 } });
        m_current = p3;
        a = b;
    }
}

void Path::addRect(const Rect& r)
{
    moveToPoint(r.origin);
    addLineToPoint({ r.origin.x + r.size.width, r.origin.y });
    addLineToPoint({ r.origin.x + r.size.width, r.origin.y + r.size.height });
    addLineToPoint({ r.origin.x, r.origin.y + r.size.height });
    closeSubpath();
}

void Path::addEllipseInRect(const Rect& r)
{
    constexpr float k = 0.5522848f; // control distance of a quarter circle
    float cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
    float rx = r.size.width / 2, ry = r.size.height / 2;
    // Starts its own subpath at the rightmost point; the four quarter curves then meet at the ends
    // of the axes.
    moveToPoint({ cx + rx, cy });
    addCurveToPoint({ cx + rx, cy + k * ry }, { cx + k * rx, cy + ry }, { cx, cy + ry });
    addCurveToPoint({ cx - k * rx, cy + ry }, { cx - rx, cy + k * ry }, { cx - rx, cy });
    addCurveToPoint({ cx - rx, cy - k * ry }, { cx - k * rx, cy - ry }, { cx, cy - ry });
    addCurveToPoint({ cx + k * rx, cy - ry }, { cx + rx, cy - k * ry }, { cx + rx, cy });
    closeSubpath();
}

void Path::addRoundedRect(const Rect& r, float radius)
{
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    // At most half the shorter side, so corners cannot overlap: a 100 by 40 rectangle asked for 30
    // gets 20, and its short sides become half circles.
    radius = std::clamp(radius, 0.0f, std::min(r.size.width, r.size.height) / 2);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    float x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    moveToPoint({ x0 + radius, y0 });
    // With y growing downwards, the corners go top right, bottom right, bottom left, top left.
    // Each arc starts where the next edge ends, so the order matters.
    addArc({ x1 - radius, y0 + radius }, radius, -kQuarter, 0, false);
    addArc({ x1 - radius, y1 - radius }, radius, 0, kQuarter, false);
    addArc({ x0 + radius, y1 - radius }, radius, kQuarter, 2 * kQuarter, false);
    addArc({ x0 + radius, y0 + radius }, radius, 2 * kQuarter, 3 * kQuarter, false);
    closeSubpath();
}

void Path::addPath(const Path& other)
{
    if (&other == this) {
        // A vector cannot insert a range of its own elements, since growing may move them; hence
        // the copy. The current point stays right, as the repeated part ends where the path did.
        std::vector<Element> copy = m_elements;
        m_elements.insert(m_elements.end(), copy.begin(), copy.end());
        return;
    }
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
    m_current = other.m_current;
    m_subpathStart = other.m_subpathStart;
    m_hasCurrent = other.m_hasCurrent || m_hasCurrent;
}

void Path::closeSubpath()
{
    if (!m_hasCurrent)
        return;
    m_elements.push_back({ Element::Kind::Close, {} });
    // The current point remains set, so a line added after closing starts from the subpath's first
    // point.
    m_current = m_subpathStart;
}

bool Path::containsPoint(Point p, PathFillRule rule) const
{
    // Cairo answers for its own path; a scratch context of no size holds it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    // Cairo's fill test ignores the surface's size and treats open subpaths as closed. The path is
    // replayed on each call, so the cost grows with its length.
    cairo_t* cr = cairo_create(surface);
    for (const Element& e : m_elements) {
        switch (e.kind) {
        case Element::Kind::Move:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Element::Kind::Line:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Element::Kind::Curve:
            cairo_curve_to(
                cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            break;
        case Element::Kind::Close:
            cairo_close_path(cr);
            break;
        }
    }
    // The rule decides overlaps, so it has to be set before the test: where two shapes drawn in
    // the same direction overlap, even-odd says outside and winding says inside.
    cairo_set_fill_rule(cr, rule == PathFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = cairo_in_fill(cr, p.x, p.y);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return inside;
}

} // namespace platform
