/*
 * Builds gradients from optional colours and outlines with rounded corners. The gradient code
 * turns its stops into RGB before handing them to the platform. The outline code works out one
 * fillet per vertex and strings the arcs together; the rectangle functions pass to the polygon
 * code when some corner is to stay square, and otherwise draw four quarter arcs directly.
 */
#include "view/uilib/CoreGraphicsSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::Color;
using platform::ColorSpaceModel;
using platform::Point;

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

float directionOf(Point v)
{
    float angle = std::atan2(v.y, v.x);
    if (angle < 0)
        angle += kTwoPi;
    // A tiny negative angle plus 2π can round to 2π itself in float; this brings it back to 0 and
    // keeps the range half open.
    if (angle >= kTwoPi)
        angle -= kTwoPi;
    return angle;
}

float lengthOf(Point v)
{
    return std::hypot(v.x, v.y);
}

} // namespace

Ref<platform::Gradient> createGradientWithColors(
    const std::vector<std::optional<Color>>& colors, const std::vector<float>* locations)
{
    if (colors.empty())
        return {};
    std::vector<Color> stops;
    stops.reserve(colors.size());
    for (const std::optional<Color>& color : colors) {
        if (!color) {
            stops.push_back(Color { 0, 0, 0, 1 });
            continue;
        }
        // One colour that cannot be converted rejects the whole gradient, so callers have to cope
        // with an empty result.
        if (!color->canProvideRGBComponents())
            return {};
        Color rgb = *color;
        // A grey colour keeps its level in red, so 0.4 becomes (0.4, 0.4, 0.4) with the alpha
        // unchanged.
        if (rgb.model == ColorSpaceModel::Monochrome)
            rgb = Color { color->red, color->red, color->red, color->alpha };
        rgb.model = ColorSpaceModel::RGB;
        stops.push_back(rgb);
    }
    std::vector<float> at;
    // Surplus locations are cut off here. A list that is too short is then dropped entirely, since
    // stops and locations must pair up one to one.
    if (locations)
        at.assign(locations->begin(), locations->begin() + std::min(locations->size(), stops.size()));
    if (at.size() != stops.size())
        at.clear();
    return platform::Gradient::gradientWithColors(std::move(stops), std::move(at));
}

Ref<platform::Gradient> createGradientWithTwoColors(std::optional<Color> startColor, std::optional<Color> endColor)
{
    std::vector<float> locations { 0, 1 };
    return createGradientWithColors({ startColor, endColor }, &locations);
}

RoundedCornerArc computeRoundedCornerArc(Point p0, Point p1, Point p2, float r)
{
    Point a { p0.x - p1.x, p0.y - p1.y };
    Point b { p2.x - p1.x, p2.y - p1.y };
    float la = lengthOf(a), lb = lengthOf(b);
    RoundedCornerArc arc;
    if (la <= 0 || lb <= 0) {
        // A vertex repeated: no corner to round.
        arc.center = p1;
        arc.tangentToNext = p1;
        return arc;
    }
    // Rounding can push the quotient just past 1 or -1, where acos would give NaN.
    double cosine = std::clamp(double(a.x * b.x + a.y * b.y) / (double(la) * lb), -1.0, 1.0);
    double theta = std::acos(cosine);
    double tau = std::tan(std::numbers::pi / 2 - theta / 2);
    // The distance from the vertex to each tangent point. A right angle gives tau = 1 and so t =
    // r; a straight line gives about 0. When the edges fold back on each other tau explodes, and r
    // is used instead.
    double t = std::fabs(std::trunc(tau)) > 100000 || !std::isfinite(tau) ? r : r * tau;
    Point t0 { float(p1.x + a.x * t / la), float(p1.y + a.y * t / la) };
    Point t2 { float(p1.x + b.x * t / lb), float(p1.y + b.y * t / lb) };
    // Direction of travel into the corner. It vanishes when the tangent point falls on the vertex,
    // as on a straight line, so the incoming edge supplies it then.
    Point u { p1.x - t0.x, p1.y - t0.y };
    float lu = lengthOf(u);
    if (lu > 0)
        u = { u.x / lu, u.y / lu };
    else
        u = { -a.x / la, -a.y / la };
    // The centre lies r to the side of the incoming edge. For (0,0), (10,0), (10,10) and r = 2 the
    // tangent points are (8,0) and (10,2), the centre is (8,2), and the arc runs from 3π/2 to 0.
    arc.center = { t0.x + r * -u.y, t0.y + r * u.x };
    arc.startAngle = directionOf({ t0.x - arc.center.x, t0.y - arc.center.y });
    arc.endAngle = directionOf({ t2.x - arc.center.x, t2.y - arc.center.y });
    arc.tangentToNext = t2;
    return arc;
}

void addRoundedPolygonToPath(
    platform::Path& path, const std::vector<Point>& v, float radius, const std::vector<bool>* flags)
{
    size_t n = v.size();
    if (n == 0)
        return;
    bool perCorner = flags && flags->size() == n;
    auto rounded = [&](size_t i) { return radius > 0 && (!perCorner || (*flags)[i]); };
    // The last pass of the loop draws the arc of vertex 0, so the path has to begin where that arc
    // ends.
    if (rounded(0) && n >= 3)
        path.moveToPoint(computeRoundedCornerArc(v[n - 1], v[0], v[1 % n], radius).tangentToNext);
    else
        path.moveToPoint(v[0]);
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        // Fewer than three vertices enclose no corner, so they are joined by plain lines whatever
        // the flags say.
        if (rounded(j) && n >= 3) {
            RoundedCornerArc arc = computeRoundedCornerArc(v[i], v[j], v[(i + 2) % n], radius);
            path.addArc(arc.center, radius, arc.startAngle, arc.endAngle, false);
        } else {
            path.addLineToPoint(v[j]);
        }
    }
    path.closeSubpath();
}

void addRoundedRectWithCornersToPath(
    platform::Path& path, const platform::Rect& r, float radius, const std::vector<bool>* flags)
{
    if (radius <= 0) {
        path.addRect(r);
        return;
    }
    // The polygon route is needed just for a mix of corners; four true flags, or a list of another
    // length, give the simple rounded rectangle.
    if (flags && flags->size() == 4
        && std::any_of(flags->begin(), flags->end(), [](bool rounded) { return !rounded; })) {
        // The vertices are listed in the order of the flags, so the two must be changed together.
        addRoundedPolygonToPath(path,
            { { r.minX(), r.minY() }, { r.maxX(), r.minY() }, { r.maxX(), r.maxY() }, { r.minX(), r.maxY() } }, radius,
            flags);
        return;
    }
    addRoundedRectToPath(path, r, radius);
}

void addRoundedRectToPath(platform::Path& path, const platform::Rect& r, float radius)
{
    if (radius == 0) {
        path.addRect(r);
        return;
    }
    constexpr float pi = std::numbers::pi_v<float>;
    path.moveToPoint({ r.minX() + radius, r.minY() });
    // No straight edges are added between the arcs: the outline relies on addArc joining the
    // current point to the start of the arc.
    path.addArc({ r.maxX() - radius, r.minY() + radius }, radius, 3 * pi / 2, 0, false);
    path.addArc({ r.maxX() - radius, r.maxY() - radius }, radius, 0, pi / 2, false);
    path.addArc({ r.minX() + radius, r.maxY() - radius }, radius, pi / 2, pi, false);
    path.addArc({ r.minX() + radius, r.minY() + radius }, radius, pi, 3 * pi / 2, false);
}

void addRoundedRectToContext(platform::GraphicsContext& context, const platform::Rect& rect, float radius)
{
    auto path = platform::Path::path();
    addRoundedRectToPath(*path, rect, radius);
    // addRoundedRectToPath leaves its arcs open, so the left edge is closed here.
    path->closeSubpath();
    context.addPath(*path);
}
