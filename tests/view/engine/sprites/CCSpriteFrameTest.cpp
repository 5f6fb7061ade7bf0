/*
 * Checks how a sprite frame converts between points and pixels, and what a copy of it carries
 * over. Sizes given in points are multiplied by the global content scale factor, and the point
 * getters divide by it again. The tests change that global, so the fixture sets it back to 1 after
 * each of them.
 */
#include "view/engine/sprites/CCSpriteFrame.h"

#include "support/SpriteTestSupport.h"
#include "view/engine/support/ccMacros.h"

class Engine_CCSpriteFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void TearDown() override { g_ccContentScaleFactor = 1; }
};

TEST_F(Engine_CCSpriteFrame, RectangleInPointsIsScaledToPixelsOnARetinaScreen)
{
    g_ccContentScaleFactor = 2;
    // The factor is set before the frame is made, so 50 x 20 points become 100 x 40 pixels. A
    // frame may have no texture.
    Ref<CCSpriteFrame> frame = CCSpriteFrame::frameWithTexture_rect(nullptr, CGRectMake(0, 0, 50, 20));
    EXPECT_EQ(frame->rectInPixels(), CGRectMake(0, 0, 100, 40));
    EXPECT_EQ(frame->originalSizeInPixels(), CGSizeMake(100, 40));
    EXPECT_EQ(frame->originalSize(), CGSizeMake(50, 20));
    EXPECT_EQ(frame->offsetInPixels(), CGPointZero);
    EXPECT_FALSE(frame->rotated());

    frame->setOffsetInPixels(ccp(6, -4));
    EXPECT_EQ(frame->offset(), ccp(3, -2));
}

TEST_F(Engine_CCSpriteFrame, CopyKeepsTheImageAndClearsFlipsAndOwnerNumbers)
{
    Ref<CCTexture2D> texture = textureWithPixels(8, 8);
    Ref<CCSpriteFrame> frame = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
        texture, CGRectMake(1, 2, 3, 4), true, ccp(0.5f, -1), CGSizeMake(6, 7));
    frame->setFlipX(true);
    frame->setFlipY(true);
    frame->setTextureId(9);
    frame->setTag(11);

    Ref<CCSpriteFrame> copy = frame->copyWithZone();
    // The copy is an object of its own but shares the texture.
    ASSERT_NE(copy.get(), frame.get());
    EXPECT_EQ(copy->texture(), texture.get());
    EXPECT_EQ(copy->rectInPixels(), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(copy->rect(), CGRectMake(1, 2, 3, 4));
    EXPECT_TRUE(copy->rotated());
    EXPECT_EQ(copy->offsetInPixels(), ccp(0.5f, -1));
    EXPECT_EQ(copy->originalSizeInPixels(), CGSizeMake(6, 7));
    EXPECT_FALSE(copy->flipX());
    EXPECT_FALSE(copy->flipY());
    // The numbers 9 and 11 stay behind; a copy starts at 0.
    EXPECT_EQ(copy->textureId(), 0u);
    EXPECT_EQ(copy->tag(), 0u);
}
