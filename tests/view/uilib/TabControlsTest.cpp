/*
 * Checks the geometry, caching and selection behaviour of the square tab and its semicircular
 * variant. Positions derive from the tab's bounds inset by one point; the label takes the bottom
 * of that area and the picture gets the space left above it. Selecting a tab adds a triangle or
 * starts the image animation, and deselecting undoes it. Each colour feeds a cached gradient that
 * its setter drops, whether the property is set directly or by key name.
 */
#include "UilibTestSupport.h"

#include "platform/graphics/TextEngine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "view/uilib/LSquareTab.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class TabControls : public uilibtest::VirtualTime { };

Ref<Image> blankImage(uint32_t width, uint32_t height)
{
    auto context = GraphicsContext::bitmapContext(width, height, 1);
    context->setFillColor({ 1, 0, 0, 1 });
    context->fillRect(Rect::make(0, 0, float(width), float(height)));
    return context->makeImage();
}

} // namespace

TEST_F(TabControls, SelectionHangsATriangleBelowTheDrawableArea)
{
    auto tab = makeRef<LSquareTab>(Rect::make(0, 0, 100, 40));
    EXPECT_EQ(tab->drawableBounds(), Rect::make(1, 1, 98, 38));
    tab->clearNeedsDisplay();
    tab->setSelected(true);
    ASSERT_NE(tab->selectionTriangle(), nullptr);
    tab->layoutIfNeeded();
    // The 32-wide triangle is centred at 50 - 16 = 34. It starts at the drawable area's lower
    // edge, 1 + 38 = 39, and so hangs 17 points below the 40-point tab.
    EXPECT_EQ(tab->selectionTriangle()->frame(), Rect::make(34, 39, 32, 18));
    EXPECT_TRUE(tab->needsDisplay());

    tab->clearNeedsDisplay();
    // Selecting again must return early, or a second triangle would join the subviews.
    tab->setSelected(true); // the same state: nothing
    EXPECT_FALSE(tab->needsDisplay());
    EXPECT_EQ(tab->subviews().size(), 1u);
    tab->setSelected(false);
    EXPECT_EQ(tab->selectionTriangle(), nullptr);
}

TEST_F(TabControls, TheLabelSitsAtTheBottomAndTheImageAboveIt)
{
    auto tab = makeRef<LSquareTab>(Rect::make(0, 0, 100, 40));
    tab->setText("Pets");
    const Size label = tab->fontSize();
    ASSERT_GT(label.height, 0);
    const Rect box = tab->fontRect();
    // Two points of padding inside the drawable area leave 98 - 2 * 2 = 94, starting at 1 + 2 = 3.
    EXPECT_FLOAT_EQ(box.size.width, 94);
    EXPECT_FLOAT_EQ(box.origin.x, 3);
    EXPECT_FLOAT_EQ(box.origin.y + box.size.height, 39 - 2);

    // A label wider than the tab is neither shrunk nor shifted to an edge: its box grows equally
    // on both sides of x 50.
    tab->setText("A label far wider than the tab it names");
    const Rect wide = tab->fontRect();
    EXPECT_GT(wide.size.width, 98);
    EXPECT_LT(wide.origin.x, 1); // overhangs both sides, centred
    EXPECT_FLOAT_EQ(wide.origin.x + wide.size.width / 2, 50);

    // A 60 x 60 picture shrinks into the space above the label.
    tab->setText("Pets");
    tab->setImage(blankImage(60, 60));
    // The 6 stands for three 2-point gaps: above the picture, between picture and label, and below
    // the label. A label 16 points high would leave 38 - 16 - 6 = 16, so the picture would be 16 x
    // 16 at x 42. The width limit of 94 applies only to much taller tabs.
    const float space = std::min(38 - label.height - 6, 94.0f);
    EXPECT_FLOAT_EQ(tab->imageSize().width, space);
    EXPECT_EQ(tab->imageRect(), Rect::make(50 - space / 2, 3, space, space));
    EXPECT_FALSE(tab->isMaskImage());
    tab->setMaskImage(tab->image());
    EXPECT_TRUE(tab->isMaskImage());
}

TEST_F(TabControls, ColourChangesDropOnlyTheirGradientAndRedraw)
{
    auto tab = makeRef<LSquareTab>(Rect::make(0, 0, 100, 40));
    tab->setSelected(true);
    // Both gradients have to exist beforehand, so that the checks can show which one a setter
    // drops.
    tab->createNormalGradient();
    tab->createSelectedGradient();
    tab->clearNeedsDisplay();
    tab->setSelectedTopColor(Color { 0, 1, 0, 1 });
    EXPECT_TRUE(tab->needsDisplay());
    EXPECT_FALSE(tab->hasSelectedGradient());
    EXPECT_TRUE(tab->hasNormalGradient());
    // Creating the gradient again picks up the new colour as its first stop.
    EXPECT_EQ(tab->createSelectedGradient().colors().front(), (Color { 0, 1, 0, 1 }));

    // The same keys set by name (as the tab strip passes its style on).
    EXPECT_TRUE(KeyValueObserving::setValue_forKey(*tab, Value(2.5), "cornerRadius"));
    EXPECT_FLOAT_EQ(tab->cornerRadius(), 2.5f);
    const Color grey = Color::gray(0.5f);
    auto valueOfGrey = PropertyTraits<Color>::toValue(grey);
    EXPECT_TRUE(KeyValueObserving::setValue_forKey(*tab, valueOfGrey, "topColor"));
    EXPECT_EQ(tab->topColor(), grey);
    // Setting the colour by key has the same side effect as the setter: the cached gradient is
    // gone.
    EXPECT_FALSE(tab->hasNormalGradient());
}

TEST_F(TabControls, ASemiCircleTabCarriesItsImageHalfOutOfItsTop)
{
    auto tab = makeRef<LSemiCircleTab>(Rect::make(0, 0, 100, 60));
    EXPECT_FALSE(tab->drawShine());
    auto imageView = makeRef<ImageView>(Rect::make(0, 0, 40, 40));
    // Two frames give the image view something to animate, which selection then starts and stops.
    imageView->setAnimationImages({ blankImage(40, 40), blankImage(40, 40) });
    tab->setTabImageView(imageView);
    ASSERT_NE(tab->tabImageBackground(), nullptr);
    tab->layoutIfNeeded();
    // The background is the image width plus 5 points each side, 50, and half as high, 25. It ends
    // at the drawable top: 1 - 25 = -24. The 40-point image starts 5 points further in, at -19, so
    // its middle lies on y 1.
    EXPECT_EQ(tab->tabImageBackground()->frame(), Rect::make(25, -24, 50, 25));
    EXPECT_EQ(imageView->frame(), Rect::make(30, -19, 40, 40));
    // The image view must be the last subview, or the background would cover it.
    EXPECT_EQ(tab->subviews().back().get(), imageView.get());

    tab->setSelected(true);
    EXPECT_TRUE(imageView->isAnimating());
    tab->setSelected(false);
    EXPECT_FALSE(imageView->isAnimating());
    tab->setTabImageView(nullptr);
    EXPECT_EQ(tab->tabImageBackground(), nullptr);
}
