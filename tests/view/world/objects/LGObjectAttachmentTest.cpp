// Attachments on a world object: looping and one-shot animations at attach points,
// taken down by name, also from their own finish block.

#include "WorldObjectSupport.h"

#include "platform/foundation/Value.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/support/CCArray.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/anim/LGAnimationPlayer.h"
#include "view/world/objects/LGObjectAttachment.h"

#include <gtest/gtest.h>

using namespace worldtest;

namespace {

// Hangs animations on one world object at a named attach point and follows them through the
// object's attachment list, its node's children and the shared action manager. The fixture fills
// the frame, frame data and animation caches from small JSON texts, then makes the object, which
// looks its key up there. Looping attachments stay until they are removed by name or cleaned up.
// One-shot ones are driven to their end by stepping the action manager by hand, and their finish
// block removes the attachment that is still calling it.
platform::Value attachmentJSON(const char* text)
{
    // A fatal assertion cannot be used in a function that returns a value, so a bad text records a
    // failure and an empty value goes on to the cache.
    platform::Expected<platform::Value> value = platform::parseJSON(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : platform::Value();
}

class World_LGObjectAttachment : public WorldGLTest<32> {
protected:
    void SetUp() override
    {
        WorldGLTest::SetUp();
        resetCaches();
        m_texture = solidTexture(64, 64, ccc4(255, 255, 255, 255));
        addFrame("obj", CGRectMake(0, 0, 40, 40));
        addFrame("spark", CGRectMake(40, 0, 16, 8));
        addFrame("spark2", CGRectMake(40, 8, 16, 8));
        LGFrameDataCache::sharedCache()->addFramesFromFrameInfoArray(attachmentJSON(R"([
            {"name": "obj", "anchorX": 0.5, "anchorY": 0, "width": 40, "height": 40,
             "attachPoints": [{"name": "top", "x": 0.5, "y": 1}]},
            {"name": "spark", "anchorX": 0.5, "anchorY": 0.5, "width": 16, "height": 8},
            {"name": "spark2", "anchorX": 0.5, "anchorY": 0.5, "width": 16, "height": 8}])"));
        // Durations count frames at 10 per second: "sparkle" lasts 2 frames, 0.2 s a round, and
        // "burst" 1 + 2 = 3 frames, 0.3 s.
        LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(attachmentJSON(R"([
            {"name": "sparkle", "frameRate": 10, "frameCount": 2, "frames": [{"duration": 2, "name": "spark", "x": 4}]},
            {"name": "burst", "frameRate": 10, "frameCount": 3,
             "frames": [{"duration": 1, "name": "spark"}, {"duration": 2, "name": "spark2"}]}])"));
        m_object = makeRef<LGObject>();
        m_object->initWithNodeKey_gridBounds("obj", CGRectMake(0, 0, 1, 1));
        // An unusual depth, so that a sprite showing 42 can only have taken it from the object's
        // node.
        m_object->node()->setVertexZ(42);
        // No scene does this for the node. In cocos2d a node that has not been entered is not
        // running, and the actions started on it are held paused.
        m_object->node()->onEnter();
    }
    void TearDown() override
    {
        // The attachments go first, while the node is still entered and the action manager and
        // caches they use still exist. The object is released before the caches are reset.
        m_object->removeAllAttachments();
        m_object->node()->onExit();
        m_object = nullptr;
        resetCaches();
        WorldGLTest::TearDown();
    }
    static void resetCaches()
    {
        CCActionManager::purgeSharedManager();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        LGAnimationCache::resetSharedCache();
        LGFrameDataCache::resetSharedCache();
    }
    void addFrame(const std::string& name, const CGRect& rect)
    {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
            CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
                m_texture, rect, false, CGPointZero, rect.size),
            name);
    }
    // Time moves only by the amounts given here, so the tests do not depend on a clock or a frame
    // rate.
    static void step(float seconds, int times)
    {
        for (int i = 0; i < times; ++i)
            CCActionManager::sharedManager()->update(seconds);
    }
    // The child array may be null when nothing has been added, which counts as no children.
    uint32_t nodeChildren() const { return m_object->node()->children() ? m_object->node()->children()->count() : 0; }

    Ref<CCTexture2D> m_texture;
    Ref<LGObject> m_object;
};

} // namespace

TEST_F(World_LGObjectAttachment, LoopingAttachmentsHangAtTheirPointAndGoByName)
{
    Ref<LGObjectAttachment> loop = m_object->attachAnimation_atPoint("sparkle", "top");
    ASSERT_TRUE(loop && loop->sprite());
    EXPECT_EQ(loop->sprite()->parent(), m_object->node());
    // The point is given as a fraction of the object's 40 x 40 box: 0.5 * 40 = 20 and 1 * 40 = 40.
    EXPECT_EQ(loop->sprite()->position(), CGPointMake(20, 40));
    // The animation frame's x of 4 moves the anchor, 0.5 - 4 / 16 = 0.25, so the picture shifts to
    // the right while the sprite's position stays on the attach point.
    EXPECT_EQ(loop->sprite()->anchorPoint(), CGPointMake(0.25f, 0.5f)); // 4 points of 16 left of the frame's anchor
    EXPECT_EQ(loop->sprite()->drawingTag(), 8u);
    EXPECT_EQ(loop->sprite()->vertexZ(), 42);
    EXPECT_EQ(loop->attachName(), "sparkle");

    // An unknown point attaches nothing; an animation the content lacks shows nothing.
    EXPECT_FALSE(m_object->attachAnimation_atPoint("sparkle", "nowhere"));
    EXPECT_EQ(m_object->attachments().size(), 1u);
    Ref<LGObjectAttachment> missing = m_object->attachAnimation_withAttachPoint(
        "missing", Ref<LGAttachPoint>(m_object->attachPointWithName("top")));
    ASSERT_TRUE(missing);
    // The attachment is listed all the same, which is why the count below is 2, so code that walks
    // the list has to allow for a null sprite.
    EXPECT_FALSE(missing->sprite());
    m_object->removeAttachmentWithName("none-such");
    EXPECT_EQ(m_object->attachments().size(), 2u);

    // Two of one name: the first added goes first.
    Ref<LGObjectAttachment> second = m_object->attachAnimation_atPoint("sparkle", "top");
    // The list holds the first "sparkle", the missing one and the second "sparkle". Removing the
    // first moves the second to index 1.
    m_object->removeAttachmentWithName("sparkle");
    ASSERT_EQ(m_object->attachments().size(), 2u);
    EXPECT_EQ(m_object->attachments()[1], second);
    // The test's own reference keeps the removed attachment alive, but its sprite has been let go.
    EXPECT_EQ(loop->sprite(), nullptr);

    // Hidden and shown again, the animation goes on where it was.
    m_object->showAllAttachments();
    m_object->hideAllAttachments();
    EXPECT_EQ(second->sprite()->parent(), nullptr);
    // Hiding takes the sprite off the node without stopping its actions, otherwise showing it
    // again would have nothing to continue.
    EXPECT_GT(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(second->sprite()), 0u);
    m_object->showAllAttachments();
    EXPECT_EQ(second->sprite()->parent(), m_object->node());

    m_object->cleanup();
    EXPECT_TRUE(m_object->attachments().empty());
    EXPECT_EQ(nodeChildren(), 0u);
}

TEST_F(World_LGObjectAttachment, OneShotAttachmentsPlayOnceAndMayRemoveThemselvesFromTheirFinishBlock)
{
    // A bystander: it must survive each removal of "burst" below.
    Ref<LGObjectAttachment> loop = m_object->attachAnimation_atPoint("sparkle", "top");
    Ref<LGAttachPoint> top(m_object->attachPointWithName("top"));
    int finished = 0;
    // Held weakly, so that the expiry checked later shows that nothing else keeps the attachment
    // once it has removed itself.
    Weak<LGObjectAttachment> shot
        = m_object->attachOneShotAnimation_withAttachPoint_animFinishedBlock("burst", top, [&](LGObject& object) {
              ++finished;
              EXPECT_EQ(&object, m_object.get());
              object.removeAttachmentWithName("burst");
          });
    ASSERT_FALSE(shot.expired());
    EXPECT_EQ(m_object->attachments().size(), 2u);
    EXPECT_EQ(nodeChildren(), 2u);

    // Four steps make 0.2 s, short of the 0.3 s. Four more make 0.4 s, enough even where the first
    // step counts as zero, as in cocos2d's interval actions.
    step(0.05f, 4);
    EXPECT_EQ(finished, 0);
    step(0.05f, 4); // past the 0.3 s the animation lasts
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(shot.expired());
    ASSERT_EQ(m_object->attachments().size(), 1u);
    EXPECT_EQ(m_object->attachments()[0], loop);
    EXPECT_EQ(nodeChildren(), 1u);
    // Another full second must not run the block again.
    step(0.1f, 10);
    EXPECT_EQ(finished, 1);

    // On a node paused by culling the block runs before the call returns, finds the
    // attachment listed, removes it, and the call gives none.
    m_object->node()->pauseSchedulerAndActions();
    bool wasListed = false;
    Ref<LGObjectAttachment> none
        = m_object->attachOneShotAnimation_withAttachPoint_animFinishedBlock("burst", top, [&](LGObject& object) {
              // The count of 2 is the looping attachment and the new one, so the new one is listed
              // before its block runs. The block uses the object it is given, since the call's
              // result does not exist yet.
              wasListed = object.attachments().size() == 2;
              object.removeAttachmentWithName("burst");
          });
    EXPECT_TRUE(wasListed);
    EXPECT_FALSE(none);
    EXPECT_EQ(m_object->attachments().size(), 1u);
    m_object->node()->resumeSchedulerAndActions();
}
