/*
 * Checks how lists of animation descriptions become image sequences and image views. Each test
 * seeds decoded images into the shared image cache, hands an array of dictionaries to the
 * animation cache, then looks the result up by name. Both caches are shared objects, but only the
 * image cache is emptied around each test, so animations loaded by one test can still be there in
 * the next.
 */
#include "view/widgets/QVUIKitAnimation.h"

#include "base/network/resources/LImageCache.h"
#include "base/network/resources/UIImageResources.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"

#include <gtest/gtest.h>

namespace {

// UI asset images put straight into the shared image cache, where the asset lookup
// finds decoded images before it reads any file.
class UIKitAnimationTest : public testing::Test {
protected:
    // Clearing on both sides keeps seeded images from reaching other tests and leftovers from
    // reaching these.
    void SetUp() override { LImageCache::sharedCache().removeAllObjects(); }
    void TearDown() override { LImageCache::sharedCache().removeAllObjects(); }

    // Puts a square image of side x side pixels, four bytes each, under the key the asset lookup
    // will ask for. The key carries the scale with one decimal, so at scale 2 the name ends in
    // "_2.0.png"; any other spelling would miss the cache.
    static Ref<platform::Image> seedAsset(const std::string& name, uint32_t side)
    {
        float scale = UIImage::imageScale();
        auto image = makeRef<platform::Image>(side, side, std::vector<uint8_t>(size_t(side) * side * 4, 200), scale);
        std::string key = platform::stringWithFormat("%@%@_%.1f.png", UIImage::imageAssetPath(), name, double(scale));
        LImageCache::sharedCache().setImage_forKey(*image, key);
        return image;
    }

    // The duration counts ticks of the animation's frame rate, not seconds.
    static platform::Value frame(const char* name, int64_t ticks)
    {
        return platform::Value::dictionary(
            { { "name", platform::Value(name) }, { "duration", platform::Value(ticks) } });
    }
};

} // namespace

TEST_F(UIKitAnimationTest, ExpandsFramesByTheirTicksAndPlaysOnce)
{
    Ref<platform::Image> a = seedAsset("AnimTest_A", 8);
    Ref<platform::Image> b = seedAsset("AnimTest_B", 4);
    Ref<platform::Image> c = seedAsset("AnimTest_C", 4);
    platform::Value infos = platform::Value::array({ platform::Value::dictionary({ { "name", platform::Value("hop") },
        { "frameRate", platform::Value(int64_t(10)) },
        { "frames",
            platform::Value::array({ frame("AnimTest_A", 2), frame("AnimTest_B", 0), frame("AnimTest_C", 3) }) } }) });
    QVUIKitAnimationCache& cache = QVUIKitAnimationCache::cache();
    EXPECT_EQ(&cache, &QVUIKitAnimationCache::cache());
    cache.addAnimationsFromInfoArray(infos);

    QVUIKitAnimation* hop = cache.animForKey("hop");
    ASSERT_NE(hop, nullptr);
    // Each frame is repeated once per tick: A twice, B with zero ticks not at all, C three times.
    // Five images at 10 per second last 0.5 s.
    EXPECT_EQ(hop->images(), (std::vector<Ref<platform::Image>> { a, a, c, c, c }));
    EXPECT_DOUBLE_EQ(hop->duration(), 0.5);
    // The reference size is that of the 8-pixel image A, not of the smaller C.
    EXPECT_EQ(hop->refSize(), a->size());

    // The view comes back loaded but at rest, set to play once, so starting it is left to the
    // caller. An unknown name gives a null view.
    Ref<platform::ImageView> view = cache.buildImageViewForKey("hop");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), (platform::Rect { {}, a->size() }));
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->animationRepeatCount(), 1);
    EXPECT_DOUBLE_EQ(view->animationDuration(), 0.5);
    EXPECT_EQ(view->animationImages().size(), 5u);
    EXPECT_FALSE(cache.buildImageViewForKey("no such animation"));

    // A later list replaces the animation of the same name.
    cache.addAnimationsFromInfoArray(platform::Value::array({ platform::Value::dictionary(
        { { "name", platform::Value("hop") }, { "frameRate", platform::Value(int64_t(4)) },
            { "frames", platform::Value::array({ frame("AnimTest_B", 1) }) } }) }));
    // Looked up afresh, because hop was obtained before the replacement. One tick at 4 per second
    // lasts 0.25 s.
    EXPECT_EQ(cache.animForKey("hop")->images(), (std::vector<Ref<platform::Image>> { b }));
    EXPECT_DOUBLE_EQ(cache.animForKey("hop")->duration(), 0.25);
}

TEST_F(UIKitAnimationTest, DamagedEntriesOfTheDownloadedListAreLeftOut)
{
    Ref<platform::Image> a = seedAsset("AnimTest_A", 8);
    // A frame with a duration but no image name.
    platform::Value noName = platform::Value::dictionary({ { "duration", platform::Value(int64_t(2)) } });
    platform::Value infos = platform::Value::array({
        platform::Value::dictionary(
            { { "name", platform::Value("stalled") }, { "frameRate", platform::Value(int64_t(0)) },
                { "frames", platform::Value::array({ frame("AnimTest_A", 1) }) } }),
        platform::Value::dictionary({ { "frameRate", platform::Value(int64_t(5)) } }),
        platform::Value::dictionary({ { "name", platform::Value("patchy") },
            { "frameRate", platform::Value(int64_t(5)) },
            { "frames", platform::Value::array({ noName, frame("AnimTest_Missing", 2), frame("AnimTest_A", 1) }) } }),
    });
    QVUIKitAnimationCache& cache = QVUIKitAnimationCache::cache();
    // Of three entries only "patchy" is kept and counted. "stalled" has a frame rate of zero, and
    // the second entry has no name.
    EXPECT_EQ(cache.addAnimationsFromInfoArray(infos), 1u);
    // This relies on no other test loading an animation called "stalled", since the animation
    // cache outlives each test.
    EXPECT_EQ(cache.animForKey("stalled"), nullptr);
    ASSERT_NE(cache.animForKey("patchy"), nullptr);
    // The nameless frame and the one whose image cannot be found are dropped singly; the usable
    // frame still makes an animation.
    EXPECT_EQ(cache.animForKey("patchy")->images(), (std::vector<Ref<platform::Image>> { a }));

    // Built by hand with no usable rate, the duration is still refused loudly.
    Ref<QVUIKitAnimation> bare = makeRef<QVUIKitAnimation>();
    EXPECT_THROW(bare->duration(), platform::AssertionFailedException);
}
