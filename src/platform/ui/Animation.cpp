/*
 * Works out the numbers animations need: eased progress along a timing curve, typed reads of a
 * value, the full length of repeated runs, and the current time. Most of it is plain calculation
 * without state. The one shared variable is the pinned frame time, which MediaTimeFrame sets and
 * clears and currentMediaTime reads.
 */
#include "platform/ui/Animation.h"

#include "platform/foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace platform {

// Timing functions

TimingFunction TimingFunction::functionWithName(Name name)
{
    switch (name) {
    case Name::Linear:
        return functionWithControlPoints(0, 0, 1, 1);
    case Name::EaseIn:
        return functionWithControlPoints(0.42f, 0, 1, 1);
    case Name::EaseOut:
        return functionWithControlPoints(0, 0, 0.58f, 1);
    case Name::EaseInEaseOut:
        return functionWithControlPoints(0.42f, 0, 0.58f, 1);
    case Name::Default:
        return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1);
    case Name::Keyboard:
        return functionWithControlPoints(0.38f, 0.7f, 0.125f, 1);
    }
    // Reached only by a number outside the enum; the default curve is linear.
    return {};
}

TimingFunction TimingFunction::functionWithControlPoints(float x1, float y1, float x2, float y2)
{
    TimingFunction f;
    // The curve must stay a function of time: x control points inside 0...1.
    f.m_x1 = std::clamp(std::isfinite(x1) ? x1 : 0.0f, 0.0f, 1.0f);
    f.m_x2 = std::clamp(std::isfinite(x2) ? x2 : 1.0f, 0.0f, 1.0f);
    // The y points are not clamped, so a curve may overshoot below 0 or above 1; only values that
    // are not finite are replaced.
    f.m_y1 = std::isfinite(y1) ? y1 : 0.0f;
    f.m_y2 = std::isfinite(y2) ? y2 : 1.0f;
    return f;
}

namespace {

// One coordinate of the curve at parameter s, with the ends fixed at 0 and 1. For points 0.42 and
// 0.58, s = 0.5 gives 0.1575 + 0.2175 + 0.125 = 0.5.
double cubicBezierAt(double p1, double p2, double s)
{
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

// The derivative of cubicBezierAt with respect to s, which Newton's step divides by.
double cubicBezierSlope(double p1, double p2, double s)
{
    double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

} // namespace

// Time is the curve's x, not its parameter, so this first solves for the s whose x matches and
// then reads y there.
float TimingFunction::valueAt(float t) const
{
    double x = std::clamp(double(t), 0.0, 1.0);
    if (isLinear())
        return float(x);
    // Newton's steps from a good start, then bisection where the slope is flat.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        double error = cubicBezierAt(m_x1, m_x2, s) - x;
        if (std::fabs(error) < 1e-7)
            return float(cubicBezierAt(m_y1, m_y2, s));
        double slope = cubicBezierSlope(m_x1, m_x2, s);
        // Dividing by a slope near zero would throw s far off, so the search is left to bisection.
        if (std::fabs(slope) < 1e-6)
            break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    // Halving works because x never falls as s rises, which holds only while the x control points
    // stay inside 0...1.
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        double value = cubicBezierAt(m_x1, m_x2, s);
        if (std::fabs(value - x) < 1e-7)
            break;
        if (value < x)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return float(cubicBezierAt(m_y1, m_y2, s));
}

// Values

float AnimationValue::floatValue() const
{
    // Whole numbers and doubles are stored as float by their constructors, so they read back here
    // too.
    const float* v = std::get_if<float>(&m_value);
    return v ? *v : 0.0f;
}

Point AnimationValue::pointValue() const
{
    const Point* v = std::get_if<Point>(&m_value);
    return v ? *v : Point {};
}

Size AnimationValue::sizeValue() const
{
    const Size* v = std::get_if<Size>(&m_value);
    return v ? *v : Size {};
}

Rect AnimationValue::rectValue() const
{
    const Rect* v = std::get_if<Rect>(&m_value);
    return v ? *v : Rect {};
}

AffineTransform AnimationValue::transformValue() const
{
    const AffineTransform* v = std::get_if<AffineTransform>(&m_value);
    return v ? *v : AffineTransform {};
}

Color AnimationValue::colorValue() const
{
    const Color* v = std::get_if<Color>(&m_value);
    return v ? *v : Color {};
}

// Animations

double Animation::activeDuration(double duration) const
{
    float count = m_repeatCount;
    // Written as a negated test so that NaN counts as one run, like zero and negative counts.
    if (!(count > 0))
        count = 1;
    // Returned before the product, since a zero duration times infinity would be NaN.
    if (std::isinf(count))
        return std::numeric_limits<double>::infinity();
    // 0.25 s run three times with reversal lasts 0.25 * 3 * 2 = 1.5 s.
    return std::max(duration, 0.0) * double(count) * (m_autoreverses ? 2 : 1);
}

const char* transitionTypeName(TransitionType type)
{
    switch (type) {
    case TransitionType::Fade:
        return "fade";
    case TransitionType::MoveIn:
        return "moveIn";
    case TransitionType::Push:
        return "push";
    case TransitionType::Reveal:
        return "reveal";
    }
    return "fade";
}

const char* transitionSubtypeName(TransitionSubtype subtype)
{
    switch (subtype) {
    case TransitionSubtype::FromRight:
        return "fromRight";
    case TransitionSubtype::FromLeft:
        return "fromLeft";
    case TransitionSubtype::FromTop:
        return "fromTop";
    case TransitionSubtype::FromBottom:
        return "fromBottom";
    }
    return "fromRight";
}

namespace {
// The moment of the frame being drawn, while one is (main thread only, as animations are).
std::optional<double> s_frameMediaTime;
} // namespace

double currentMediaTime()
{
    return s_frameMediaTime ? *s_frameMediaTime : Clock::sharedNow();
}

MediaTimeFrame::MediaTimeFrame()
    : m_outer(!s_frameMediaTime)
{
    // Only the outermost frame pins the time and later clears it; if an inner one cleared it, the
    // rest of the outer frame would run on the moving clock.
    if (m_outer)
        s_frameMediaTime = Clock::sharedNow();
}

MediaTimeFrame::~MediaTimeFrame()
{
    if (m_outer)
        s_frameMediaTime.reset();
}

} // namespace platform
