#pragma once

// The point maths every drawing subsystem shares, over the platform's geometry
// records (CGGeometry.h). Nothing here is an object.

#include "platform/foundation/CGGeometry.h"

#include <cmath>

// Point maths (angles in radians)
inline constexpr CGPoint ccp(float x, float y)
{
    return { x, y };
}
inline constexpr CGPoint ccpNeg(CGPoint v)
{
    return { -v.x, -v.y };
}
inline constexpr CGPoint ccpAdd(CGPoint a, CGPoint b)
{
    return { a.x + b.x, a.y + b.y };
}
inline constexpr CGPoint ccpSub(CGPoint a, CGPoint b)
{
    return { a.x - b.x, a.y - b.y };
}
inline constexpr CGPoint ccpMult(CGPoint v, float s)
{
    return { v.x * s, v.y * s };
}
inline constexpr CGPoint ccpMidpoint(CGPoint a, CGPoint b)
{
    return ccpMult(ccpAdd(a, b), 0.5f);
}
inline constexpr float ccpDot(CGPoint a, CGPoint b)
{
    return a.x * b.x + a.y * b.y;
}
inline constexpr float ccpCross(CGPoint a, CGPoint b)
{
    return a.x * b.y - a.y * b.x;
}
inline constexpr CGPoint ccpPerp(CGPoint v)
{
    return { -v.y, v.x };
}
inline constexpr CGPoint ccpRPerp(CGPoint v)
{
    return { v.y, -v.x };
}
inline constexpr CGPoint ccpCompMult(CGPoint a, CGPoint b)
{
    return { a.x * b.x, a.y * b.y };
}
inline constexpr float ccpLengthSQ(CGPoint v)
{
    return ccpDot(v, v);
}
// Rotates a by the angle of b and scales by b's length (complex multiplication).
inline constexpr CGPoint ccpRotate(CGPoint a, CGPoint b)
{
    return { a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x };
}
inline constexpr CGPoint ccpUnrotate(CGPoint a, CGPoint b)
{
    return { a.x * b.x + a.y * b.y, a.y * b.x - a.x * b.y };
}
float ccpLength(CGPoint v);
float ccpDistance(CGPoint a, CGPoint b);
// The zero vector normalises to the zero vector (there is no direction to keep).
CGPoint ccpNormalize(CGPoint v);
CGPoint ccpForAngle(float angle);
float ccpToAngle(CGPoint v);
CGPoint ccpProject(CGPoint v, CGPoint onto);
CGPoint ccpLerp(CGPoint a, CGPoint b, float alpha);
bool ccpFuzzyEqual(CGPoint a, CGPoint b, float variance);
CGPoint ccpRotateByAngle(CGPoint v, CGPoint pivot, float angle);
// Lines p1-p2 and p3-p4. On success the meeting point is p1 + S (p2 - p1) = p3 + T (p4 - p3);
// coinciding lines answer true with the numerators in S and T.
bool ccpLineIntersect(CGPoint p1, CGPoint p2, CGPoint p3, CGPoint p4, float* S, float* T);
// `value` limited to the range of the two bounds, given in either order.
float clampf(float value, float bound1, float bound2);
CGPoint ccpClamp(CGPoint p, CGPoint minInclusive, CGPoint maxInclusive);
