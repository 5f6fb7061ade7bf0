// Keyframe animations: file entries, the keyframe at a time, the engine animation,
// the action's per-property rules on a world sprite, and the player's single loop,
// held one-shot sequence and finish block.

#include "../render/WorldDrawingSupport.h"
#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "platform/foundation/Assert.h"
#include "support/LogLines.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/anim/LGAnimationPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

// A parse error is recorded as a test failure but does not stop the test: the caller then works on
// a default value.
platform::Value json(const char* text)
{
    platform::Expected<platform::Value> value = platform::parseJSON(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : platform::Value();
}

Ref<LGAnimation> animationFrom(const char* text)
{
    Ref<LGAnimation> animation = makeRef<LGAnimation>();
    EXPECT_TRUE(animation->initFromInfoDictionary(json(text))) << text;
    return animation;
}

// Gives each test a running sprite, two named sprite frames and a log to search. The frame,
// animation and action singletons outlive a single test, so they are reset on both sides of it;
// otherwise an animation cached under the same name, or an action still running, would leak into
// the next test.
class KeyframeAnimationTest : public worldtest::WorldGLTest<16> {
protected:
    void SetUp() override
    {
        // The base class is set up first here and torn down last, so the texture, sprite and
        // caches below are made and dropped within its span.
        WorldGLTest::SetUp();
        LGFrameDataCache::resetSharedCache();
        LGAnimationCache::resetSharedCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCActionManager::purgeSharedManager();
        m_texture = worldtest::solidTexture(64, 32, { 255, 255, 255, 255 });
        // The two rectangles lie one below the other in the 64 by 32 texture, rows 0 to 19 and 20
        // to 29, and do not overlap.
        addFrame("kf_a", CGRectMake(0, 0, 40, 20));
        addFrame("kf_b", CGRectMake(0, 20, 20, 10));
        // Only kf_a gets frame data. Its anchor y of 0.25 differs from the usual centre, so a test
        // can tell that the anchor was read from here.
        LGFrameDataCache::sharedCache()->addFramesFromFrameInfoArray(
            json(R"([{"name": "kf_a", "anchorX": 0.5, "anchorY": 0.25, "width": 40, "height": 20}])"));
        // The sprite starts on kf_b, so most tests can see an animation take over by the change to
        // kf_a, and a restore by the return to kf_b.
        m_sprite = LGSprite::spriteWithNodeKey("kf_b");
        // In cocos2d, actions run on a node that has not entered are paused, so without this
        // step() would not move the player's animations.
        m_sprite->onEnter();
        LLogger::sharedLogger().addReporter_withName(m_log, "keyframe-test");
    }
    void TearDown() override
    {
        // Must use the name given in SetUp; the reporter is taken out before the fixture and its
        // m_log are destroyed.
        LLogger::sharedLogger().removeReporterNamed("keyframe-test");
        // Actions are stopped and the sprite released while the action manager they were
        // registered with is still the same one; the purge comes after.
        m_sprite->stopAllActions();
        m_sprite->onExit();
        m_sprite = nullptr;
        CCActionManager::purgeSharedManager();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        LGAnimationCache::resetSharedCache();
        LGFrameDataCache::resetSharedCache();
        WorldGLTest::TearDown();
    }
    // The offset is zero and the original size equals the rectangle, so the frame is untrimmed and
    // its width is the one that anchor offsets are divided by.
    void addFrame(const std::string& name, const CGRect& rect)
    {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
            CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
                m_texture, rect, false, CGPointZero, rect.size),
            name);
    }
    bool shows(const char* frame) const
    {
        return m_sprite->isFrameDisplayed(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame).get());
    }
    // Time moves only through this call, so the tests do not depend on a real clock. It advances
    // every action in the shared manager, not just the sprite's.
    static void step(float seconds) { CCActionManager::sharedManager()->update(seconds); }

    Ref<CCTexture2D> m_texture;
    Ref<LGSprite> m_sprite;
    testsupport::LogLines m_log;
};

TEST_F(KeyframeAnimationTest, ReadsEntriesWithTheirDefaultsAndFlags)
{
    // Ten frames at 10 per second last 1 second. The keyframes cover only 3 + 4 = 7 of the ten
    // ticks, which leaves a tail for the time lookup below.
    Ref<LGAnimation> animation = animationFrom(R"({"name": "walk", "frameRate": 10, "frameCount": 10,
        "frames": [{"duration": 3, "name": "kf_a", "sx": 2}, {"duration": 4, "name": "kf_b", "y": 5}]})");
    EXPECT_EQ(animation->name(), "walk");
    EXPECT_FLOAT_EQ(animation->duration(), 1.0f);
    EXPECT_FLOAT_EQ(animation->frameDelay(), 0.1f);
    EXPECT_EQ(animation->frames()[0]->scale(), (CGPoint { 2, 1 })) << "a missing partner of sx reads 1";
    EXPECT_EQ(animation->frames()[1]->offset(), (CGPoint { 0, 5 })) << "a missing partner of y reads 0";
    EXPECT_TRUE(animation->hasScale());
    EXPECT_TRUE(animation->hasOffset());
    EXPECT_FALSE(animation->hasAlpha());
    EXPECT_FALSE(animation->hasRotate());
    EXPECT_FALSE(animation->hasVisible());
    EXPECT_EQ(animation->frames()[0]->alpha(), 1.0f);

    // Times are fractions of the whole animation: 0.29 is tick 2.9, still in the first keyframe's
    // three ticks, and 0.3 is tick 3, the start of the second. At 0.95 the ticks are past both
    // keyframes, and the last one is held, as it is at exactly 1.
    const struct {
        float t;
        size_t frame;
    } cases[] = { { 0.0f, 0 }, { 0.29f, 0 }, { 0.3f, 1 }, { 0.95f, 1 }, { 1.0f, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(animation->frameAtParameterizedTime(c.t), animation->frames()[c.frame].get()) << c.t;

    // A single frame has nothing to change to, so its delay is the largest float and not a tenth
    // of a second.
    EXPECT_EQ(animationFrom(R"({"name": "one", "frameRate": 10, "frameCount": 1})")->frameDelay(),
        std::numeric_limits<float>::max());
    Ref<LGAnimation> empty = animationFrom(R"({"name": "empty", "frameRate": 10, "frameCount": 4})");
    EXPECT_EQ(empty->frameAtParameterizedTime(0.5f), nullptr);
    EXPECT_EQ(empty->firstValidFrame(), nullptr);

    Ref<LGAnimation> refused = makeRef<LGAnimation>();
    // A zero rate gives no finite duration, 1e12 frames exceed a 32-bit count, and the third entry
    // has neither a name nor a frame count. Each is reported by the return value, not by an
    // exception.
    EXPECT_FALSE(refused->initFromInfoDictionary(json(R"({"name": "still", "frameRate": 0, "frameCount": 4})")));
    EXPECT_FALSE(refused->initFromInfoDictionary(json(R"({"name": "long", "frameRate": 10, "frameCount": 1e12})")));
    EXPECT_FALSE(refused->initFromInfoDictionary(json(R"({"frameRate": 10})")));
    // The result counts accepted entries, not distinct names: both entries for x count, and the
    // bad one between them is skipped without ending the read.
    EXPECT_EQ(LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(json(R"([
        {"name": "x", "frameRate": 10, "frameCount": 2, "frames": [{"duration": 2, "name": "kf_a"}]},
        {"name": "bad", "frameRate": -1},
        {"name": "x", "frameRate": 20, "frameCount": 2}])")),
        2u);
    EXPECT_EQ(LGAnimationCache::sharedCache()->animationForKey("x")->frameRate(), 20) << "a later entry replaces";
    EXPECT_EQ(LGAnimationCache::sharedCache()->animationForKey("bad"), nullptr);
}

TEST_F(KeyframeAnimationTest, EngineAnimationHasOneFramePerShownTick)
{
    Ref<LGAnimation> animation = animationFrom(R"({"name": "e", "frameRate": 10, "frameCount": 6,
        "frames": [{"duration": 2, "name": "kf_a"}, {"duration": 1}, {"duration": 1, "name": "kf_b"},
                   {"duration": 1, "name": "kf_nowhere"}]})");
    // No entry sets visibility outright; the keyframe without a name is what makes the animation
    // use it.
    EXPECT_TRUE(animation->hasVisible());
    EXPECT_EQ(animation->firstValidFrame(), animation->frames()[0].get());
    const Ref<CCAnimation>& engine = animation->getEngineAnimation();
    // Ticks: a a (hidden) b (missing frame) and the last keyframe again: a, a, b.
    ASSERT_EQ(engine->frames().size(), 3u);
    // The hidden tick takes no slot, so kf_b comes right after the two ticks of kf_a. The engine
    // animation is therefore shorter than the keyframed one: 3 ticks against 6.
    EXPECT_EQ(engine->frames()[2], CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("kf_b"));
    EXPECT_FLOAT_EQ(engine->delay(), 0.1f);
    EXPECT_EQ(animation->getEngineAnimation(), engine) << "built once";
}

TEST_F(KeyframeAnimationTest, TheActionAppliesOnlyThePropertiesTheAnimationUses)
{
    // Four keyframes of one tick each split the time into quarters, so the updates at 0, 0.25, 0.5
    // and 0.8 land on them in turn (0.8 x 4 = 3.2, the fourth).
    Ref<LGAnimation> animation = animationFrom(R"({"name": "act", "frameRate": 10, "frameCount": 4, "frames": [
        {"duration": 1, "name": "kf_a", "x": 4, "alpha": 0.5, "rotate": 30, "sx": 1.5},
        {"duration": 1, "name": "kf_a", "x": 0},
        {"duration": 1},
        {"duration": 1, "name": "kf_nowhere"}]})");
    // Set to 3 beforehand so that the default of 1 shows up as a real write to the sprite.
    m_sprite->setScaleY(3);
    Ref<LGAnimate> action = LGAnimate::actionWithLGAnimation(animation);
    action->startWithTarget(m_sprite.get());
    action->update(0.0f);
    EXPECT_TRUE(shows("kf_a"));
    EXPECT_FLOAT_EQ(m_sprite->anchorPoint().x, 0.4f) << "0.5 - 4 / 40 points";
    EXPECT_FLOAT_EQ(m_sprite->anchorPoint().y, 0.25f);
    // Half of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(m_sprite->opacity(), 127);
    EXPECT_EQ(m_sprite->rotation(), 30);
    EXPECT_EQ(m_sprite->scaleX(), 1.5f);
    EXPECT_EQ(m_sprite->scaleY(), 1.0f) << "the keyframe's scale y defaults to 1 once the animation scales";

    // The anchor is spoiled by hand, so the check after the update proves that it is written again
    // even though the sprite frame stays kf_a.
    m_sprite->setAnchorPoint(CGPoint { 0.9f, 0.9f });
    action->update(0.25f); // same frame, zero offset: the frame data's anchor
    EXPECT_EQ(m_sprite->anchorPoint(), (CGPoint { 0.5f, 0.25f }));
    EXPECT_EQ(m_sprite->opacity(), 255) << "alpha defaults to 1 in an animation that uses alpha";

    action->update(0.5f); // a hidden keyframe changes only the visibility
    EXPECT_FALSE(m_sprite->visible());
    EXPECT_EQ(m_sprite->anchorPoint(), (CGPoint { 0.5f, 0.25f }));
    action->update(0.8f); // a frame that does not exist: visible, otherwise unchanged
    EXPECT_TRUE(m_sprite->visible());
    EXPECT_TRUE(shows("kf_a"));

    action->stop();
    EXPECT_TRUE(shows("kf_b")) << "the frame shown at the start comes back";

    // Outside values: an alpha above 1 stops at full opacity; an offset on a frame with
    // an empty rectangle leaves the frame data's anchor (no division by zero).
    addFrame("kf_empty", CGRectMake(0, 0, 0, 0));
    // The entry gives no anchorY, which reads 0; hence the (0.5, 0) expected below.
    LGFrameDataCache::sharedCache()->addFramesFromFrameInfoArray(json(R"([{"name": "kf_empty", "anchorX": 0.5}])"));
    Ref<LGAnimate> outside = LGAnimate::actionWithLGAnimation(animationFrom(R"({"name": "out", "frameRate": 10,
        "frameCount": 1, "frames": [{"duration": 1, "name": "kf_empty", "x": 3, "alpha": 2}]})"));
    outside->startWithTarget(m_sprite.get());
    outside->update(0.5f);
    EXPECT_EQ(m_sprite->opacity(), 255);
    EXPECT_EQ(m_sprite->anchorPoint(), (CGPoint { 0.5f, 0 }));
    EXPECT_THROW(action->reverse(), platform::AssertionFailedException);
    EXPECT_THROW(LGAnimate::actionWithLGAnimation(nullptr), platform::AssertionFailedException);
    // The animation itself lasts 0.4 s and the plain factory restores the frame, so a copy that
    // rebuilt itself from the animation alone would lose both the 3 and the false.
    Ref<LGAnimate> copy
        = ccCopyAction(*LGAnimate::actionWithLGAnimation_duration_restoreOriginalFrame(animation, 3, false));
    EXPECT_EQ(copy->duration(), 3);
    EXPECT_FALSE(copy->restoreOriginalFrame());
}

TEST_F(KeyframeAnimationTest, LoopingAnotherAnimationKeepsTheOneRunningLoop)
{
    LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(json(R"([
        {"name": "a", "frameRate": 10, "frameCount": 2, "frames": [{"duration": 2, "name": "kf_a"}]},
        {"name": "b", "frameRate": 10, "frameCount": 4, "frames": [{"duration": 4, "name": "kf_b"}]}])"));
    Ref<LGAnimationPlayer> player = makeRef<LGAnimationPlayer>();
    player->initWithTarget(m_sprite);
    player->playAnimation("a");
    // The first tick of a cocos2d interval action counts as no time whatever its length, so it is
    // spent on a zero step and the next 0.05 s is counted in full.
    step(0);
    step(0.05f);
    EXPECT_TRUE(shows("kf_a"));
    // Holding a reference keeps the loop alive, so the comparison below cannot succeed through a
    // new loop made at a freed address.
    Ref<CCRepeatForever> loop = player->repeatAction();
    player->playAnimation("b");
    EXPECT_EQ(player->repeatAction(), loop);
    // Switching swaps the action inside the running loop. A second loop beside it would leave two
    // actions setting the sprite's frame on every step, which the count of 1 rules out.
    EXPECT_EQ(loop->innerAction(), player->currentAnimation().get());
    EXPECT_EQ(player->currentAnimation()->animation()->name(), "b");
    EXPECT_EQ(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(m_sprite.get()), 1u);
    step(0.3f);
    EXPECT_TRUE(shows("kf_b"));

    player->playAnimation("missing");
    EXPECT_NE(std::find(m_log.lines.begin(), m_log.lines.end(), "animation missing for missing"), m_log.lines.end());
    EXPECT_EQ(player->currentAnimationName(), "b") << "a missing animation changes nothing";

    // After a stop the same name is looked up again.
    player->stopAnimation();
    EXPECT_FALSE(player->repeatAction());
    // The entry for b is replaced while the player is stopped; the rate of 20, not 10, shows that
    // the player did not reuse the animation it had held.
    LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(
        json(R"([{"name": "b", "frameRate": 20, "frameCount": 4, "frames": [{"duration": 4, "name": "kf_a"}]}])"));
    player->playAnimation("b");
    EXPECT_EQ(player->currentAnimation()->animation()->frameRate(), 20);
}

TEST_F(KeyframeAnimationTest, OneShotRunsTheHeldSequenceAndItsBlockOncePerEnd)
{
    LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(
        json(R"([{"name": "once", "frameRate": 10, "frameCount": 2, "frames": [{"duration": 2, "name": "kf_a"}]}])"));
    Ref<LGAnimationPlayer> player = makeRef<LGAnimationPlayer>();
    player->initWithTarget(m_sprite);
    int ends = 0;
    player->playOneShotAnimation_didFinishBlock("once", [&](LGAnimationPlayerProtocol&) { ++ends; });
    Ref<CCFiniteTimeAction> sequence = player->sequenceAction();
    // The first step counts as no time and the next two cover the animation's 0.2 s. The steps
    // left over show that the block does not run a second time.
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->animPlayerFinishedBlock()) << "cleared after running";
    EXPECT_TRUE(shows("kf_a")) << "a one-shot does not restore the frame";

    player->playOneShotAnimation_didFinishBlock("once", [&](LGAnimationPlayerProtocol&) { ++ends; });
    EXPECT_EQ(player->sequenceAction(), sequence) << "the same held sequence runs again";
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    EXPECT_EQ(ends, 2);

    // Played again before it ends: it starts over, once, and its block runs once.
    player->playOneShotAnimation_didFinishBlock("once", [&](LGAnimationPlayerProtocol&) { ++ends; });
    // Brings the run to 0.1 s, half way, so the next call interrupts an animation that is still
    // going.
    step(0);
    step(0.1f);
    player->playOneShotAnimation_didFinishBlock("once", [&](LGAnimationPlayerProtocol&) { ++ends; });
    EXPECT_EQ(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(m_sprite.get()), 1u);
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    // Three, not four: the interrupted run never reached its end, so its block was replaced
    // without being called.
    EXPECT_EQ(ends, 3);

    // A finish block that lets go of its own player, after chaining another one-shot.
    Weak<LGAnimationPlayer> weak(player);
    bool chained = false;
    // The block drops the last strong reference the test holds while the player is still calling
    // it. The player has to stay alive until the block returns and be gone afterwards, which the
    // weak reference checks.
    player->playOneShotAnimation_didFinishBlock("once", [&](LGAnimationPlayerProtocol& self) {
        self.playOneShotAnimation_didFinishBlock("once", [&](LGAnimationPlayerProtocol&) { chained = true; });
        player = nullptr;
    });
    // One second leaves ample room for two runs of 0.2 s, so the chained block staying silent is
    // not for want of time.
    for (int i = 0; i < 10; ++i)
        step(0.1f);
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(chained) << "the chained block is cleared when the running block returns";
}

} // namespace
