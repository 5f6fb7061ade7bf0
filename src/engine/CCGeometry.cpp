/*
 * Implements rectangle, affine-transform and point maths on plain values, with no shared state.
 * The rectangle tests read their edges through the min and max getters, so negative sizes work
 * there too. Translate, Scale and Rotate each build an elementary transform and leave the order of
 * application to Concat.
 */
#include "engine/CCGeometry.h"

#include <algorithm>

float CGRectGetMinX(const CGRect& r)
{
    // A negative width puts the origin on the right: x 10 with width -4 gives a minimum of 6.
    return std::min(r.origin.x, r.origin.x + r.size.width);
}

float CGRectGetMaxX(const CGRect& r)
{
    return std::max(r.origin.x, r.origin.x + r.size.width);
}

float CGRectGetMinY(const CGRect& r)
{
    return std::min(r.origin.y, r.origin.y + r.size.height);
}

float CGRectGetMaxY(const CGRect& r)
{
    return std::max(r.origin.y, r.origin.y + r.size.height);
}

bool CGRectContainsPoint(const CGRect& r, CGPoint p)
{
    // Half-open: minimum edges belong to the rectangle and maximum edges do not, so a point on the
    // border of two adjoining rectangles falls in one of them, and a rectangle of zero width or
    // height contains nothing.
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}

bool CGRectIntersectsRect(const CGRect& a, const CGRect& b)
{
    // The comparisons are strict, so rectangles that merely share an edge do not intersect.
    return CGRectGetMinX(a) < CGRectGetMaxX(b) && CGRectGetMinX(b) < CGRectGetMaxX(a)
        && CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMinY(b) < CGRectGetMaxY(a);
}

CGAffineTransform CGAffineTransformMakeTranslation(float tx, float ty)
{
    return { 1, 0, 0, 1, tx, ty };
}

CGAffineTransform CGAffineTransformMakeScale(float sx, float sy)
{
    return { sx, 0, 0, sy, 0, 0 };
}

CGAffineTransform CGAffineTransformMakeRotation(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    return { c, s, -s, c, 0, 0 };
}

CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, float tx, float ty)
{
    // The new step goes first, so it acts in t's own space: under a scale of 2, a move by 5 adds
    // 10 to tx.
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, float sx, float sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, float angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return { t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty };
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    float det = t.a * t.d - t.b * t.c;
    if (det == 0)
        return t;
    float k = 1 / det;
    // For scale 2 and tx 10, det is 4 and k is 0.25, giving a = 0.5 and tx = -5; the point 3 maps
    // to 16 and back to 3.
    return { k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty) };
}

bool CGAffineTransformIsIdentity(const CGAffineTransform& t)
{
    return t == CGAffineTransformIdentity;
}

CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t)
{
    return { t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty };
}

CGSize CGSizeApplyAffineTransform(CGSize s, const CGAffineTransform& t)
{
    // A size has no position, so tx and ty stay out; a rotation can make the results negative.
    return { t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height };
}

CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t)
{
    float left = CGRectGetMinX(r), right = CGRectGetMaxX(r);
    float bottom = CGRectGetMinY(r), top = CGRectGetMaxY(r);
    const CGPoint corners[4] = {
        CGPointApplyAffineTransform({ left, bottom }, t),
        CGPointApplyAffineTransform({ right, bottom }, t),
        CGPointApplyAffineTransform({ left, top }, t),
        CGPointApplyAffineTransform({ right, top }, t),
    };
    // Starting from a corner rather than from zero keeps the origin from stretching the box.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CGPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return { { minX, minY }, { maxX - minX, maxY - minY } };
}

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
    // onto must not be the zero vector, as its squared length is the divisor. (3, 4) onto (2, 0)
    // gives 6 / 4 = 1.5 and so (3, 0).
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
    CGPoint r = ccpSub(v, pivot);
    float c = std::cos(angle), s = std::sin(angle);
    return ccpAdd(pivot, { r.x * c - r.y * s, r.x * s + r.y * c });
}

bool ccpLineIntersect(CGPoint p1, CGPoint p2, CGPoint p3, CGPoint p4, float* S, float* T)
{
    // Two equal points give no direction; S and T stay unwritten on this return.
    if (p1 == p2 || p3 == p4)
        return false;
    CGPoint u = ccpSub(p2, p1);
    CGPoint v = ccpSub(p4, p3);
    CGPoint w = ccpSub(p1, p3);
    *S = v.x * w.y - v.y * w.x;
    *T = u.x * w.y - u.y * w.x;
    // Lines (0, 0)-(2, 0) and (1, -1)-(1, 1) give numerators 2 and 2 and denominator 4, so S = T =
    // 0.5 and they meet at (1, 0).
    float denominator = v.y * u.x - v.x * u.y;
    if (denominator == 0)
        return *S == 0 || *T == 0; // coinciding lines meet everywhere; parallel ones nowhere
    *S /= denominator;
    *T /= denominator;
    // This speaks of endless lines; the segments themselves cross only when S and T both lie
    // within 0 to 1.
    return true;
}

float clampf(float value, float bound1, float bound2)
{
    float low = std::min(bound1, bound2);
    float high = std::max(bound1, bound2);
    // A NaN value fails both comparisons and comes out as high.
    return value < low ? low : value < high ? value : high;
}

CGPoint ccpClamp(CGPoint p, CGPoint minInclusive, CGPoint maxInclusive)
{
    return { clampf(p.x, minInclusive.x, maxInclusive.x), clampf(p.y, minInclusive.y, maxInclusive.y) };
}
