/*
 * Checks the animation cache from both ends: animations read from a property list, and animations
 * built in code and then played by a sprite. The fixture registers four frames in the shared
 * sprite frame cache before each test, because the animations here are assembled from frames found
 * there by name. Both caches are shared, so each test ends by purging them and the next one starts
 * without leftover names. The suite opens the GL setup once, since the frames need a real texture.
 */
#include "view/engine/sprites/CCAnimationCache.h"

#include "support/TextureTestSupport.h"
#include "view/engine/actions/CCAnimate.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"

#include <string>

namespace {

class Engine_CCAnimationCache : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void SetUp() override
    {
        texture = textureWithPixels(32, 8);
        // Frame i is the 8 pixel wide column starting at x = 8 * i, so the rect alone tells which
        // frame a test got back.
        for (int i = 0; i < 4; ++i)
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
                CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(float(8 * i), 0, 8, 8)),
                "walk" + std::to_string(i));
    }
    void TearDown() override
    {
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    }
    Ref<CCTexture2D> texture;
};

} // namespace

TEST_F(Engine_CCAnimationCache, ListsKeepFoundFramesAndSkipEmptyAnimations)
{
    // "gone" is never registered. That gives one list with a missing frame, one with only missing
    // frames, one without a delay and one without a frame list.
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>animations</key><dict>"
                       "<key>walk</key><dict><key>frames</key><array><string>walk0</string><string>gone</string>"
                       "<string>walk2</string></array><key>delay</key><real>0.25</real></dict>"
                       "<key>ghost</key><dict><key>frames</key><array><string>gone</string></array></dict>"
                       "<key>still</key><dict><key>frames</key><array><string>walk3</string></array></dict>"
                       "<key>empty</key><dict><key>delay</key><real>1</real></dict>"
                       "</dict></dict></plist>";
    writeTestFile(textureTestPath("anims.plist"), std::vector<uint8_t>(text.begin(), text.end()));
    Ref<CCAnimationCache> cache = CCAnimationCache::sharedAnimationCache();
    ASSERT_TRUE(cache->addAnimationsWithFile(textureTestPath("anims.plist")));

    Ref<CCAnimation> walk = cache->animationByName("walk");
    ASSERT_TRUE(walk);
    ASSERT_EQ(walk->frames().size(), 2u);
    // The missing middle name leaves no gap: index 1 is walk2, whose column starts at 8 * 2 = 16.
    EXPECT_EQ(walk->frames()[1]->rect(), CGRectMake(16, 0, 8, 8));
    EXPECT_FLOAT_EQ(walk->delay(), 0.25f);
    EXPECT_FALSE(cache->animationByName("ghost"));
    EXPECT_FALSE(cache->animationByName("empty"));
    ASSERT_TRUE(cache->animationByName("still"));
    EXPECT_EQ(cache->animationByName("still")->delay(), 0);

    // A failed load returns false and leaves the two stored animations, walk and still, in place.
    EXPECT_FALSE(cache->addAnimationsWithFile(textureTestPath("absent.plist")));
    EXPECT_EQ(cache->count(), 2u);
}

TEST_F(Engine_CCAnimationCache, SpritesShowFramesOfNamedAnimationsAndPlayThem)
{
    CCAnimation::Frames frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(
            CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("walk" + std::to_string(i)));
    CCAnimationCache::sharedAnimationCache()->addAnimation_name(
        CCAnimation::animationWithFrames_delay(frames, 0.1f), "walk");

    Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrame(frames[0]);
    sprite->setDisplayFrameWithAnimationName_index("walk", 2);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[2].get()));
    // Four frames make 0 to 3 the valid indexes, so 4 throws, as does an unknown animation name.
    EXPECT_THROW(sprite->setDisplayFrameWithAnimationName_index("walk", 4), std::exception);
    EXPECT_THROW(sprite->setDisplayFrameWithAnimationName_index("run", 0), std::exception);

    Ref<CCAnimation> empty = CCAnimation::animationWithFrames_delay({}, 0.5f);
    // A missing image still appends a frame, with a null texture and a zero rect, so the frame
    // count alone does not prove there is something to draw.
    empty->addFrameWithFilename(textureTestPath("absent.png"));
    ASSERT_EQ(empty->frames().size(), 1u);
    EXPECT_FALSE(empty->frames()[0]->texture());
    EXPECT_EQ(empty->frames()[0]->rect(), CGRectZero);
}
