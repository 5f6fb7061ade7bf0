#include "WorldDrawingSupport.h"

#include "platform/foundation/Assert.h"
#include "support/DirectorTestSupport.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/CCArray.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/render/GLStateCache.h"
#include "view/world/render/LGImageGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

using namespace worldtest;

namespace {

class World_LGImageGenerator : public WorldGLTest<64> {
protected:
    void TearDown() override
    {
        LGImageGenerator::resetSharedGenerator();
        WorldGLTest<64>::TearDown();
    }

public:
    static std::array<uint8_t, 4> imagePixel(const platform::Image& image, uint32_t x, uint32_t row)
    {
        const uint8_t* p = &image.pixels()[(size_t(row) * image.pixelWidth() + x) * 4];
        return { p[0], p[1], p[2], p[3] };
    }
};

constexpr std::array<uint8_t, 4> kRed { 255, 0, 0, 255 }, kGreen { 0, 255, 0, 255 }, kBlue { 0, 0, 255, 255 },
    kClear { 0, 0, 0, 0 };

// What a node's drawing may change and must give back.
struct NodeState {
    CCNode* parent;
    int32_t zOrder, tag;
    CGPoint position;
    float scaleX, scaleY;
    std::vector<uint32_t> flags;
    bool operator==(const NodeState&) const = default;
};

NodeState stateOf(LGNode& tree)
{
    NodeState state { tree.parent(), tree.zOrder(), tree.tag(), tree.position(), tree.scaleX(), tree.scaleY(), {} };
    state.flags.push_back(tree.flags());
    for (platform::Object* child : *tree.children())
        state.flags.push_back(static_cast<CCNode*>(child)->flags());
    return state;
}

} // namespace

// A tree of three sprites in the game's own pool: red over green, blue to the right
// of green (30 x 40 points in all, at scale 1.5), its red part culled where it stands.
TEST_F(World_LGImageGenerator, PortraitsOfTwoSizesLeaveTheNodeExactlyAsItWas)
{
    auto tree = LGNode::node();
    tree->addChild(worldSprite(solidTexture(20, 20, ccc4(0, 255, 0, 255)), CGPointMake(0, 0)));
    tree->addChild(worldSprite(solidTexture(20, 20, ccc4(255, 0, 0, 255)), CGPointMake(0, 20)));
    tree->addChild(worldSprite(solidTexture(10, 10, ccc4(0, 0, 255, 255)), CGPointMake(20, 0)));
    auto home = LGBatchPool::pool();
    home->addChild_z_tag(tree, 3, 9);
    tree->setPosition(CGPointMake(37, 11));
    tree->setScale(1.5f);
    tree->setFlag_mask_recursive(kLGCullingMask, kLGCullingMask, false);
    static_cast<CCNode*>(tree->children()->objectAtIndex(1))
        ->setFlag_mask_recursive(kLGCullingEnabled, kLGCullingMask, false);
    const NodeState before = stateOf(*tree);

    struct Case {
        uint32_t width, height;
        std::array<uint32_t, 2> red, green, blue, empty; // (x, row) from the top left
    };
    // Both fit the tree's 45 x 60 points (at its scale 1.5) at the greatest scale, 2,
    // centred in the 256-point texture.
    const Case cases[] = {
        { 160, 160, { 60, 50 }, { 60, 110 }, { 110, 130 }, { 110, 60 } },
        { 100, 130, { 30, 30 }, { 30, 100 }, { 80, 115 }, { 80, 40 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Ref<platform::Image> image;
        LGImageGenerator::sharedGenerator()->generateImageForNodeHierarchy_withParams_completionBlock(
            *tree, LGImageGeneratorParamsMake(c.width, c.height), [&](Ref<platform::Image> made) { image = made; });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_EQ(imagePixel(*image, c.red[0], c.red[1]), kRed);
        EXPECT_EQ(imagePixel(*image, c.green[0], c.green[1]), kGreen);
        EXPECT_EQ(imagePixel(*image, c.blue[0], c.blue[1]), kBlue);
        EXPECT_EQ(imagePixel(*image, c.empty[0], c.empty[1]), kClear);
        EXPECT_EQ(imagePixel(*image, 2, 2), kClear);
        EXPECT_TRUE(stateOf(*tree) == before);
    }
    EXPECT_EQ(home->children()->count(), 1u);

    // Width 0 takes the tree's own size; a 16-bit image is opaque with 5 bits a channel.
    LGImageGeneratorParams params = LGImageGeneratorParamsMake(0, 50);
    params.depth = 16;
    params.clearColor = ccColor4F { 0, 0, 0.5f, 1 };
    Ref<platform::Image> image;
    LGImageGenerator::sharedGenerator()->generateImageForNodeHierarchy_withParams_completionBlock(
        *tree, params, [&](Ref<platform::Image> made) { image = made; });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 45u);
    EXPECT_EQ(image->pixelHeight(), 60u);
    EXPECT_EQ(imagePixel(*image, 5, 5), kRed);
    EXPECT_EQ(LGImageGeneratorPixel16(255, 0, 0), 0x7C00);
    EXPECT_TRUE(stateOf(*tree) == before);

    // A snapshot: the node's point (10, 10) at the texture's centre, at the scale given.
    LGImageGenerator::sharedGenerator()
        ->generateSnapshotForNode_withOffset_withScale_withImageSize_renderBlock_completionBlock(
            *tree, CGPointMake(10, 10), 1, CGSizeMake(40, 40), [](CCNode& container) { container.visit(); },
            [&](Ref<platform::Image> made) { image = made; });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 40u);
    EXPECT_EQ(imagePixel(*image, 20, 20), kGreen);
    EXPECT_EQ(imagePixel(*image, 15, 5), kRed);
    EXPECT_EQ(imagePixel(*image, 35, 25), kBlue);
    EXPECT_EQ(imagePixel(*image, 5, 35), kClear);
    EXPECT_TRUE(stateOf(*tree) == before);
    home->removeAllChildrenWithCleanup(true);
}

TEST_F(World_LGImageGenerator, ARequestLargerThanTheRenderTextureIsAnAssertion)
{
    auto sprite = worldSprite(solidTexture(20, 20, ccc4(255, 0, 0, 255)), CGPointZero);
    EXPECT_THROW(LGImageGenerator::sharedGenerator()->generateImageForNodeHierarchy_withParams_completionBlock(
                     *sprite, LGImageGeneratorParamsMake(300, 100), nullptr),
        platform::AssertionFailedException);
}

TEST_F(World_LGImageGenerator, ABackgroundImageIsDrawnCentredBehindTheTree)
{
    auto sprite = worldSprite(solidTexture(20, 20, ccc4(255, 0, 0, 255)), CGPointZero);
    std::vector<uint8_t> yellow(size_t(64) * 64 * 4);
    for (size_t i = 0; i < yellow.size(); i += 4) {
        yellow[i] = 255;
        yellow[i + 1] = 255;
        yellow[i + 3] = 255;
    }
    LGImageGeneratorParams params = LGImageGeneratorParamsMake(100, 100);
    params.backgroundImage = makeRef<platform::Image>(64, 64, std::move(yellow));
    Ref<platform::Image> image;
    LGImageGenerator::sharedGenerator()->generateImageForNodeHierarchy_withParams_completionBlock(
        *sprite, params, [&](Ref<platform::Image> made) { image = made; });
    ASSERT_TRUE(image);
    // The 20-point sprite fits at scale 2 into the middle 40 points; the 64-point
    // background shows around it and the corners stay clear.
    EXPECT_EQ(imagePixel(*image, 50, 50), kRed);
    EXPECT_EQ(imagePixel(*image, 25, 50), (std::array<uint8_t, 4> { 255, 255, 0, 255 }));
    EXPECT_EQ(imagePixel(*image, 5, 5), kClear);
}

namespace {

// With the game's GL view: a thread without a context of its own asks for pictures.
class World_LGImageGeneratorThreads : public DirectorTest {
protected:
    void TearDown() override
    {
        LGImageGenerator::resetSharedGenerator();
        DirectorTest::TearDown();
    }

    // Red over green, blue to the right of green (30 x 40 points, textures of the screen's
    // scale); in a node of its own, at (5, 7).
    static Ref<LGNode> portraitTree(ccColor4B top, uint32_t scale = 1)
    {
        const uint32_t big = 20 * scale, small = 10 * scale;
        auto tree = LGNode::node();
        tree->addChild(worldSprite(solidTexture(big, big, ccc4(0, 255, 0, 255)), CGPointMake(0, 0)));
        tree->addChild(worldSprite(solidTexture(big, big, top), CGPointMake(0, 20)));
        tree->addChild(worldSprite(solidTexture(small, small, ccc4(0, 0, 255, 255)), CGPointMake(20, 0)));
        tree->setPosition(CGPointMake(5, 7));
        return tree;
    }

    static Ref<platform::Image> portrait(CCNode& tree, uint32_t width = 100, uint32_t height = 130)
    {
        Ref<platform::Image> image;
        LGImageGenerator::sharedGenerator()->generateImageForNodeHierarchy_withParams_completionBlock(
            tree, LGImageGeneratorParamsMake(width, height), [&](Ref<platform::Image> made) { image = made; });
        return image;
    }
};

// The main thread is in the middle of a world drawing pass, and goes on drawing, while
// another thread makes a portrait with a context of its own: the picture is the one the
// main thread makes, and the main thread's record of its GL state is untouched. On the
// phone's screen (scale 2) and the tablet's (scale 1).
TEST_F(World_LGImageGeneratorThreads, APortraitMadeOffTheMainThreadWhileItDrawsIsTheSame)
{
    for (const float scale : { 2.0f, 1.0f }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        if (CCDirector* director = CCDirector::currentDirector())
            director->end();
        CCDirector::setSharedDirector(nullptr);
        LGImageGenerator::resetSharedGenerator();
        makeDirector(true, scale);
        ASSERT_TRUE(platform::GLContext::current());
        const auto s = uint32_t(scale);
        auto tree = portraitTree(ccc4(255, 0, 0, 255), s);
        Ref<platform::Image> onMain = portrait(*tree);
        ASSERT_TRUE(onMain);
        ASSERT_EQ(onMain->pixelWidth(), 100 * s);
        // Framed in the middle: the tree's 30 x 40 points at scale 2 in 100 x 130.
        EXPECT_EQ(World_LGImageGenerator::imagePixel(*onMain, 22 * s, 27 * s), kRed);
        EXPECT_EQ(World_LGImageGenerator::imagePixel(*onMain, 22 * s, 103 * s), kGreen);
        EXPECT_EQ(World_LGImageGenerator::imagePixel(*onMain, 78 * s, 103 * s), kBlue);
        EXPECT_EQ(World_LGImageGenerator::imagePixel(*onMain, 18 * s, 50 * s), kClear);
        EXPECT_EQ(World_LGImageGenerator::imagePixel(*onMain, 50 * s, 23 * s), kClear);
        EXPECT_EQ(World_LGImageGenerator::imagePixel(*onMain, 82 * s, 103 * s), kClear);
        EXPECT_EQ(World_LGImageGenerator::imagePixel(*onMain, 50 * s, 107 * s), kClear);

        auto own = CCSprite::spriteWithTexture(solidTexture(8, 8, ccc4(255, 255, 0, 255)));
        GL.beginTracking();
        GL.setCapability(GL_ALPHA_TEST, 1);
        std::atomic<bool> done = false;
        Ref<platform::Image> offMain;
        bool hadContext = true, hasContextAfter = true;
        std::thread worker([&] {
            hadContext = platform::GLContext::current() != nullptr;
            offMain = portrait(*tree);
            hasContextAfter = platform::GLContext::current() != nullptr;
            done = true;
        });
        int frames = 0;
        while (!done || frames == 0) {
            glClear(GL_COLOR_BUFFER_BIT);
            own->visit();
            glFinish();
            ++frames;
        }
        worker.join();
        EXPECT_TRUE(GLStateCache::shared().isTracking());
        EXPECT_EQ(GLStateCache::shared().recordedCapability(GL_ALPHA_TEST), std::optional<bool>(true));
        GL.endTracking();

        EXPECT_FALSE(hadContext);
        EXPECT_FALSE(hasContextAfter) << "the generator's own context goes with the call";
        ASSERT_TRUE(offMain);
        ASSERT_EQ(offMain->pixelWidth(), onMain->pixelWidth());
        ASSERT_EQ(offMain->pixelHeight(), onMain->pixelHeight());
        EXPECT_TRUE(offMain->pixels() == onMain->pixels());
        EXPECT_TRUE(portrait(*tree)->pixels() == onMain->pixels()) << "and the main thread's pictures after it";
    }
}

} // namespace
