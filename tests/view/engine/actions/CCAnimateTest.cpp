/*
 * Plays a four-frame animation on a running sprite and checks which frame is on show at given
 * progress values and over whole runs. The fixture builds the texture, the animation and a
 * separate starting frame; shown() turns the sprite's state into a short name and
 * framesWhileRunning() strings these names into a trace that the tests compare. Further tests
 * cover putting the starting frame back, reversing, repeating, copying and animations without
 * frames.
 */
#include "view/engine/actions/CCAnimate.h"

#include "platform/foundation/Assert.h"
#include "support/ActionTestSupport.h"
#include "support/SpriteTestSupport.h"
#include "view/engine/actions/CCRepeat.h"
#include "view/engine/sprites/CCAnimation.h"
#include "view/engine/sprites/CCSprite.h"

#include <string>

namespace {

// Four frames of a 64 x 16 strip, each 16 x 16, shown for 0.25 s each; the
// sprite starts on a trimmed frame elsewhere in the texture.
class Engine_CCAnimate : public ActionTest {
protected:
    // Opened once for the whole suite and shared by its tests; SetUp relies on it when it makes
    // textures and sprites.
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }

    void SetUp() override
    {
        ActionTest::SetUp();
        texture = textureWithPixels(64, 32);
        for (int i = 0; i < 4; ++i)
            animation->addFrame(CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(16.f * i, 0, 16, 16)));
        animation->setDelay(0.25f);
        // A 10 x 12 cut-out of a 16 x 16 picture, taken from the rows below the strip so that it
        // overlaps none of the four frames.
        original = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
            texture, CGRectMake(0, 16, 10, 12), false, ccp(2, -1), CGSizeMake(16, 16));
        sprite = runningNode<CCSprite>();
        sprite->setDisplayFrame(*original);
    }

    // The index of the animation frame the sprite shows, "original", or "other".
    std::string shown() const
    {
        // The frames are matched by what they show, not by object: the reverse test displays
        // copies and still expects the indices of the forward list.
        if (sprite->isFrameDisplayed(original.get()))
            return "original";
        for (size_t i = 0; i < animation->frames().size(); ++i) {
            if (sprite->isFrameDisplayed(animation->frames()[i].get()))
                return std::to_string(i);
        }
        return "other";
    }
    // Ticks until the sprite runs no action, noting each change of the frame shown.
    std::string framesWhileRunning(ccTime dt)
    {
        std::string trace;
        std::string last;
        // The limit of 1000 frames ends the loop even if an action never finishes.
        for (int frame = 0; frame < 1000 && sprite->numberOfRunningActions() > 0; ++frame) {
            tick(dt);
            // The frame is looked at after each tick, so a change that is overwritten within the
            // same tick leaves no trace. As last starts empty, the first frame is noted too.
            if (shown() != last)
                trace += (trace.empty() ? "" : " ") + (last = shown());
        }
        return trace;
    }

    Ref<CCTexture2D> texture;
    // A new fixture object is made for each test, so the frames added in SetUp do not pile up.
    Ref<CCAnimation> animation = CCAnimation::animation();
    Ref<CCSpriteFrame> original;
    Ref<CCSprite> sprite;
};

} // namespace

TEST_F(Engine_CCAnimate, ShowsTheFrameOfTheProgress)
{
    // The frame is the progress times 4, cut to a whole number: 0.74 gives 2.96 and so frame 2. At
    // 1 that would be 4, one past the end, so it is held to 3, as is 1.3; -0.2 is held to 0.
    struct Case {
        float t;
        const char* frame;
    } cases[] = { { 0, "0" }, { 0.24f, "0" }, { 0.25f, "1" }, { 0.5f, "2" }, { 0.74f, "2" }, { 0.99f, "3" }, { 1, "3" },
        { -0.2f, "0" }, { 1.3f, "3" } }; // eased progress may leave 0...1
    Ref<CCAnimate> animate = CCAnimate::actionWithAnimation_restoreOriginalFrame(animation, false);
    // Without a duration of its own the action lasts 4 frames x 0.25 s.
    EXPECT_FLOAT_EQ(animate->duration(), 1);
    animate->startWithTarget(sprite.get());
    for (const Case& c : cases) {
        animate->update(c.t);
        EXPECT_EQ(shown(), c.frame) << "at t = " << c.t;
    }
}

TEST_F(Engine_CCAnimate, EndsOnTheLastFrameOrPutsBackTheOriginal)
{
    // Taken by value, as the sprite's own quad changes with the frames.
    const ccV3F_C4B_T2F_Quad before = sprite->quad();
    sprite->runAction(CCAnimate::actionWithAnimation_restoreOriginalFrame(animation, false));
    EXPECT_EQ(framesWhileRunning(0.25f), "0 1 2 3");

    // The first run has left frame 3 on show. The original must be back before the next start, or
    // there would be nothing different to restore.
    sprite->setDisplayFrame(*original);
    sprite->runAction(CCAnimate::actionWithAnimation(animation)); // restores by default
    EXPECT_EQ(framesWhileRunning(0.25f), "0 1 2 3 original");
    // The trimmed frame sits in its untrimmed box again.
    EXPECT_EQ(sprite->contentSizeInPixels(), CGSizeMake(16, 16));
    // The trimmed offset plus half of the space around the cut-out: 2 + (16 - 10) / 2 = 5 and -1 +
    // (16 - 12) / 2 = 1.
    EXPECT_EQ(sprite->offsetPositionInPixels(), ccp(5, 1));
    EXPECT_EQ(sprite->quad().tr.vertices.x, before.tr.vertices.x);
    EXPECT_EQ(sprite->quad().tr.vertices.y, before.tr.vertices.y);
    EXPECT_EQ(sprite->quad().tr.texCoords.u, before.tr.texCoords.u);
    EXPECT_EQ(sprite->quad().tr.texCoords.v, before.tr.texCoords.v);
}

// A frame flipped on both axes is shown turned by 180 degrees; after the
// animation it must come back turned, not upright.
TEST_F(Engine_CCAnimate, PutsBackAFrameFlippedOnBothAxesAsItWasShown)
{
    original->setFlipX(true);
    original->setFlipY(true);
    sprite->setDisplayFrame(*original);
    const ccTex2F bottomLeft = sprite->quad().bl.texCoords;

    Ref<CCAnimate> animate = CCAnimate::actionWithAnimation(animation);
    animate->startWithTarget(sprite.get());
    animate->update(0.5f);
    // Stopped halfway on purpose: the original comes back on stop, not just after a complete run.
    animate->stop();
    EXPECT_EQ(shown(), "original");
    // The name of the frame does not tell the flips apart, so the texture coordinates of one
    // corner show whether it is still turned.
    EXPECT_EQ(sprite->quad().bl.texCoords.u, bottomLeft.u);
    EXPECT_EQ(sprite->quad().bl.texCoords.v, bottomLeft.v);
}

TEST_F(Engine_CCAnimate, ReversePlaysCopiesOfTheFramesBackwards)
{
    // Frame 2 becomes entry 1 of the reversed list, where the flip check below would find a flip
    // that was carried over.
    animation->frames()[2]->setFlipX(true);
    Ref<CCAnimate> forward = CCAnimate::actionWithAnimation_restoreOriginalFrame(animation, false);
    Ref<CCAnimate> backward = ccReverseAction(*forward);

    EXPECT_FLOAT_EQ(backward->duration(), 1);
    const auto& reversed = backward->animation()->frames();
    ASSERT_EQ(reversed.size(), 4u);
    EXPECT_FLOAT_EQ(backward->animation()->delay(), 0.25f);
    for (size_t i = 0; i < 4; ++i) {
        // Entry i of the reversed list must match entry 3 - i of the forward one.
        const CCSpriteFrame& source = *animation->frames()[3 - i];
        EXPECT_NE(reversed[i].get(), &source) << "a copy";
        EXPECT_EQ(reversed[i]->rectInPixels(), source.rectInPixels());
        EXPECT_EQ(reversed[i]->texture(), source.texture());
        EXPECT_FALSE(reversed[i]->flipX()) << "copies drop the flips";
    }

    sprite->runAction(backward);
    EXPECT_EQ(framesWhileRunning(0.25f), "3 2 1 0") << "and the restore flag stays off";
    EXPECT_EQ(animation->frames()[0]->rectInPixels(), CGRectMake(0, 0, 16, 16)) << "the forward list is untouched";
}

TEST_F(Engine_CCAnimate, RepeatPlaysEveryRound)
{
    sprite->runAction(
        CCRepeat::actionWithAction_times(CCAnimate::actionWithAnimation_restoreOriginalFrame(animation, false), 2));
    // 0.1 s does not divide the 0.25 s of a frame evenly, so the changes fall between ticks and
    // still none may be skipped.
    EXPECT_EQ(framesWhileRunning(0.1f), "0 1 2 3 0 1 2 3");

    sprite->setDisplayFrame(*original);
    sprite->runAction(CCRepeat::actionWithAction_times(CCAnimate::actionWithAnimation(animation), 2));
    // The original shows up once, after the last round; between the rounds no tick may leave it on
    // the sprite.
    EXPECT_EQ(framesWhileRunning(0.1f), "0 1 2 3 0 1 2 3 original");
}

TEST_F(Engine_CCAnimate, CopySharesTheAnimationAndNeedsOne)
{
    // 3 s differs from the 1 s that frames and delay would give, so the copy must have taken over
    // the duration itself.
    Ref<CCAnimate> animate = CCAnimate::actionWithDuration_animation_restoreOriginalFrame(3, animation, false);
    Ref<CCAnimate> copy = ccCopyAction(*animate);
    EXPECT_EQ(copy->animation(), animation.get());
    EXPECT_FLOAT_EQ(copy->duration(), 3);

    // Caught by hand because the message is compared as well; ADD_FAILURE reports the case in
    // which nothing is thrown.
    try {
        CCAnimate::actionWithAnimation(nullptr);
        ADD_FAILURE() << "an animate without an animation was built";
    } catch (const platform::AssertionFailedException& e) {
        EXPECT_EQ(e.failure().message, "Animate: argument Animation must be non-nil");
    }
}

TEST_F(Engine_CCAnimate, AnimationWithoutFramesLeavesTheSpriteAlone)
{
    // The duration is given because no frames times a delay would be 0. The updates then find no
    // frame to pick and must leave the sprite as it is.
    Ref<CCAnimate> animate
        = CCAnimate::actionWithDuration_animation_restoreOriginalFrame(1, CCAnimation::animation(), false);
    sprite->runAction(animate);
    EXPECT_EQ(framesWhileRunning(0.25f), "original");
}
