/*
 * Checks the interface library's drawing helpers, fonts, label fitting and currency icons against
 * values that can be worked out by hand. The outline tests build a path and probe points close to
 * its corners, inside and outside the rounding. The font and icon tests depend on state that
 * outlives a single test: the language decision, the text-style table, the held icons and the
 * shared image cache. They therefore reset that state before relying on it, and the order of
 * resets, environment changes and first requests is part of what they test.
 */
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/LImageCache.h"
#include "base/network/resources/UIImageAssetServices.h"
#include "base/network/resources/UIImageResources.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "support/ScopedEnvironment.h"
#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// The text-style table as shipped and the language rule not yet applied, in `language`.
class TextStyleLanguage {
public:
    explicit TextStyleLanguage(const char* language)
        : m_language("LANGUAGE", language)
    {
        // m_language is built before this body runs, so whatever is worked out after the two
        // resets sees the new language.
        QVGameUtilities::reset();
        LFrameTextStyles::reset();
    }
    ~TextStyleLanguage()
    {
        // The members are destroyed after this body, so the tables are cleared while the override
        // is still in place and nothing decided under it is left for the next test.
        LFrameTextStyles::reset();
        QVGameUtilities::reset();
    }

private:
    testsupport::ScopedEnvironment m_language;
};

} // namespace

TEST(RoundedOutlines, SquarePolygonStartsAtTheFirstTangentAndRoundsEachCorner)
{
    auto path = Path::path();
    addRoundedPolygonToPath(*path, { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, 2);
    const auto& elements = path->elements();
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.front().kind, Path::Element::Kind::Move);
    // The outline starts on the edge from (0, 0) to (10, 0), one radius past the first corner, and
    // not at the corner itself.
    EXPECT_NEAR(elements.front().points[0].x, 2, 1e-4);
    EXPECT_NEAR(elements.front().points[0].y, 0, 1e-4);

    // First corner is (10, 0): centre (8, 2), from straight up (3π/2) to the right (0).
    RoundedCornerArc arc = computeRoundedCornerArc({ 0, 0 }, { 10, 0 }, { 10, 10 }, 2);
    EXPECT_NEAR(arc.center.x, 8, 1e-4);
    EXPECT_NEAR(arc.center.y, 2, 1e-4);
    EXPECT_NEAR(arc.startAngle, 3 * std::numbers::pi / 2, 1e-4);
    EXPECT_NEAR(arc.endAngle, 0, 1e-4);
    // The arc ends one radius from its centre at angle 0: (8 + 2, 2).
    EXPECT_NEAR(arc.tangentToNext.x, 10, 1e-4);
    EXPECT_NEAR(arc.tangentToNext.y, 2, 1e-4);

    // Corners cut: not inside at the very corner, inside just within.
    EXPECT_FALSE(path->containsPoint({ 0.2f, 0.2f }, PathFillRule::EvenOdd));
    EXPECT_FALSE(path->containsPoint({ 9.8f, 9.8f }, PathFillRule::EvenOdd));
    EXPECT_TRUE(path->containsPoint({ 1.5f, 1.5f }, PathFillRule::EvenOdd));
}

TEST(RoundedOutlines, CornerFlagsPickTheRoundedCorners)
{
    // The flags go round the rectangle, the first for the top left corner and the second for the
    // top right. Only these two corners are probed.
    struct Case {
        std::vector<bool> flags;
        float radius;
        bool topLeftCut, topRightCut;
    };
    const Case cases[] = {
        { { true, false, true, false }, 4, true, false }, { { false, true, false, false }, 4, false, true },
        { {}, 4, true, true }, // no flags: all four
        { { true, true, true, true }, 4, true, true },
        { { true, false, true, false }, 0, false, false }, // radius 0: a plain rectangle
    };
    for (const Case& c : cases) {
        auto path = Path::path();
        addRoundedRectWithCornersToPath(*path, Rect::make(0, 0, 40, 20), c.radius, &c.flags);
        // With radius 4 the point (0.3, 0.3) is about 5.2 from the arc's centre (4, 4), so it is
        // outside exactly when that corner is rounded. The next probe is its mirror image.
        EXPECT_EQ(!path->containsPoint({ 0.3f, 0.3f }, PathFillRule::EvenOdd), c.topLeftCut) << c.flags.size();
        EXPECT_EQ(!path->containsPoint({ 39.7f, 0.3f }, PathFillRule::EvenOdd), c.topRightCut) << c.flags.size();
    }
    // Five vertices and four flags: every corner rounded.
    auto path = Path::path();
    std::vector<bool> four { false, false, false, false };
    // All four flags say "do not round", so the cut corner below shows that a list whose length
    // differs from the vertex count is ignored instead of being applied to the first four corners.
    addRoundedPolygonToPath(*path, { { 0, 0 }, { 20, 0 }, { 20, 20 }, { 10, 30 }, { 0, 20 } }, 3, &four);
    EXPECT_FALSE(path->containsPoint({ 0.3f, 0.3f }, PathFillRule::EvenOdd));
}

TEST(Gradients, GreyAndMissingColoursBecomeRGB)
{
    auto gradient = createGradientWithTwoColors(Color::gray(0.5f, 1), std::nullopt);
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->colors()[0], (Color { 0.5f, 0.5f, 0.5f, 1 }));
    // A missing colour turns into opaque black.
    EXPECT_EQ(gradient->colors()[1], (Color { 0, 0, 0, 1 }));
    // A pattern has no RGB components, so one such colour, like an empty list, yields no gradient
    // at all.
    EXPECT_FALSE(createGradientWithTwoColors(Color::pattern(), Color { 1, 0, 0, 1 }));
    EXPECT_FALSE(createGradientWithColors({}));
}

TEST(ColourInspection, GreyColoursAnswerTheirLevelPatternsAreRefused)
{
    Color grey = Color::gray(0.25f, 0.5f);
    EXPECT_EQ(UIColorInspection::colorSpaceModel(grey), ColorSpaceModel::Monochrome);
    // A grey has a single level, and asking for green returns it unchanged.
    EXPECT_EQ(UIColorInspection::green(grey), 0.25f);
    EXPECT_EQ(UIColorInspection::alpha(grey), 0.5f);
    EXPECT_EQ(UIColorInspection::blue(Color { 0.1f, 0.2f, 0.3f, 1 }), 0.3f);
    EXPECT_FALSE(UIColorInspection::canProvideRGBComponents(Color::pattern()));
    // Reading a component of a pattern is an assertion failure, so callers have to ask
    // canProvideRGBComponents first.
    EXPECT_THROW(UIColorInspection::red(Color::pattern()), platform::AssertionFailedException);
}

TEST(TextStyles, FontsFollowTheTableAndTheLanguageRule)
{
    // A textSize of 0 means the size from the style's row: style 1 gives 12 by itself and 13 when
    // the frame asks for 13.
    struct Case {
        const char* language;
        LFrameTextStyle style;
        float textSize;
        const char* family;
        float size;
        float outlineWidth;
    };
    const Case cases[] = {
        { "en", 1, 13, "Comfortaa", 13, 0 },
        { "en", 1, 0, "Comfortaa", 12, 0 },
        { "en", 22, 0, "Comfortaa", 24, 5 },
        { "en", 16, 0, "Comfortaa", 24, 1 },
        { "zh-Hans", 22, 0, "Liberation Sans", 24, 1 },
        { "zh-Hans", 3, 0, "Liberation Sans", 18, 1 },
    };
    for (const Case& c : cases) {
        // Built anew for each case, because the language rule is decided once and would otherwise
        // carry over from the case before.
        TextStyleLanguage language(c.language);
        auto frame = makeRef<LFrame>(Rect::make(0, 0, 100, 30));
        frame->textStyle = c.style;
        frame->textSize = c.textSize;
        Ref<ZFont> font = frame->getFont();
        ASSERT_TRUE(font);
        EXPECT_EQ(font->familyName(), c.family) << c.language << " " << c.style;
        EXPECT_EQ(font->pointSize(), c.size) << c.language << " " << c.style;
        // The language changes the width but not the outlined flag: style 22 goes from 5 to 1
        // under zh-Hans, and style 3 has width 1 there although its flag is 0.
        EXPECT_EQ(LFrameTextStyles::row(c.style).outlineWidth, c.outlineWidth) << c.language << " " << c.style;
        EXPECT_EQ(LFrameTextStyles::row(c.style).outlined, c.style >= 16 ? 1 : 0);
        EXPECT_EQ(LFrameTextStyles::systemFontFallback(), std::string(c.language) != "en");
    }
}

TEST(TextStyles, TheRuleIsDecidedOnceAndTheGameLabelAsksEveryTime)
{
    TextStyleLanguage language("en");
    // The font itself is not needed; asking for it settles the language rule while the language is
    // still "en".
    LFrame::fontForStyle(0);
    // A later change of language leaves the frames' fonts alone...
    testsupport::ScopedEnvironment chinese("LANGUAGE", "zh-Hans");
    // Only the game utilities are reset. Resetting LFrameTextStyles as well would let the rule be
    // decided again and defeat the test.
    QVGameUtilities::reset();
    EXPECT_EQ(LFrame::fontForStyle(22)->familyName(), "Comfortaa");
    EXPECT_FALSE(LFrameTextStyles::systemFontFallback());
    // ...while the game's label takes the platform face at once.
    auto label = makeRef<QVFontLabel>(Rect::make(0, 0, 100, 20), QVUIConstants::defaultFontOfSize(15));
    EXPECT_FALSE(label->zFont());
    EXPECT_EQ(label->font()->familyName(), "Comfortaa");
    EXPECT_EQ(label->font()->pointSize(), 15);
    EXPECT_FALSE(QVUIConstants::fatFontOfSize(15)->isWrappedPlatformFont());
}

TEST(TextStyles, AnIndexOutsideTheTableReadsStyleZero)
{
    // Indexes past the end and below zero both fall back, so a bad style number still gives a
    // usable row.
    EXPECT_EQ(LFrameTextStyles::row(26).size, 10);
    EXPECT_EQ(LFrameTextStyles::row(-3).size, 10);
}

TEST(LabelFitting, SizeVerticallyKeepsXYAndWidth)
{
    auto label = makeRef<QVFontLabel>(Rect::make(5, 7, 80, 200), "vaground.ttf", 14);
    // Zero lifts the limit on lines, so the single line expected below does not come from a line
    // limit.
    label->setNumberOfLines(0);
    label->setText("one two three four five six seven eight nine ten");
    sizeVertically(*label);
    EXPECT_EQ(label->frame().origin.x, 5);
    EXPECT_EQ(label->frame().origin.y, 7);
    EXPECT_EQ(label->frame().size.width, 80);
    // Fitted within the zero size: the text's one unwrapped line.
    EXPECT_GT(label->frame().size.height, 10);
    // At 14 points, wrapping this text to a width of 80 would take several lines and exceed 30.
    // The starting height of 200 has to shrink too.
    EXPECT_LT(label->frame().size.height, 30);
}

TEST(CurrencyIcons, LoadedOnceHeldUntilResetAndRetriedAfterAMiss)
{
    LImageCache& images = LImageCache::sharedCache();
    // At a scale of 2, for example, the key is the asset path followed by
    // "Store_SoftCurrencyCost.png_2.0.png". A key built differently would miss, and the icons
    // would not be found.
    auto keyOf = [](const char* name) {
        // The image cache keys an asset asked for with its extension by the whole name.
        return platform::stringWithFormat(
            "%@%@.png_%.1f.png", UIImage::imageAssetPath(), name, double(UIImage::imageScale()));
    };
    // Icons held or images decoded earlier in the process would turn the miss expected below into
    // a hit.
    QVUIConstants::resetCurrencyIcons();
    images.removeAllObjects();
    // The interface library asks for its asset images through the resource cache's seam.
    UIImageAssetServices::registerShared();
    // Nothing to load: none, and nothing held, so the next request tries again.
    EXPECT_FALSE(QVUIConstants::generateSoftCurrencyIcon());
    // Sixteen bytes are 2 x 2 pixels of four bytes each; the two fill values keep the icons
    // distinct.
    auto coin = makeRef<Image>(2, 2, std::vector<uint8_t>(16, 200));
    auto gem = makeRef<Image>(2, 2, std::vector<uint8_t>(16, 90));
    images.setImage_forKey(*coin, keyOf("Store_SoftCurrencyCost"));
    images.setImage_forKey(*gem, keyOf("Store_HardCurrencyCost"));
    EXPECT_EQ(QVUIConstants::generateSoftCurrencyIcon(), coin);
    EXPECT_EQ(QVUIConstants::generateHardCurrencyIcon(), gem);
    // Held: the asset is not asked for again even when the decoded images went.
    images.removeAllObjects();
    EXPECT_EQ(QVUIConstants::generateSoftCurrencyIcon(), coin);
    QVUIConstants::resetCurrencyIcons();
    // The image cache is still empty, so once the held icons are dropped both requests miss again.
    EXPECT_FALSE(QVUIConstants::generateSoftCurrencyIcon());
    EXPECT_FALSE(QVUIConstants::generateHardCurrencyIcon());
}
