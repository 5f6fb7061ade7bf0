/*
 * Animates views without changing their real values. A layer reads and writes its view's own
 * properties as the model, and the presentation state is a copy of that model with the running
 * animations laid over it in the order they were added. One process-wide engine holds the animated
 * layers, the delegate calls still to make, the open transactions and the subview changes of the
 * current pass. Its timer fires at the next begin or end, when processAnimations() queues the
 * calls, delivers them and sets the timer again. Transitions take another path: they act on
 * subviews, through effectForSubview() and leavingViews().
 */
#include "platform/ui/Layer.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {
constexpr double kLayerDefaultDuration = 0.25;
} // namespace

// A transaction level: its settings and the animations added while it was open.
struct LayerTransactionLevel final : Object {
    bool disableActions = false;
    // Used by animations added inside this level that have no duration of their own.
    double duration = kLayerDefaultDuration;
    // Moved out before it is called, so it runs at most once.
    std::function<void()> completion;
    // Raised when an animation is added, and lowered when its stop call is delivered rather than
    // when that call is queued.
    int32_t outstanding = 0; // animations added inside that have not stopped
    bool committed = false;
    bool implicit = false; // opened by a setting made outside begin/commit; ends with the run-loop pass
};

namespace {

// Values as lists of numbers, so that every kind interpolates the same way. A
// transform becomes translation, scale and angle, so that turns interpolate as turns.
struct LayerComponents {
    // Five slots fit the widest kind, a transform; count says how many are in use and is 0 for a
    // value of no kind.
    float v[5] = {};
    int count = 0;
};

struct LayerTransformParts {
    float tx = 0, ty = 0, sx = 1, sy = 1, angle = 0;
};

// The x scale is the length of the first row and the angle its direction; the y scale is the
// determinant over the x scale, so a mirrored matrix gets a negative one. For a=0, b=2, c=-2, d=0
// this gives scales 2 and 2 and a quarter turn. Shear has no slot here and is lost when the parts
// are composed again.
LayerTransformParts layerDecompose(const AffineTransform& t)
{
    LayerTransformParts p;
    p.tx = t.tx;
    p.ty = t.ty;
    p.sx = std::hypot(t.a, t.b);
    if (p.sx > 0) {
        p.angle = std::atan2(t.b, t.a);
        p.sy = (t.a * t.d - t.b * t.c) / p.sx;
    } else {
        // With an x scale of zero the first row has no direction, so the angle comes from the
        // second row.
        p.sy = std::hypot(t.c, t.d);
        p.angle = p.sy > 0 ? std::atan2(-t.c, t.d) : 0.0f;
    }
    return p;
}

AffineTransform layerCompose(const LayerTransformParts& p)
{
    // Scale first, then turn, then move: this is the order layerDecompose() assumes. Moving last
    // keeps tx and ty free of the scale and the turn.
    return AffineTransform::scale(p.sx, p.sy)
        .concat(AffineTransform::rotation(p.angle))
        .concat(AffineTransform::translation(p.tx, p.ty));
}

LayerComponents layerComponentsOf(const AnimationValue& value)
{
    LayerComponents c;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, float>) {
                c.v[0] = v;
                c.count = 1;
            } else if constexpr (std::is_same_v<T, Point>) {
                c.v[0] = v.x;
                c.v[1] = v.y;
                c.count = 2;
            } else if constexpr (std::is_same_v<T, Size>) {
                c.v[0] = v.width;
                c.v[1] = v.height;
                c.count = 2;
            } else if constexpr (std::is_same_v<T, Rect>) {
                c.v[0] = v.origin.x;
                c.v[1] = v.origin.y;
                c.v[2] = v.size.width;
                c.v[3] = v.size.height;
                c.count = 4;
            } else if constexpr (std::is_same_v<T, AffineTransform>) {
                LayerTransformParts p = layerDecompose(v);
                if (value.turn()) {
                    // The stated turn, whole: the matrix only knows it within half a circle.
                    constexpr float kCircle = 6.28318530718f;
                    // Adds whole circles until the angle is nearest the stated turn. For a stated
                    // full turn the matrix says 0 and the result is about 6.283, so interpolating
                    // from 0 spins once instead of standing still.
                    p.angle += kCircle * std::round((*value.turn() - p.angle) / kCircle);
                }
                c.v[0] = p.tx;
                c.v[1] = p.ty;
                c.v[2] = p.sx;
                c.v[3] = p.sy;
                c.v[4] = p.angle;
                c.count = 5;
            } else if constexpr (std::is_same_v<T, Color>) {
                c.v[0] = v.red;
                c.v[1] = v.green;
                c.v[2] = v.blue;
                c.v[3] = v.alpha;
                c.count = 4;
            }
        },
        value.storage());
    return c;
}

// `like` gives the kind.
AnimationValue layerValueFrom(const AnimationValue& like, const LayerComponents& c)
{
    const float* v = c.v;
    return std::visit(
        [&](const auto& kind) -> AnimationValue {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, float>)
                return v[0];
            else if constexpr (std::is_same_v<T, Point>)
                return Point { v[0], v[1] };
            else if constexpr (std::is_same_v<T, Size>)
                return Size { v[0], v[1] };
            else if constexpr (std::is_same_v<T, Rect>)
                return Rect::make(v[0], v[1], v[2], v[3]);
            else if constexpr (std::is_same_v<T, AffineTransform>)
                return layerCompose({ v[0], v[1], v[2], v[3], v[4] });
            else if constexpr (std::is_same_v<T, Color>)
                return Color { v[0], v[1], v[2], v[3] };
            else
                return AnimationValue {};
        },
        like.storage());
}

// One check for none is enough, because an equal index means b is none exactly when a is.
bool layerSameKind(const AnimationValue& a, const AnimationValue& b)
{
    return !a.isNone() && a.storage().index() == b.storage().index();
}

// a + (b - a) * t + (b - a) * extra: `extra` whole runs already done (cumulative).
AnimationValue layerInterpolate(const AnimationValue& a, const AnimationValue& b, float t, float extra = 0)
{
    // Different kinds have no values in between, so the result switches from a to b halfway.
    if (!layerSameKind(a, b))
        return t < 0.5f ? a : b;
    LayerComponents ca = layerComponentsOf(a), cb = layerComponentsOf(b), out;
    out.count = ca.count;
    // From 10 to 20 with t 0.5 and two runs already done: 10 + 10 * 2.5 = 35.
    for (int i = 0; i < ca.count; ++i)
        out.v[i] = ca.v[i] + (cb.v[i] - ca.v[i]) * (t + extra);
    return layerValueFrom(a, out);
}

// Adds b to a, or takes it off when sign is -1; values of different kinds leave a as it is.
// Transforms are multiplied as matrices, or by the inverse for -1, because adding their parts
// would turn two identity scales of 1 into a scale of 2.
AnimationValue layerCombine(const AnimationValue& a, const AnimationValue& b, float sign)
{
    if (!layerSameKind(a, b))
        return a;
    if (a.holds<AffineTransform>())
        return sign > 0 ? AnimationValue(a.transformValue().concat(b.transformValue()))
                        : AnimationValue(a.transformValue().concat(b.transformValue().inverted()));
    LayerComponents ca = layerComponentsOf(a), cb = layerComponentsOf(b);
    for (int i = 0; i < ca.count; ++i)
        ca.v[i] += sign * cb.v[i];
    return layerValueFrom(a, ca);
}

// Key paths

AnimationValue layerStateValue(const LayerState& s, std::string_view key)
{
    if (key == "position")
        return s.position;
    if (key == "position.x")
        return s.position.x;
    if (key == "position.y")
        return s.position.y;
    if (key == "bounds")
        return s.bounds;
    if (key == "bounds.size")
        return s.bounds.size;
    if (key == "bounds.origin")
        return s.bounds.origin;
    if (key == "anchorPoint")
        return s.anchorPoint;
    if (key == "opacity")
        return s.opacity;
    // No background reads as transparent black, which gives a colour animation something to start
    // from.
    if (key == "backgroundColor")
        return s.backgroundColor.value_or(Color { 0, 0, 0, 0 });
    if (key == "transform")
        return s.transform;
    if (key.starts_with("transform.")) {
        // The parts are worked out from the matrix, so a rotation read here lies within half a
        // circle either way, and plain "scale" reports the x scale.
        LayerTransformParts p = layerDecompose(s.transform);
        std::string_view part = key.substr(10);
        if (part == "scale" || part == "scale.x")
            return p.sx;
        if (part == "scale.y")
            return p.sy;
        if (part == "rotation" || part == "rotation.z")
            return p.angle;
        if (part == "translation")
            return Point { p.tx, p.ty };
        if (part == "translation.x")
            return p.tx;
        if (part == "translation.y")
            return p.ty;
    }
    // An unknown key path gives none, and layerApplyProperty() then leaves the state alone.
    return {};
}

// The counterpart of layerStateValue(). The value must hold exactly the kind the key path needs,
// with no conversion; otherwise the result is false and the state is unchanged.
bool layerSetStateValue(LayerState& s, std::string_view key, const AnimationValue& value)
{
    auto need = [&](auto kind) { return value.holds<decltype(kind)>(); };
    if (key == "position" && need(Point {}))
        s.position = value.pointValue();
    else if (key == "position.x" && need(0.0f))
        s.position.x = value.floatValue();
    else if (key == "position.y" && need(0.0f))
        s.position.y = value.floatValue();
    else if (key == "bounds" && need(Rect {}))
        s.bounds = value.rectValue();
    else if (key == "bounds.size" && need(Size {}))
        s.bounds.size = value.sizeValue();
    else if (key == "bounds.origin" && need(Point {}))
        s.bounds.origin = value.pointValue();
    else if (key == "anchorPoint" && need(Point {}))
        s.anchorPoint = value.pointValue();
    else if (key == "opacity" && need(0.0f))
        s.opacity = value.floatValue();
    else if (key == "backgroundColor" && need(Color {}))
        s.backgroundColor = value.colorValue();
    else if (key == "transform" && need(AffineTransform {}))
        s.transform = value.transformValue();
    else if (key.starts_with("transform.")) {
        LayerTransformParts p = layerDecompose(s.transform);
        std::string_view part = key.substr(10);
        float f = value.floatValue();
        if ((part == "scale" || part == "scale.x" || part == "scale.y") && need(0.0f)) {
            // Plain "scale" sets both axes, while "scale.x" and "scale.y" leave the other one as
            // it was.
            if (part != "scale.y")
                p.sx = f;
            if (part != "scale.x")
                p.sy = f;
        } else if ((part == "rotation" || part == "rotation.z") && need(0.0f)) {
            p.angle = f;
        } else if (part == "translation" && need(Point {})) {
            p.tx = value.pointValue().x;
            p.ty = value.pointValue().y;
        } else if (part == "translation.x" && need(0.0f)) {
            p.tx = f;
        } else if (part == "translation.y" && need(0.0f)) {
            p.ty = f;
        } else {
            return false;
        }
        // The matrix is rebuilt from its parts, so changing one part keeps the others.
        s.transform = layerCompose(p);
    } else {
        return false;
    }
    return true;
}

// Where an animation is on its time line: the fraction of the current run (before
// timing) and how many runs are done; none when it shows nothing now.
struct LayerTimePoint {
    double fraction = 0;
    double iteration = 0;
};

// `local` is the time since the animation's begin and `duration` the length of one run. Before the
// begin a value shows with fill mode Backwards or Both, after the end with Forwards or Both.
// `closedEnd` also admits the exact end, which members of a held group need.
std::optional<LayerTimePoint> layerTimePoint(const Animation& a, double local, double duration, bool closedEnd)
{
    double active = a.activeDuration(duration);
    FillMode fill = a.fillMode();
    bool backwards = fill == FillMode::Backwards || fill == FillMode::Both;
    bool forwards = fill == FillMode::Forwards || fill == FillMode::Both;
    if (local < 0) {
        if (!backwards)
            return std::nullopt;
        local = 0;
    }
    if (local >= active) {
        if (!forwards && !(closedEnd && local == active))
            return std::nullopt;
        local = active;
    }
    // Without a length there is no cycle to divide by, so the run counts as complete.
    if (duration <= 0)
        return LayerTimePoint { 1, 0 };
    // With autoreverse one cycle is the way there and back, twice the duration.
    double cycle = duration * (a.autoreverses() ? 2 : 1);
    double iteration = std::floor(local / cycle);
    double within = local - iteration * cycle;
    // Three runs of 2 seconds at local 6 give iteration 3 and nothing within it, which would show
    // the start again. This turns it into iteration 2 at its full length, so a held animation
    // keeps its last value. The small tolerance absorbs rounding.
    if (local >= active && local > 0 && within <= 1e-12) {
        // The very end: the last run's end, not the next run's start.
        iteration -= 1;
        within = cycle;
    }
    // Folds the way back: with duration 2, a time of 3 within the cycle counts as 1, fraction 0.5.
    // At the end of the cycle the fraction is 0, the start value.
    if (a.autoreverses() && within > duration)
        within = 2 * duration - within;
    return LayerTimePoint { std::clamp(within / duration, 0.0, 1.0), std::max(iteration, 0.0) };
}

// Points evenly spaced along a path's lines and curves, by length.
std::vector<Point> layerFlattenPath(const Path& path)
{
    std::vector<Point> points;
    Point current, start;
    for (const Path::Element& e : path.elements()) {
        switch (e.kind) {
        case Path::Element::Kind::Move:
            current = start = e.points[0];
            if (points.empty())
                points.push_back(current);
            break;
        case Path::Element::Kind::Line:
            current = e.points[0];
            points.push_back(current);
            break;
        case Path::Element::Kind::Curve:
            // A curve becomes sixteen chords. Its first point is already in the list, and at i =
            // 16 the formula gives exactly the curve's end point.
            for (int i = 1; i <= 16; ++i) {
                float s = float(i) / 16, u = 1 - s;
                Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
                points.push_back({ u * u * u * p0.x + 3 * u * u * s * p1.x + 3 * u * s * s * p2.x + s * s * s * p3.x,
                    u * u * u * p0.y + 3 * u * u * s * p1.y + 3 * u * s * s * p2.y + s * s * s * p3.y });
            }
            current = e.points[2];
            break;
        case Path::Element::Kind::Close:
            // Closing runs back to the point of the latest move.
            current = start;
            points.push_back(current);
            break;
        }
    }
    return points;
}

// `t` is a share of the distance, not of the number of points, so the speed is even whatever the
// spacing. For (0,0), (10,0), (10,30) and t 0.5 the target is 20 of 40; that lies a third of the
// way into the second segment, at (10,10).
Point layerPointAlong(const std::vector<Point>& points, float t)
{
    if (points.empty())
        return {};
    std::vector<float> lengths { 0 };
    for (size_t i = 1; i < points.size(); ++i)
        lengths.push_back(lengths.back() + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y));
    float target = std::clamp(t, 0.0f, 1.0f) * lengths.back();
    for (size_t i = 1; i < points.size(); ++i) {
        if (lengths[i] >= target) {
            float segment = lengths[i] - lengths[i - 1];
            // A segment without length cannot be divided by, so its end is taken.
            float f = segment > 0 ? (target - lengths[i - 1]) / segment : 1;
            return { points[i - 1].x + (points[i].x - points[i - 1].x) * f,
                points[i - 1].y + (points[i].y - points[i - 1].y) * f };
        }
    }
    // A single point has no segment to search and is itself the answer.
    return points.back();
}

// The path's legs: the points from each element's start to its end point (a move
// starts a leg of its own point only), the first leg holding the start alone.
std::vector<std::vector<Point>> layerPathLegs(const Path& path)
{
    std::vector<std::vector<Point>> legs;
    Point current, start;
    for (const Path::Element& e : path.elements()) {
        std::vector<Point> leg;
        switch (e.kind) {
        case Path::Element::Kind::Move:
            current = start = e.points[0];
            leg.push_back(current);
            break;
        case Path::Element::Kind::Line:
            leg = { current, e.points[0] };
            current = e.points[0];
            break;
        case Path::Element::Kind::Curve:
            // The leg begins with its own start point, so layerPointAlong() can measure it alone.
            leg.push_back(current);
            for (int i = 1; i <= 16; ++i) {
                float s = float(i) / 16, u = 1 - s;
                Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
                leg.push_back({ u * u * u * p0.x + 3 * u * u * s * p1.x + 3 * u * s * s * p2.x + s * s * s * p3.x,
                    u * u * u * p0.y + 3 * u * u * s * p1.y + 3 * u * s * s * p2.y + s * s * s * p3.y });
            }
            current = e.points[2];
            break;
        case Path::Element::Kind::Close:
            leg = { current, start };
            current = start;
            break;
        }
        // One leg goes in per element, closing ones included, so that leg i lines up with key time
        // i.
        legs.push_back(std::move(leg));
    }
    return legs;
}

// Gives the value at `progress`, from 0 to 1 after the animation's own timing function. A path
// with elements takes precedence over the list of values; with neither, the result is none.
AnimationValue layerKeyframeValue(const KeyframeAnimation& k, float progress, double iteration)
{
    if (k.path() && k.path()->elements().size() > 0) {
        // With a key time for each of its points, the path reaches each point at its
        // time (a bounce of hops, then rest); without, it is run at an even speed.
        std::vector<std::vector<Point>> legs = layerPathLegs(*k.path());
        const std::vector<float>& times = k.keyTimes();
        // The key times are used when there is one per path element; otherwise they are ignored
        // and the path runs at even speed.
        if (times.size() != legs.size() || legs.size() < 2)
            return layerPointAlong(layerFlattenPath(*k.path()), progress);
        if (progress <= times.front())
            return legs.front().back();
        for (size_t i = 1; i < legs.size(); ++i) {
            // The last leg also takes any progress past the last key time, where the clamp holds
            // it at its end.
            if (progress < times[i] || i == legs.size() - 1) {
                // With key times 0, 0.25 and 1, progress 0.625 falls in the second leg at (0.625 -
                // 0.25) / 0.75 = 0.5.
                float span = times[i] - times[i - 1];
                float f = span > 0 ? std::clamp((progress - times[i - 1]) / span, 0.0f, 1.0f) : 1.0f;
                if (k.calculationMode() == KeyframeAnimation::CalculationMode::Discrete)
                    return progress >= times[i] ? legs[i].back() : legs[i - 1].back();
                // Timing function i - 1 shapes the stretch between key times i - 1 and i. A
                // stretch without one runs evenly.
                if (i - 1 < k.timingFunctions().size())
                    f = k.timingFunctions()[i - 1].valueAt(f);
                return layerPointAlong(legs[i], f);
            }
        }
        return legs.back().back();
    }
    const std::vector<AnimationValue>& values = k.values();
    if (values.empty())
        return {};
    // One value is constant, and returning here keeps n - 1 below from being zero.
    if (values.size() == 1)
        return values[0];
    size_t n = values.size();
    // Key times: the given ones when they match the values, else evenly spaced.
    std::vector<float> times = k.keyTimes();
    if (times.size() != n) {
        times.resize(n);
        // Five values get the times 0, 0.25, 0.5, 0.75 and 1.
        for (size_t i = 0; i < n; ++i)
            times[i] = float(i) / float(n - 1);
    }
    float extra = k.isCumulative() ? float(iteration) : 0.0f;
    auto withCumulative = [&](const AnimationValue& v) {
        if (extra == 0)
            return v;
        // Adds the change of one whole run for each run already done. For values from 0 to 10 and
        // two runs done, a value of 4 becomes 4 + 2 * 10 = 24.
        return layerInterpolate(v, layerCombine(v, layerCombine(values.back(), values.front(), -1), 1), extra);
    };
    if (progress <= times.front())
        return withCumulative(values.front());
    for (size_t i = 1; i < n; ++i) {
        if (progress < times[i] || i == n - 1) {
            // Discrete steps hold the earlier value until the next key time is reached.
            if (k.calculationMode() == KeyframeAnimation::CalculationMode::Discrete)
                return withCumulative(progress >= times[i] ? values[i] : values[i - 1]);
            float span = times[i] - times[i - 1];
            // Two equal key times leave no span, so the value jumps straight to the later one.
            float f = span > 0 ? std::clamp((progress - times[i - 1]) / span, 0.0f, 1.0f) : 1.0f;
            if (i - 1 < k.timingFunctions().size())
                f = k.timingFunctions()[i - 1].valueAt(f);
            return withCumulative(layerInterpolate(values[i - 1], values[i], f));
        }
    }
    return withCumulative(values.back());
}

void layerApplyAnimation(const Animation& animation, LayerState& state, double local, double duration, bool closedEnd);

void layerApplyProperty(const PropertyAnimation& animation, LayerState& state, const LayerTimePoint& when)
{
    // Read from the state as earlier animations have left it, so an animation without its own
    // start or end builds on those.
    AnimationValue underlying = layerStateValue(state, animation.keyPath());
    if (underlying.isNone())
        return;
    float progress = animation.timingFunction().valueAt(float(when.fraction));
    AnimationValue value;
    if (auto* basic = dynamic_cast<const BasicAnimation*>(&animation)) {
        const AnimationValue &from = basic->fromValue(), &to = basic->toValue(), &by = basic->byValue();
        // Ends that are not given come from the underlying value. With position.x at 50, `by` 20
        // alone runs from 50 to 70; `by` 20 with `to` 100 runs from 80 to 100. When from, to and
        // by are all set, by is ignored.
        AnimationValue a = underlying, b = underlying;
        if (!from.isNone() && !to.isNone()) {
            a = from;
            b = to;
        } else if (!from.isNone() && !by.isNone()) {
            a = from;
            b = layerCombine(from, by, 1);
        } else if (!by.isNone() && !to.isNone()) {
            a = layerCombine(to, by, -1);
            b = to;
        } else if (!from.isNone()) {
            a = from;
        } else if (!to.isNone()) {
            b = to;
        } else if (!by.isNone()) {
            b = layerCombine(underlying, by, 1);
        }
        float extra = basic->isCumulative() ? float(when.iteration) : 0.0f;
        value = layerInterpolate(a, b, progress, extra);
    } else if (auto* keyframes = dynamic_cast<const KeyframeAnimation*>(&animation)) {
        value = layerKeyframeValue(*keyframes, progress, when.iteration);
    }
    // Replaces the value in the state; a later animation on the same key path starts from this
    // result.
    if (!value.isNone())
        layerSetStateValue(state, animation.keyPath(), value);
}

void layerApplyAnimation(const Animation& animation, LayerState& state, double local, double duration, bool closedEnd)
{
    std::optional<LayerTimePoint> when = layerTimePoint(animation, local, duration, closedEnd);
    if (!when)
        return;
    if (auto* group = dynamic_cast<const AnimationGroup*>(&animation)) {
        // Members live on the group's own clock, already shaped by its timing function and
        // repeats. Halfway through a linear group of 4 seconds that clock reads 2, so a member
        // beginning at 1.5 has run for 0.5.
        double groupLocal = double(group->timingFunction().valueAt(float(when->fraction))) * duration;
        // A group held at its end holds the members that end with it.
        bool held = local >= group->activeDuration(duration);
        for (const Ref<Animation>& member : group->animations()) {
            // A member without a duration lasts as long as one run of the group.
            double memberDuration = member->duration() > 0 ? member->duration() : duration;
            layerApplyAnimation(*member, state, groupLocal - member->beginTime(), memberDuration, held);
        }
    } else if (auto* property = dynamic_cast<const PropertyAnimation*>(&animation)) {
        layerApplyProperty(*property, state, *when);
    }
}

void logLayerProblem(const char* line)
{
    log(LogLevel::Error, LogGroup::Layer, line);
}

} // namespace

AffineTransform LayerState::transformToSuperlayer() const
{
    // The anchor point is moved to the origin, transformed there and then placed at the position,
    // so scaling and turning happen about the anchor. With bounds of 100 by 50, a centred anchor,
    // no transform and position (200,100), the corner (0,0) lands at (150,75).
    float ax = bounds.origin.x + anchorPoint.x * bounds.size.width;
    float ay = bounds.origin.y + anchorPoint.y * bounds.size.height;
    return AffineTransform::translation(-ax, -ay).concat(transform).concat(
        AffineTransform::translation(position.x, position.y));
}

// The running state of one added animation.
struct Layer::Entry {
    std::string key;
    Ref<Animation> animation;
    // Begin and end are points on the media clock, fixed when the animation is added.
    double begin = 0;
    double duration = 0;
    double end = 0;
    // Set as the call is queued, by the timer or by an early stop, so that start and stop go out
    // once per entry.
    bool startQueued = false;
    bool endQueued = false;
    // All the levels open when the animation was added, outer ones included; each of them waits
    // for it.
    std::vector<Ref<LayerTransactionLevel>> transactions;
    // A transition: what came and went, and whether it still takes tree changes (this pass).
    bool collecting = false;
    // Arriving views are held weakly, since the tree owns them. Leaving views are held strongly,
    // because they must still be there to show after their removal.
    std::vector<Weak<View>> added;
    std::vector<LeavingView> leaving;

    bool isTransition() const { return dynamic_cast<const Transition*>(animation.get()) != nullptr; }
};

// Process-wide bookkeeping: the layers with animations, the calls not yet made,
// the run-loop timer for the next due time, the open transactions and the tree changes
// of this pass.
struct LayerEngine {
    // A delegate call still to be made. It owns its animation and levels, because the entry may be
    // gone by the time it is delivered.
    struct Call {
        Ref<Animation> animation;
        bool start = true;
        bool finished = false;
        std::vector<Ref<LayerTransactionLevel>> transactions;
    };
    struct TreeChanges {
        // The map's key is a bare address, which a later view may take over. Comparing this
        // reference with the view tells whether the log really belongs to it.
        Weak<View> superview;
        std::vector<Weak<View>> added;
        std::vector<Layer::LeavingView> leaving;
    };
    // Plain pointers: a layer takes itself out in detachFromView(), which its destructor also
    // calls, and processAnimations() drops layers that have no entries left.
    std::vector<Layer*> layers;
    std::vector<Call> calls;
    Ref<Timer> timer;
    std::vector<Ref<LayerTransactionLevel>> transactions;
    std::unordered_map<const View*, TreeChanges> treeChanges;
    // Keeps a pass from queueing more than one clearer.
    bool treeChangesClearScheduled = false;
    bool delivering = false;

    // Never destroyed: views and animations that outlive main still reach it on their way out.
    static LayerEngine& shared()
    {
        static LayerEngine* engine = new LayerEngine;
        return *engine;
    }
    void schedule(double date);
    void scheduleNext();
    void deliver();
    void clearTreeChanges();
};

namespace {

// Clears the tree changes when the run-loop pass that made them ends.
struct LayerTreeChangesClearer final : Object {
    // The work is in the destructor: the run loop holds the object until the pass ends, and
    // letting it go is the signal.
    ~LayerTreeChangesClearer() override;
};

} // namespace

void LayerEngine::clearTreeChanges()
{
    // Views only the log still held go at the end of this function; their teardown may
    // change the tree again, which starts a new log (and schedules its own clearing).
    std::unordered_map<const View*, TreeChanges> old;
    old.swap(treeChanges);
    treeChangesClearScheduled = false;
    for (Layer* layer : layers) {
        // From here on the transitions take no more changes, so a subview added in a later pass
        // appears without their effect.
        for (auto& entry : layer->m_entries)
            entry->collecting = false;
    }
}

LayerTreeChangesClearer::~LayerTreeChangesClearer()
{
    LayerEngine::shared().clearTreeChanges();
}

// Keeps a single timer, for the earliest date asked for. A date in the past, or minus infinity,
// becomes a delay of 0.
void LayerEngine::schedule(double date)
{
    double now = currentMediaTime();
    // A timer due no later is enough, because processAnimations() ends by looking for the next
    // date itself.
    if (timer && timer->isValid() && timer->fireDate() <= date)
        return;
    if (timer)
        timer->invalidate();
    timer = RunLoop::main().scheduleOnce(std::max(date - now, 0.0), [] {
        LayerEngine& engine = LayerEngine::shared();
        // Dropped before processing, so that scheduleNext() sets a fresh timer instead of weighing
        // the one that just fired.
        engine.timer = nullptr;
        Layer::processAnimations();
    });
}

// Finds the next moment with something to do: at once if calls are waiting, else the nearest begin
// not yet announced or end not yet announced.
void LayerEngine::scheduleNext()
{
    double next = std::numeric_limits<double>::infinity();
    if (!calls.empty())
        next = -std::numeric_limits<double>::infinity();
    for (Layer* layer : layers) {
        for (auto& entry : layer->m_entries) {
            if (!entry->startQueued)
                next = std::min(next, entry->begin);
            else if (!entry->endQueued)
                next = std::min(next, entry->end);
        }
    }
    // Plus infinity means nothing is due and no timer is set; minus infinity passes the second
    // test and asks for an immediate one.
    if (std::isfinite(next) || next < 0)
        schedule(next);
}

// Makes the queued calls in order. Whatever is left after the last round stays in the queue, and
// the scheduleNext() that follows in processAnimations() sets an immediate timer for it.
void LayerEngine::deliver()
{
    // A delegate can lead back here; the loop already running picks up what was queued meanwhile.
    if (delivering)
        return;
    delivering = true;
    // Calls made by delegates join the queue and are delivered in this loop; the
    // bound keeps a delegate that re-adds its animation at once from spinning forever.
    for (int round = 0; round < 64 && !calls.empty(); ++round) {
        // Swapped out first, so calls queued by a delegate do not change the list being walked.
        std::vector<Call> batch;
        batch.swap(calls);
        for (Call& call : batch) {
            // Holds the delegate for the length of the call, even if the call drops its other
            // owners.
            Ref<AnimationDelegate> delegate { call.animation->delegate() };
            if (call.start) {
                if (delegate)
                    delegate->animationDidStart(*call.animation);
                continue;
            }
            if (delegate)
                delegate->animationDidStop_finished(*call.animation, call.finished);
            for (const Ref<LayerTransactionLevel>& level : call.transactions) {
                // Runs the completion when the last animation of a committed level has stopped,
                // after that animation's delegate was told. With two animations the count goes 2,
                // 1, 0. A level still open is left to its commit.
                if (--level->outstanding == 0 && level->committed && level->completion) {
                    // Taken out of the level before it runs, so nothing it triggers can run it
                    // again.
                    auto completion = std::move(level->completion);
                    level->completion = nullptr;
                    completion();
                }
            }
        }
    }
    delivering = false;
}

// Layer

Layer::Layer(View& view)
    : m_view(&view)
{
}

// Safe to follow an earlier detach: the second call finds no entries and no view.
Layer::~Layer()
{
    detachFromView();
}

// Cuts the tie to the view and stops what runs as unfinished. The delegates hear of it later from
// the timer, not in the middle of the view's teardown.
void Layer::detachFromView()
{
    LayerEngine& engine = LayerEngine::shared();
    std::vector<std::unique_ptr<Entry>> entries;
    entries.swap(m_entries);
    for (auto& entry : entries)
        stopEntry(*entry, false);
    std::erase(engine.layers, this);
    m_view = nullptr;
    if (!engine.calls.empty())
        engine.schedule(-std::numeric_limits<double>::infinity());
}

// Queues what the delegate has not yet been told, without calling it. An animation stopped before
// its begin still gets its start call first, so starts and stops stay paired. The caller must see
// that the queue is scheduled.
void Layer::stopEntry(Entry& entry, bool finished)
{
    LayerEngine& engine = LayerEngine::shared();
    if (!entry.startQueued) {
        entry.startQueued = true;
        engine.calls.push_back({ entry.animation, true, false, {} });
    }
    if (!entry.endQueued) {
        entry.endQueued = true;
        engine.calls.push_back({ entry.animation, false, finished, entry.transactions });
    }
}

// Model values

Point Layer::position() const
{
    // The view owns the model values and the layer keeps no copy. Once the view is gone, the
    // getters here give plain defaults and the setters do nothing.
    return m_view ? m_view->center() : Point {};
}

void Layer::setPosition(Point position)
{
    if (m_view)
        m_view->setCenter(position);
}

Rect Layer::bounds() const
{
    return m_view ? m_view->bounds() : Rect {};
}

void Layer::setBounds(const Rect& bounds)
{
    if (m_view)
        m_view->setBounds(bounds);
}

Point Layer::anchorPoint() const
{
    return m_view ? m_view->anchorPoint() : Point { 0.5f, 0.5f };
}

void Layer::setAnchorPoint(Point anchor)
{
    if (m_view)
        m_view->setAnchorPoint(anchor);
}

AffineTransform Layer::transform() const
{
    return m_view ? m_view->transform() : AffineTransform {};
}

void Layer::setTransform(const AffineTransform& transform)
{
    if (m_view)
        m_view->setTransform(transform);
}

float Layer::opacity() const
{
    return m_view ? m_view->alpha() : 0.0f;
}

void Layer::setOpacity(float opacity)
{
    if (m_view)
        m_view->setAlpha(opacity);
}

std::optional<Color> Layer::backgroundColor() const
{
    return m_view ? m_view->backgroundColor() : std::nullopt;
}

void Layer::setBackgroundColor(std::optional<Color> color)
{
    if (m_view)
        m_view->setBackgroundColor(color);
}

LayerState Layer::modelState() const
{
    LayerState s;
    if (!m_view)
        return s;
    s.position = m_view->center();
    s.bounds = m_view->bounds();
    s.anchorPoint = m_view->anchorPoint();
    s.transform = m_view->transform();
    s.opacity = m_view->alpha();
    s.backgroundColor = m_view->backgroundColor();
    return s;
}

AnimationValue Layer::valueForKeyPath(std::string_view keyPath) const
{
    return layerStateValue(modelState(), keyPath);
}

// Changes a snapshot of the model, then writes the differences back through the setters. False
// means that the view is gone or that the key path and kind do not fit, and nothing was written; a
// value equal to the present one still gives true.
bool Layer::setValue_forKeyPath(const AnimationValue& value, std::string_view keyPath)
{
    if (!m_view)
        return false;
    LayerState before = modelState();
    LayerState s = before;
    if (!layerSetStateValue(s, keyPath, value))
        return false;
    // Only what changed is written, so that a view animation sees one change.
    if (s.position != before.position)
        setPosition(s.position);
    if (s.bounds != before.bounds)
        setBounds(s.bounds);
    if (s.anchorPoint != before.anchorPoint)
        setAnchorPoint(s.anchorPoint);
    if (s.transform != before.transform)
        setTransform(s.transform);
    if (s.opacity != before.opacity)
        setOpacity(s.opacity);
    if (s.backgroundColor != before.backgroundColor)
        setBackgroundColor(s.backgroundColor);
    return true;
}

void Layer::applyAnimations(LayerState& state, double now) const
{
    for (const auto& entry : m_entries) {
        // Transitions do not change this layer's own state; they move and fade its subviews.
        if (entry->isTransition())
            continue;
        layerApplyAnimation(*entry->animation, state, now - entry->begin, entry->duration, false);
    }
}

// Without entries this equals the model. Otherwise it is worked out anew for the present media
// time, so two calls can give different values.
LayerState Layer::presentationState() const
{
    LayerState s = modelState();
    if (!m_entries.empty())
        applyAnimations(s, currentMediaTime());
    return s;
}

AnimationValue Layer::presentationValueForKeyPath(std::string_view keyPath) const
{
    return layerStateValue(presentationState(), keyPath);
}

// Animations

void Layer::addAnimation_forKey(Animation& animation, const std::string& key)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_view) {
        logLayerProblem("an animation added to a layer whose view is gone; ignored");
        return;
    }
    LayerEngine& engine = LayerEngine::shared();
    std::string name = key;
    // An animation without a key gets a unique name whose first character marks it as internal,
    // and animationKeys() leaves it out. A named one replaces the running animation of that name,
    // whose delegate is told it did not finish.
    if (name.empty())
        name = "\x01animation-" + std::to_string(++m_nextKey);
    else
        removeAnimationForKey(name);

    auto entry = std::make_unique<Entry>();
    entry->key = name;
    entry->animation = Ref<Animation>(animation);
    double now = currentMediaTime();
    // A begin time of zero or less means now; a later one delays the animation.
    entry->begin = animation.beginTime() > 0 ? animation.beginTime() : now;
    double duration = animation.duration();
    // Written as a negation so that NaN is caught too. The innermost open transaction then
    // supplies the duration, or 0.25 seconds if none is open.
    if (!(duration > 0))
        duration = engine.transactions.empty() ? kLayerDefaultDuration : engine.transactions.back()->duration;
    entry->duration = duration;
    entry->end = entry->begin + animation.activeDuration(duration);
    // An outer transaction's completion thus waits for animations added in the inner ones as well.
    entry->transactions = engine.transactions;
    for (const Ref<LayerTransactionLevel>& level : entry->transactions)
        ++level->outstanding;
    if (dynamic_cast<Transition*>(&animation)) {
        // Subview changes made earlier in this pass are copied from the log, and later ones arrive
        // while `collecting` is set, so the transition may be added before or after the views are
        // swapped.
        auto found = engine.treeChanges.find(m_view);
        if (found != engine.treeChanges.end() && found->second.superview.lock().get() == m_view) {
            entry->added = found->second.added;
            entry->leaving = found->second.leaving;
        }
        entry->collecting = true;
        // The clearer is needed even if no subview changed, since it also turns `collecting` off.
        if (!engine.treeChangesClearScheduled) {
            engine.treeChangesClearScheduled = true;
            RunLoop::releaseLater(makeRef<LayerTreeChangesClearer>());
        }
    }
    m_entries.push_back(std::move(entry));
    // A layer is listed once, however many animations it has.
    if (std::find(engine.layers.begin(), engine.layers.end(), this) == engine.layers.end())
        engine.layers.push_back(this);
    engine.scheduleNext();
}

void Layer::removeAnimationForKey(const std::string& key)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->key == key; });
    if (it == m_entries.end())
        return;
    // Taken out of the list before it is stopped. The stop call makes the queue non-empty, so
    // scheduleNext() arranges an immediate delivery.
    std::unique_ptr<Entry> entry = std::move(*it);
    m_entries.erase(it);
    stopEntry(*entry, false);
    LayerEngine::shared().scheduleNext();
}

// The layer stays in the engine's list for now; the next processAnimations() finds it empty and
// drops it.
void Layer::removeAllAnimations()
{
    std::vector<std::unique_ptr<Entry>> entries;
    entries.swap(m_entries);
    for (auto& entry : entries)
        stopEntry(*entry, false);
    LayerEngine::shared().scheduleNext();
}

Animation* Layer::animationForKey(const std::string& key) const
{
    for (const auto& entry : m_entries) {
        if (entry->key == key)
            return entry->animation.get();
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const
{
    std::vector<std::string> keys;
    for (const auto& entry : m_entries) {
        if (!entry->key.starts_with('\x01'))
            keys.push_back(entry->key);
    }
    return keys;
}

// An animation waiting for its begin counts as running; one past its end but kept on the layer
// does not.
bool Layer::hasRunningAnimations() const
{
    double now = currentMediaTime();
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return now < e->end; });
}

// Transitions

namespace {

// The offset at which an arriving view starts, relative to its resting place. From the right in a
// view 320 wide it is (320, 0); y grows downwards, so from the top it is negative.
Point layerTransitionDirection(TransitionSubtype subtype, Size size)
{
    switch (subtype) {
    case TransitionSubtype::FromRight:
        return { size.width, 0 };
    case TransitionSubtype::FromLeft:
        return { -size.width, 0 };
    case TransitionSubtype::FromTop:
        return { 0, -size.height };
    case TransitionSubtype::FromBottom:
        return { 0, size.height };
    }
    return {};
}

} // namespace

// How an arriving subview is to be shown now. Effects add up over all running transitions that
// list it; a subview listed by none gets the neutral effect.
Layer::SubviewEffect Layer::effectForSubview(const View& subview) const
{
    SubviewEffect effect;
    if (m_entries.empty() || !m_view)
        return effect;
    double now = currentMediaTime();
    for (const auto& entry : m_entries) {
        auto* transition = dynamic_cast<const Transition*>(entry->animation.get());
        if (!transition || now >= entry->end)
            continue;
        bool isAdded = std::any_of(
            entry->added.begin(), entry->added.end(), [&](const Weak<View>& v) { return v.lock().get() == &subview; });
        if (!isAdded)
            continue;
        // Before its begin a transition shows its first moment, so a delayed one does not flash
        // the new view in place.
        double local = std::max(now - entry->begin, 0.0);
        float p = transition->timingFunction().valueAt(float(entry->duration > 0 ? local / entry->duration : 1));
        Point dir = layerTransitionDirection(transition->subtype(), m_view->bounds().size);
        switch (transition->type()) {
        case TransitionType::Fade:
            effect.opacity *= p;
            break;
        case TransitionType::Push:
        case TransitionType::MoveIn:
            // The offset shrinks to nothing: from the right at 320 wide and p 0.25 it is 240. In a
            // push the leaving view is then at -80, so the two stay exactly one width apart.
            effect.offset.x += dir.x * (1 - p);
            effect.offset.y += dir.y * (1 - p);
            break;
        // The arriving view lies still while the leaving one slides off above it.
        case TransitionType::Reveal:
            break;
        }
    }
    return effect;
}

// The removed subviews that running transitions still show, with their present offset and opacity.
// The result is built anew at each call from copies, so the stored records keep their first state.
std::vector<Layer::LeavingView> Layer::leavingViews() const
{
    std::vector<LeavingView> result;
    if (m_entries.empty() || !m_view)
        return result;
    double now = currentMediaTime();
    for (const auto& entry : m_entries) {
        auto* transition = dynamic_cast<const Transition*>(entry->animation.get());
        if (!transition || now >= entry->end)
            continue;
        double local = std::max(now - entry->begin, 0.0);
        float p = transition->timingFunction().valueAt(float(entry->duration > 0 ? local / entry->duration : 1));
        Point dir = layerTransitionDirection(transition->subtype(), m_view->bounds().size);
        for (const LeavingView& leaving : entry->leaving) {
            if (leaving.view->superview())
                continue; // it came back
            LeavingView shown = leaving;
            switch (transition->type()) {
            case TransitionType::Fade:
                shown.effect.opacity = 1 - p;
                break;
            case TransitionType::Push:
            case TransitionType::Reveal:
                shown.effect.offset = { -dir.x * p, -dir.y * p };
                // A revealed view is uncovered from beneath, so the leaving one must be drawn
                // above it.
                shown.onTop = transition->type() == TransitionType::Reveal;
                break;
            // The leaving view keeps its place while the arriving one slides in.
            case TransitionType::MoveIn:
                break;
            }
            result.push_back(std::move(shown));
        }
    }
    return result;
}

// Records the change twice: in transitions of this pass that still collect, and in the log for a
// transition added later in the pass.
void Layer::noteSubviewAdded(View& superview, View& subview)
{
    LayerEngine& engine = LayerEngine::shared();
    if (Layer* layer = superview.existingLayer()) {
        for (auto& entry : layer->m_entries) {
            if (entry->collecting)
                entry->added.push_back(Weak<View>(subview));
        }
    }
    auto& changes = engine.treeChanges[&superview];
    // True for a new log, whose reference is empty, and for one left by another view at the same
    // address; both start afresh.
    if (changes.superview.lock().get() != &superview)
        changes = { Weak<View>(superview), {}, {} };
    changes.added.push_back(Weak<View>(subview));
    if (!engine.treeChangesClearScheduled) {
        engine.treeChangesClearScheduled = true;
        RunLoop::releaseLater(makeRef<LayerTreeChangesClearer>());
    }
}

void Layer::noteSubviewRemoved(View& superview, View& subview, View* below)
{
    LayerEngine& engine = LayerEngine::shared();
    // Takes a strong reference and the transform as it is now, because the view must still be
    // shown where it was after it has left the tree.
    LeavingView leaving { Ref<View>(subview), subview.transformToSuperview(), below, {}, false };
    if (Layer* layer = superview.existingLayer()) {
        for (auto& entry : layer->m_entries) {
            if (entry->collecting)
                entry->leaving.push_back(leaving);
        }
    }
    auto& changes = engine.treeChanges[&superview];
    if (changes.superview.lock().get() != &superview)
        changes = { Weak<View>(superview), {}, {} };
    changes.leaving.push_back(std::move(leaving));
    if (!engine.treeChangesClearScheduled) {
        engine.treeChangesClearScheduled = true;
        RunLoop::releaseLater(makeRef<LayerTreeChangesClearer>());
    }
}

// Processing

void Layer::processAnimations()
{
    LayerEngine& engine = LayerEngine::shared();
    double now = currentMediaTime();
    // Walks a copy, because layers without entries are erased from the engine's list on the way.
    std::vector<Layer*> layers = engine.layers;
    // Finished entries are let go after the walk: a view a transition held may take its
    // own layer (one of those walked) with it.
    std::vector<std::unique_ptr<Layer::Entry>> finished;
    for (Layer* layer : layers) {
        auto& entries = layer->m_entries;
        for (auto& entry : entries) {
            // If the loop comes late, both tests can pass in one walk; the start is then still
            // queued before the stop.
            if (!entry->startQueued && now >= entry->begin) {
                entry->startQueued = true;
                engine.calls.push_back({ entry->animation, true, false, {} });
            }
            if (entry->startQueued && !entry->endQueued && now >= entry->end) {
                entry->endQueued = true;
                engine.calls.push_back({ entry->animation, false, true, entry->transactions });
            }
        }
        for (auto it = entries.begin(); it != entries.end();) {
            // An animation not removed on completion stays in the list, where its fill mode can go
            // on holding its last value.
            if ((*it)->endQueued && (*it)->animation->isRemovedOnCompletion()) {
                finished.push_back(std::move(*it));
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        if (entries.empty())
            std::erase(engine.layers, layer);
    }
    finished.clear();
    // Delegates are told after the walk, when finished animations are off their layers, and may
    // add or remove animations freely.
    engine.deliver();
    engine.scheduleNext();
}

void Layer::resetAnimations()
{
    LayerEngine& engine = LayerEngine::shared();
    // Running animations go too, unfinished and untold: a completion can hold what it animates
    // (a controller holding its view holding the animation), which would otherwise outlive the
    // reset and, with it, whatever the completion was to release (a hold on touches).
    // What is let go can free views whose removal or layers note more of the same (tree
    // changes, animations): each is taken out before it is let go, until none is left.
    while (!engine.layers.empty() || !engine.calls.empty() || !engine.treeChanges.empty()
        || !engine.transactions.empty()) {
        std::vector<std::unique_ptr<Entry>> running;
        for (Layer* layer : std::exchange(engine.layers, {}))
            for (auto& entry : std::exchange(layer->m_entries, {}))
                running.push_back(std::move(entry));
        std::vector<LayerEngine::Call> calls = std::exchange(engine.calls, {});
        auto treeChanges = std::exchange(engine.treeChanges, {});
        auto transactions = std::exchange(engine.transactions, {});
        running.clear();
        calls.clear();
        treeChanges.clear();
        transactions.clear();
    }
    if (engine.timer)
        engine.timer->invalidate();
    engine.timer = nullptr;
    engine.treeChangesClearScheduled = false;
}

// Transactions

namespace {

// Runs a committed level's completion once nothing added inside it still runs.
void layerTransactionLevelCommitted(const Ref<LayerTransactionLevel>& level)
{
    // Set before the count is looked at: with animations outstanding, deliver() checks this flag
    // and runs the completion at the last stop.
    level->committed = true;
    if (level->outstanding == 0 && level->completion) {
        // Nothing to wait for: the block runs as soon as the loop comes round.
        RunLoop::main().perform([level] {
            if (auto completion = std::move(level->completion)) {
                level->completion = nullptr;
                completion();
            }
        });
    }
}

// Commits the implicit transaction when the run-loop pass that opened it ends.
struct LayerImplicitTransactionCloser final : Object {
    Ref<LayerTransactionLevel> level;
    ~LayerImplicitTransactionCloser() override
    {
        auto& levels = LayerEngine::shared().transactions;
        auto it = std::find(levels.begin(), levels.end(), level);
        // A reset may already have removed the level; then there is nothing to commit.
        if (it == levels.end())
            return;
        // Another level here means a begin whose commit has not come. It is reported and left
        // open; the implicit level alone is removed.
        if (levels.size() > 1)
            logLayerProblem("transactions still open at the end of the run-loop pass");
        levels.erase(it);
        layerTransactionLevelCommitted(level);
    }
};

// The level a setting goes to: the innermost open one, or an implicit one for this pass.
LayerTransactionLevel& layerTransactionLevelForSetting()
{
    // Lets settings be made without begin and commit: with no level open it creates an implicit
    // one and hands the run loop the object that commits it when the pass ends.
    auto& levels = LayerEngine::shared().transactions;
    if (levels.empty()) {
        auto level = makeRef<LayerTransactionLevel>();
        level->implicit = true;
        levels.push_back(level);
        auto closer = makeRef<LayerImplicitTransactionCloser>();
        closer->level = level;
        RunLoop::releaseLater(closer);
    }
    return *levels.back();
}

} // namespace

// Opens a nested level. It inherits the disabled actions and the duration of the level around it,
// but not the completion, which belongs to that level alone.
void Transaction::begin()
{
    auto& levels = LayerEngine::shared().transactions;
    auto level = makeRef<LayerTransactionLevel>();
    if (!levels.empty()) {
        level->disableActions = levels.back()->disableActions;
        level->duration = levels.back()->duration;
    }
    levels.push_back(level);
}

void Transaction::commit()
{
    LayerEngine& engine = LayerEngine::shared();
    // An implicit level is closed by the run loop, so a commit that meets one has no begin to
    // match.
    if (engine.transactions.empty() || engine.transactions.back()->implicit) {
        logLayerProblem("transaction commit without a begin; ignored");
        return;
    }
    Ref<LayerTransactionLevel> level = engine.transactions.back();
    // Taken off the stack first, so that settings and animations from now on go to the level
    // outside it.
    engine.transactions.pop_back();
    layerTransactionLevelCommitted(level);
}

bool Transaction::disableActions()
{
    auto& levels = LayerEngine::shared().transactions;
    return !levels.empty() && levels.back()->disableActions;
}

void Transaction::setDisableActions(bool disable)
{
    layerTransactionLevelForSetting().disableActions = disable;
}

double Transaction::animationDuration()
{
    auto& levels = LayerEngine::shared().transactions;
    return levels.empty() ? kLayerDefaultDuration : levels.back()->duration;
}

void Transaction::setAnimationDuration(double seconds)
{
    // Negative, infinite and NaN durations are ignored and the former one stays; zero is accepted.
    if (seconds >= 0 && std::isfinite(seconds))
        layerTransactionLevelForSetting().duration = seconds;
}

void Transaction::setCompletionBlock(std::function<void()> block)
{
    // A second block on the same level replaces the first.
    layerTransactionLevelForSetting().completion = std::move(block);
}

bool Transaction::isOpen()
{
    auto& levels = LayerEngine::shared().transactions;
    // Implicit levels do not count, so a bare setting does not make a transaction look open.
    return std::any_of(levels.begin(), levels.end(), [](const auto& level) { return !level->implicit; });
}

} // namespace platform
