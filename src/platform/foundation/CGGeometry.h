#pragma once

// The geometry names the game's code calls, over the platform's own records: the
// engine, the world, the views and the model all pass the same types.

#include "platform/foundation/Geometry.h"

#include <cmath>
#include <limits>
#include <string_view>

using CGPoint = platform::Point;
using CGSize = platform::Size;
using CGRect = platform::Rect;
using CGAffineTransform = platform::AffineTransform;

inline constexpr CGPoint CGPointZero {};
inline constexpr CGSize CGSizeZero {};
inline constexpr CGRect CGRectZero {};
inline constexpr CGAffineTransform CGAffineTransformIdentity {};
// The null rectangle: no place at all. It intersects nothing, itself included.
inline constexpr CGRect CGRectNull { { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() },
    { 0, 0 } };
inline bool CGRectIsNull(const CGRect& r)
{
    return std::isinf(r.origin.x) || std::isinf(r.origin.y);
}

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
    return CGRect::make(x, y, w, h);
}
inline constexpr CGAffineTransform CGAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return { a, b, c, d, tx, ty };
}

// Rectangles (sizes may be negative: min and max look at both ends)
inline float CGRectGetMinX(const CGRect& r)
{
    return r.minX();
}
inline float CGRectGetMaxX(const CGRect& r)
{
    return r.maxX();
}
inline float CGRectGetMinY(const CGRect& r)
{
    return r.minY();
}
inline float CGRectGetMaxY(const CGRect& r)
{
    return r.maxY();
}
inline bool CGRectContainsPoint(const CGRect& r, CGPoint p)
{
    return r.containsPoint(p);
}
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b)
{
    return a.intersects(b);
}
inline CGRect CGRectIntegral(const CGRect& r)
{
    return r.integral();
}

// Affine transforms
inline CGAffineTransform CGAffineTransformMakeTranslation(float tx, float ty)
{
    return CGAffineTransform::translation(tx, ty);
}
inline CGAffineTransform CGAffineTransformMakeScale(float sx, float sy)
{
    return CGAffineTransform::scale(sx, sy);
}
inline CGAffineTransform CGAffineTransformMakeRotation(float angle)
{
    return CGAffineTransform::rotation(angle);
}
// `first` applied first, then `second`.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& first, const CGAffineTransform& second)
{
    return first.concat(second);
}
// The new step comes first: the translation, scale or rotation is applied before `t`.
inline CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, float tx, float ty)
{
    return CGAffineTransform::translation(tx, ty).concat(t);
}
inline CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, float sx, float sy)
{
    return CGAffineTransform::scale(sx, sy).concat(t);
}
inline CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, float angle)
{
    return CGAffineTransform::rotation(angle).concat(t);
}
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    return t.inverted();
}
inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t)
{
    return t.isIdentity();
}
inline CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t)
{
    return t.apply(p);
}
inline CGSize CGSizeApplyAffineTransform(CGSize s, const CGAffineTransform& t)
{
    return t.apply(s);
}
inline CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t)
{
    return t.apply(r);
}

// The text forms "{x,y}", "{w,h}" and "{{x,y},{w,h}}" (frame property lists). The
// numbers are read in order, whatever the braces; missing or unreadable ones are 0.
CGPoint CGPointFromString(std::string_view text);
CGSize CGSizeFromString(std::string_view text);
CGRect CGRectFromString(std::string_view text);
