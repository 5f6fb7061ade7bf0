/*
 * Checks what a sprite shows and how it draws: frames set and read back, trimmed offsets, texture
 * coordinates, premultiplied colours, actions and finally real pixels. Most tests build a frame
 * with frameOf(), make a sprite from it and inspect the quad, which holds position, colour and
 * texture coordinates for each corner. The last test sets up the GL state by hand and reads the
 * picture back. The content scale factor is global, so the fixture restores it after each test.
 */
#include "view/engine/sprites/CCSprite.h"

#include "platform/gl/GL.h"
#include "support/SpriteTestSupport.h"
#include "view/engine/actions/CCFadeTo.h"
#include "view/engine/actions/CCFlipX.h"
#include "view/engine/support/ccMacros.h"

namespace {

class Engine_CCSprite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void TearDown() override { g_ccContentScaleFactor = 1; }
};

// A zero original size stands for an untrimmed image, whose box is as large as its rectangle.
Ref<CCSpriteFrame> frameOf(const Ref<CCTexture2D>& texture, CGRect rectInPixels, CGPoint offset = CGPointZero,
    CGSize originalSize = CGSizeZero, bool rotated = false)
{
    if (originalSize == CGSizeZero)
        originalSize = rectInPixels.size;
    return CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
        texture, rectInPixels, rotated, offset, originalSize);
}

// Compares exactly, without tolerance, because a frame set again must give the same numbers. The z
// coordinate is left out.
bool sameQuad(const ccV3F_C4B_T2F_Quad& a, const ccV3F_C4B_T2F_Quad& b)
{
    auto same = [](const ccV3F_C4B_T2F& p, const ccV3F_C4B_T2F& q) {
        return p.vertices.x == q.vertices.x && p.vertices.y == q.vertices.y && p.texCoords.u == q.texCoords.u
            && p.texCoords.v == q.texCoords.v && p.colors == q.colors;
    };
    return same(a.tl, b.tl) && same(a.bl, b.bl) && same(a.tr, b.tr) && same(a.br, b.br);
}

void expectTexCoord(const ccTex2F& actual, float u, float v, const char* corner)
{
    EXPECT_FLOAT_EQ(actual.u, u) << corner;
    EXPECT_FLOAT_EQ(actual.v, v) << corner;
}

} // namespace

TEST_F(Engine_CCSprite, DisplayedFrameRoundTrip)
{
    Ref<CCTexture2D> texture = textureWithPixels(64, 64);
    Ref<CCTexture2D> other = textureWithPixels(64, 64);
    Ref<CCSprite> sprite
        = CCSprite::spriteWithSpriteFrame(frameOf(texture, CGRectMake(8, 4, 20, 10), ccp(3, -2), CGSizeMake(30, 16)));
    // A copy, not a reference, since the sprite rewrites its quad when another frame is shown.
    const ccV3F_C4B_T2F_Quad shown = sprite->quad();

    Ref<CCSpriteFrame> remembered = sprite->displayedFrame();
    EXPECT_TRUE(sprite->isFrameDisplayed(remembered.get()));
    EXPECT_FALSE(sprite->isFrameDisplayed(nullptr));
    EXPECT_FALSE(sprite->isFrameDisplayed(frameOf(other, CGRectMake(8, 4, 20, 10)).get())) << "another texture";
    // Only the height differs, by one pixel, and that is enough to count as another frame.
    EXPECT_FALSE(sprite->isFrameDisplayed(frameOf(texture, CGRectMake(8, 4, 20, 11)).get())) << "another rectangle";

    sprite->setDisplayFrame(*frameOf(other, CGRectMake(0, 0, 16, 16)));
    EXPECT_EQ(sprite->texture(), other.get());
    EXPECT_FALSE(sprite->isFrameDisplayed(remembered.get()));

    sprite->setDisplayFrame(*remembered);
    EXPECT_EQ(sprite->texture(), texture.get());
    EXPECT_TRUE(sprite->isFrameDisplayed(remembered.get()));
    EXPECT_EQ(sprite->textureRect(), CGRectMake(8, 4, 20, 10));
    EXPECT_EQ(sprite->contentSizeInPixels(), CGSizeMake(30, 16));
    // Equal quads show that the offset (3, -2) came back with the remembered frame, which texture
    // and rectangle alone would not prove.
    EXPECT_TRUE(sameQuad(sprite->quad(), shown));
}

TEST_F(Engine_CCSprite, RetinaFrameIsComparedInPoints)
{
    g_ccContentScaleFactor = 2;
    Ref<CCTexture2D> texture = textureWithPixels(64, 64);
    Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrame(frameOf(texture, CGRectMake(8, 4, 20, 10)));
    // Half of each pixel value: (8, 4, 20, 10) becomes (4, 2, 10, 5) in points.
    EXPECT_EQ(sprite->textureRect(), CGRectMake(4, 2, 10, 5));
    EXPECT_EQ(sprite->contentSize(), CGSizeMake(10, 5));
    EXPECT_TRUE(sprite->isFrameDisplayed(CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(4, 2, 10, 5)).get()));
}

// A trimmed image sits in its untrimmed box by the frame's offset; the sprite's
// own flips mirror that offset.
TEST_F(Engine_CCSprite, TrimmedFrameSitsByItsOffsetMirroredByFlips)
{
    Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrame(
        frameOf(textureWithPixels(128, 128), CGRectMake(0, 0, 50, 40), ccp(5, -3), CGSizeMake(100, 100)));
    // The margin on each side is half the trimmed space, and the offset is added to it: (100 - 50)
    // / 2 + 5 = 30 and (100 - 40) / 2 - 3 = 27. The top right corner then lies at 30 + 50 = 80 and
    // 27 + 40 = 67.
    EXPECT_EQ(sprite->offsetPositionInPixels(), ccp(30, 27));
    EXPECT_EQ(sprite->quad().tr.vertices.x, 80);
    EXPECT_EQ(sprite->quad().tr.vertices.y, 67);
    sprite->setFlipX(true);
    // A flip negates the offset but not the margin: 25 - 5 = 20 here, and 30 + 3 = 33 for the
    // vertical one below.
    EXPECT_EQ(sprite->offsetPositionInPixels(), ccp(20, 27));
    sprite->setFlipY(true);
    EXPECT_EQ(sprite->offsetPositionInPixels(), ccp(20, 33));
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    EXPECT_EQ(sprite->offsetPositionInPixels(), ccp(30, 27));
}

TEST_F(Engine_CCSprite, TextureCoordinatesFollowRotationAndFlips)
{
    Ref<CCTexture2D> texture = textureWithPixels(256, 256);
    const float l = 10 / 256.f, r = 30 / 256.f, t = 30 / 256.f, b = 70 / 256.f; // 20 x 40 at (10, 30)
    // Turned in the texture, the image takes 40 across and 20 down from (10, 30), so both far
    // edges lie at 50.
    const float rotR = 50 / 256.f, rotB = 50 / 256.f; // the same stored turned: width along the height
    struct Case {
        const char* name;
        // The frame's own flips count only when both are set and the frame is not rotated. They
        // combine with the sprite's flips, so both axes plus flipX leaves just a vertical flip. On
        // a rotated frame flipX swaps the v values and flipY the u values, because the stored
        // image lies on its side.
        bool rotated, frameFlipX, frameFlipY, flipX, flipY;
        // Two opposite corners are enough to name all four edges of the rectangle.
        ccTex2F bl, tr;
    } cases[] = {
        { "plain", false, false, false, false, false, { l, b }, { r, t } },
        { "frame flipped in x only", false, true, false, false, false, { l, b }, { r, t } },
        { "frame flipped on both axes", false, true, true, false, false, { r, t }, { l, b } },
        { "both-axes frame and flipX", false, true, true, true, false, { l, t }, { r, b } },
        { "flipX", false, false, false, true, false, { r, b }, { l, t } },
        { "flipY", false, false, false, false, true, { l, t }, { r, b } },
        { "rotated", true, false, false, false, false, { l, t }, { rotR, rotB } },
        { "rotated, both-axes frame ignored", true, true, true, false, false, { l, t }, { rotR, rotB } },
        { "rotated and flipX", true, false, false, true, false, { l, rotB }, { rotR, t } },
        { "rotated and flipY", true, false, false, false, true, { rotR, t }, { l, rotB } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CCSpriteFrame> frame = frameOf(texture, CGRectMake(10, 30, 20, 40), CGPointZero, CGSizeZero, c.rotated);
        // The frame's flips must be set before the sprite is made from it.
        frame->setFlipX(c.frameFlipX);
        frame->setFlipY(c.frameFlipY);
        Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrame(frame);
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        expectTexCoord(sprite->quad().bl.texCoords, c.bl.u, c.bl.v, "bottom-left");
        expectTexCoord(sprite->quad().tr.texCoords, c.tr.u, c.tr.v, "top-right");
    }
}

TEST_F(Engine_CCSprite, OpacityModifiesTheDrawnColourOnlyWhenAsked)
{
    Ref<CCSprite> sprite = CCSprite::spriteWithTexture(textureWithPixels(4, 4));
    EXPECT_FALSE(sprite->doesOpacityModifyRGB()) << "straight alpha texture";

    sprite->setColor(ccc3(200, 100, 0));
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->quad().bl.colors, ccc4(200, 100, 0, 128));
    EXPECT_EQ(sprite->color(), ccc3(200, 100, 0));

    sprite->setOpacityModifyRGB(true);
    EXPECT_EQ(sprite->color(), ccc3(200, 100, 0)) << "the colour as set, not the drawn one";
    // Each channel is scaled by the opacity: 200 * 128 / 255 is 100.4 and 100 * 128 / 255 is 50.2,
    // both cut to whole numbers.
    EXPECT_EQ(sprite->quad().tr.colors, ccc4(100, 50, 0, 128));
    // Had the scaled colour replaced the plain one, full opacity would give 100 here instead of
    // 200.
    sprite->setOpacity(255);
    EXPECT_EQ(sprite->quad().tl.colors, ccc4(200, 100, 0, 255)) << "the plain colour is premultiplied afresh";
    sprite->setColor(ccWHITE);
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->quad().br.colors, ccc4(128, 128, 128, 128));

    sprite->setOpacityModifyRGB(false);
    EXPECT_EQ(sprite->color(), ccWHITE);
    EXPECT_EQ(sprite->quad().bl.colors, ccc4(255, 255, 255, 128));
}

TEST_F(Engine_CCSprite, FadeAndFlipActionsDriveTheSprite)
{
    Ref<CCSprite> sprite = CCSprite::spriteWithTexture(textureWithPixels(4, 4));
    sprite->setOpacityModifyRGB(true);
    Ref<CCFadeTo> fade = CCFadeTo::actionWithDuration_opacity(1, 0);
    // The fade must start before it is updated, as it runs from the opacity the target has at that
    // moment.
    fade->startWithTarget(sprite.get());
    fade->update(0.5f);
    // Halfway from 255 to 0 is 127.5, cut to 127. With premultiplied colour, white drops to 127 in
    // all channels too.
    EXPECT_EQ(sprite->opacity(), 127);
    EXPECT_EQ(sprite->quad().bl.colors, ccc4(127, 127, 127, 127));

    // The flip takes effect on starting, with no update needed. The bottom left corner then shows
    // the texture's right edge, so u is 1 instead of 0.
    CCFlipX::actionWithFlipX(true)->startWithTarget(sprite.get());
    EXPECT_TRUE(sprite->flipX());
    expectTexCoord(sprite->quad().bl.texCoords, 1, 1, "bottom-left");
}

// Drawn in a 16 x 16 frame with the GL state every frame starts with: the
// first row of the texture is the top of the picture, and flipX mirrors it.
TEST_F(Engine_CCSprite, DrawsTheTextureUprightWhereTheNodeIs)
{
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with y pointing up.
    glOrthof(0, 16, 0, 16, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    const uint32_t red = 0xFF0000FF, green = 0x00FF00FF, blue = 0x0000FFFF, white = 0xFFFFFFFF;
    Ref<CCTexture2D> texture = textureWithPixels(2, 2, { red, green, blue, white });
    // Without smoothing each texel stays a flat 4 x 4 block, so single pixels can be compared
    // exactly.
    texture->setAliasTexParameters();
    Ref<CCSprite> sprite = CCSprite::spriteWithTexture(texture);
    sprite->setPosition(ccp(8, 8));
    sprite->setScale(4); // covers 4...12 on both axes

    // Clears before each draw, so nothing of the previous picture remains. A failed read is
    // reported and gives an empty image.
    auto drawn = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        sprite->visit();
        auto image = SpriteGL::context()->readPixels();
        EXPECT_TRUE(image) << image.error().description();
        return image ? *image : platform::GLImage {};
    };
    // Takes red, green and blue from the top three bytes and sets alpha to 255, as the picture is
    // drawn over an opaque background.
    auto rgb = [](uint32_t pixel) {
        return platform::GLPixel { uint8_t(pixel >> 24), uint8_t(pixel >> 16), uint8_t(pixel >> 8), 255 };
    };

    platform::GLImage image = drawn(); // read back top row first
    // The blocks meet at 8, so 6 and 9 fall on either side of the middle on both axes. The first
    // row, red and green, must be at the top.
    EXPECT_EQ(image.pixelAt(6, 6), rgb(red));
    EXPECT_EQ(image.pixelAt(9, 6), rgb(green));
    EXPECT_EQ(image.pixelAt(6, 9), rgb(blue));
    EXPECT_EQ(image.pixelAt(9, 9), rgb(white));
    EXPECT_EQ(image.pixelAt(2, 2), rgb(0x000000FF)) << "outside the sprite";

    sprite->setFlipX(true);
    image = drawn();
    // Mirroring swaps the columns and keeps the rows: green moves to the top left and blue to the
    // bottom right.
    EXPECT_EQ(image.pixelAt(6, 6), rgb(green));
    EXPECT_EQ(image.pixelAt(9, 9), rgb(blue));

    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_ONE) << "the frame's blend function is restored after a straight-alpha sprite";
}
