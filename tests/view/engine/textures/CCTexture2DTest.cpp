/*
 * Checks how CCTexture2D builds OpenGL textures from raw bytes, images, text and PVRTC data, and
 * what it reports about them. One context serves the whole suite, and single cases pin device
 * capabilities to steer how sizes are rounded and limited. Where stored pixels matter, the texture
 * is drawn and the result compared byte by byte. TearDown undoes the pinned and global settings,
 * so cases do not affect each other through them, and also fails a case that left an OpenGL error
 * behind.
 */
#include "view/engine/textures/CCTexture2D.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "support/TextureTestSupport.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/labels/CCTextFont.h"
#include "view/engine/support/ccMacros.h"

namespace {

class Engine_CCTexture2D : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void TearDown() override
    {
        g_ccContentScaleFactor = 1;
        CCTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormat_RGBA8888);
        // Unpinned before the purge, so that a configuration built afterwards cannot pick up the
        // pinned values.
        platform::GLCapabilities::unpin();
        CCConfiguration::purgeSharedConfiguration();
        // OpenGL keeps an error until it is read, so checking here blames the test that caused it
        // and not a later one.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // The driver's capabilities with the non-power-of-two answer (and maximum size) pinned.
    static void pinDevice(bool npot, int32_t maxTextureSize = 0)
    {
        platform::GLCapabilities capabilities = SpriteGL::context()->capabilities();
        capabilities.supportsNPOT = npot;
        if (maxTextureSize)
            capabilities.maxTextureSize = maxTextureSize;
        platform::GLCapabilities::pin(capabilities);
        CCConfiguration::purgeSharedConfiguration();
    }
};

// Without pixels the image is opaque white. The width is widened before multiplying, so the byte
// count is not limited to 32 bits.
Ref<platform::Image> imageOf(uint32_t width, uint32_t height, std::vector<uint8_t> rgba = {})
{
    if (rgba.empty())
        rgba.assign(size_t(width) * height * 4, 255);
    return makeRef<platform::Image>(width, height, std::move(rgba));
}

// A font whose glyphs are solid blocks: every string is 10 pixels a character by
// 20, and drawing fills the rectangle it is given.
class BlockFont : public CCTextFont {
public:
    CGSize sizeOfString(const std::string& string) const override
    {
        return CGSizeMake(10.0f * float(string.size()), 20);
    }
    bool drawString_inRect_lineBreakMode_alignment(
        const std::string&, CGRect rect, CCLineBreakMode, CCTextAlignment, CCTextBitmap& bitmap) const override
    {
        // Kept so a test can see how large a bitmap the texture code allocated, as opposed to the
        // rectangle it asked to be filled.
        lastBitmapSize = CGSizeMake(float(bitmap.width), float(bitmap.height));
        // Steps by bytesPerRow, because the bitmap may be wider than the text. Each pixel is one
        // byte of coverage.
        for (uint32_t y = 0; y < uint32_t(rect.size.height); ++y)
            std::fill_n(bitmap.pixels + y * bitmap.bytesPerRow, uint32_t(rect.size.width), 255);
        return true;
    }
    // Mutable because drawing is a const operation in the font interface.
    mutable CGSize lastBitmapSize;
};

} // namespace

TEST_F(Engine_CCTexture2D, RawPixelsMakeAGLTextureSizedInPixelsAndPoints)
{
    g_ccContentScaleFactor = 2;
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    // Four pixels across, two down, four bytes each.
    const uint8_t pixels[4 * 2 * 4] = {};
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        pixels, kTexturePixelFormat_RGBA8888, 4, 2, CGSizeMake(3, 2));

    EXPECT_TRUE(glIsTexture(texture->name()));
    EXPECT_EQ(texture->pixelsWide(), 4u);
    EXPECT_EQ(texture->pixelsHigh(), 2u);
    // Three of the four allocated columns hold content: 3 / 4.
    EXPECT_FLOAT_EQ(texture->maxS(), 0.75f);
    EXPECT_FLOAT_EQ(texture->maxT(), 1.0f);
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(3, 2));
    // Points are pixels divided by the content scale: 3 x 2 becomes 1.5 x 1.
    EXPECT_EQ(texture->contentSize(), CGSizeMake(1.5f, 1));
    EXPECT_EQ(texture->bitsPerPixelForFormat(), 32u);
    EXPECT_TRUE(texture->shouldDeleteOpenGLTexture());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Engine_CCTexture2D, DestructionDeletesTheGLNameOnlyWhenItOwnsIt)
{
    GLuint owned = 0;
    GLuint borrowed = 0;
    {
        Ref<CCTexture2D> texture = textureWithPixels(2, 2);
        owned = texture->name();
        Ref<CCTexture2D> wrapper = textureWithPixels(2, 2);
        borrowed = wrapper->name();
        // Gives up ownership, so this name survives its wrapper and the test has to delete it at
        // the end.
        wrapper->setShouldDeleteOpenGLTexture(false);
    }
    // Checked after the block, once both texture objects have been destroyed.
    EXPECT_FALSE(glIsTexture(owned));
    EXPECT_TRUE(glIsTexture(borrowed));
    glDeleteTextures(1, &borrowed);
}

TEST_F(Engine_CCTexture2D, RepeatingWrapNeedsPowerOfTwoSides)
{
    const ccTexParams repeat { GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT };
    EXPECT_NO_THROW(textureWithPixels(4, 2)->setTexParameters(repeat));
    // The width of 3 is enough to refuse repeating. The same size is accepted below when just the
    // filtering is changed.
    EXPECT_THROW(textureWithPixels(3, 2)->setTexParameters(repeat), platform::AssertionFailedException);
    EXPECT_NO_THROW(textureWithPixels(3, 2)->setAliasTexParameters());
}

TEST_F(Engine_CCTexture2D, NextPowerOfTwo)
{
    // Powers of two stay as they are and 65 goes up to 128. Above 0x80000000 no 32-bit power of
    // two is left and the result is 0, the same as for 0, so callers cannot tell the two apart.
    const std::pair<uint32_t, uint32_t> cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 64, 64 }, { 65, 128 },
        { 0x80000000u, 0x80000000u }, { 0x80000001u, 0 } };
    for (auto [value, pot] : cases)
        EXPECT_EQ(ccNextPOT(value), pot) << value;
}

TEST_F(Engine_CCTexture2D, SixteenBitConversionsKeepTheTopBitsOfEachChannel)
{
    // For RGB565, 0xAA keeps 10101, 0x55 keeps 010101 and 0xF0 keeps 11110, which together read
    // 0xAABE. With 4 bits each, the top hex digits remain: A, 5, F, 8.
    const std::vector<uint8_t> pixel = { 0xAA, 0x55, 0xF0, 0x80 };
    EXPECT_EQ(ccConvertRGBA8888ToRGB565(pixel), std::vector<uint16_t>({ 0xAABE }));
    EXPECT_EQ(ccConvertRGBA8888ToRGBA4444(pixel), std::vector<uint16_t>({ 0xA5F8 }));
    EXPECT_EQ(ccConvertRGBA8888ToRGB5A1(pixel), std::vector<uint16_t>({ 0xAABD }));
    // The single alpha bit is the top bit: 0x80 above gives 1, while 0x7F falls just short and
    // gives 0, so the last bit of 0xFFFE is clear.
    EXPECT_EQ(
        ccConvertRGBA8888ToRGB5A1(std::vector<uint8_t>({ 0xFF, 0xFF, 0xFF, 0x7F })), std::vector<uint16_t>({ 0xFFFE }));
}

TEST_F(Engine_CCTexture2D, ImageAllocationIsRoundedToPowersOfTwoOnlyWithoutDeviceSupport)
{
    std::vector<uint8_t> rgba(100 * 60 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 3] = 255; // opaque red
    Ref<platform::Image> image = imageOf(100, 60, rgba);

    pinDevice(false);
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    ASSERT_TRUE(texture->initWithImage(*image));
    EXPECT_EQ(texture->pixelsWide(), 128u);
    EXPECT_EQ(texture->pixelsHigh(), 64u);
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(100, 60));
    // 100 / 128 across and 60 / 64 down: the share of the allocation that the picture fills.
    EXPECT_FLOAT_EQ(texture->maxS(), 0.78125f);
    EXPECT_FLOAT_EQ(texture->maxT(), 0.9375f);
    EXPECT_FALSE(texture->hasPremultipliedAlpha()); // opaque
    // The whole allocation: the picture in the first rows and columns, transparent black around it.
    texture->setMaxS(1);
    // Stretches the drawn area to the full allocation, so the padding is drawn as well.
    texture->setMaxT(1);
    std::vector<uint8_t> all = drawnPixels(*texture, 128, 64);
    // Rows are 128 pixels long, the allocated width and not the picture's 100.
    auto at = [&](uint32_t x, uint32_t y) {
        return std::vector<uint8_t>(&all[(y * 128 + x) * 4], &all[(y * 128 + x) * 4 + 4]);
    };
    EXPECT_EQ(at(0, 0), std::vector<uint8_t>({ 255, 0, 0, 255 }));
    // The last pixel of the picture; the next two checks take the first column and the first row
    // beyond it.
    EXPECT_EQ(at(99, 59), std::vector<uint8_t>({ 255, 0, 0, 255 }));
    EXPECT_EQ(at(100, 0), std::vector<uint8_t>({ 0, 0, 0, 0 }));
    EXPECT_EQ(at(0, 60), std::vector<uint8_t>({ 0, 0, 0, 0 }));

    pinDevice(true);
    texture = makeRef<CCTexture2D>();
    ASSERT_TRUE(texture->initWithImage(*image));
    // With device support nothing is rounded, so the picture fills its texture and both maximum
    // coordinates are 1.
    EXPECT_EQ(texture->pixelsWide(), 100u);
    EXPECT_EQ(texture->pixelsHigh(), 60u);
    EXPECT_FLOAT_EQ(texture->maxS(), 1);
    EXPECT_FLOAT_EQ(texture->maxT(), 1);
}

TEST_F(Engine_CCTexture2D, ImageOfTheMaximumSizeFitsAndOnePixelMoreDoesNot)
{
    pinDevice(true, 64);
    EXPECT_TRUE(makeRef<CCTexture2D>()->initWithImage(*imageOf(64, 64)));
    // Each side is held to the limit separately, however small the other one is.
    EXPECT_FALSE(makeRef<CCTexture2D>()->initWithImage(*imageOf(65, 1)));
    EXPECT_FALSE(makeRef<CCTexture2D>()->initWithImage(*imageOf(1, 65)));
    pinDevice(false, 64);
    // The limit applies to the rounded size: 33 becomes 64, which still just fits.
    EXPECT_TRUE(makeRef<CCTexture2D>()->initWithImage(*imageOf(33, 64))); // allocated 64 x 64
    EXPECT_FALSE(makeRef<CCTexture2D>()->initWithImage(*imageOf(33, 65))); // 64 x 128
}

TEST_F(Engine_CCTexture2D, DefaultAlphaFormatDecidesPixelsAndPremultiplication)
{
    // A half-transparent pixel and an opaque white one.
    Ref<platform::Image> image = imageOf(2, 1, { 200, 100, 50, 128, 255, 255, 255, 255 });
    // One default format and what it must produce from the same image. The premultiplied flag is
    // checked apart from the pixels, because the two do not always go together.
    struct Case {
        TexturePixelFormat format;
        // RGB565 reports false although its colours have been multiplied by alpha: with no alpha
        // channel left, the pixel draws as opaque. A8 keeps the alpha alone and draws as white.
        bool premultiplied;
        // Multiplying 200, 100, 50 by 128 / 255 gives 100, 50, 25. Four bits keep 6, 3, 1 and the
        // alpha 8, which widen by 17 to 102, 51, 17, 136. Five bits keep 12, 6, 3, which widen to
        // 99, 49, 24. The sixth green bit of RGB565 turns 50 into 48 instead of 49.
        std::vector<uint8_t> shown; // both pixels as drawn, 8 bits a channel
    } cases[] = {
        { kTexturePixelFormat_RGBA8888, true, { 100, 50, 25, 128, 255, 255, 255, 255 } },
        { kTexturePixelFormat_RGBA4444, true, { 102, 51, 17, 136, 255, 255, 255, 255 } },
        { kTexturePixelFormat_RGB5A1, true, { 99, 49, 24, 255, 255, 255, 255, 255 } },
        { kTexturePixelFormat_RGB565, false, { 99, 48, 24, 255, 255, 255, 255, 255 } },
        { kTexturePixelFormat_A8, false, { 255, 255, 255, 128, 255, 255, 255, 255 } },
    };
    pinDevice(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
        ASSERT_TRUE(texture->initWithImage(*image));
        EXPECT_EQ(texture->pixelFormat(), c.format);
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        EXPECT_EQ(drawnPixels(*texture, 2, 1), c.shown);
    }
    // An image cannot be stored in these formats. Setting one is accepted and the assertion comes
    // on use; TearDown restores the default.
    for (TexturePixelFormat invalid : { kTexturePixelFormat_Automatic, kTexturePixelFormat_RGB888,
             kTexturePixelFormat_AI88, kTexturePixelFormat_PVRTC4 }) {
        CCTexture2D::setDefaultAlphaPixelFormat(invalid);
        EXPECT_THROW(makeRef<CCTexture2D>()->initWithImage(*image), platform::AssertionFailedException);
    }
}

TEST_F(Engine_CCTexture2D, TextTexturesArePowerOfTwoCoverageThroughTheFontSeam)
{
    pinDevice(true);
    EXPECT_FALSE(makeRef<CCTexture2D>()->initWithString_fontName_fontSize("Hi", "Block", 12)); // no text engine yet

    Ref<BlockFont> font = makeRef<BlockFont>();
    std::string askedName;
    // Font source that records the name asked for and knows just "Block". For other names it
    // returns null, which makes the texture's initialisation fail.
    struct BlockFontServices : CCTextFontServices {
        Ref<BlockFont> font;
        std::string* askedName = nullptr;
        Ref<CCTextFont> fontWithName_size(const std::string& name, float) override
        {
            *askedName = name;
            return name == "Block" ? Ref<CCTextFont>(font) : Ref<CCTextFont>();
        }
    };
    Ref<BlockFontServices> services = makeRef<BlockFontServices>();
    services->font = font;
    services->askedName = &askedName;
    // Registered only now, because the first check above needs a state without any font source.
    platform::Services::set<CCTextFontServices>(services);
    EXPECT_FALSE(makeRef<CCTexture2D>()->initWithString_fontName_fontSize("Hi", "Missing", 12));
    EXPECT_EQ(askedName, "Missing");

    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    ASSERT_TRUE(texture->initWithString_dimensions_alignment_fontName_fontSize(
        "abc", CGSizeMake(30, 20), CCTextAlignmentLeft, "Block", 12));
    EXPECT_EQ(texture->pixelFormat(), kTexturePixelFormat_A8);
    // 30 x 20 is rounded up to 32 x 32, and the font is handed a bitmap of that full size.
    EXPECT_EQ(texture->pixelsWide(), 32u); // even where the device has NPOT support
    EXPECT_EQ(texture->pixelsHigh(), 32u);
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(30, 20));
    EXPECT_EQ(font->lastBitmapSize, CGSizeMake(32, 32));
    texture->setMaxS(1);
    texture->setMaxT(1);
    std::vector<uint8_t> shown = drawnPixels(*texture, 32, 32);
    // Column 29 of row 19 is the last pixel of the 30 x 20 rectangle. The offset 3 picks its alpha
    // byte.
    EXPECT_EQ(shown[(19 * 32 + 29) * 4 + 3], 255); // inside the text rectangle
    EXPECT_EQ(shown[(20 * 32 + 0) * 4 + 3], 0); // below it

    // Reuses the same texture object. Four characters of 10 pixels make 40, which rounds up to 64.
    ASSERT_TRUE(texture->initWithString_fontName_fontSize("abcd", "Block", 12)); // measured: 40 x 20
    EXPECT_EQ(texture->pixelsWide(), 64u);
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(40, 20));
    // A negative size is reported as a failure, whereas a missing font below is a programming
    // error and asserts.
    EXPECT_FALSE(texture->initWithString_dimensions_alignment_lineBreakMode_font(
        "x", CGSizeMake(-1, 20), CCTextAlignmentLeft, CCLineBreakModeWordWrap, font.get()));
    EXPECT_THROW(texture->initWithString_dimensions_alignment_lineBreakMode_font(
                     "x", CGSizeMake(8, 8), CCTextAlignmentLeft, CCLineBreakModeWordWrap, nullptr),
        platform::AssertionFailedException);
}

TEST_F(Engine_CCTexture2D, PVRTCDataIsDecodedWithoutDeviceSupport)
{
    pinDevice(true);
    // PVRTC at 4 bits per pixel stores at least 8 x 8 pixels, so even a side of 4 takes 8 * 8 * 4
    // / 8 = 32 bytes.
    const std::vector<uint8_t> data(32, 0);
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    EXPECT_TRUE(texture->initWithPVRTCData_level_bpp_hasAlpha_length_pixelFormat(
        data.data(), 0, 4, true, 4, kTexturePixelFormat_PVRTC4));
    EXPECT_NE(texture->name(), 0u);
    EXPECT_EQ(texture->pixelFormat(), kTexturePixelFormat_PVRTC4);
}

TEST_F(Engine_CCTexture2D, BitsPerPixelOfEveryFormat)
{
    const std::pair<TexturePixelFormat, uint32_t> cases[] = { { kTexturePixelFormat_RGBA8888, 32 },
        { kTexturePixelFormat_RGB565, 16 }, { kTexturePixelFormat_RGB888, 24 }, { kTexturePixelFormat_A8, 8 },
        { kTexturePixelFormat_I8, 8 }, { kTexturePixelFormat_AI88, 16 }, { kTexturePixelFormat_RGBA4444, 16 },
        { kTexturePixelFormat_RGB5A1, 16 }, { kTexturePixelFormat_PVRTC4, 4 }, { kTexturePixelFormat_PVRTC2, 2 } };
    for (auto [format, bits] : cases)
        EXPECT_EQ(CCTexture2D::bitsPerPixelForFormat(format), bits) << format;
    // Automatic is a request to choose a format and has no pixel size of its own.
    EXPECT_THROW(CCTexture2D::bitsPerPixelForFormat(kTexturePixelFormat_Automatic), platform::AssertionFailedException);
}

TEST_F(Engine_CCTexture2D, MipmapsNeedPowerOfTwoSides)
{
    // Each mipmap level halves the sides, and 4 x 4 halves evenly down to 1 x 1, unlike a side of
    // 3.
    EXPECT_NO_THROW(textureWithPixels(4, 4)->generateMipmap());
    EXPECT_THROW(textureWithPixels(3, 2)->generateMipmap(), platform::AssertionFailedException);
}
