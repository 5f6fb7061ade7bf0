#include "platform/ui/ShadowBlur.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// A plane of 24 x 20 pixels (rows padded to 28 bytes) with a square of coverage at x.
std::vector<uint8_t> planeWithSquareAt(int x)
{
    std::vector<uint8_t> plane(28 * 20, 0);
    for (int row = 6; row < 14; ++row) {
        for (int column = x; column < x + 8; ++column)
            plane[size_t(row) * 28 + size_t(column)] = 255;
    }
    return plane;
}

// A remembered blur is the blur of that very plane: planes of one size taken in turn,
// and the same plane at another blur, each get their own.
TEST(ShadowBlur, ARememberedBlurIsTheBlurOfThatPlane)
{
    for (int round = 0; round < 3; ++round) {
        for (int x : { 4, 6, 12 }) {
            std::vector<uint8_t> expected = planeWithSquareAt(x);
            blurAlphaPlane(expected.data(), 24, 20, 28, 2);
            std::vector<uint8_t> plane = planeWithSquareAt(x);
            blurAlphaPlaneRemembered(plane.data(), 24, 20, 28, 2);
            for (int row = 0; row < 20; ++row) {
                for (int column = 0; column < 24; ++column) {
                    size_t at = size_t(row) * 28 + size_t(column);
                    ASSERT_EQ(plane[at], expected[at]) << "round " << round << ", square at " << x;
                }
            }
        }
    }
    std::vector<uint8_t> sharper = planeWithSquareAt(4);
    std::vector<uint8_t> expected = sharper;
    blurAlphaPlane(expected.data(), 24, 20, 28, 1);
    blurAlphaPlaneRemembered(sharper.data(), 24, 20, 28, 1);
    EXPECT_EQ(sharper, expected) << "another blur of the same plane";
}

} // namespace
