/*
 * Computes lengths, angles, projections, intersections and clamps of 2D points, as stateless
 * functions built on the header's inline operations.
 */
#include "view/engine/support/CCGeometry.h"

#include <algorithm>

float ccpLength(CGPoint v)
{
    return std::sqrt(ccpLengthSQ(v));
}

float ccpDistance(CGPoint a, CGPoint b)
{
    return ccpLength(ccpSub(a, b));
}

CGPoint ccpNormalize(CGPoint v)
{
    float length = ccpLength(v);
    if (length == 0)
        return CGPointZero;
    return ccpMult(v, 1.0f / length);
}

CGPoint ccpForAngle(float angle)
{
    return { std::cos(angle), std::sin(angle) };
}

float ccpToAngle(CGPoint v)
{
    return std::atan2(v.y, v.x);
}

CGPoint ccpProject(CGPoint v, CGPoint onto)
{
    // Projecting (3, 4) onto (2, 0) scales by 6 / 4 = 1.5 and gives (3, 0). `onto` must not be the
    // zero vector, whose squared length is the divisor.
    return ccpMult(onto, ccpDot(v, onto) / ccpLengthSQ(onto));
}

CGPoint ccpLerp(CGPoint a, CGPoint b, float alpha)
{
    return ccpAdd(ccpMult(a, 1.0f - alpha), ccpMult(b, alpha));
}

bool ccpFuzzyEqual(CGPoint a, CGPoint b, float variance)
{
    return a.x - variance <= b.x && b.x <= a.x + variance && a.y - variance <= b.y && b.y <= a.y + variance;
}

CGPoint ccpRotateByAngle(CGPoint v, CGPoint pivot, float angle)
{
    // Turns about the origin and then moves back: (2, 0) about (1, 0) by pi / 2 goes (1, 0), (0,
    // 1), (1, 1).
    CGPoint r = ccpSub(v, pivot);
    float c = std::cos(angle), s = std::sin(angle);
    return ccpAdd(pivot, { r.x * c - r.y * s, r.x * s + r.y * c });
}

bool ccpLineIntersect(CGPoint p1, CGPoint p2, CGPoint p3, CGPoint p4, float* S, float* T)
{
    // Two equal points define no line; S and T are then left unwritten.
    if (p1 == p2 || p3 == p4)
        return false;
    CGPoint u = ccpSub(p2, p1);
    CGPoint v = ccpSub(p4, p3);
    CGPoint w = ccpSub(p1, p3);
    *S = v.x * w.y - v.y * w.x;
    *T = u.x * w.y - u.y * w.x;
    // For (0,0)-(2,0) and (1,-1)-(1,1) both numerators are 2 and this is 4, so S = T = 0.5,
    // meeting at (1, 0). The lines are endless: a segment test must also check that S and T lie in
    // 0 to 1.
    float denominator = v.y * u.x - v.x * u.y;
    if (denominator == 0)
        return *S == 0 || *T == 0; // coinciding lines meet everywhere; parallel ones nowhere
    *S /= denominator;
    *T /= denominator;
    return true;
}

float clampf(float value, float bound1, float bound2)
{
    float low = std::min(bound1, bound2);
    float high = std::max(bound1, bound2);
    return value < low ? low : value < high ? value : high;
}

CGPoint ccpClamp(CGPoint p, CGPoint minInclusive, CGPoint maxInclusive)
{
    return { clampf(p.x, minInclusive.x, maxInclusive.x), clampf(p.y, minInclusive.y, maxInclusive.y) };
}
