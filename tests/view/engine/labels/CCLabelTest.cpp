/*
 * Checks three kinds of text label and the menu items that use them: text rendered into a texture,
 * text set from a bitmap font page with its description file, and text cut from a map of equal
 * cells. The fixture pins the device's abilities and writes a plain white font page, so sizes and
 * positions follow from the numbers in the font text. Font configurations and textures are cached
 * between loads, so tests that rewrite a file or compare objects have to mind when those caches
 * are purged. The last test runs a director and reads its frame-rate counter back from the
 * picture.
 */
#include "support/DirectorTestSupport.h"
#include "support/TextureTestSupport.h"

#include "platform/foundation/Paths.h"
#include "platform/gl/GLCapabilities.h"
#include "support/ScopedEnvironment.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/labels/CCBMFontConfiguration.h"
#include "view/engine/labels/CCLabelAtlas.h"
#include "view/engine/labels/CCLabelBMFont.h"
#include "view/engine/labels/CCLabelTTF.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/menus/CCMenuItemAtlasFont.h"
#include "view/engine/menus/CCMenuItemFont.h"
#include "view/engine/menus/CCMenuItemImage.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/sprites/CCSpriteBatchNode.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureAtlas.h"
#include "view/engine/textures/CCTextureCache.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// A bitmap font of our own: a 64 x 64 page, line height 20, glyphs for "A", "B" and a "g"
// that hangs below its line, two kerning pairs.
const char* const kTownFont
    = R"(info face="Town" size=16 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1
common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1 packed=0
page id=0 file="town.png"
chars count=3
char id=65   x=0     y=0     width=10    height=12    xoffset=1     yoffset=4     xadvance=11    page=0  chnl=15
char id=66   x=10    y=0     width=8     height=12    xoffset=0     yoffset=4     xadvance=9     page=0  chnl=15
char id=103  x=20    y=0     width=8     height=14    xoffset=0     yoffset=24    xadvance=9     page=0  chnl=15
kernings count=2
kerning first=65  second=66  amount=-2
kerning first=66  second=65  amount=3
)";

// Swaps the first match only. A pattern that is not found fails the test, since the text would
// come back unbroken and the case would prove nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Opens GL once for the suite, while pins, caches and the font page are set up and put back around
// each test.
class Engine_Labels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }

    void SetUp() override
    {
        platform::GLCapabilities capabilities = SpriteGL::context()->capabilities();
        capabilities.supportsNPOT = true;
        // The page-size cases rest on this limit: a side of 2048 is accepted and 2049 refused.
        capabilities.maxTextureSize = 2048;
        platform::GLCapabilities::pin(capabilities);
        // The shared configuration is dropped so that it is built again from the pinned values.
        CCConfiguration::purgeSharedConfiguration();
        // Installed for each test, since one test below takes the rendering service out.
        CCEngineRenderingServices::install();
        writeTestPNG("town.png", 64, 64, std::vector<uint8_t>(64 * 64 * 4, 255));
    }
    void TearDown() override
    {
        CCLabelBMFont::purgeCachedData();
        CCTextureCache::purgeSharedTextureCache();
        // Unpinned before the configuration is purged, so the next one cannot be built from pinned
        // values.
        platform::GLCapabilities::unpin();
        CCConfiguration::purgeSharedConfiguration();
        // The scale factor is a global, and the TrueType size test leaves it at 2.
        g_ccContentScaleFactor = 1;
        // Makes a GL error fail the test that caused it instead of turning up in a later one.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    static std::string writeFont(const std::string& name, const std::string& text)
    {
        std::string path = textureTestPath(name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed back. A file of the same name is overwritten.
        std::ofstream(path) << text;
        return path;
    }

    // Sprites are tagged with their character's index in the string. Newlines count too, so in
    // "A\nB" the B has index 2. The result is null where no sprite carries the index.
    static CCSprite* charSprite(CCLabelBMFont& label, int32_t index)
    {
        return dynamic_cast<CCSprite*>(label.getChildByTag(index));
    }
};

} // namespace

TEST_F(Engine_Labels, TrueTypeLabelsAreTexturesOfTheMeasuredOrGivenSize)
{
    struct Case {
        float scale;
        CGSize dimensions; // points; zero: sized to the text
        CGSize textureContent; // pixels
        uint32_t pixelsWide, pixelsHigh;
    };
    // The texture rounds its content up to powers of two: 37 x 18 goes into 64 x 32 and 200 x 60
    // into 256 x 64. At scale 2 the text is measured afresh at the larger size, so it is 73 wide
    // and not twice 37.
    const Case cases[] = {
        { 1, CGSizeZero, CGSizeMake(37, 18), 64, 32 },
        { 2, CGSizeZero, CGSizeMake(73, 36), 128, 64 },
        { 1, CGSizeMake(100, 30), CGSizeMake(100, 30), 128, 32 },
        { 2, CGSizeMake(100, 30), CGSizeMake(200, 60), 256, 64 },
    };
    for (const Case& c : cases) {
        g_ccContentScaleFactor = c.scale;
        // Zero dimensions choose the constructor that measures the text; the other one keeps the
        // given box whatever the text needs.
        Ref<CCLabelTTF> label = c.dimensions.width == 0
            ? CCLabelTTF::labelWithString_fontName_fontSize("Hello", "Helvetica", 16)
            : CCLabelTTF::labelWithString_dimensions_alignment_fontName_fontSize(
                "Hello", c.dimensions, CCTextAlignmentCenter, "Helvetica", 16);
        ASSERT_TRUE(label);
        // The label answers in pixels: 16 points at scale 2 give 32.
        EXPECT_EQ(label->fontSize(), 16 * c.scale);
        ASSERT_TRUE(label->texture()) << c.scale;
        EXPECT_EQ(label->texture()->contentSizeInPixels(), c.textureContent);
        EXPECT_EQ(label->texture()->pixelsWide(), c.pixelsWide);
        EXPECT_EQ(label->texture()->pixelsHigh(), c.pixelsHigh);
        EXPECT_EQ(label->texture()->resolutionType(), c.scale == 2 ? 2 : 1);
        // Rectangle and content size are in points, so the pixels are divided by the scale: 73 / 2
        // = 36.5, with the half kept.
        EXPECT_EQ(label->textureRect(),
            CGRectMake(0, 0, c.textureContent.width / c.scale, c.textureContent.height / c.scale));
        EXPECT_EQ(
            label->contentSize(), CGSizeMake(c.textureContent.width / c.scale, c.textureContent.height / c.scale));
    }
}

TEST_F(Engine_Labels, TrueTypeLabelDrawsItsTextAndRemakesItOnEveryString)
{
    Ref<CCLabelTTF> label = CCLabelTTF::labelWithString_fontName_fontSize("Mill", "Helvetica-Bold", 20);
    ASSERT_TRUE(label);
    // Holding the first texture keeps it alive after the label has replaced it. Its address cannot
    // be reused meanwhile, so the comparison of pointers below is sound.
    Ref<CCTexture2D> first { *label->texture() };
    CGSize size = first->contentSizeInPixels();
    std::vector<uint8_t> shown = drawnPixels(*first, first->pixelsWide(), first->pixelsHigh());
    uint64_t ink = 0;
    // Starts at byte 3 and steps by 4, so it adds up the fourth byte of each pixel, the alpha.
    for (size_t i = 3; i < shown.size(); i += 4)
        ink += shown[i];
    // Asks for more than forty fully opaque pixels' worth, so an empty texture fails while the
    // exact glyph shapes do not matter.
    EXPECT_GT(ink, 255u * 40);

    label->setString("Mill and bakery");
    EXPECT_EQ(label->string(), "Mill and bakery");
    EXPECT_NE(label->texture(), first.get());
    EXPECT_GT(label->texture()->contentSizeInPixels().width, size.width);
    // The one reference left is this test's own.
    EXPECT_EQ(first->retainCount(), 1); // the label let go of the old texture
    EXPECT_EQ(label->description().substr(0, 13), "<CCLabelTTF =");
    EXPECT_NE(label->description().find("| FontSize = 20.0>"), std::string::npos);
}

TEST_F(Engine_Labels, UnknownFontGivesAnEmptyLabelAndInitWithoutStringIsRefused)
{
    Ref<CCLabelTTF> label = CCLabelTTF::labelWithString_fontName_fontSize("Hello", "NoSuchFace", 16);
    // The label object exists even though the font does not, so a caller cannot take a non-null
    // label as a sign that text will show.
    ASSERT_TRUE(label);
    EXPECT_EQ(label->texture(), nullptr);
    EXPECT_EQ(label->textureRect(), CGRectZero);
    EXPECT_FALSE(makeRef<CCLabelTTF>()->init());
}

TEST_F(Engine_Labels, BitmapFontFileIsParsedByPosition)
{
    std::string path = writeFont("town.fnt", kTownFont);
    auto configuration = CCBMFontConfiguration::configurationWithFNTFile(path);
    ASSERT_TRUE(configuration) << configuration.error().description();
    const CCBMFontConfiguration& font = **configuration;
    EXPECT_EQ(font.commonHeight(), 20u);
    // The page line holds a bare file name; the loader turns it into a full path beside the font
    // file.
    EXPECT_EQ(font.atlasName(), textureTestPath("town.png"));
    // Glyphs are looked up by character code, and 'B' is 66.
    EXPECT_EQ(font.fontDef('B').charID, 66u);
    EXPECT_EQ(font.fontDef('B').rect, CGRectMake(10, 0, 8, 12));
    EXPECT_EQ(font.fontDef('g').yOffset, 24);
    EXPECT_EQ(font.fontDef('Z').xAdvance, 0); // not in the file: zeros
    EXPECT_EQ(font.kerningCount(), 2u);
    EXPECT_EQ(font.padding().left, 0); // the info line is not read
    EXPECT_NE(font.description().find("| Kernings:2 | Image = "), std::string::npos);
}

TEST_F(Engine_Labels, MalformedBitmapFontFilesAreRefused)
{
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::string tooWide = replaced(kTownFont, "scaleW=64", "scaleW=2049");
    // Each case breaks one thing in an otherwise good font, so the message shows which check
    // refused it. The last character number is larger than a 64-bit integer can hold and must be
    // refused like the others, not wrapped into the table.
    const Case cases[] = {
        { "page wider than the device holds", tooWide, "CCLabelBMFont: page can't be larger than supported" },
        { "page higher than the device holds", replaced(kTownFont, "scaleH=64", "scaleH=4096"),
            "CCLabelBMFont: page can't be larger than supported" },
        { "two pages", replaced(kTownFont, "pages=1", "pages=2"), "CCBitfontAtlas: only supports 1 page" },
        { "no page count", replaced(kTownFont, "pages=1 packed=0", ""), "CCBitfontAtlas: only supports 1 page" },
        { "second page", replaced(kTownFont, "page id=0", "page id=1"), "XXX: LabelBMFont only supports 1 page" },
        { "page without file", replaced(kTownFont, "file=\"town.png\"", "file="),
            "LabelBMFont file could not be found" },
        { "no page line", replaced(kTownFont, "page id=0 file=\"town.png\"", ""),
            "LabelBMFont file could not be found" },
        { "char beyond the table", replaced(kTownFont, "char id=66 ", "char id=2048 "),
            "BitmpaFontAtlas: CharID bigger than supported" },
        { "negative char", replaced(kTownFont, "char id=66 ", "char id=-1 "),
            "BitmpaFontAtlas: CharID bigger than supported" },
        { "huge char", replaced(kTownFont, "char id=66 ", "char id=99999999999999999999 "),
            "BitmpaFontAtlas: CharID bigger than supported" },
    };
    for (const Case& c : cases) {
        std::string path = writeFont("bad.fnt", c.text);
        auto configuration = FNTConfigLoadFile(path);
        ASSERT_FALSE(configuration) << c.what;
        // The messages are compared to the letter, spelling included, so rewording one in the
        // loader means changing it here too.
        EXPECT_EQ(configuration.error().localizedDescription(), c.message) << c.what;
        // The label goes through the same loading and must give null, not a label with a half-read
        // font.
        EXPECT_FALSE(CCLabelBMFont::labelWithString_fntFile("AB", path)) << c.what;
        // The next case writes the same file name, so nothing kept from this one may answer for
        // it.
        CCLabelBMFont::purgeCachedData();
    }
    // A page exactly as large as the device holds is fine.
    EXPECT_TRUE(FNTConfigLoadFile(writeFont("edge.fnt", replaced(kTownFont, "scaleW=64", "scaleW=2048"))));

    auto unreadable = FNTConfigLoadFile(textureTestPath("missing.fnt"));
    ASSERT_FALSE(unreadable);
    // Only the start of the message is fixed; the reason after it is left open.
    EXPECT_EQ(unreadable.error().localizedDescription().rfind("engine: Error parsing FNTfile: ", 0), 0u);

    // A file too large to be a font (a sparse file past 16 MiB) is refused without being read.
    std::string huge = writeFont("huge.fnt", kTownFont);
    // Stretches the file to 16777217 bytes. Its beginning is still a good font, so the size alone
    // must get it refused.
    std::filesystem::resize_file(huge, 16 * 1024 * 1024 + 1);
    auto tooLarge = FNTConfigLoadFile(huge);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().localizedDescription().rfind("engine: Error parsing FNTfile: ", 0), 0u);
    std::filesystem::remove(huge);

    // A refused file is not cached: once mended, the same name loads.
    std::string path = writeFont("mended.fnt", replaced(kTownFont, "pages=1", "pages=2"));
    EXPECT_FALSE(FNTConfigLoadFile(path));
    // No purge comes before the next load on purpose: had the refusal been cached, the mended file
    // would still fail.
    writeFont("mended.fnt", kTownFont);
    EXPECT_TRUE(FNTConfigLoadFile(path));

    // A font whose page image is missing gives no label.
    EXPECT_FALSE(CCLabelBMFont::labelWithString_fntFile(
        "AB", writeFont("nopage.fnt", replaced(kTownFont, "town.png", "absent.png"))));
}

TEST_F(Engine_Labels, BitmapFontLabelLaysOutLinesOffsetsAndKerning)
{
    Ref<CCLabelBMFont> label = CCLabelBMFont::labelWithString_fntFile("A\nB", writeFont("town.fnt", kTownFont));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->anchorPoint(), ccp(0.5f, 0.5f));
    // Kerning belongs to an ordered pair: A before B is -2, B before A is 3, and a pair the file
    // does not list gives 0.
    EXPECT_EQ(label->kerningAmountForFirst_second('A', 'B'), -2);
    EXPECT_EQ(label->kerningAmountForFirst_second('B', 'A'), 3);
    EXPECT_EQ(label->kerningAmountForFirst_second('A', 'A'), 0);
    // First line: y = 20 + (20 - 4) - 12/2; the second starts again at x = 0, one line lower,
    // kerned against the "A" before the newline.
    EXPECT_EQ(charSprite(*label, 0)->positionInPixels(), ccp(0 + 1 + 5, 30));
    // A sprite is placed by its centre, hence the half width of 4. The sum is x 2, and y is 0 +
    // (20 - 4) - 6 = 10.
    EXPECT_EQ(charSprite(*label, 2)->positionInPixels(), ccp(0 + 0 + 4 - 2, 10));
    EXPECT_EQ(charSprite(*label, 2)->textureRectInPixels(), CGRectMake(10, 0, 8, 12));
    // The width is that of the widest line: A advances 11, while B advances 9 - 2 = 7. Two lines
    // of 20 make the height.
    EXPECT_EQ(label->contentSizeInPixels(), CGSizeMake(11, 40));

    struct Case {
        const char* text;
        CGSize content;
        CGPoint lastPosition;
    };
    // Widths are the advances plus kerning: 11 + 9 - 2 = 18 for "AB" and 9 + 11 + 3 = 23 for "BA".
    // For "g" the term 20 - 24 must stay signed, giving y = -4 - 7 = -11; in unsigned arithmetic
    // it would wrap to a huge number.
    const Case cases[] = {
        { "A\n", CGSizeMake(11, 20), ccp(6, 10) }, // a final newline counts no line
        { "AB", CGSizeMake(18, 20), ccp(11 + 4 - 2, 10) }, { "BA", CGSizeMake(23, 20), ccp(9 + 1 + 5 + 3, 10) },
        { "g", CGSizeMake(9, 20), ccp(4, 0 + (20 - 24) - 7) }, // hangs below its line, not far away
    };
    for (const Case& c : cases) {
        // One label takes the texts in turn, so sprites left from a longer text must not affect
        // the size of a shorter one.
        label->setString(c.text);
        EXPECT_EQ(label->contentSizeInPixels(), c.content) << c.text;
        // In "A\n" the last character with a glyph is index 0. Elsewhere it is the length less
        // one, which holds because these texts have one byte per character.
        int32_t last = c.text[1] == '\n' ? 0 : int32_t(std::string(c.text).size()) - 1;
        EXPECT_EQ(charSprite(*label, last)->positionInPixels(), c.lastPosition) << c.text;
    }
}

TEST_F(Engine_Labels, BitmapFontLabelReusesCharacterSpritesAndPassesColourOn)
{
    std::string path = writeFont("town.fnt", kTownFont);
    Ref<CCLabelBMFont> label = CCLabelBMFont::labelWithString_fntFile("ABA", path);
    ASSERT_TRUE(label);
    CCSprite* third = charSprite(*label, 2);
    label->setString("B");
    // A shorter text hides the surplus sprites and keeps them as children, so the count stays at
    // 3.
    EXPECT_EQ(label->children()->count(), 3u);
    EXPECT_TRUE(charSprite(*label, 0)->visible());
    EXPECT_FALSE(charSprite(*label, 1)->visible());
    EXPECT_FALSE(third->visible());
    label->setString("ABA");
    // The same object comes back for the third character, which shows that it was hidden and not
    // made anew.
    EXPECT_EQ(charSprite(*label, 2), third);
    EXPECT_TRUE(third->visible());

    label->setColor(ccc3(200, 100, 0));
    label->setOpacity(128);
    EXPECT_EQ(third->opacity(), 128);
    EXPECT_EQ(label->color(), ccc3(200, 100, 0));
    label->setString("AB"); // new layouts keep the label's colour and opacity
    EXPECT_EQ(charSprite(*label, 1)->opacity(), 128);

    // Characters the table cannot hold are left out, nothing beyond it is read.
    label->setString("A\xE2\x82\xAC"
                     "B\xFF");
    // E2 82 AC is one UTF-8 character, number 8364, so it takes index 1 and B stays at index 2.
    // The literal is split before the B because the hex escape would otherwise take it in as
    // another digit.
    EXPECT_TRUE(charSprite(*label, 0)->visible());
    EXPECT_FALSE(charSprite(*label, 1)->visible());
    EXPECT_TRUE(charSprite(*label, 2)->visible());

    // The configuration outlives a purge of the cache while a label holds it.
    const CCBMFontConfiguration* held = label->configuration();
    CCLabelBMFont::purgeCachedData();
    EXPECT_EQ(label->configuration(), held);
    // The held configuration is still alive, so a new load cannot land on its address; a different
    // pointer proves the file was loaded again.
    EXPECT_NE(FNTConfigLoadFile(path)->get(), held);
}

// The label is one batch node: every character is a quad of its atlas, drawn in one call,
// and a hidden surplus character collapses its quad rather than leaving its slot.
TEST_F(Engine_Labels, BitmapFontLabelDrawsEveryCharacterFromOneAtlas)
{
    Ref<CCLabelBMFont> label = CCLabelBMFont::labelWithString_fntFile("ABA", writeFont("town.fnt", kTownFont));
    ASSERT_TRUE(label);
    EXPECT_TRUE(dynamic_cast<CCSpriteBatchNode*>(label.get()));
    EXPECT_EQ(label->textureAtlas()->texture(), label->texture());
    // The quads are read after a visit, so that changes still waiting in the sprites have been
    // written to the atlas.
    label->visit();
    ASSERT_EQ(label->textureAtlas()->totalQuads(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        CCSprite* sprite = charSprite(*label, i);
        EXPECT_TRUE(sprite->usesBatchNode()) << i;
        EXPECT_EQ(sprite->batchNode(), label.get()) << i;
        EXPECT_EQ(sprite->atlasIndex(), uint32_t(i));
    }
    // The third character's quad is where its layout put it: after "A" (11) and "B" (9, kerned
    // -2), its offset 1 and its kerning 3 against "B".
    const ccV3F_C4B_T2F_Quad& third = label->textureAtlas()->quads()[2];
    // The left edge comes to 22, and the right edge lies the glyph's width of 10 further on, at
    // 32.
    EXPECT_EQ(third.bl.vertices.x, 11.0f + 9 - 2 + 1 + 3);
    EXPECT_EQ(third.tr.vertices.x, 11.0f + 9 - 2 + 1 + 3 + 10);

    label->setString("B");
    label->visit();
    // The hidden characters keep their quads in the atlas, so the indices of the others do not
    // shift.
    EXPECT_EQ(label->textureAtlas()->totalQuads(), 3u);
    const ccV3F_C4B_T2F_Quad& hidden = label->textureAtlas()->quads()[2];
    EXPECT_EQ(hidden.bl.vertices.x, hidden.tr.vertices.x);
    EXPECT_EQ(hidden.bl.vertices.y, hidden.tr.vertices.y);
}

TEST_F(Engine_Labels, CharacterMapLabelCutsCellsFromTheMap)
{
    writeTestPNG("digits.png", 160, 48, std::vector<uint8_t>(160 * 48 * 4, 255));
    Ref<CCLabelAtlas> label = CCLabelAtlas::labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(
        "12/", textureTestPath("digits.png"), 16, 24, '0');
    ASSERT_TRUE(label);
    // 160 / 16 gives ten cells across and 48 / 24 gives two down.
    EXPECT_EQ(label->itemsPerRow(), 10u);
    EXPECT_EQ(label->itemsPerColumn(), 2u);
    EXPECT_EQ(label->quadsToDraw(), 3u);
    EXPECT_EQ(label->contentSizeInPixels(), CGSizeMake(48, 24));
    const auto& quads = label->quads();
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0.1f); // cell 1 of the first row
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.2f);
    // The character "2" is two past the start character "0", so it takes cell 2: u from 32 / 160 =
    // 0.2 to 48 / 160 = 0.3, and v down to 24 / 48 = 0.5.
    EXPECT_FLOAT_EQ(quads[1].br.texCoords.u, 0.3f);
    EXPECT_FLOAT_EQ(quads[1].br.texCoords.v, 0.5f);
    // On screen the second character starts one cell width, 16, to the right, and its top is one
    // cell height, 24, above the baseline.
    EXPECT_EQ(quads[1].tl.vertices.x, 16);
    EXPECT_EQ(quads[1].tl.vertices.y, 24);
    // "/" is below "0": it wraps round to cell 255, row 25, column 5.
    EXPECT_FLOAT_EQ(quads[2].tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quads[2].tl.texCoords.v, 25 * 0.5f);

    label->setOpacityModifyRGB(true);
    label->setOpacity(128);
    // With the flag on the opacity works on the colour as well, yet color() must still give back
    // the white it had. Switching the flag off and on below must not darken it either.
    EXPECT_EQ(label->color(), ccc3(255, 255, 255));
    label->setOpacityModifyRGB(false);
    label->setOpacityModifyRGB(true);
    EXPECT_EQ(label->color(), ccc3(255, 255, 255));

    // 16-bit indices address 16384 quads; the rest of a longer text is not shown.
    label->setString(std::string(16385, '1'));
    // 16384 quads of 4 vertices use up the 65536 values of a 16-bit index, so the 16385th
    // character is dropped.
    EXPECT_EQ(label->quadsToDraw(), 16384u);
    EXPECT_FALSE(CCLabelAtlas::labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(
        "1", textureTestPath("absent.png"), 16, 24, '0'));
}

TEST_F(Engine_Labels, FontMenuItemsGetRealLabels)
{
    Ref<CCMenuItemFont> item = CCMenuItemFont::itemFromString("Play");
    auto* label = dynamic_cast<CCLabelTTF*>(item->label());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->string(), "Play");
    // The item was made without a font name, so this is its default.
    EXPECT_EQ(label->fontName(), "Marker Felt");
    ASSERT_TRUE(label->texture());
    // The item takes over its label's size, so an item with an empty label would have no area to
    // touch.
    EXPECT_EQ(item->contentSize(), label->contentSize());

    // Another test writes this name with two rows of cells, so the texture cache must be empty
    // between tests for this one to see its own image.
    writeTestPNG("digits.png", 160, 24, std::vector<uint8_t>(160 * 24 * 4, 255));
    Ref<CCMenuItemAtlasFont> atlas = CCMenuItemAtlasFont::itemFromString_charMapFile_itemWidth_itemHeight_startCharMap(
        "42", textureTestPath("digits.png"), 16, 24, '0');
    ASSERT_TRUE(dynamic_cast<CCLabelAtlas*>(atlas->label()));
    // Two characters of 16 make the width of 32, and the cell height gives 24.
    EXPECT_EQ(atlas->contentSize(), CGSizeMake(32, 24));
}

TEST_F(Engine_Labels, MenuItemsGetEngineNodesWithoutARegistrationAndDegradeOnMissingFiles)
{
    platform::Services::remove<CCRenderingServices>(); // the engine's own answers
    // One file exists and the other does not, so a single item shows both outcomes: a missing
    // picture must not cost the item the one that loaded.
    Ref<CCMenuItemImage> picture = CCMenuItemImage::itemFromNormalImage_selectedImage(
        textureTestPath("town.png"), textureTestPath("absent.png"));
    auto* sprite = dynamic_cast<CCSprite*>(picture->normalImage());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture()->pixelsWide(), 64u);
    EXPECT_EQ(picture->selectedImage(), nullptr) << "a missing image shows nothing";

    Ref<CCMenuItemAtlasFont> atlas = CCMenuItemAtlasFont::itemFromString_charMapFile_itemWidth_itemHeight_startCharMap(
        "42", textureTestPath("absent.png"), 16, 24, '0');
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->label(), nullptr) << "a missing character map leaves the item without a label, no assertion";
}

// Runs the director against a bundle that holds a digit map of the test's own. Its cells differ in
// grey, so one pixel is enough to recognise a character on screen.
class Engine_FrameCounter : public DirectorTest {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        m_bundle.emplace("counter-bundle");
        std::string bundle = m_bundle->path().string();
        // File lookups are reset once the new bundle is in place, so that no earlier answer hides
        // it.
        CCFileUtils::reset();
        // Twelve cells of 16 x 24 from "." on; each digit's cell is a grey of its own.
        std::vector<uint8_t> pixels(192 * 24 * 4, 255);
        // Whole-number division gives the cell: x 0 to 15 is cell 0 with grey 0, x 176 to 191 is
        // cell 11 with grey 220. Alpha stays 255.
        for (uint32_t y = 0; y < 24; ++y)
            for (uint32_t x = 0; x < 192; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    pixels[(y * 192 + x) * 4 + channel] = uint8_t(20 * (x / 16));
        platform::Image image(192, 24, std::move(pixels));
        writeTestFile(bundle + "/fps_images.png", *image.pngData());
    }
    void TearDown() override
    {
        // The director goes first, then the textures, and only then the bundle they were loaded
        // from. The lookup is reset last, so later tests do not search a bundle that is gone.
        DirectorTest::TearDown();
        CCTextureCache::purgeSharedTextureCache();
        m_bundle.reset();
        CCFileUtils::reset();
    }
    // Optional, so that the bundle can be made after the base set-up and ended at a chosen point
    // of the tear-down.
    std::optional<testsupport::ScopedBundle> m_bundle;
};

TEST_F(Engine_FrameCounter, ShowsTheRateWithACharacterMapLabel)
{
    CCEngineRenderingServices::install();
    CCDirectorDisplayLink& director = makeDirector(true, 1, kCCDeviceOrientationPortrait);
    director.setDisplayFPS(true);
    director.runWithScene(CCScene::node());
    // A rate needs some frames to be measured over, so the picture is read after twenty refreshes
    // and not after the first.
    runRefreshes(20);
    auto frame = director.openGLView()->readPixels();
    ASSERT_TRUE(frame);
    // Bottom left: "60.0", each character the grey of its cell ("6" is cell 8: 160, "0" cell 2: 40,
    // "." cell 0), as the counter's RGBA4444 map keeps them (0xA0 shows as 0xAA, 0x28 as 0x22).
    const uint32_t bottom = frame->height - 5;
    // The characters are 16 wide, so x 4, 20, 36 and 52 each lie four pixels into one of them. The
    // row is five up from the bottom, well within their height of 24.
    EXPECT_EQ(frame->pixelAt(4, bottom).r, 0xAA);
    EXPECT_EQ(frame->pixelAt(20, bottom).r, 0x22);
    EXPECT_EQ(frame->pixelAt(36, bottom).r, 0);
    EXPECT_EQ(frame->pixelAt(52, bottom).r, 0x22);
}
