/*
 * Checks how views place themselves and convert points and rectangles when transforms are
 * involved. A table of cases builds a window, a container and a child, turns the inner two, and
 * asks both the hit test and the point conversion about the same window point, so the two cannot
 * drift apart. The remaining tests cover the frame of a turned view, a moved bounds origin, and
 * conversion between siblings and between windows. Transforms act about a view's centre, which is
 * the key to all the expected numbers.
 */
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

// A window of the phone's landscape screen holding a container at (100, 50, 200, 100)
// and, inside it, a child at (10, 10, 40, 20); each case turns the two.
struct TransformedTree {
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    Ref<View> container = View::viewWithFrame(Rect::make(100, 50, 200, 100));
    Ref<View> child = View::viewWithFrame(Rect::make(10, 10, 40, 20));

    // The frames are given upright and the transforms set afterwards. With the container centred
    // at (200, 100) and the child at (30, 20) within it, those centres stay put and the rest turns
    // about them.
    TransformedTree(const AffineTransform& outer, const AffineTransform& inner)
    {
        window->addSubview(*container);
        container->addSubview(*child);
        container->setTransform(outer);
        child->setTransform(inner);
    }
};

// Names the expected view, because the case table is written before a tree, and so a view pointer,
// exists.
enum class Hit { Child, Container, Window };

// One row of the table: the two transforms, a point in the window, the view it should hit and the
// same point as the child sees it.
struct TransformCase {
    const char* name;
    AffineTransform outer;
    AffineTransform inner;
    Point windowPoint;
    Hit expected;
    Point inChild; // the window point in the child's coordinates
};

class ViewTransformTable : public testing::TestWithParam<TransformCase> { };

TEST_P(ViewTransformTable, HitTestAndConversionAgree)
{
    const TransformCase& c = GetParam();
    TransformedTree tree(c.outer, c.inner);
    // The window is expected where neither inner view contains the point, so a miss is never a
    // null result here.
    View* hit = tree.window->hitTest_withEvent(c.windowPoint, nullptr);
    View* expected = c.expected == Hit::Child ? tree.child.get()
        : c.expected == Hit::Container        ? tree.container.get()
                                              : tree.window.get();
    EXPECT_EQ(hit, expected) << c.name;

    // The conversion is checked even where the child is not hit, so local may lie outside its
    // bounds: (50, 20) in the window is (-60, -40) in the upright child.
    Point local = tree.child->convertPoint_fromView(c.windowPoint, tree.window.get());
    EXPECT_NEAR(local.x, c.inChild.x, 1e-3) << c.name;
    EXPECT_NEAR(local.y, c.inChild.y, 1e-3) << c.name;
    // Back again, and through "none" (the window).
    Point back = tree.child->convertPoint_toView(local, nullptr);
    EXPECT_NEAR(back.x, c.windowPoint.x, 1e-3) << c.name;
    EXPECT_NEAR(back.y, c.windowPoint.y, 1e-3) << c.name;
}

const AffineTransform kIdentity {};

// Worked for "rotated": child (5, 5) is container (15, 15), which is (-85, -35) from the centre. A
// quarter turn makes that (35, -85), and adding (200, 100) gives window (235, 15).
INSTANTIATE_TEST_SUITE_P(View, ViewTransformTable,
    testing::Values(TransformCase { "upright", kIdentity, kIdentity, { 115, 65 }, Hit::Child, { 5, 5 } },
        TransformCase { "upright, beside the child", kIdentity, kIdentity, { 160, 65 }, Hit::Container, { 50, 5 } },
        TransformCase { "upright, outside", kIdentity, kIdentity, { 50, 20 }, Hit::Window, { -60, -40 } },
        // A quarter turn about the container's centre (200, 100): right becomes down.
        TransformCase {
            "rotated", AffineTransform::rotation(kQuarterTurn), kIdentity, { 235, 15 }, Hit::Child, { 5, 5 } },
        // Upright, (115, 65) would be the child; turned, it lies outside the container.
        TransformCase { "rotated, where the child was", AffineTransform::rotation(kQuarterTurn), kIdentity, { 115, 65 },
            Hit::Window, { 55, 125 } },
        TransformCase { "scaled twice", AffineTransform::scale(2, 2), kIdentity, { 30, 30 }, Hit::Child, { 5, 5 } },
        TransformCase { "mirrored", AffineTransform::scale(-1, 1), kIdentity, { 285, 65 }, Hit::Child, { 5, 5 } },
        TransformCase { "mirrored, where the child was", AffineTransform::scale(-1, 1), kIdentity, { 115, 65 },
            Hit::Container, { 175, 5 } },
        TransformCase { "upside down", AffineTransform::scale(-1, -1), kIdentity, { 285, 135 }, Hit::Child, { 5, 5 } },
        // The child scaled twice about its own centre (30, 20) of the container.
        TransformCase { "child scaled", kIdentity, AffineTransform::scale(2, 2), { 102, 60 }, Hit::Child, { 6, 5 } },
        // Mirrored container and a child turned a quarter: child (5, 5) -> container
        // (35, 5) -> window (265, 55), mirrored about the container's centre.
        TransformCase { "mirrored and rotated", AffineTransform::scale(-1, 1), AffineTransform::rotation(kQuarterTurn),
            { 265, 55 }, Hit::Child, { 5, 5 } }),
    [](const testing::TestParamInfo<TransformCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "child
        // scaled" becomes "child_scaled". The results must also stay unique within the table.
        std::string name = info.param.name;
        for (char& ch : name) {
            // isalnum is undefined for negative values, hence the cast.
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST(View, FrameIsTheBoxOfTheTransformedBounds)
{
    auto view = View::viewWithFrame(Rect::make(100, 50, 200, 100));
    view->setTransform(AffineTransform::rotation(kQuarterTurn));
    // Turned about (200, 100), the 200 x 100 box becomes 100 wide and 200 high, so it starts at
    // (200 - 50, 100 - 100) = (150, 0). The centre and the bounds do not change.
    Rect f = view->frame();
    EXPECT_NEAR(f.origin.x, 150, 1e-3);
    EXPECT_NEAR(f.origin.y, 0, 1e-3);
    EXPECT_NEAR(f.size.width, 100, 1e-3);
    EXPECT_NEAR(f.size.height, 200, 1e-3);
    EXPECT_EQ(view->center(), (Point { 200, 100 }));
    EXPECT_EQ(view->bounds(), Rect::make(0, 0, 200, 100));

    // The bounds origin scrolls the content: (10, 0) of the view sits at the frame's left edge.
    auto plain = View::viewWithFrame(Rect::make(100, 50, 200, 100));
    plain->setBounds(Rect::make(10, 0, 200, 100));
    auto parent = View::viewWithFrame(Rect::make(0, 0, 480, 320));
    parent->addSubview(*plain);
    EXPECT_EQ(plain->convertPoint_toView({ 10, 0 }, parent.get()), (Point { 100, 50 }));
}

TEST(View, RectsConvertBetweenSiblingsAndWindows)
{
    auto window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    auto left = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    auto right = View::viewWithFrame(Rect::make(200, 0, 100, 100));
    window->addSubview(*left);
    window->addSubview(*right);
    right->setTransform(AffineTransform::scale(0.5f, 0.5f)); // right's frame is (225, 25, 50, 50)
    // Going into the half-size view doubles lengths: the left edge is (0 - 225) / 0.5 = -450, the
    // top (0 - 25) / 0.5 = -50, and the size 200. The next line goes the other way and gives the
    // frame of the right view.
    Rect inRight = right->convertRect_fromView(Rect::make(0, 0, 100, 100), left.get());
    EXPECT_EQ(inRight, Rect::make(-450, -50, 200, 200));
    EXPECT_EQ(left->convertRect_fromView(Rect::make(0, 0, 100, 100), right.get()), Rect::make(225, 25, 50, 50));

    // Two windows meet in screen coordinates.
    auto other = Window::windowWithFrame(Rect::make(0, 100, 480, 220));
    auto inOther = View::viewWithFrame(Rect::make(10, 10, 10, 10));
    other->addSubview(*inOther);
    // The point is (10, 10) in a window that starts at y = 100, so it is (10, 110) on the screen;
    // the first window starts at the origin and adds nothing.
    EXPECT_EQ(inOther->convertPoint_toView({ 0, 0 }, left.get()), (Point { 10, 110 }));
}

} // namespace
