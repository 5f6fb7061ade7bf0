/*
 * Draws a small view tree into a 40 x 40 bitmap and reads single pixels back. Each sampled point
 * tells one effect apart: the background, a subview clipped by its parent, a mirrored view and a
 * half transparent one.
 */
#include "platform/ui/ViewRendering.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(ViewRendering, SubtreeRendersWithTransformsAlphaAndClipping)
{
    auto root = View::viewWithFrame(Rect::make(0, 0, 40, 40));
    root->setBackgroundColor(Color { 1, 1, 1, 1 });
    auto panel = View::viewWithFrame(Rect::make(0, 0, 20, 20));
    panel->setClipsToBounds(true);
    panel->setBackgroundColor(Color { 1, 0, 0, 1 });
    auto spill = View::viewWithFrame(Rect::make(10, 10, 20, 20)); // half outside the clipping panel
    spill->setBackgroundColor(Color { 0, 0, 1, 1 });
    // Covers x and y from 20 to 40. Mirroring about its centre moves the mark from x 20..25 to
    // 35..40.
    auto mirrored = View::viewWithFrame(Rect::make(20, 20, 20, 20));
    mirrored->setTransform(AffineTransform::scale(-1, 1));
    mirrored->setAlpha(0.5f);
    auto mark = View::viewWithFrame(Rect::make(0, 0, 5, 20)); // on the left, shown on the right
    mark->setBackgroundColor(Color { 0, 0, 0, 1 });
    root->addSubview(*panel);
    panel->addSubview(*spill);
    root->addSubview(*mirrored);
    mirrored->addSubview(*mark);

    auto context = GraphicsContext::bitmapContext(40, 40);
    renderViewInContext(*root, *context);
    EXPECT_EQ(context->pixelAt(5, 5), (Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(context->pixelAt(15, 15), (Color4B { 0, 0, 255, 255 }));
    // Inside the blue view's frame, which reaches x = 30, but beyond the red panel's edge at 20.
    EXPECT_EQ(context->pixelAt(25, 15), (Color4B { 255, 255, 255, 255 })); // clipped away
    // Where the mark would be without the mirroring.
    EXPECT_EQ(context->pixelAt(22, 30), (Color4B { 255, 255, 255, 255 }));
    Color4B faded = context->pixelAt(37, 30); // black at half over white
    EXPECT_NEAR(faded.r, 128, 2);
}

} // namespace
