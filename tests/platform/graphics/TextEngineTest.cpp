/*
 * Checks font lookup, text measuring and text drawing against the faces this project configures.
 * Names are first resolved to fonts, whose measured sizes are compared with exact numbers. Drawn
 * text goes into small in-memory bitmaps, where the tests judge it by the amount and position of
 * its ink instead of by reference pictures. The expected sizes depend on the installed faces, so
 * replacing a face means revising them. The last test changes the engine's global fonts folder and
 * has to reset it before it ends.
 */
#include "platform/graphics/TextEngine.h"

#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using platform::Font;
using platform::LineBreakMode;
using platform::Size;
using platform::TextAlignment;
using platform::TextBitmap;
using platform::TextEngine;
using platform::TextStyle;

namespace {

// Meant for names known to resolve: a miss is reported with the name, but the null still goes back
// to callers that dereference it.
Ref<Font> font(const char* name, float size)
{
    Ref<Font> found = Font::fontWithName_size(name, size);
    EXPECT_TRUE(found) << name;
    return found;
}

// Coverage of a text drawn into an Alpha8 bitmap of the given size.
struct Coverage {
    uint32_t width;
    uint32_t height;
    // Starts at zero, so whatever is non-zero afterwards was drawn.
    std::vector<uint8_t> pixels;

    Coverage(uint32_t w, uint32_t h)
        : width(w)
        , height(h)
        , pixels(size_t(w) * h, 0)
    {
    }
    // The bitmap only points into `pixels`, so this object must outlive it. Alpha8 takes one byte
    // per pixel, which makes the row length equal to the width.
    TextBitmap bitmap() { return TextBitmap { pixels.data(), width, height, width, TextBitmap::Format::Alpha8 }; }
    // Columns [from, to) of all rows: how much ink they hold.
    uint64_t inkInColumns(uint32_t from, uint32_t to) const
    {
        // The sum is 64 bits wide, and columns past the right edge are left out instead of running
        // into the next row.
        uint64_t ink = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = from; x < to && x < width; ++x)
                ink += pixels[size_t(y) * width + x];
        return ink;
    }
    uint64_t ink() const { return inkInColumns(0, width); }
    // First and last column with ink, or (width, 0) when blank.
    std::pair<uint32_t, uint32_t> inkedColumns() const
    {
        // Starting from the opposite extremes lets min and max do the work, and leaves (width, 0)
        // when no pixel passes. Only coverage above 64 counts, so faint antialiased edges do not
        // move the bounds, although inkInColumns does add them up.
        uint32_t first = width;
        uint32_t last = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (pixels[size_t(y) * width + x] > 64) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return { first, last };
    }
};

} // namespace

TEST(Graphics_TextEngine, GameFontNamesMapToOurFreeFaces)
{
    struct Case {
        const char* name;
        const char* family; // none: the name is unknown
        bool bold;
    };
    // The table covers the accepted spellings: a \"-Bold\" suffix, a \".ttf\" ending and any
    // letter case. Some names give a bold face without saying so, such as \"Marker Felt\". Unknown
    // names, the empty one and paths must yield no font instead of a substitute.
    const Case cases[] = {
        { "Helvetica", "Liberation Sans", false },
        { "Helvetica-Bold", "Liberation Sans", true },
        { "Arial", "Liberation Sans", false },
        { "Marker Felt", "Comic Neue", true },
        { "TrebuchetMS-Bold", "DejaVu Sans", true },
        { "vaground", "Comfortaa", true },
        { "vaground.ttf", "Comfortaa", true },
        { "DejaVu Sans", "DejaVu Sans", false },
        { "dejavu sans-Bold", "DejaVu Sans", true },
        { "Times New Roman", nullptr, false }, // nothing on the machine outside our configuration counts
        { "NoSuchFace", nullptr, false },
        { "", nullptr, false },
        { "../../etc/passwd", nullptr, false },
    };
    for (const Case& c : cases) {
        Ref<Font> found = Font::fontWithName_size(c.name, 12);
        if (!c.family) {
            EXPECT_FALSE(found) << c.name;
            continue;
        }
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->familyName(), c.family) << c.name;
        EXPECT_EQ(found->isBold(), c.bold) << c.name;
        EXPECT_GT(found->lineHeight(), 12.0f) << c.name;
    }
    // NaN needs its own case because every ordered comparison with it is false: a check written as
    // size <= 0 would let it through.
    for (float size : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_FALSE(Font::fontWithName_size("Helvetica", size)) << size;
}

TEST(Graphics_TextEngine, MeasuredSizesAreStableAndWrapWhereExpected)
{
    struct Case {
        const char* text;
        const char* font;
        float size;
        float width; // 0: no wrapping
        Size expected;
        int32_t lines;
    };
    // Heights are the line count times the line height: three lines of Helvetica 16 make 3 x 18 =
    // 54. The width is that of the widest line, not of the limit, so text wrapped at 100 measures
    // 73. The fallback face raises its line to 19.
    const Case cases[] = {
        { "Hello", "Helvetica", 16, 0, { 37, 18 }, 1 },
        { "Hello", "Helvetica-Bold", 16, 0, { 40, 18 }, 1 },
        { "Wood 120", "Arial", 8, 0, { 37, 9 }, 1 },
        { "Loot!", "vaground", 16, 0, { 43, 18 }, 1 },
        { "Play", "Marker Felt", 32, 0, { 57, 37 }, 1 },
        { "Reward", "TrebuchetMS-Bold", 14, 0, { 60, 17 }, 1 },
        { "two\nlines", "Helvetica", 16, 0, { 33, 36 }, 2 },
        { "The baker opens at dawn", "Helvetica", 16, 100, { 73, 54 }, 3 },
        { "The baker opens at dawn", "Helvetica", 16, 400, { 181, 18 }, 1 },
        { "Supercalifragilistic", "Helvetica", 16, 60, { 60, 54 }, 3 }, // a word longer than the line breaks inside
        // Through the fallback face: four full-width glyphs of 16 pixels, not four hex boxes.
        { "你好世界", "Helvetica", 16, 0, { 64, 19 }, 1 },
    };
    for (const Case& c : cases) {
        Ref<Font> face = font(c.font, c.size);
        // A height of 0 sets no limit, just as a width of 0 turns wrapping off.
        Size first = TextEngine::sizeOfText(c.text, *face, Size { c.width, 0 });
        // Looks the font up afresh, so the result must not depend on which font object is used or
        // on what was measured before.
        Size again = TextEngine::sizeOfText(c.text, *Font::fontWithName_size(c.font, c.size), Size { c.width, 0 });
        EXPECT_EQ(first, again) << c.text;
        EXPECT_EQ(first, c.expected) << c.text;
        EXPECT_EQ(TextEngine::lineCount(c.text, *face, c.width), c.lines) << c.text;
        if (c.width > 0) {
            EXPECT_LE(first.width, c.width) << c.text;
        }
    }
}

TEST(Graphics_TextEngine, HeightLimitsKeepWholeLinesAndTruncationKeepsOneLine)
{
    Ref<Font> face = font("Helvetica", 16);
    const char* text = "The baker opens at dawn";
    // Three lines of 18 pixels do not fit in 40: the answer is the two that do.
    EXPECT_EQ(TextEngine::sizeOfText(text, *face, Size { 100, 40 }).height, 36);
    // Not even one line of 18 fits into 10, but the answer does not drop to zero.
    EXPECT_EQ(TextEngine::sizeOfText(text, *face, Size { 100, 10 }).height, 18); // at least one line
    // The same text and width wrap to three lines by default; tail truncation has to keep one line
    // and still stay within 100.
    Size truncated = TextEngine::sizeOfText(text, *face, Size { 100, 0 }, LineBreakMode::TailTruncation);
    EXPECT_EQ(truncated.height, 18);
    EXPECT_LE(truncated.width, 100);
    EXPECT_EQ(TextEngine::lineCount(text, *face, 100, LineBreakMode::TailTruncation), 1);
    // Extra line spacing adds to every gap between lines.
    EXPECT_EQ(TextEngine::sizeOfText("a\nb\nc", *face, {}, LineBreakMode::WordWrap, 4).height,
        TextEngine::sizeOfText("a\nb\nc", *face).height + 8);
}

TEST(Graphics_TextEngine, DrawsAlignedOutlinedAndFallbackText)
{
    Ref<Font> face = font("Helvetica-Bold", 16);
    struct Case {
        TextAlignment alignment;
        uint32_t firstInkBelow; // the first inked column lies before this one
        uint32_t lastInkFrom; // the last lies at or after this one
    };
    // Some bounds are deliberately loose. A blank bitmap reports its first column as 200, so
    // \"below 200\" just demands some ink, and \"from 0\" always holds. Left is really tested by
    // its first column, Right by its last, and Center by the midpoint check in the loop.
    const Case cases[] = {
        { TextAlignment::Left, 4, 0 },
        { TextAlignment::Center, 200, 100 },
        { TextAlignment::Right, 200, 190 },
    };
    for (const Case& c : cases) {
        Coverage coverage(200, 24);
        TextBitmap bitmap = coverage.bitmap();
        TextStyle style;
        style.alignment = c.alignment;
        ASSERT_TRUE(TextEngine::drawText("Mill", *face, { { 0, 0 }, { 200, 24 } }, style, bitmap));
        auto [first, last] = coverage.inkedColumns();
        EXPECT_LT(first, c.firstInkBelow) << int(c.alignment);
        EXPECT_GE(last, c.lastInkFrom) << int(c.alignment);
        if (c.alignment == TextAlignment::Center) {
            // The middle of the ink may be 2 pixels off 100, since the letters' side bearings are
            // not symmetric.
            EXPECT_NEAR(double(first + last) / 2, 100, 2);
        }
    }

    Coverage plain(120, 30);
    Coverage outlined(120, 30);
    TextBitmap plainBitmap = plain.bitmap();
    TextBitmap outlinedBitmap = outlined.bitmap();
    TextStyle style;
    // The rectangle lies 4 pixels inside the bitmap on every side, which leaves room for an
    // outline of 2.
    ASSERT_TRUE(TextEngine::drawText("Oak", *face, { { 4, 4 }, { 112, 22 } }, style, plainBitmap));
    style.outlineWidth = 2;
    ASSERT_TRUE(TextEngine::drawText("Oak", *face, { { 4, 4 }, { 112, 22 } }, style, outlinedBitmap));
    // The outline must add more than a quarter to the ink, so a width that was ignored would fail.
    EXPECT_GT(outlined.ink(), plain.ink() * 5 / 4);

    Coverage cjk(80, 24);
    TextBitmap cjkBitmap = cjk.bitmap();
    platform::Size drawn;
    ASSERT_TRUE(TextEngine::drawText("你好世界", *face, { { 0, 0 }, { 80, 24 } }, TextStyle {}, cjkBitmap, &drawn));
    EXPECT_EQ(drawn.width, 64);
    // Each glyph is 16 pixels wide, so glyph 2 is looked for in columns 32 to 47. 2000 equals
    // about eight fully covered pixels, enough to tell a drawn glyph from an empty cell.
    for (uint32_t glyph = 0; glyph < 4; ++glyph)
        EXPECT_GT(cjk.inkInColumns(glyph * 16, glyph * 16 + 16), 2000u) << glyph;
}

TEST(Graphics_TextEngine, AnyRowLayoutDrawsTheSameAndUnusableBitmapsAreRefused)
{
    Ref<Font> face = font("Helvetica", 14);
    std::vector<uint8_t> tight(30 * 20, 0);
    // Rows are 37 bytes apart but only 30 are picture, leaving 7 bytes of padding that drawing
    // must not touch.
    std::vector<uint8_t> padded(37 * 20, 0);
    TextBitmap tightBitmap { tight.data(), 30, 20, 30, TextBitmap::Format::Alpha8 };
    TextBitmap paddedBitmap { padded.data(), 30, 20, 37, TextBitmap::Format::Alpha8 };
    ASSERT_TRUE(TextEngine::drawText("Hay", *face, { { 0, 0 }, { 30, 20 } }, TextStyle {}, tightBitmap));
    ASSERT_TRUE(TextEngine::drawText("Hay", *face, { { 0, 0 }, { 30, 20 } }, TextStyle {}, paddedBitmap));
    uint64_t ink = 0;
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 0; x < 30; ++x) {
            // The same pixel sits at different offsets: (2, 1) is byte 32 in the tight buffer and
            // byte 39 in the padded one.
            ASSERT_EQ(tight[y * 30 + x], padded[y * 37 + x]) << x << "," << y;
            ink += tight[y * 30 + x];
        }
        for (uint32_t x = 30; x < 37; ++x)
            ASSERT_EQ(padded[y * 37 + x], 0) << "padding touched at row " << y;
    }
    // Without this, two blank bitmaps would pass as equal.
    EXPECT_GT(ink, 0u);

    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    // In order: no memory, no width, a row one byte short of 16 pixels, and a row long enough for
    // Alpha8 but not for four bytes per pixel.
    const TextBitmap refused[] = {
        { nullptr, 16, 16, 16, TextBitmap::Format::Alpha8 }, { pixels.data(), 0, 16, 16, TextBitmap::Format::Alpha8 },
        { pixels.data(), 16, 16, 15, TextBitmap::Format::Alpha8 },
        { pixels.data(), 16, 16, 32, TextBitmap::Format::ARGB32 }, // rows of 16 pixels need 64 bytes
    };
    for (TextBitmap bitmap : refused)
        EXPECT_FALSE(TextEngine::drawText("x", *face, { { 0, 0 }, { 16, 16 } }, TextStyle {}, bitmap));
}

TEST(Graphics_TextEngine, BundleFontFilesAreLoadedByPlainFileNameOnly)
{
    // A face of our own fonts stands in for a font file the bundle ships.
    std::string folder = std::string(std::getenv("QUILLVALE_HOME")) + "/fonts";
    std::filesystem::create_directories(folder);
    // Overwriting lets the test run again in a home folder that still holds the earlier copy.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", folder + "/house.ttf",
        std::filesystem::copy_options::overwrite_existing);
    TextEngine::setFontsFolder(folder);
    Ref<Font> house = Font::fontWithName_size("house.ttf", 12);
    ASSERT_TRUE(house);
    // The family comes from the font file itself, not from the name it was saved under.
    EXPECT_EQ(house->familyName(), "DejaVu Serif");
    EXPECT_GT(TextEngine::sizeOfText("Serif", *house).width, 0);
    // This path leads back to the very file loaded above, so the refusal is due to the path in the
    // name and not to a missing file.
    EXPECT_FALSE(Font::fontWithName_size("../fonts/house.ttf", 12));
    EXPECT_FALSE(Font::fontWithName_size("missing.ttf", 12));
    // The fonts folder is shared by the whole process; without the reset, later tests would still
    // find \"house.ttf\".
    TextEngine::reset();
    EXPECT_FALSE(Font::fontWithName_size("house.ttf", 12)); // the bundle's folder has no such file
}
