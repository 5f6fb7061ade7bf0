/*
 * Draws into a CCRenderTexture and checks what comes out: raw bytes, saved image files, texture
 * sizes and the viewport. The main case draws one picture twice, once through the texture, a PNG
 * file and the texture cache, and once straight to the canvas, and requires identical bytes from
 * both routes. The other cases cover file names that would leave the data folder, pixel formats
 * that are refused, and the outline drawing of ccDrawPoly.
 */
#include "view/engine/textures/CCRenderTexture.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "support/CanvasTestSupport.h"
#include "support/SpriteTestSupport.h"
#include "view/engine/nodes/LRectNode.h"
#include "view/engine/textures/CCTextureCache.h"

#include <string>
#include <vector>

namespace {

class Engine_CCRenderTexture : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Runs while the canvas member still exists, so the cached textures are dropped before the
        // canvas is.
        CCTextureCache::purgeSharedTextureCache();
        g_ccContentScaleFactor = 1;
    }
    TestCanvas canvas { 32, 16 };
};

// An opaque picture: a scaled sprite of distinct texels over a filled rectangle.
void drawPicture()
{
    std::vector<uint32_t> texels;
    // The column sets the top byte and the row the next one, so all sixteen texels differ and a
    // flipped or shifted picture cannot pass. The low byte keeps them opaque.
    for (uint32_t i = 0; i < 16; ++i)
        texels.push_back(0x11000000u * (i % 4) + 0x00330000u * (i / 4) + 0x0000A000u + 0xFFu);
    Ref<CCSprite> sprite = CCSprite::spriteWithTexture(textureWithPixels(4, 4, texels));
    // Without smoothing, doubling the size repeats texels exactly, which a byte-for-byte
    // comparison needs.
    sprite->texture()->setAliasTexParameters();
    sprite->setAnchorPoint(ccp(0, 0));
    sprite->setPosition(ccp(2, 3));
    sprite->setScale(2);
    sprite->visit();
    Ref<LRectNode> rect = LRectNode::node();
    rect->setColor(ccColor4B { 250, 200, 0, 255 });
    rect->setPosition(ccp(10, 2));
    rect->setContentSize(CGSizeMake(6, 4));
    rect->visit(); // fills from twice the position: the node's own transform moves it too
}

} // namespace

TEST_F(Engine_CCRenderTexture, SavedPNGLoadsBackAsTheSamePicture)
{
    Ref<CCRenderTexture> target = CCRenderTexture::renderTextureWithWidth_height(32, 16);
    ASSERT_TRUE(target);
    // The first component, 0.2, becomes 0.2 * 255 = 51 in the raw data below.
    target->beginWithClear_g_b_a(0.2f, 0.4f, 0.6f, 1);
    drawPicture();
    target->end();

    auto raw = target->getUIImageAsDataFromBuffer(kCCImageFormatRawData);
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), 32u * 16 * 4);
    EXPECT_EQ((*raw)[0], 51) << "the top row comes first and holds the clear colour";
    ASSERT_TRUE(target->saveBuffer_format("shots/picture.png", kCCImageFormatPNG));
    // The relative name given to saveBuffer is resolved against the documents folder, and its
    // "shots" subfolder becomes part of the path.
    std::string path = platform::Paths::join(platform::Paths::documentsDirectory(), "shots/picture.png");
    ASSERT_TRUE(platform::fileExists(path));

    Ref<CCTexture2D> loaded = CCTextureCache::sharedTextureCache()->addImage(path);
    ASSERT_TRUE(loaded);
    loaded->setAliasTexParameters();
    Ref<CCSprite> shown = CCSprite::spriteWithTexture(loaded);
    // Anchored at its corner and unscaled, the 32 x 16 picture covers the canvas pixel for pixel.
    shown->setAnchorPoint(ccp(0, 0));
    canvas.clear();
    shown->visit();
    std::vector<uint8_t> onScreen = canvas.pixels();

    // The same picture drawn straight to the screen: the render texture changed nothing.
    canvas.clear();
    // Must be the same colour as the render texture's clear, since the background is compared too.
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawPicture();
    std::vector<uint8_t> direct = canvas.pixels();
    EXPECT_TRUE(onScreen == *raw) << "PNG round trip";
    EXPECT_TRUE(direct == *raw) << "render texture matches the screen";
}

TEST_F(Engine_CCRenderTexture, SavesOnlyInsideTheDataRoot)
{
    Ref<CCRenderTexture> target = CCRenderTexture::renderTextureWithWidth_height(8, 8);
    ASSERT_TRUE(target);
    target->clear_g_b_a(1, 0, 0, 1);
    // Covers climbing out directly, an absolute path, climbing out through a subfolder, and an
    // empty name.
    for (const char* name : { "../escape.png", "/tmp/escape.png", "a/../../escape.png", "" })
        EXPECT_FALSE(target->saveBuffer_format(name, kCCImageFormatPNG)) << name;
    EXPECT_FALSE(platform::fileExists(platform::Paths::join(platform::Paths::dataRoot(), "escape.png")));
    EXPECT_TRUE(target->saveBuffer("red.jpg"));
}

TEST_F(Engine_CCRenderTexture, SizesFormatsAndRefusals)
{
    g_ccContentScaleFactor = 2;
    Ref<CCRenderTexture> retina = CCRenderTexture::renderTextureWithWidth_height(100, 60);
    ASSERT_TRUE(retina);
    // 100 x 60 points at scale 2 are 200 x 120 pixels, and each side is rounded up to a power of
    // two: 256 x 128. The content size keeps the unrounded pixels.
    EXPECT_EQ(retina->texture()->pixelsWide(), 256u);
    EXPECT_EQ(retina->texture()->pixelsHigh(), 128u);
    EXPECT_EQ(retina->texture()->contentSizeInPixels(), CGSizeMake(200, 120));
    retina->begin();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    retina->end();
    // The viewport follows the 200 x 120 content, not the larger allocation around it.
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 120);
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(after[2], 32) << "end restores the frame's viewport";

    // An alpha-only texture is refused as a target, and the factory answers null.
    EXPECT_FALSE(CCRenderTexture::renderTextureWithWidth_height_pixelFormat(8, 8, kTexturePixelFormat_A8));
    Ref<CCRenderTexture> rgb565
        = CCRenderTexture::renderTextureWithWidth_height_pixelFormat(8, 8, kTexturePixelFormat_RGB565);
    ASSERT_TRUE(rgb565);
    EXPECT_FALSE(rgb565->getUIImageAsDataFromBuffer(kCCImageFormatPNG)) << "only RGBA8888 is exported";
}

TEST_F(Engine_CCRenderTexture, PolygonOutlinesCloseOnlyWhenAsked)
{
    // The two open edges run along the bottom and up the right side, well away from the middle, so
    // lit pixels there can come only from the closing diagonal.
    const CGPoint corners[] = { { 2, 2 }, { 29, 2 }, { 29, 13 } };
    auto diagonalLit = [&](bool closed) {
        canvas.clear();
        // ccDrawPoly takes no colour argument, so the current OpenGL colour is set first.
        glColor4ub(255, 255, 255, 255);
        ccDrawPoly(corners, 3, closed);
        std::vector<uint8_t> pixels = canvas.pixels();
        // A point on the closing edge from (29, 13) back to (2, 2), halfway: about (15.5, 7.5).
        size_t lit = 0;
        // Looks at a 4 x 4 block, as the exact pixels a line lights may vary. Rows are stored from
        // the top while y counts from the bottom, hence 15 - y; for y = 7 that is row 8.
        for (int x = 14; x <= 17; ++x)
            for (int y = 6; y <= 9; ++y)
                lit += pixels[size_t((15 - y) * 32 + x) * 4] > 128;
        return lit > 0;
    };
    EXPECT_TRUE(diagonalLit(true));
    EXPECT_FALSE(diagonalLit(false));
}
