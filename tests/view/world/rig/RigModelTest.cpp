// Rig models and the rig player: bone nodes from a data source posed from the rig
// (scale factor, key info only when the graphics change, the null marker, missing
// frames hidden), sampled bones checked against the rig, events posted once per
// cycle, and the player's loop / one-shot / finish-block rules.

#include "RigSetWriter.h"

#include "../render/WorldDrawingSupport.h"
#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/LogLines.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/support/CCArray.h"
#include "view/world/rig/LGRigAnimationPlayer.h"
#include "view/world/rig/LRigAnimSetDef.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Bone 0 "body" (key 0, still), bone 1 "arm" (key 1, then key 2 from frame 2 on,
// moving), bone 2 without graphics (moving). Events at frames 0 and 3.
content::RigAnimation rigAnimation(const std::string& name, float restX)
{
    // One cycle lasts 4 frames of 0.25 s, so 1 s. The player tests count their steps against that
    // second.
    content::RigAnimation animation;
    animation.name = name;
    animation.frameCount = 4;
    animation.secondsPerFrame = 0.25f;
    animation.anchorX = 0.5f;
    animation.width = 40;
    animation.height = 60;
    animation.gfxKeys = { "body", "arm", "arm_alt" };
    content::RigBone body;
    body.gfxKey = "body";
    // Only the body's rest position takes restX, so bone 0 shows which of two animations is
    // loaded: 20 for rig_a and 30 for rig_b in the fixture.
    body.rest.x = restX;
    body.rest.y = 40;
    body.rest.gfxKeyIndex = 0;
    content::RigBone arm;
    arm.gfxKey = "arm";
    arm.rest.gfxKeyIndex = 1;
    content::RigSegment first;
    first.length = 2;
    first.interpolate = false;
    first.pose.x = 4;
    first.pose.gfxKeyIndex = 1;
    // The copy carries over the length of 2 and the missing interpolation, so the segments cover
    // frames 0-1 and 2-3 and fill frameCount exactly. x then jumps from 4 to 8 instead of sliding.
    content::RigSegment second = first;
    second.pose.x = 8;
    second.pose.gfxKeyIndex = 2;
    arm.track = content::RigTrack { content::kRigX | content::kRigGfxKey, { first, second } };
    // Copied from the arm for its rest pose, then given its own track without the key channel. The
    // key 2 in the shared segments therefore does not replace the 255 set below.
    content::RigBone plain = arm;
    plain.gfxKey = "none";
    plain.rest.gfxKeyIndex = 255;
    plain.track = content::RigTrack { content::kRigX, { first, second } };
    animation.bones = { body, arm, plain };
    // Frame 0 tests the cycle boundary and frame 3, which starts at 0.75 s, tests a point inside
    // the cycle.
    animation.events = { { 0, "{\"n\": 0}" }, { 3, "{\"n\": 3}" } };
    return animation;
}

// Plays both roles for the model: it hands out nodes and key info as the data source and records
// what the model reports as the delegate. The tests read the counters afterwards, so they start at
// zero with each fixture.
class TestRigSource final : public LGRigModelDataSource, public LGRigModelDelegate {
public:
    std::vector<Ref<CCNode>> rigModel_spritesForAnim(LGRigModel&, const LGRigAnimDef& animation) override
    {
        ++spritesAsked;
        std::vector<Ref<CCNode>> nodes;
        for (int32_t i = 0; i < animation.boneCount(); ++i) {
            if (i == 2) {
                // The null entry holds the bone's place. The tests index the list by bone, so
                // leaving the entry out would make the list shorter than the rig.
                nodes.push_back(nullptr);
                continue;
            }
            if (plainNodes) {
                Ref<LGNode> node = LGNode::node();
                // The tag is 1000 times the bone index, and the loading test expects bone 1's
                // value back as its z order.
                node->setTag(i * 1000);
                nodes.push_back(node);
                continue;
            }
            // Both sprites start on the body's frame. The arm's own frame name comes later,
            // through the key info.
            Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey("frame_body");
            sprite->setTag(i * 1000);
            nodes.push_back(sprite);
        }
        return nodes;
    }
    void rigModel_updateAnimBoneKeyInfo_forAnim(
        LGRigModel&, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation) override
    {
        // Entry k belongs to graphics key k of the animation, not to bone k. With three keys,
        // entries 0 and 1 become frame_body and frame_arm, while entry 2 gets a name that SetUp
        // never puts in the frame cache.
        for (size_t k = 0; k < keyInfo.size(); ++k) {
            EXPECT_TRUE(keyInfo[k].object.empty()) << "entries arrive without names";
            const std::string& key = animation.boneGfxKeyAtIndex(int32_t(k));
            keyInfo[k].object = key == "arm_alt" ? "frame_nowhere" : "frame_" + key;
            // An anchor away from the centre, so a test can tell that the key info was applied.
            keyInfo[k].anchor = CGPoint { 0.25f, 0.75f };
            keyInfo[k].color = { 10, 20, 30 };
        }
    }
    void rigModel_finishedWithSprites(LGRigModel&, const std::vector<Ref<CCNode>>& sprites) override
    {
        // Counts list entries, null markers included, so giving back one rig_a list adds 3.
        returned += sprites.size();
    }
    void rigModel_didUpdateBounds(LGRigModel&, CGRect rect) override { bounds.push_back(rect); }

    // Must be set before a rig is loaded, because it is read when the model asks for its nodes.
    bool plainNodes = false;
    int spritesAsked = 0;
    size_t returned = 0;
    std::vector<CGRect> bounds;
};

// Gives each test a model wired to the test source, two loaded animations and a captured log.
// Definitions, sprite frames and actions live in shared objects, so they are emptied on both sides
// of a test to keep one test's state out of the next.
class RigModelTest : public worldtest::WorldGLTest<16> {
protected:
    void SetUp() override
    {
        // The base comes first because the texture made below needs its GL setup.
        WorldGLTest::SetUp();
        LGameDefinition::clearDefinitions();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCActionManager::purgeSharedManager();
        m_texture = worldtest::solidTexture(16, 16, { 255, 255, 255, 255 });
        // Just the frames for "body" and "arm" exist. The tests rely on the third key having none.
        for (const char* name : { "frame_body", "frame_arm" })
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
                CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
                    m_texture, CGRectMake(0, 0, 8, 8), false, CGPointZero, CGSizeMake(8, 8)),
                name);
        std::string error;
        std::vector<uint8_t> bytes
            = content::writeRigSet({ "test", { rigAnimation("rig_a", 20), rigAnimation("rig_b", 30) } }, error);
        ASSERT_FALSE(bytes.empty()) << error;
        // The set object is dropped at the end of this statement. The tests find its animations by
        // name through LGRigAnimDef::definition.
        ASSERT_TRUE(makeRef<LRigAnimSetDef>()->initWithData(bytes));
        m_model = LGRigModel::model();
        m_model->setDataSource(&m_source);
        m_model->setDelegate(&m_source);
        LLogger::sharedLogger().addReporter_withName(m_log, "rig-model-test");
    }
    void TearDown() override
    {
        // The shared logger outlives the fixture, so it has to let go of m_log before that member
        // is destroyed.
        LLogger::sharedLogger().removeReporterNamed("rig-model-test");
        // A failed assertion in SetUp returns before the model is made, and TearDown still runs
        // then.
        if (m_model) {
            m_model->stopAllActions();
            // The source is a plain member of the fixture, so the model is cut off from it before
            // either one goes away.
            m_model->setDataSource(nullptr);
            m_model->setDelegate(nullptr);
        }
        m_model = nullptr;
        CCActionManager::purgeSharedManager();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        LGameDefinition::clearDefinitions();
        WorldGLTest::TearDown();
    }
    // The cast is unchecked and the entry is dereferenced, so this is for bones 0 and 1 with
    // plainNodes off. Bone 2 has a null entry.
    LGSprite& sprite(size_t bone) { return static_cast<LGSprite&>(*m_model->boneSpriteList()[bone]); }
    // Moves time by hand through the shared manager, so the tests do not depend on a real clock.
    static void step(float seconds) { CCActionManager::sharedManager()->update(seconds); }

    TestRigSource m_source;
    Ref<LGRigModel> m_model;
    Ref<CCTexture2D> m_texture;
    testsupport::LogLines m_log;
};

TEST_F(RigModelTest, LoadingARigPosesItsNodesAtRestThroughTheScaleFactor)
{
    m_model->setScaleFactor(0.5f);
    m_model->loadRigForAnim(LGRigAnimDef::definition("rig_a"));
    ASSERT_EQ(m_model->rig().boneCount, 3);
    EXPECT_EQ(m_model->rig().bones[0].position, (CGPoint { 20, 40 })) << "the rig keeps the file's position";
    EXPECT_EQ(sprite(0).position(), (CGPoint { 10, 20 })) << "the node is placed through the scale factor";
    // The 40 x 60 animation at factor 0.5 gives 20 x 30, and the anchor of 0.5 across that width
    // gives the origin of -10 checked below.
    EXPECT_EQ(m_model->contentSize(), (CGSize { 20, 30 }));
    ASSERT_EQ(m_source.bounds.size(), 1u);
    EXPECT_EQ(m_source.bounds[0].origin.x, -10) << "placed at minus the animation's anchor";
    EXPECT_EQ(m_model->boneSpriteList()[2], nullptr);
    EXPECT_EQ(m_model->compositeModel().children()->count(), 2u) << "the null marker draws nothing";
    EXPECT_EQ(sprite(1).zOrder(), 1000);
    EXPECT_EQ(sprite(0).anchorPoint(), (CGPoint { 0.25f, 0.75f }));
    EXPECT_EQ(sprite(0).color(), (ccColor3B { 10, 20, 30 }));
    EXPECT_GE(m_model->animBoneKeyInfoLength(), 3u + 8);

    m_model->loadRigForAnim(LGRigAnimDef::definition("rig_b"));
    // All three entries come back, the null marker among them, although only two nodes were drawn.
    EXPECT_EQ(m_source.returned, 3u) << "the old list goes back to the data source";
    EXPECT_EQ(m_model->rig().bones[0].position.x, 30);
    m_model->setVertexZ(5);
    EXPECT_EQ(sprite(1).vertexZ(), 5);
}

TEST_F(RigModelTest, SampledBonesSetGraphicsOnlyWhenTheKeyChanges)
{
    m_model->loadRigForAnim(LGRigAnimDef::definition("rig_a"));
    Ref<LGRigAnimDef> anim = LGRigAnimDef::definition("rig_a");
    // A value the key info never supplies. If the next update applied key info, the anchor would
    // return to 0.25, 0.75.
    sprite(1).setAnchorPoint(CGPoint { 0.9f, 0.9f });
    // Time runs from 0 to 1 over the whole animation, so 0.25 of 4 frames is frame 1, still in the
    // first segment with x at 4.
    anim->evaluateAtParameterizedTime_toModel(0.25f, *m_model); // frame 1: key 1 as before
    EXPECT_EQ(sprite(1).anchorPoint(), (CGPoint { 0.9f, 0.9f })) << "same key: no key info, anchor kept";
    EXPECT_EQ(sprite(1).position().x, 4);
    EXPECT_TRUE(sprite(1).visible());
    anim->evaluateAtParameterizedTime_toModel(0.75f, *m_model); // frame 3: key 2, a frame that does not exist
    EXPECT_EQ(m_model->rig().bones[1].gfxKeyIndex, 2);
    EXPECT_FALSE(sprite(1).visible()) << "a graphics key whose frame does not exist hides the sprite";
    EXPECT_EQ(m_model->rig().bones[2].position.x, 8) << "a bone without a node is still posed in the rig";

    // The copy is taken while bone 1 has key 2 and its sprite is hidden, so the update below is a
    // real key change and has to bring the sprite back.
    LGRigBoneTag none = m_model->rig().bones[1];
    none.gfxKeyIndex = kLGRigNoGfxKey;
    none.visible = 1;
    m_model->updateBones_count(&none, 1);
    EXPECT_TRUE(sprite(1).visible()) << "key index 255 passes no key info even though it changed";

    LGRigBoneTag bad = none;
    // The ids -1 and 3 lie just outside the valid range of 0 to 2 on either side. Both must stop
    // at an assertion.
    bad.boneId = -1;
    EXPECT_THROW(m_model->updateBones_count(&bad, 1), platform::AssertionFailedException);
    bad.boneId = 3;
    EXPECT_THROW(m_model->updateBones_count(&bad, 1), platform::AssertionFailedException);
}

TEST_F(RigModelTest, PlainNodeBonesTakeTheTransformVisibilityAndAnchor)
{
    m_source.plainNodes = true;
    // The factor multiplies positions alone: 5, 6 becomes 10, 12, while the bone's scale of 1.5 by
    // 0.5 reaches the node unchanged.
    m_model->setScaleFactor(2);
    m_model->loadRigForAnim(LGRigAnimDef::definition("rig_a"));
    CCNode& arm = *m_model->boneSpriteList()[1];
    EXPECT_EQ(arm.anchorPoint(), (CGPoint { 0.25f, 0.75f })) << "the key info's anchor";
    LGRigBoneTag bone = m_model->rig().bones[1];
    bone.position = CGPoint { 5, 6 };
    bone.scale = CGPoint { 1.5f, 0.5f };
    bone.skew = 12;
    bone.rotation = 30;
    bone.visible = 0;
    bone.gfxKeyIndex = 2; // a frame that does not exist: a plain node does not look frames up
    m_model->updateBones_count(&bone, 1);
    EXPECT_EQ(arm.position(), (CGPoint { 10, 12 }));
    EXPECT_EQ(arm.scaleX(), 1.5f);
    EXPECT_EQ(arm.scaleY(), 0.5f);
    EXPECT_EQ(arm.skewY(), 12);
    EXPECT_EQ(arm.rotation(), 30);
    EXPECT_FALSE(arm.visible());
    EXPECT_EQ(arm.anchorPoint(), (CGPoint { 0.25f, 0.75f }));
}

TEST_F(RigModelTest, ReloadingTheAppearanceKeepsTheBones)
{
    m_model->loadRigForAnim(LGRigAnimDef::definition("rig_a"));
    LGRigBoneTag moved = m_model->rig().bones[0];
    moved.position.x = 33;
    m_model->updateBones_count(&moved, 1);
    m_model->reloadAppearance();
    // One request came from the load and one from the reload. The position of 33 surviving shows
    // that the nodes are replaced without putting the rig back to its rest x of 20.
    EXPECT_EQ(m_source.spritesAsked, 2);
    EXPECT_EQ(m_model->rig().bones[0].position.x, 33);
}

TEST_F(RigModelTest, EventsAtFrameZeroFireAtTheStartOfEveryCycle)
{
    std::vector<int> frames;
    // The observer is limited to this model. Its block writes to a local vector, so it is removed
    // before the test ends.
    Ref<platform::Object> token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        kLGRigAnimEventNotification, m_model.get(), [&](platform::Notification& note) {
            Ref<LGRigAnimEvent> event = note.userInfo()["event"].objectAs<LGRigAnimEvent>();
            // A notification without an event object is recorded as -1, so it would break the
            // comparison instead of passing unseen.
            frames.push_back(event ? event->frame() : -1);
        });
    // As in cocos2d, actions run on a node that has been entered, so the model is entered before
    // anything plays.
    m_model->onEnter();
    Ref<LGRigAnimationPlayer> player = makeRef<LGRigAnimationPlayer>();
    player->initWithTarget(m_model);
    player->playAnimation("rig_a");
    for (int i = 0; i < 30; ++i) // three cycles of 1 s at 0.1 s steps
        step(0.1f);
    EXPECT_EQ(frames, (std::vector<int> { 0, 3, 0, 3, 0, 3 }));
    m_model->onExit();
    platform::NotificationCenter::defaultCenter().removeObserver(*token);
}

TEST_F(RigModelTest, PlayerSwitchesBetweenLoopAndOneShot)
{
    m_model->onEnter();
    Ref<LGRigAnimationPlayer> player = makeRef<LGRigAnimationPlayer>();
    player->initWithTarget(m_model);
    EXPECT_TRUE(player->animationExists("rig_b"));
    EXPECT_FALSE(player->animationExists("rig_c"));
    player->playAnimation("rig_a");
    // Holding a reference keeps this action alive, so the later comparisons cannot match a new
    // action that reused its address.
    Ref<CCRepeatForever> loop = player->repeatAction();
    ASSERT_TRUE(loop);
    step(0);
    // Leaves the loop 0.3 s into its 1 s cycle, so the one-shot interrupts it midway.
    step(0.3f);

    int finished = 0;
    player->playOneShotAnimation_didFinishBlock("rig_b", [&](LGAnimationPlayerProtocol&) { ++finished; });
    EXPECT_EQ(m_model->currentAnim(), LGRigAnimDef::definition("rig_b")) << "a new name reloads the rig";
    EXPECT_EQ(m_model->rig().bones[0].position.x, 30);
    EXPECT_EQ(player->repeatAction(), loop) << "the loop stays held";

    player->playAnimation("rig_a");
    EXPECT_EQ(m_model->currentAnim(), LGRigAnimDef::definition("rig_a"));
    EXPECT_FALSE(player->sequenceAction()) << "looping again stops and drops the one-shot";
    EXPECT_EQ(player->repeatAction(), loop);
    EXPECT_EQ(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(m_model.get()), 1u);
    // Two seconds is twice the length of the dropped one-shot. Its block would have run by now if
    // it were still scheduled.
    for (int i = 0; i < 20; ++i)
        step(0.1f);
    EXPECT_EQ(finished, 0);

    player->playOneShotAnimation_didFinishBlock("rig_b", [&](LGAnimationPlayerProtocol&) { ++finished; });
    for (int i = 0; i < 15; ++i)
        step(0.1f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->didFinishBlock()) << "the block is dropped after it ran";

    // Each load asks the source for nodes once, so this count shows below whether a call loaded a
    // rig.
    const size_t asked = size_t(m_source.spritesAsked);
    player->playAnimation("rig_missing");
    EXPECT_NE(
        std::find(m_log.lines.begin(), m_log.lines.end(), "animation missing for rig_missing"), m_log.lines.end());
    EXPECT_EQ(player->currentAnimationName(), "rig_b") << "a missing animation changes nothing";
    EXPECT_EQ(size_t(m_source.spritesAsked), asked);

    player->stopAnimation();
    EXPECT_FALSE(player->currentAnimation());
    player->playAnimation("rig_b");
    EXPECT_EQ(size_t(m_source.spritesAsked), asked + 1) << "after a stop the same name loads again";
    m_model->onExit();
}

TEST_F(RigModelTest, AFinishBlockMayReleaseItsOwnPlayer)
{
    m_model->onEnter();
    Ref<LGRigAnimationPlayer> player = makeRef<LGRigAnimationPlayer>();
    player->initWithTarget(m_model);
    // Watches the player without keeping it alive.
    Weak<LGRigAnimationPlayer> weak(player);
    bool ran = false;
    bool chainedRan = false;
    player->playOneShotAnimation_didFinishBlock("rig_a", [&](LGAnimationPlayerProtocol& self) {
        ran = true;
        // A chained one-shot's block is dropped when this block returns.
        self.playOneShotAnimation_didFinishBlock("rig_b", [&](LGAnimationPlayerProtocol&) { chainedRan = true; });
        player = nullptr; // the owner lets go of the player inside its own block
    });
    // 2.5 s leaves room for both one-shots of 1 s each, so chainedRan staying false is not a
    // matter of too little time.
    for (int i = 0; i < 25; ++i)
        step(0.1f);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(chainedRan);
    EXPECT_FALSE(weak.lock()) << "the player went away after its block returned";

    // A player destroyed while its one-shot still runs is not called back.
    Ref<LGRigAnimationPlayer> second = makeRef<LGRigAnimationPlayer>();
    second->initWithTarget(m_model);
    bool secondRan = false;
    second->playOneShotAnimation_didFinishBlock("rig_a", [&](LGAnimationPlayerProtocol&) { secondRan = true; });
    // This was the last strong reference held here, dropped before any step. The 1.5 s that follow
    // pass the point where the block would have run.
    second = nullptr;
    for (int i = 0; i < 15; ++i)
        step(0.1f);
    EXPECT_FALSE(secondRan);
    m_model->onExit();
}

} // namespace
