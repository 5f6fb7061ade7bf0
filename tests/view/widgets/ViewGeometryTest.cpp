/*
 * Checks the small helpers that place and size views, and the ones that produce inset, tinted and
 * backdrop images. The placement test applies one helper after another to the same view, so each
 * expected frame builds on the one before; the image tests read single pixels back.
 */
#include "view/widgets/QVViewGeometry.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

using platform::Color4B;
using platform::Rect;

namespace {

// Pixels lie row by row, four bytes each, so in an image 2 wide pixel (0, 1) starts at byte 8. The
// coordinates must be inside the image. Widening y first keeps the product from overflowing 32
// bits.
Color4B geometryPixel(const platform::Image& image, uint32_t x, uint32_t y)
{
    const uint8_t* p = image.pixels().data() + (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
    return { p[0], p[1], p[2], p[3] };
}

} // namespace

TEST(ViewGeometry, MovesSizesAndCentresViews)
{
    Ref<platform::View> view = makeRef<platform::View>(Rect::make(5, 6, 50, 50));
    // Only the rectangle's size counts, not its origin: (200 - 50) / 2 = 75 and (100 - 50) / 2 =
    // 25.
    QVCenterViewInRect(view.get(), Rect::make(100, 100, 200, 100));
    EXPECT_EQ(view->frame(), Rect::make(75, 25, 50, 50));
    // The bottom edge lands on 80, so y becomes 80 - 50 = 30, while x stays.
    QVAlignViewBottomToRect(view.get(), Rect::make(0, 0, 10, 80));
    EXPECT_EQ(view->frame(), Rect::make(75, 30, 50, 50));
    QVMoveViewBy(view.get(), -5, 2);
    QVSetViewSize(view.get(), 20, 10);
    EXPECT_EQ(view->frame(), Rect::make(70, 32, 20, 10));
    QVSetViewOrigin(view.get(), 1, 2);
    EXPECT_EQ(view->frame(), Rect::make(1, 2, 20, 10));

    // A missing view is left alone.
    QVSetViewOrigin(nullptr, 1, 2);
    QVCenterViewInRect(nullptr, Rect::make(0, 0, 10, 10));

    // The margin is taken off both sides: 100 - 2 * 10 = 80 and 40 - 2 * 5 = 30.
    EXPECT_EQ(QVInsetRectInSize(10, 5, 100, 40), Rect::make(10, 5, 80, 30));
    // The width alone is used, (100 - 30) / 2; the height of 999 has no effect.
    EXPECT_EQ(QVCenteredOffset({ 30, 999 }, 100), 35);
    EXPECT_EQ(QVAddPoints({ 1, 2 }, { 3, -4 }), (platform::Point { 4, -2 }));
}

TEST(ViewGeometry, InsetImagesShrinkAboutTheCentreToWholePoints)
{
    Ref<platform::ImageView> view = makeRef<platform::ImageView>(Rect::make(0, 0, 40, 30));
    auto image = makeRef<platform::Image>(2, 2, std::vector<uint8_t>(16, 255));
    UIImageView::setInsetImage_scale(*view, image, 0.5f);
    // Half of 40 x 30 is 20 x 15 at (10, 7.5). The top rounds down to 7 and the bottom edge, 22.5,
    // up to 23, which gives a height of 16.
    EXPECT_EQ(view->frame(), Rect::make(10, 7, 20, 16));
    EXPECT_EQ(view->contentMode(), platform::ViewContentMode::ScaleAspectFit);
    EXPECT_EQ(view->image(), image);
}

TEST(ViewGeometry, TintedImagesKeepTheShapeAndBackdropsAreTranslucent)
{
    // Left column opaque, right column clear, in a 2 x 2 image.
    std::vector<uint8_t> pixels = { 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0 };
    platform::Image shape(2, 2, pixels);
    Ref<platform::Image> tinted = UIImageTint::changeColor(shape, platform::Color { 1, 0, 0, 1 });
    ASSERT_EQ(tinted->pixelWidth(), 2u);
    Color4B covered = geometryPixel(*tinted, 0, 1);
    // Even a fully opaque pixel comes out at about three quarters alpha, while its red stays near
    // 255, so the colour is not scaled by the alpha.
    EXPECT_NEAR(covered.a, 191, 1);
    EXPECT_GT(covered.r, 250);
    EXPECT_LT(covered.g, 5);
    EXPECT_EQ(geometryPixel(*tinted, 1, 0).a, 0);

    Ref<platform::Image> backdrop
        = LFrameBackdrop::renderLabelBackdropForSize_centeredAt_opacity({ 40, 20 }, Rect::make(99, 99, 1, 1), 128);
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->size(), (platform::Size { 40, 20 }));
    // The size is in points but pixels are read by index, so the coordinates are multiplied by the
    // image's scale.
    uint32_t scale = static_cast<uint32_t>(backdrop->scale());
    Color4B middle = geometryPixel(*backdrop, 20 * scale, 10 * scale);
    EXPECT_NEAR(middle.a, 128, 2);
    EXPECT_LT(middle.r, 5);
    // The rounded corner leaves the very corner clear.
    EXPECT_LT(geometryPixel(*backdrop, 0, 0).a, 40);
}
