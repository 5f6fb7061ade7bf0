#include "platform/ui/FontLabel.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewRendering.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts the pixels of the label's drawing that are mostly this colour.
int fontLabelPixelsOf(FontLabel& label, Color4B want)
{
    auto context
        = GraphicsContext::bitmapContext(uint32_t(label.bounds().size.width), uint32_t(label.bounds().size.height));
    pushGraphicsContext(*context);
    label.drawRect(label.bounds());
    popGraphicsContext();
    int count = 0;
    for (uint32_t y = 0; y < context->pixelHeight(); ++y)
        for (uint32_t x = 0; x < context->pixelWidth(); ++x) {
            Color4B p = context->pixelAt(x, y);
            if (p.a > 200 && std::abs(p.r - want.r) < 40 && std::abs(p.g - want.g) < 40 && std::abs(p.b - want.b) < 40)
                ++count;
        }
    return count;
}

} // namespace

TEST(FontLabel, DrawsWithTheRendererFontAndAttributedRuns)
{
    auto label = makeRef<FontLabel>(Rect::make(0, 0, 200, 40), "vaground.ttf", 20);
    ASSERT_TRUE(label->zFont());
    EXPECT_EQ(label->font()->familyName(), "Comfortaa");
    label->setTextColor({ 0, 0, 1, 1 });
    AttributedText text;
    text.append("blue ").append("red", nullptr, Color { 1, 0, 0, 1 });
    label->setZAttributedText(text);
    EXPECT_EQ(label->text(), "blue red");
    EXPECT_GT(fontLabelPixelsOf(*label, { 255, 0, 0, 255 }), 20);
    EXPECT_GT(fontLabelPixelsOf(*label, { 0, 0, 255, 255 }), 20);
    EXPECT_GT(label->sizeThatFits({}).width, 40);

    // Plain text set afterwards wins: no red left.
    label->setText("blue only");
    EXPECT_EQ(fontLabelPixelsOf(*label, { 255, 0, 0, 255 }), 0);

    // Without a renderer font the label keeps its ordinary font.
    auto plain = makeRef<FontLabel>(Rect::make(0, 0, 100, 20), "Helvetica", 20);
    EXPECT_FALSE(plain->zFont());
    EXPECT_EQ(plain->font()->familyName(), "Liberation Sans");
}
