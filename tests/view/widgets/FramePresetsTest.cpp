/*
 * Applies the ready-made looks to bare frames and reads the resulting properties back. Some
 * presets derive sizes from a rectangle or a text, and others set only a few properties and are
 * meant to be layered. The tests therefore check both the computed numbers and what a preset
 * leaves untouched.
 */
#include "WidgetsTestSupport.h"

#include "platform/ui/Colors.h"
#include "view/widgets/QVFramePresets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

class Widgets_FramePresets : public widgetstest::StoreDefinitions { };

} // namespace

TEST_F(Widgets_FramePresets, OwnerFramesSizeTheirImageAndInsetsFromTheRectangle)
{
    // The second row takes its side from the width, now the shorter edge: 50 x 0.8 = 40. Then (90
    // - 40) x 0.65 = 32.5 is cut to 32, and 90 x -0.5 + 11 = -34.
    struct Case {
        Rect rect;
        float side, imageInset;
        int32_t textInset;
    };
    // 100 x 60: side 48, (60 - 48) x 0.65 = 7.8 cut to 7, 60 x -0.5 + 11 = -19.
    for (Case c :
        { Case { Rect::make(5, 6, 100, 60), 48, -7, -19 }, Case { Rect::make(0, 0, 50, 90), 40, -32, -34 } }) {
        auto frame = makeRef<LFrame>();
        QVFramePresets::setupAsBlueOwnerFrame(*frame, c.rect);
        EXPECT_EQ(frame->frame(), c.rect);
        EXPECT_EQ(frame->imageSize, (Size { c.side, c.side }));
        EXPECT_FLOAT_EQ(frame->imageVerticalInset, c.imageInset);
        EXPECT_EQ(frame->textVerticalInset, c.textInset);
        EXPECT_EQ(frame->borderWidth, 3);
    }
    // The visit-target frame ends the same way, its border widened to 3 by the owner look.
    auto visit = makeRef<LFrame>();
    QVFramePresets::setupAsBlueVisitTargetFrame(*visit, Rect::make(0, 0, 100, 60));
    EXPECT_EQ(visit->borderWidth, 3);
    EXPECT_EQ(visit->cornerRadius, 5);
    EXPECT_FALSE(visit->hasGradient());
}

TEST_F(Widgets_FramePresets, LayeredPresetsLeaveWhatTheyDoNotName)
{
    loadRecords(R"([{"def_type": "ColorDefaultDef", "def_identifier": "storeCategoryTextColor",
        "color": {"red": 0, "green": 0, "blue": 255, "alpha": 255}}])");
    auto label = makeRef<LFrame>();
    // Both calls act on the same frame in this order, so whatever the second does not set is still
    // there from the first.
    QVFramePresets::setCategoryFrameLabelHighlight(*label, true);
    QVFramePresets::setCategoryFrameLabelHighlight(*label, false);
    EXPECT_EQ(label->textOutlineColor, whiteColor()) << "un-highlighting keeps the white outline";
    EXPECT_EQ(label->textStyle, 1);
    EXPECT_EQ(label->textColor, (Color { 0, 0, 1, 1 }));

    auto button = makeRef<LFrame>();
    QVFramePresets::setupAsRQMenuButtonFrame(*button);
    QVFramePresets::setupAsRQMenuButtonFrameHighlight(*button);
    EXPECT_EQ(button->borderWidth, 3);
    EXPECT_TRUE(button->hasCurvedShine) << "the highlight sets only the border";
    // Unlike the highlight, this one does undo earlier styling: gradient, shine and background all
    // go.
    QVFramePresets::setCompletelyTransparent(*button);
    EXPECT_FALSE(button->hasGradient());
    EXPECT_FALSE(button->hasCurvedShine);
    EXPECT_EQ(button->backgroundColor(), clearColor());

    // A colour the content lacks reads black instead of failing.
    auto category = makeRef<LFrame>();
    QVFramePresets::setupAsCategoryFrame(*category);
    EXPECT_EQ(category->borderColor, blackColor());
    EXPECT_EQ(category->borderWidth, 2);
}

TEST_F(Widgets_FramePresets, PopupBoardTitlesFitTheirTextWithinTheMaximumAndCentre)
{
    // The title is centred in its superview's width, here 480, so it must be added to the parent
    // before its text is set.
    auto parent = makeRef<View>(Rect::make(0, 0, 480, 100));
    auto title = makeRef<LFrame>(Rect::make(0, 10, 100, 40));
    parent->addSubview(*title);
    QVFramePresets::setAsPopupBoardTitle(*title);
    QVFramePresets::setPopupBoardTitleText_maxWidth(*title, "Hi", 300);
    float shortWidth = title->frame().size.width;
    EXPECT_GT(shortWidth, 60);
    EXPECT_LT(shortWidth, 300);
    // The left edge is rounded down to a whole point, so an odd remainder puts the title half a
    // point left of the centre.
    EXPECT_FLOAT_EQ(title->frame().origin.x, std::floor((480 - shortWidth) / 2));
    EXPECT_FLOAT_EQ(title->frame().size.height, 40);

    QVFramePresets::setPopupBoardTitleText_maxWidth(
        *title, "A very long title that could never fit in the board at all, however we try", 300);
    EXPECT_LE(title->frame().size.width, 300);
    // With no text the width falls back to the minimum of 60, which is why the short title above
    // has to be wider than that.
    QVFramePresets::setPopupBoardTitleText_maxWidth(*title, "", 300);
    EXPECT_FLOAT_EQ(title->frame().size.width, 60);
}
