#pragma once

// Plain geometry records of the engine (points, sizes, rectangles, affine
// transforms, all 32-bit floats) and the point maths every drawing subsystem
// shares. Nothing here is an object.

#include <cmath>

struct CGPoint {
    float x = 0;
    float y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    float width = 0;
    float height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct CGAffineTransform {
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};

inline constexpr CGPoint CGPointZero { 0, 0 };
inline constexpr CGSize CGSizeZero { 0, 0 };
inline constexpr CGRect CGRectZero {};
inline constexpr CGAffineTransform CGAffineTransformIdentity {};

// Creation
inline constexpr CGPoint CGPointMake(float x, float y)
{
    return { x, y };
}
inline constexpr CGSize CGSizeMake(float w, float h)
{
    return { w, h };
}
inline constexpr CGRect CGRectMake(float x, float y, float w, float h)
{
    return { { x, y }, { w, h } };
}
inline constexpr CGAffineTransform CGAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return { a, b, c, d, tx, ty };
}

// Rectangles (sizes may be negative: min and max look at both ends)
float CGRectGetMinX(const CGRect& r);
float CGRectGetMaxX(const CGRect& r);
float CGRectGetMinY(const CGRect& r);
float CGRectGetMaxY(const CGRect& r);
bool CGRectContainsPoint(const CGRect& r, CGPoint p);
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b);

// Affine transforms
CGAffineTransform CGAffineTransformMakeTranslation(float tx, float ty);
CGAffineTransform CGAffineTransformMakeScale(float sx, float sy);
// Counter-clockwise by `angle` radians.
CGAffineTransform CGAffineTransformMakeRotation(float angle);
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, float tx, float ty);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, float sx, float sy);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, float angle);
// `first` applied first, then `second`.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& first, const CGAffineTransform& second);
// A singular transform comes back unchanged (there is no inverse to give).
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);
bool CGAffineTransformIsIdentity(const CGAffineTransform& t);
CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t);
CGSize CGSizeApplyAffineTransform(CGSize s, const CGAffineTransform& t);
// The smallest upright rectangle holding the four mapped corners.
CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t);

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
