/*
 * Runs frame animations on a virtual clock and checks what is on screen at chosen moments, what
 * the layer keeps afterwards and who is told of the end. A test fills a context, hands it to the
 * fixture's frame and moves the clock with runTo, whose times are absolute and rise through the
 * test. Scales and alphas are whole percents in the context and fractions on the layer, so 80
 * reads back as 0.8. The last tests cover the timer-driven flip book and the proxy that passes an
 * animation's start and stop on to a target.
 */
#include "UilibTestSupport.h"

#include "view/uilib/LCAAnimationProxy.h"
#include "view/uilib/LFrameAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class FrameAnimation : public uilibtest::VirtualTime {
protected:
    // Reads the value shown at the current virtual time; the layer's own transform can differ
    // while an animation runs.
    float scaleNow() const { return frame->layer().presentationValueForKeyPath("transform.scale.x").floatValue(); }
    float alphaNow() const { return frame->layer().presentationState().opacity; }
    Ref<LFrame> frame = makeRef<LFrame>(Rect::make(0, 0, 100, 40));
};

// Records the delegate's and the stop target's calls.
class CallRecorder final : public LFrameAnimationDelegate {
public:
    // Keeps a reference to the caller's list, so the list must be declared before the recorder and
    // outlive it.
    explicit CallRecorder(std::vector<std::string>& calls)
        : m_calls(calls)
    {
    }
    void animationPhaseDidStop_atPhase_withUserInfo(LFrame&, int32_t phase, const Ref<Object>&) override
    {
        m_calls.push_back("delegate phase " + std::to_string(phase));
    }
    void stopped(const Ref<Object>&, bool finished) { m_calls.push_back(finished ? "stop finished" : "stop cut"); }

private:
    std::vector<std::string>& m_calls;
};

Ref<LFrameAnimationContext> scaleContext(int32_t type, float duration, int32_t from, int32_t to)
{
    auto c = LFrameAnimationContext::context();
    c->type = type;
    c->duration = duration;
    c->sourceScale = from;
    c->destScale = to;
    // Both alphas are fully opaque, so only the scale changes.
    c->sourceAlpha = c->destAlpha = 100;
    return c;
}

} // namespace

TEST_F(FrameAnimation, BounceFrom80To100PassesThroughTheOvershootAndEndsAtIdentity)
{
    auto c = scaleContext(2, 1.0f, 80, 100);
    frame->animateWithContext(*c);
    struct Sample {
        double at;
        float scale;
    };
    // The shown values fit straight lines between the turning points: 1.05 is halfway from 0.8 to
    // 1.3, and 1.15 is halfway from 1.3 back to 1.0.
    for (Sample s : { Sample { 0, 0.8f }, Sample { 0.25, 1.05f }, Sample { 0.5, 1.3f }, Sample { 0.75, 1.15f } }) {
        runTo(s.at);
        EXPECT_NEAR(scaleNow(), s.scale, 0.01) << s.at;
    }
    runTo(1.1);
    EXPECT_TRUE(frame->layer().transform().isIdentity());
    // A finished animation takes itself off the layer, which then shows its own transform.
    EXPECT_TRUE(frame->layer().animationKeys().empty());
}

TEST_F(FrameAnimation, PopLastsTwiceItsDurationPlusASecondHold)
{
    auto c = scaleContext(4, 0.25f, 100, 120);
    frame->animateWithContext(*c);
    // The group is filed under the context's key and has to be fetched while it still runs.
    auto* group = dynamic_cast<AnimationGroup*>(frame->layer().animationForKey(c->uniqueKey));
    ASSERT_TRUE(group);
    // Two moves of 0.25 and the second between them make 2 × 0.25 + 1 = 1.5.
    EXPECT_DOUBLE_EQ(group->duration(), 1.5);
    auto* scale = dynamic_cast<KeyframeAnimation*>(group->animations().at(0).get());
    ASSERT_TRUE(scale);
    // As fractions of 1.5 seconds, the first move ends at 0.25 / 1.5 = 1/6 and the hold at 1.25 /
    // 1.5 = 5/6.
    const std::vector<float> times { 0, 1.0f / 6, 5.0f / 6, 1 };
    ASSERT_EQ(scale->keyTimes().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(scale->keyTimes()[i], times[i], 1e-6);
    // The hold drifts to halfway between 100 and 120 percent, which is 1.1.
    EXPECT_NEAR(scale->values()[2].floatValue(), 1.1f, 1e-6);
    runTo(0.25);
    EXPECT_NEAR(scaleNow(), 1.0f, 0.01);
    runTo(1.0);
    // Three quarters of the hold have passed, from 0.25 to 1.0, so the scale is 1.0 + 0.75 × 0.1 =
    // 1.075.
    EXPECT_NEAR(scaleNow(), 1.075f, 0.01); // the slow second between the two quick moves
    runTo(1.6);
    EXPECT_NEAR(scaleNow(), 1.2f, 0.01);
}

TEST_F(FrameAnimation, SpecialValuesResolveAgainstTheBaseOrTheLayer)
{
    frame->baseScale = 50;
    auto c = scaleContext(1, 0.5f, -1, 120);
    frame->animateWithContext(*c);
    // The source -1 becomes the frame's base scale, and the destination is taken as a percentage
    // of that base: 120 percent of 50 is 60. The results are written back into the context, so the
    // caller's object changes.
    EXPECT_EQ(c->sourceScale, 50);
    EXPECT_EQ(c->destScale, 60);

    frame->layer().setOpacity(0.55f);
    auto fade = LFrameAnimationContext::context();
    fade->type = 5;
    fade->duration = 0.5f;
    // Here -2 asks for the layer's present opacity, so 0.55 comes back as 55.
    fade->sourceAlpha = -2;
    fade->destAlpha = 0;
    frame->animateWithContext(*fade);
    EXPECT_EQ(fade->sourceAlpha, 55);
    runTo(0.25);
    // Halfway through the fade to zero, 0.55 / 2 = 0.275 is left.
    EXPECT_NEAR(alphaNow(), 0.275f, 0.01);
}

TEST_F(FrameAnimation, DelegateAndStopTargetHearTheEndInOrder)
{
    std::vector<std::string> calls;
    auto recorder = makeRef<CallRecorder>(calls);
    auto c = scaleContext(1, 0.2f, 100, 110);
    c->animationDelegate = recorder;
    c->stopTarget = recorder;
    c->stopAction = LStopAction::of(&CallRecorder::stopped);
    frame->animateWithContext(*c);
    runTo(0.3);
    // The same context is used again. Its phase went up when the first run finished, so the
    // delegate now hears 1, and after this run it stands at 2.
    frame->animateWithContext(*c);
    runTo(0.6);
    EXPECT_EQ(
        calls, (std::vector<std::string> { "delegate phase 0", "stop finished", "delegate phase 1", "stop finished" }));
    EXPECT_EQ(c->phase, 2);
    // The end scale stays in the layer's own transform, so the frame does not jump back when the
    // animation goes.
    EXPECT_NEAR(frame->layer().valueForKeyPath("transform.scale.x").floatValue(), 1.1f, 1e-4);
}

TEST_F(FrameAnimation, KindsOutsideOneToFiveStopTheRunningOneWithoutFinishing)
{
    for (int32_t kind : { 0, 6 }) {
        std::vector<std::string> calls;
        auto recorder = makeRef<CallRecorder>(calls);
        auto c = scaleContext(1, 1.0f, 100, 130);
        c->animationDelegate = recorder;
        c->stopTarget = recorder;
        c->stopAction = LStopAction::of(&CallRecorder::stopped);
        frame->animateWithContext(*c);
        // Times are relative to now() because the second kind starts where the first left the
        // clock, at 0.3.
        runTo(now() + 0.2);
        frame->animateWithContext(*scaleContext(kind, 1.0f, 100, 50));
        runTo(now() + 0.1);
        // Only the stop target hears of the cut, with finished false; the delegate is told
        // nothing, as no phase was completed.
        EXPECT_EQ(calls, (std::vector<std::string> { "stop cut" })) << kind;
        EXPECT_TRUE(frame->layer().animationKeys().empty()) << kind;
    }
}

TEST_F(FrameAnimation, DelayShowsTheSourceStateFirst)
{
    auto c = scaleContext(5, 0.5f, 50, 100);
    c->delay = 0.5f;
    frame->animateWithContext(*c);
    runTo(0.4);
    // During the wait the frame already shows the source scale of 0.5, not its own full size.
    EXPECT_NEAR(scaleNow(), 0.5f, 0.01);
    runTo(0.75);
    // The move starts at 0.5, so at 0.75 it is half done: 0.5 + 0.5 × 0.5 = 0.75.
    EXPECT_NEAR(scaleNow(), 0.75f, 0.01);
    runTo(1.1);
    EXPECT_TRUE(frame->layer().transform().isIdentity());
}

TEST_F(FrameAnimation, ShakeHopsAndSwaysThenRests)
{
    // Source and destination scale are equal, so what moves is the translation.
    auto c = scaleContext(3, 1.0f, 100, 100);
    frame->animateWithContext(*c);
    runTo(0.17);
    EXPECT_NEAR(frame->layer().presentationValueForKeyPath("transform.translation.y").floatValue(), -5, 0.05);
    runTo(0.33);
    EXPECT_NEAR(frame->layer().presentationValueForKeyPath("transform.translation.x").floatValue(), 3.5, 0.05);
    runTo(1.1);
    EXPECT_NEAR(frame->layer().presentationValueForKeyPath("transform.translation.y").floatValue(), 0, 1e-3);
}

TEST_F(FrameAnimation, FlipBookStepsNoFasterThanSixtyTimesASecond)
{
    std::vector<Ref<Image>> images;
    for (int i = 0; i < 3; ++i)
        images.push_back(makeRef<Image>(1, 1, std::vector<uint8_t> { uint8_t(i), 0, 0, 255 }));
    // Three images in 0.03 seconds would need a step every 0.01, which is shorter than 1/60, so
    // the timer's interval is held at 1/60.
    auto flipBook = makeRef<LAnimatedImageFrame>(Rect::make(0, 0, 10, 10), images, 0.03);
    flipBook->startAnimating();
    ASSERT_TRUE(flipBook->animationTimer());
    EXPECT_DOUBLE_EQ(flipBook->animationTimer()->interval(), 1.0 / 60);
    // The small extra lets the tick due at exactly 1/60 fire. That first tick shows image 0, and
    // the second moves on to image 1.
    runTo(1.0 / 60 + 1e-6);
    EXPECT_EQ(flipBook->image(), images[0]);
    runTo(2.0 / 60 + 1e-6);
    EXPECT_EQ(flipBook->image(), images[1]);
    flipBook->stopAnimating();
    runTo(0.2);
    // Stopping leaves the last picture in place and does not go back to the first.
    EXPECT_EQ(flipBook->image(), images[1]);

    auto single = makeRef<LAnimatedImageFrame>(Rect::make(0, 0, 10, 10), std::vector<Ref<Image>> { images[2] }, 1);
    single->startAnimating();
    // A single image needs no stepping: it is shown at once, without a timer.
    EXPECT_FALSE(single->animationTimer());
    EXPECT_EQ(single->image(), images[2]);
}

namespace {

class ProxyTarget final : public Object {
public:
    std::vector<std::string> calls;
    void started(Animation&, const LAnimationUserInfo& info)
    {
        calls.push_back("start " + std::to_string(info.size()));
    }
    void stopped(Animation&, bool finished, const LAnimationUserInfo& info)
    {
        calls.push_back(std::string(finished ? "stop finished " : "stop cut ") + std::to_string(info.size()));
    }
};

// Its handler has the same signature as ProxyTarget's, so only the class of the target tells them
// apart.
class Unrelated final : public Object {
public:
    void stopped(Animation&, bool, const LAnimationUserInfo&) { }
};

} // namespace

TEST_F(FrameAnimation, ProxyForwardsToWhatTheTargetAnswersAndLetsGoAtTheStop)
{
    auto target = makeRef<ProxyTarget>();
    auto info = LAnimationUserInfo { { "key", target } };
    auto onlyStop = LCAAnimationProxy::proxyWithTarget_startSelector_stopSelector_userInfo(
        target, {}, LStopSelector::of(&ProxyTarget::stopped), info);
    auto animation = BasicAnimation::animationWithKeyPath("opacity");
    // No start selector was given, so the start passes without a call.
    onlyStop->animationDidStart(*animation);
    EXPECT_TRUE(target->calls.empty());
    onlyStop->animationDidStop_finished(*animation, false);
    EXPECT_EQ(target->calls, (std::vector<std::string> { "stop cut 1" }));
    // After the stop the proxy drops both target and info, so it no longer keeps them alive.
    EXPECT_FALSE(onlyStop->target());
    EXPECT_TRUE(onlyStop->userInfo().empty());

    // A target of another class answers neither: nobody is called, nothing is kept.
    auto stranger = makeRef<ProxyTarget>();
    auto deaf = LCAAnimationProxy::proxyWithTarget_startSelector_stopSelector_userInfo(
        stranger, {}, LStopSelector::of(&Unrelated::stopped), info);
    // The mismatch is found when the proxy is made, before any animation calls it.
    EXPECT_FALSE(deaf->target());
    deaf->animationDidStart(*animation);
    deaf->animationDidStop_finished(*animation, true);
    EXPECT_TRUE(stranger->calls.empty());

    // On a layer: start, then a finished stop.
    auto both = delegateWithTarget_startSelector_stopSelector_userInfo(
        target, LStartSelector::of(&ProxyTarget::started), LStopSelector::of(&ProxyTarget::stopped), {});
    auto fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0f);
    fade->setToValue(0.0f);
    fade->setDuration(0.1);
    fade->setDelegate(both);
    frame->layer().addAnimation_forKey(*fade, "fade");
    runTo(0.2);
    // The first entry is left from the direct calls above; the zeros show that this proxy was
    // given an empty user info.
    EXPECT_EQ(target->calls, (std::vector<std::string> { "stop cut 1", "start 0", "stop finished 0" }));

    // With neither selector there is nothing to forward, which is treated as a programming error.
    EXPECT_THROW(LCAAnimationProxy::proxyWithTarget_startSelector_stopSelector_userInfo(target, {}, {}, {}),
        platform::AssertionFailedException);
}
