/*
 * Pins down how fonts are found, how text is measured and how colours compare, using fonts loaded
 * by file name. A font is made first, then passed to the measuring calls, whose sizes are compared
 * with each other instead of with fixed pixel values. Only the colour checks need no font.
 */
#include "platform/graphics/ZFont.h"

#include <gtest/gtest.h>

using platform::AttributedText;
using platform::Color;
using platform::ColorSpaceModel;
using platform::Font;
using platform::LineBreakMode;
using platform::TextEngine;
using platform::ZFont;

TEST(ZFont, LoadsFontFilesByNameThroughTheMapping)
{
    Ref<ZFont> rounded = ZFont::fontWithName_pointSize("vaground.ttf", 13);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->fontName(), "vaground.ttf");
    EXPECT_EQ(rounded->familyName(), "Comfortaa");
    EXPECT_EQ(rounded->pointSize(), 13);
    // The exact leading comes from the font's own metrics, so it is only bounded: above the size,
    // 13, and below twice that, 26.
    EXPECT_GT(rounded->leading(), 13);
    EXPECT_LT(rounded->leading(), 26);
    EXPECT_FALSE(rounded->isWrappedPlatformFont());
    Ref<ZFont> fat = ZFont::fontWithName_pointSize("dj-Regular.ttf", 20);
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->familyName(), "Comic Neue");
    // Halving the size should halve the leading; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(fat->fontWithSize(10)->leading(), fat->leading() / 2, 1);

    // Not font files, files nobody maps, bad sizes.
    EXPECT_FALSE(ZFont::fontWithName_pointSize("Helvetica", 12));
    EXPECT_FALSE(ZFont::fontWithName_pointSize("nothing-here.ttf", 12));
    // The last path component loads on its own above, so it is the folder part that must make this
    // fail.
    EXPECT_FALSE(ZFont::fontWithName_pointSize("../vaground.ttf", 12));
    EXPECT_FALSE(ZFont::fontWithName_pointSize("vaground.ttf", 0));

    Ref<ZFont> wrapped = ZFont::fontWithUIFont(Font::fontWithName_size("Helvetica", 24));
    ASSERT_TRUE(wrapped);
    EXPECT_TRUE(wrapped->isWrappedPlatformFont());
    // The family reported is that of the face found for "Helvetica", not the name asked for.
    EXPECT_EQ(wrapped->familyName(), "Liberation Sans");
}

TEST(ZFont, MeasuresWithLineBreakModes)
{
    Ref<ZFont> font = ZFont::fontWithName_pointSize("vaground.ttf", 14);
    std::string text = "A rather long line of text for a narrow box";
    auto oneLine = font->sizeOfText(text, {}, LineBreakMode::WordWrap);
    // A height of 0 sets no limit: the wrapped text is expected to grow past two lines.
    auto wrapped = font->sizeOfText(text, { 80, 0 }, LineBreakMode::WordWrap);
    auto truncated = font->sizeOfText(text, { 80, 0 }, LineBreakMode::TailTruncation);
    EXPECT_GT(oneLine.width, 80);
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GT(wrapped.height, 2 * oneLine.height);
    EXPECT_EQ(truncated.height, oneLine.height);
}

TEST(AttributedText, RunsChangeTheMeasureAndStayInsideTheText)
{
    Ref<Font> base = Font::fontWithName_size("vaground.ttf", 12);
    AttributedText plain;
    plain.append("Coins: ").append("120");
    AttributedText big;
    big.append("Coins: ").append("120", Font::fontWithName_size("vaground.ttf", 30), Color { 1, 0.8f, 0, 1 });
    auto plainSize = TextEngine::sizeOfAttributedText(plain, *base);
    auto bigSize = TextEngine::sizeOfAttributedText(big, *base);
    // Splitting the text into two runs without fonts must add nothing to its size.
    EXPECT_EQ(plainSize, TextEngine::sizeOfText("Coins: 120", *base));
    EXPECT_GT(bigSize.width, plainSize.width);
    EXPECT_GT(bigSize.height, plainSize.height);

    // A run past the end of the text (outside data) is cut, not read beyond the text.
    AttributedText broken;
    broken.text = "abc";
    // Starts at index 2 of "abc", so only "c" is left of the 1000 characters and takes the 30
    // point font.
    broken.runs.push_back({ 2, 1000, Font::fontWithName_size("vaground.ttf", 30), std::nullopt });
    // Starts past the end, so nothing of it remains.
    broken.runs.push_back({ 50, 3, nullptr, Color { 1, 0, 0, 1 } });
    EXPECT_GT(TextEngine::sizeOfAttributedText(broken, *base).height, plainSize.height);
}

TEST(Color, ModelsOfGreyRGBAndPatternColours)
{
    EXPECT_EQ(Color {}.model, ColorSpaceModel::RGB);
    Color grey = Color::gray(0.5f, 0.25f);
    EXPECT_EQ(grey.model, ColorSpaceModel::Monochrome);
    EXPECT_EQ(grey.green, 0.5f);
    EXPECT_TRUE(grey.canProvideRGBComponents());
    EXPECT_FALSE(Color::pattern().canProvideRGBComponents());
    // The same grey and alpha given as RGB still differs, because the model takes part in
    // equality.
    EXPECT_NE(grey, (Color { 0.5f, 0.5f, 0.5f, 0.25f }));
}
