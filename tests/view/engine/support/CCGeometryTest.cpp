/*
 * Checks the point, line and affine transform helpers against results worked out by hand. These
 * are pure functions, so the cases need no OpenGL context and can run in any order. Rounded
 * results are compared within a tolerance, while copied or selected values must match exactly.
 */
#include "view/engine/support/CCGeometry.h"

#include "view/engine/support/CCGLHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(CGPoint actual, CGPoint expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(Engine_CCGeometry, NormalisingTheZeroVectorGivesTheZeroVector)
{
    // Dividing by a length of zero would give NaN, so the zero vector has to be handled apart.
    CGPoint zero = ccpNormalize(CGPointZero);
    EXPECT_EQ(zero, CGPointZero);
    expectNear(ccpNormalize(ccp(3, -4)), ccp(0.6f, -0.8f));
    EXPECT_FLOAT_EQ(ccpLength(ccp(3, -4)), 5);
    EXPECT_FLOAT_EQ(ccpDistance(ccp(1, 1), ccp(4, 5)), 5);
}

TEST(Engine_CCGeometry, ClampTakesItsBoundsInEitherOrder)
{
    struct Case {
        float value, bound1, bound2, expected;
    };
    // The first three cases pass the upper bound first: -1 between 10 and 0 still becomes 0.
    for (Case c : { Case { 5, 10, 0, 5 }, Case { -1, 10, 0, 0 }, Case { 11, 10, 0, 10 }, Case { 11, 0, 10, 10 },
             Case { 3, 3, 3, 3 } })
        EXPECT_EQ(clampf(c.value, c.bound1, c.bound2), c.expected) << c.value << " in " << c.bound1 << ".." << c.bound2;
}

TEST(Engine_CCGeometry, PointHelpersFollowTheirFormulas)
{
    expectNear(ccpLerp(ccp(0, 10), ccp(10, 20), 0.25f), ccp(2.5f, 12.5f));
    expectNear(ccpCompMult(ccp(2, 3), ccp(4, -1)), ccp(8, -3));
    EXPECT_FLOAT_EQ(ccpToAngle(ccp(0, 2)), kPi / 2);
    // Relative to the pivot (1, 1) the point is (1, 0); a quarter turn makes that (0, 1), hence
    // (1, 2). A point on the pivot does not move.
    expectNear(ccpRotateByAngle(ccp(2, 1), ccp(1, 1), kPi / 2), ccp(1, 2));
    expectNear(ccpRotateByAngle(ccp(5, 5), ccp(5, 5), 1.0f), ccp(5, 5));
}

TEST(Engine_CCGeometry, LineIntersectionReportsCrossingCoincidentAndParallelLines)
{
    float s = -1, t = -1;
    // The diagonals of a square meet at (2, 2), halfway along both.
    ASSERT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(4, 4), ccp(0, 4), ccp(4, 0), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Coincident lines count as intersecting, with both parameters at 0.
    EXPECT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(1, 1), ccp(0, 0), ccp(1, 1), &s, &t));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, 0);

    // Parallel, one unit apart: S and T keep the numerators.
    EXPECT_FALSE(ccpLineIntersect(ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1), &s, &t));
    EXPECT_EQ(s, -1); // v.x * w.y - v.y * w.x with v = (1, 0), w = (0, -1)
    EXPECT_EQ(t, -1);

    // A marker value, to tell outputs left alone from outputs written as 0.
    s = t = 7;
    EXPECT_FALSE(ccpLineIntersect(ccp(1, 1), ccp(1, 1), ccp(0, 0), ccp(1, 0), &s, &t));
    EXPECT_EQ(s, 7); // degenerate line: untouched
    EXPECT_EQ(t, 7);
}

TEST(Engine_CCGeometry, AffineTransformsConcatenateInOrderAndInvert)
{
    CGAffineTransform scale = CGAffineTransformMakeScale(2, 3);
    CGAffineTransform move = CGAffineTransformMakeTranslation(10, 20);
    CGAffineTransform scaleThenMove = CGAffineTransformConcat(scale, move);
    // Concat applies its first argument first: (1, 1) scales to (2, 3) and moves to (12, 23). The
    // other way round it moves to (11, 21) and scales to (22, 63).
    expectNear(CGPointApplyAffineTransform(ccp(1, 1), scaleThenMove), ccp(12, 23));
    expectNear(CGPointApplyAffineTransform(ccp(1, 1), CGAffineTransformConcat(move, scale)), ccp(22, 63));

    CGAffineTransform turned = CGAffineTransformRotate(scaleThenMove, 0.7f);
    CGPoint p = ccp(-3.5f, 8);
    // The error of two transforms adds up, hence the wider tolerance.
    expectNear(
        CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, turned), CGAffineTransformInvert(turned)), p, 1e-4f);

    // A quarter turn takes the corner (2, 1) to (-1, 2), so the enclosing box spans x from -1 to 0
    // and y from 0 to 2.
    CGRect box = CGRectApplyAffineTransform(CGRectMake(0, 0, 2, 1), CGAffineTransformMakeRotation(kPi / 2));
    EXPECT_NEAR(box.origin.x, -1, 1e-6f);
    EXPECT_NEAR(box.origin.y, 0, 1e-6f);
    EXPECT_NEAR(box.size.width, 1, 1e-6f);
    EXPECT_NEAR(box.size.height, 2, 1e-6f);
}

TEST(Engine_CCGeometry, AffineToGLFillsTheColumnMajorMatrix)
{
    float m[16];
    // Filled with a value that is not expected anywhere, so an entry the function skips shows up.
    for (float& v : m)
        v = 99;
    CGAffineToGL(CGAffineTransformMake(1, 2, 3, 4, 5, 6), m);
    const float expected[16] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << "element " << i;
}
