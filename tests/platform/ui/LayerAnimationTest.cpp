/*
 * Drives layer animations on a manual clock and compares the presentation state, the delegate
 * calls and the completion blocks with values worked out by hand. An animation is added to a
 * view's layer, time is moved, and the layer is asked what it shows. Advancing the clock is enough
 * to sample a value, while delegate calls, removal at the end and completions are checked after
 * the main loop has run. Animations, loop and application keep static state, so the fixture clears
 * it between cases.
 */
#include "platform/ui/Layer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Virtual time from 100 s on the main run loop; every case starts with no animation state.
class LayerAnimationTest : public testing::Test {
protected:
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override
    {
        Layer::resetAnimations();
        ViewAnimation::reset();
        RunLoop::main().reset();
        Application::reset();
    }
    // Runs the main loop until `seconds` after the start.
    void runTo(double seconds) { RunLoop::main().runUntilDate(kStart + seconds); }

    static constexpr double kStart = 100;
    ManualClock clock { kStart };
    // Declared after the clock it refers to and before the view. Members are destroyed in reverse
    // order, so the view is both made and destroyed under virtual time, and the clock outlives the
    // override.
    Clock::ScopedOverride useClock { clock };
    Ref<View> view = View::viewWithFrame(Rect::make(0, 0, 100, 50));
};

// Writes "<name> start", "<name> finished" or "<name> stopped" to the trace.
class AnimationTrace final : public AnimationDelegate {
public:
    AnimationTrace(std::vector<std::string>& trace, std::string name)
        : m_trace(trace)
        , m_name(std::move(name))
    {
    }
    void animationDidStart(Animation&) override { m_trace.push_back(m_name + " start"); }
    void animationDidStop_finished(Animation&, bool finished) override
    {
        m_trace.push_back(m_name + (finished ? " finished" : " stopped"));
    }

private:
    // The vector is borrowed, not copied, so it has to outlive the last delegate call.
    std::vector<std::string>& m_trace;
    std::string m_name;
};

// Sets no timing function, fill mode or begin time. A layer shows such an animation from the
// moment it is added and at an even pace: 0 to 1 over 1 s reads 0.25 after 0.25 s.
Ref<BasicAnimation> opacityAnimation(float from, float to, double duration)
{
    auto animation = BasicAnimation::animationWithKeyPath("opacity");
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(duration);
    return animation;
}

struct TimingCase {
    const char* name;
    TimingFunction function;
    float expected[5]; // at 0.1, 0.25, 0.5, 0.75 and 0.9 of the duration
};

class TimingFunctionTable : public LayerAnimationTest, public testing::WithParamInterface<TimingCase> { };

TEST_P(TimingFunctionTable, PresentationValueFollowsTheCurveAtFixedTimes)
{
    const TimingCase& c = GetParam();
    // With values running from 0 to 1, the opacity is the curve's output itself. The length of two
    // seconds also checks that elapsed time is divided by the duration: fraction 0.25 is sampled
    // at 0.5 s.
    auto animation = opacityAnimation(0, 1, 2.0);
    animation->setTimingFunction(c.function);
    view->layer().addAnimation_forKey(*animation, "fade");
    const double fractions[5] = { 0.1, 0.25, 0.5, 0.75, 0.9 };
    for (int i = 0; i < 5; ++i) {
        // Times must rise from one pass to the next, since a single animation is sampled along one
        // forward run of the clock.
        clock.advanceTo(kStart + 2.0 * fractions[i]);
        EXPECT_NEAR(view->layer().presentationState().opacity, c.expected[i], 2e-3) << c.name << " at " << fractions[i];
    }
    EXPECT_EQ(view->alpha(), 1.0f) << "the model value does not move";
}

// The easeIn and easeOut rows mirror each other: 0.0935 at 0.25 and 0.9065 at 0.75 add up to 1.
// The easeInEaseOut row is its own mirror, with 0.1292 + 0.8708 = 1. Keep these pairs in step when
// a number changes.
INSTANTIATE_TEST_SUITE_P(Layer, TimingFunctionTable,
    testing::Values(TimingCase { "linear", TimingFunction::linear(), { 0.1f, 0.25f, 0.5f, 0.75f, 0.9f } },
        TimingCase { "easeIn", TimingFunction::easeIn(), { 0.017f, 0.0935f, 0.3154f, 0.6219f, 0.8394f } },
        TimingCase { "easeOut", TimingFunction::easeOut(), { 0.1606f, 0.3781f, 0.6846f, 0.9065f, 0.983f } },
        TimingCase { "easeInEaseOut", TimingFunction::easeInEaseOut(), { 0.0197f, 0.1292f, 0.5f, 0.8708f, 0.9803f } },
        TimingCase { "default", TimingFunction::functionWithName(TimingFunction::Name::Default),
            { 0.0948f, 0.4085f, 0.8024f, 0.9605f, 0.9943f } },
        TimingCase { "keyboard", TimingFunction::keyboard(), { 0.2057f, 0.6167f, 0.9308f, 0.989f, 0.9985f } }),
    [](const auto& info) { return std::string(info.param.name); });

// How an animation's run ends, and what its delegate must hear.
struct EndingCase {
    const char* name;
    // Receives the fixture's own reference besides the view, so that a case can destroy the view
    // by clearing it. The first argument then refers to a dead object and must not be used, and
    // the test body reads just the trace from there on.
    void (*end)(View& view, Ref<View>& owner);
    std::vector<std::string> trace;
};

class AnimationEndings : public LayerAnimationTest, public testing::WithParamInterface<EndingCase> { };

TEST_P(AnimationEndings, DelegateHearsStartAndStopExactlyOnce)
{
    const EndingCase& c = GetParam();
    std::vector<std::string> trace;
    auto animation = opacityAnimation(0, 1, 1.0);
    animation->setDelegate(makeRef<AnimationTrace>(trace, "a"));
    view->layer().addAnimation_forKey(*animation, "fade");
    EXPECT_TRUE(trace.empty()) << "no call from inside addAnimation";
    // The start is delivered from the main loop, so the trace stays empty until the loop has run,
    // even though the animation began when it was added.
    runTo(0.5);
    EXPECT_EQ(trace, std::vector<std::string> { "a start" });
    c.end(*view, view);
    // Runs far beyond the 1 s duration, so that a second stop, or a finish following a stop, would
    // show up in the trace.
    runTo(5.0);
    EXPECT_EQ(trace, c.trace) << c.name;
}

// In the "removed" case the first call ends the animation and the next two must find nothing left
// to report. In the "replacedUnderItsKey" case the newcomer has no delegate, so the one stop heard
// belongs to the animation it displaced.
INSTANTIATE_TEST_SUITE_P(Layer, AnimationEndings,
    testing::Values(EndingCase { "runsToItsEnd", [](View&, Ref<View>&) {}, { "a start", "a finished" } },
        EndingCase { "removed",
            [](View& v, Ref<View>&) {
                v.layer().removeAnimationForKey("fade");
                v.layer().removeAnimationForKey("fade");
                v.layer().removeAllAnimations();
            },
            { "a start", "a stopped" } },
        EndingCase { "replacedUnderItsKey",
            [](View& v, Ref<View>&) { v.layer().addAnimation_forKey(*opacityAnimation(1, 0, 1.0), "fade"); },
            { "a start", "a stopped" } },
        EndingCase { "viewGoesAway", [](View&, Ref<View>& owner) { owner = nullptr; }, { "a start", "a stopped" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerAnimationTest, AnAnimationRemovedBeforeItsBeginStillHearsStartThenStop)
{
    std::vector<std::string> trace;
    auto animation = opacityAnimation(0, 1, 1.0);
    // Due at 2 s but removed at 1 s, so it is taken away without having been active.
    animation->setBeginTime(currentMediaTime() + 2);
    animation->setDelegate(makeRef<AnimationTrace>(trace, "late"));
    view->layer().addAnimation_forKey(*animation, "");
    runTo(1.0);
    EXPECT_TRUE(trace.empty());
    view->layer().removeAllAnimations();
    runTo(4.0);
    // The start is held back until the removal and then sent just ahead of the stop, so a delegate
    // that sets something up in one call and undoes it in the other stays balanced.
    EXPECT_EQ(trace, (std::vector<std::string> { "late start", "late stopped" }));
}

TEST_F(LayerAnimationTest, FillModesDecideWhatShowsBeforeAndAfter)
{
    // The model value 0.5 lies apart from the animated ends 0.2 and 0.8, so each reading tells
    // whether the model or a fill supplied it.
    view->setAlpha(0.5f);
    auto early = opacityAnimation(0.2f, 0.8f, 1.0);
    early->setBeginTime(currentMediaTime() + 1);
    early->setFillMode(FillMode::Backwards);
    view->layer().addAnimation_forKey(*early, "early");
    EXPECT_FLOAT_EQ(view->layer().presentationState().opacity, 0.2f) << "backwards fill shows the start";
    // The animation runs from 1 s to 2 s. By 2.5 s it has been removed, and a backwards fill has
    // no say after the end.
    runTo(2.5);
    EXPECT_FLOAT_EQ(view->layer().presentationState().opacity, 0.5f) << "removed at its end: the model shows";
    EXPECT_TRUE(view->layer().animationKeys().empty());

    auto kept = opacityAnimation(0.2f, 0.8f, 1.0);
    kept->setFillMode(FillMode::Forwards);
    // Forwards fill needs this as well: an animation removed at its end has nothing left on the
    // layer to hold the value. This one begins at 2.5 s and ends at 3.5 s.
    kept->setRemovedOnCompletion(false);
    view->layer().addAnimation_forKey(*kept, "kept");
    runTo(4.0);
    EXPECT_FLOAT_EQ(view->layer().presentationState().opacity, 0.8f) << "forwards fill holds the end";
    EXPECT_EQ(view->layer().animationKeys(), std::vector<std::string> { "kept" });
    // An animation that stays just to hold its end value keeps its key but does not count as
    // running.
    EXPECT_FALSE(view->layer().hasRunningAnimations());
}

// A frame is drawn as of one moment: while it is, the animations stand still however the
// clock moves (a frame inside it keeps the outer moment); after it they follow the clock.
TEST_F(LayerAnimationTest, AFrameShowsItsAnimationsAsOfOneMoment)
{
    view->layer().addAnimation_forKey(*opacityAnimation(0, 1, 1.0), "fade");
    // The clock is advanced three times by 0.25 s. The opacity equals the elapsed seconds, so a
    // reading of 0.25 inside the frames shows that the later two steps are hidden.
    clock.advance(0.25);
    {
        const MediaTimeFrame frame;
        EXPECT_DOUBLE_EQ(currentMediaTime(), kStart + 0.25);
        clock.advance(0.25);
        EXPECT_DOUBLE_EQ(currentMediaTime(), kStart + 0.25);
        EXPECT_FLOAT_EQ(view->layer().presentationState().opacity, 0.25f);
        {
            // A nested frame must not capture a moment of its own, or parts of one picture would
            // be drawn at different times.
            const MediaTimeFrame inner;
            clock.advance(0.25);
            EXPECT_FLOAT_EQ(view->layer().presentationState().opacity, 0.25f);
        }
        EXPECT_DOUBLE_EQ(currentMediaTime(), kStart + 0.25) << "the inner frame left the outer moment";
    }
    // Once the outer frame ends, the steps it hid count at once: 3 x 0.25 s = 0.75 s.
    EXPECT_DOUBLE_EQ(currentMediaTime(), kStart + 0.75);
    EXPECT_FLOAT_EQ(view->layer().presentationState().opacity, 0.75f);
}

TEST_F(LayerAnimationTest, RepeatsReverseAndAccumulate)
{
    auto reversing = BasicAnimation::animationWithKeyPath("position.x");
    reversing->setFromValue(0);
    reversing->setToValue(10);
    reversing->setDuration(1);
    // One repeat then takes 2 s, a second out to 10 and a second back to 0, so two repeats last 4
    // s.
    reversing->setAutoreverses(true);
    reversing->setRepeatCount(2);
    auto cumulative = BasicAnimation::animationWithKeyPath("position.y");
    cumulative->setFromValue(0);
    cumulative->setToValue(10);
    cumulative->setDuration(1);
    cumulative->setCumulative(true);
    cumulative->setRepeatCount(3);
    view->layer().addAnimation_forKey(*reversing, "x");
    view->layer().addAnimation_forKey(*cumulative, "y");
    // The reversing run is half a second into its way back: 10 - 5 = 5. The cumulative one has
    // finished a run worth 10 and half of the next: 10 + 5 = 15.
    clock.advanceTo(kStart + 1.5);
    EXPECT_NEAR(view->layer().presentationState().position.x, 5, 1e-3) << "half way back";
    EXPECT_NEAR(view->layer().presentationState().position.y, 15, 1e-3) << "second run from where the first ended";
    // The second reversing cycle began at 2 s and is 0.75 of the way out, giving 7.5. The
    // cumulative one adds two finished runs to that: 20 + 7.5 = 27.5.
    clock.advanceTo(kStart + 2.75);
    EXPECT_NEAR(view->layer().presentationState().position.x, 7.5, 1e-3);
    EXPECT_NEAR(view->layer().presentationState().position.y, 27.5, 1e-3);
}

TEST_F(LayerAnimationTest, KeyframesFollowKeyTimesAndSegmentTiming)
{
    // The attention bounce: 0.8 to 1.3 to 1.0 at 0, 0.5, 1.
    auto bounce = KeyframeAnimation::animationWithKeyPath("transform.scale");
    bounce->setValues({ 0.8f, 1.3f, 1.0f });
    bounce->setKeyTimes({ 0, 0.5f, 1 });
    bounce->setDuration(1);
    auto slide = KeyframeAnimation::animationWithKeyPath("position.x");
    slide->setValues({ 0, 100, 200 });
    slide->setKeyTimes({ 0, 0.8f, 1 });
    // Three values make two segments, so there is one function per segment; progress is first
    // mapped into its segment and then through that segment's curve.
    slide->setTimingFunctions({ TimingFunction::linear(), TimingFunction::easeIn() });
    slide->setDuration(1);
    view->setTransform(AffineTransform::rotation(0.5f));
    view->layer().addAnimation_forKey(*bounce, "bounce");
    view->layer().addAnimation_forKey(*slide, "slide");

    // The bounce is half way through its first segment: 0.8 + 0.5 x 0.5 = 1.05. The slide's first
    // segment is 0.8 long, so 0.25 / 0.8 = 0.3125 of 100 points.
    clock.advanceTo(kStart + 0.25);
    LayerState s = view->layer().presentationState();
    // For a turn combined with an even scale, the length of (a, b) is the scale and its direction
    // the angle, so the two can be checked apart.
    EXPECT_NEAR(std::hypot(s.transform.a, s.transform.b), 1.05f, 1e-4);
    EXPECT_NEAR(std::atan2(s.transform.b, s.transform.a), 0.5f, 1e-4) << "the scale part keeps the turn";
    EXPECT_NEAR(s.position.x, 31.25f, 1e-3);
    // The bounce is 0.8 into its second segment: 1.3 - 0.3 x 0.8 = 1.06. The slide is half way
    // from 0.8 to 1, and that half goes through easeIn before it is spread over the last 100
    // points.
    clock.advanceTo(kStart + 0.9);
    s = view->layer().presentationState();
    EXPECT_NEAR(std::hypot(s.transform.a, s.transform.b), 1.06f, 1e-4);
    EXPECT_NEAR(s.position.x, 100 + 100 * TimingFunction::easeIn().valueAt(0.5f), 1e-2);
}

TEST_F(LayerAnimationTest, KeyframePathMovesAtAnEvenSpeed)
{
    auto path = Path::path();
    path->moveToPoint({ 0, 0 });
    path->addLineToPoint({ 30, 0 });
    path->addLineToPoint({ 30, 10 });
    auto move = KeyframeAnimation::animationWithKeyPath("position");
    move->setPath(path);
    move->setDuration(4);
    view->layer().addAnimation_forKey(*move, "move");
    // The path is 30 + 10 = 40 points long, so 4 s give 10 points a second; after 3.5 s the move
    // is 35 points along, 5 into the upright leg. Sharing the time equally between the legs would
    // give 7.5 instead.
    clock.advanceTo(kStart + 3.5);
    Point p = view->layer().presentationState().position;
    EXPECT_NEAR(p.x, 30, 1e-3);
    EXPECT_NEAR(p.y, 5, 1e-3);
}

// The view's bounce: three hops of 14 points in the first 0.7 s of 6, then rest.
TEST_F(LayerAnimationTest, KeyframePathReachesEachPointAtItsKeyTime)
{
    auto path = Path::path();
    path->moveToPoint({ 50, 100 });
    for (int hop = 0; hop < 3; ++hop) {
        path->addLineToPoint({ 50, 86 });
        path->addLineToPoint({ 50, 100 });
    }
    // A leg of no length. It supplies the eighth point for the eighth key time, and lets the path
    // rest at 100 from the last landing to the end of the run.
    path->addLineToPoint({ 50, 100 });
    auto bounce = KeyframeAnimation::animationWithKeyPath("position");
    bounce->setPath(path);
    bounce->setDuration(6);
    // Times six seconds these are 0, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 and 6 s. They need one entry per
    // path point, the starting point included, and replace the even speed of a path without key
    // times.
    bounce->setKeyTimes({ 0, 1.0f / 30, 0.05f, 1.0f / 15, 1.0f / 12, 0.1f, 7.0f / 60, 1 });
    bounce->setTimingFunction(TimingFunction::linear());
    // The run starts over every 6 s, which is why 6.2 s finds the top of the first hop again, as
    // 0.2 s does.
    bounce->setRepeatCount(std::numeric_limits<float>::infinity());
    view->layer().addAnimation_forKey(*bounce, "bounce");
    struct Expected {
        double seconds;
        float y;
    };
    // Up in 0.2 s, then 0.1 s each leg; at rest from 0.7 s, and again in the next run.
    for (Expected e : { Expected { 0.1, 93 }, { 0.2, 86 }, { 0.25, 93 }, { 0.3, 100 }, { 0.4, 86 }, { 0.5, 100 },
             { 0.6, 86 }, { 0.65, 93 }, { 0.7, 100 }, { 3.0, 100 }, { 5.9, 100 }, { 6.2, 86 } }) {
        clock.advanceTo(kStart + e.seconds);
        Point p = view->layer().presentationState().position;
        EXPECT_NEAR(p.y, e.y, 1e-2) << "at " << e.seconds << " s";
        EXPECT_NEAR(p.x, 50, 1e-3);
    }
}

// The newspaper flying in: a scale and a turn of 1.9 pi, cumulative, four runs.
TEST_F(LayerAnimationTest, TurningTransformsGoTheLongWayAndAccumulate)
{
    constexpr float kTurn = 1.9f * std::numbers::pi_v<float>;
    // The matrix alone cannot tell a turn of 1.9 pi from one of -0.1 pi, so the angle is handed
    // over separately below.
    AffineTransform turned = AffineTransform::scale(1, 1).concat(AffineTransform::rotation(kTurn));
    auto spin = BasicAnimation::animationWithKeyPath("transform");
    // No from value is set; the view's transform is still the identity, so the spin starts from
    // angle 0.
    spin->setToValue(AnimationValue::turningTransform(turned, kTurn));
    spin->setDuration(1);
    spin->setCumulative(true);
    spin->setRepeatCount(4);
    spin->setTimingFunction(TimingFunction::linear());
    view->layer().addAnimation_forKey(*spin, "spin");
    // Moves the clock as a side effect, so the checks below go forward in time. It also makes sure
    // that the turn does not shrink or stretch the layer on the way.
    auto angleAt = [&](double seconds) {
        clock.advanceTo(kStart + seconds);
        AffineTransform t = view->layer().presentationState().transform;
        EXPECT_NEAR(std::hypot(t.a, t.b), 1, 1e-4);
        return std::atan2(t.b, t.a);
    };
    auto expectTurn = [&](double seconds, float expected) {
        // atan2 gives angles between -pi and pi, so the expected turn is brought into that range:
        // 2.5 runs make 4.75 pi, which wraps to 0.75 pi.
        float wrapped = std::remainder(expected, 2 * std::numbers::pi_v<float>);
        // The difference is wrapped once more, since two nearly equal angles on either side of pi
        // would otherwise differ by almost 2 pi.
        EXPECT_NEAR(std::remainder(angleAt(seconds) - wrapped, 2 * std::numbers::pi_v<float>), 0, 1e-3)
            << "at " << seconds << " s";
    };
    for (double quarter : { 0.25, 0.5, 0.75 })
        expectTurn(quarter, kTurn * float(quarter)); // the short way would be -0.1 pi * quarter
    expectTurn(1.25, kTurn * 1.25f); // the second run starts where the first ended
    expectTurn(2.5, kTurn * 2.5f);

    // A plain transform still takes the short way.
    view->layer().removeAllAnimations();
    auto shortWay = BasicAnimation::animationWithKeyPath("transform");
    shortWay->setToValue(turned);
    shortWay->setDuration(1);
    shortWay->setTimingFunction(TimingFunction::linear());
    view->layer().addAnimation_forKey(*shortWay, "short");
    // The checks above left the clock at 2.5 s, where this animation begins. Half a second later
    // it is half way through the short turn: -0.1 pi x 0.5 = -0.05 pi.
    float start = float(clock.now() - kStart);
    expectTurn(start + 0.5, -0.05f * std::numbers::pi_v<float>);
}

TEST_F(LayerAnimationTest, GroupMembersRunOnTheGroupTimeLineAndHoldTheEnd)
{
    std::vector<std::string> trace;
    // Has no duration of its own and so lasts as long as the group, 2 s.
    auto grow = BasicAnimation::animationWithKeyPath("transform.scale");
    grow->setFromValue(0.5f);
    grow->setToValue(1.5f);
    auto fade = opacityAnimation(1, 0, 1);
    fade->setBeginTime(1); // one second into the group
    fade->setFillMode(FillMode::Backwards);
    // Its delegate is there to show that a member's delegate is not called: the trace at the end
    // names the group alone.
    auto silent = opacityAnimation(0, 0, 1);
    silent->setDelegate(makeRef<AnimationTrace>(trace, "member"));
    auto group = AnimationGroup::animation();
    group->setAnimations({ grow, fade, silent });
    group->setDuration(2);
    // Group time 0 is thus at 0.5 s, and the group ends at 2.5 s. The fade, begun one second in,
    // runs from 1.5 s to 2.5 s.
    group->setBeginTime(currentMediaTime() + 0.5);
    group->setFillMode(FillMode::Both);
    group->setRemovedOnCompletion(false);
    group->setDelegate(makeRef<AnimationTrace>(trace, "group"));
    view->layer().addAnimation_forKey(*group, "group");

    clock.advanceTo(kStart + 1.5); // one second into the group: the grow (2 s long) is half way
    LayerState s = view->layer().presentationState();
    // Half way from 0.5 to 1.5 the scale is 1.0, and the fade is just at its starting value of 1.
    EXPECT_NEAR(s.transform.a, 1.0f, 1e-4);
    EXPECT_NEAR(s.opacity, 1.0f, 1e-4);
    // One and a half seconds into the group, the fade is half way from 1 to 0.
    clock.advanceTo(kStart + 2.0);
    EXPECT_NEAR(view->layer().presentationState().opacity, 0.5f, 1e-4);
    // Long after the end the group's own fill keeps the last values on show, although the fade
    // itself fills just backwards.
    runTo(10);
    s = view->layer().presentationState();
    EXPECT_NEAR(s.transform.a, 1.5f, 1e-4) << "the group holds its members' end";
    EXPECT_NEAR(s.opacity, 0.0f, 1e-4);
    EXPECT_EQ(trace, (std::vector<std::string> { "group start", "group finished" }));
}

TEST_F(LayerAnimationTest, TransitionsMoveTheSubviewsThatCameAndWent)
{
    auto leaving = View::viewWithFrame(Rect::make(0, 0, 100, 50));
    auto coming = View::viewWithFrame(Rect::make(0, 0, 100, 50));
    view->addSubview(*leaving);
    runTo(0.1); // the earlier change belongs to an earlier pass
    auto push = Transition::animation();
    push->setType(TransitionType::Push);
    push->setSubtype(TransitionSubtype::FromRight);
    push->setDuration(1);
    push->setTimingFunction(TimingFunction::linear());
    // Taken out before the transition is added, yet still counted as leaving, because both happen
    // in the same pass.
    leaving->removeFromSuperview();
    view->layer().addAnimation_forKey(*push, "push");
    view->addSubview(*coming); // changes after the add in the same pass count too

    // The push began at 0.1 s and is a quarter done. On a layer 100 wide the coming view still has
    // 75 points to go, and the leaving one has moved 25 to the left.
    clock.advanceTo(kStart + 0.35);
    Layer::SubviewEffect comingEffect = view->layer().effectForSubview(*coming);
    EXPECT_NEAR(comingEffect.offset.x, 75, 1e-3);
    std::vector<Layer::LeavingView> gone = view->layer().leavingViews();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].view.get(), leaving.get());
    EXPECT_NEAR(gone[0].effect.offset.x, -25, 1e-3);

    // Past the end at 1.1 s the transition lets go of the removed view, and the added one sits in
    // its place with no offset.
    runTo(2);
    EXPECT_TRUE(view->layer().leavingViews().empty());
    EXPECT_EQ(view->layer().effectForSubview(*coming).offset.x, 0);
}

TEST_F(LayerAnimationTest, AViewOnlyATransitionHeldGoesWithItAndStopsItsOwnAnimations)
{
    // The inner block drops the test's reference to the leaving view, after which the transition
    // alone keeps it alive.
    std::vector<std::string> trace;
    {
        auto leaving = View::viewWithFrame(Rect::make(0, 0, 10, 10));
        view->addSubview(*leaving);
        runTo(0.1);
        auto transition = Transition::animation();
        transition->setDuration(1);
        view->layer().addAnimation_forKey(*transition, "t");
        // Five seconds long, so that by 3 s its stop can come just from the view going away with
        // the transition at 1.1 s, not from reaching its own end.
        auto own = opacityAnimation(1, 0, 5);
        own->setDelegate(makeRef<AnimationTrace>(trace, "own"));
        leaving->layer().addAnimation_forKey(*own, "own");
        leaving->removeFromSuperview();
    }
    runTo(3);
    EXPECT_EQ(trace, (std::vector<std::string> { "own start", "own stopped" }));
    EXPECT_TRUE(view->layer().leavingViews().empty());
}

TEST_F(LayerAnimationTest, TransactionCompletionWaitsForItsAnimations)
{
    int completions = 0;
    double completedAt = 0;
    Transaction::begin();
    // The block captures locals by reference, so the loop has to run it before the test returns;
    // the same holds for the second block.
    Transaction::setCompletionBlock([&] {
        ++completions;
        completedAt = currentMediaTime();
    });
    view->layer().addAnimation_forKey(*opacityAnimation(0, 1, 1), "a");
    view->layer().addAnimation_forKey(*opacityAnimation(0, 1, 2), "b");
    Transaction::commit();
    runTo(5);
    EXPECT_EQ(completions, 1);
    // The two animations end at 1 s and 2 s. The block waits for the later one and runs once, not
    // once for each animation.
    EXPECT_DOUBLE_EQ(completedAt, kStart + 2);

    Transaction::begin();
    Transaction::setCompletionBlock([&] { ++completions; });
    Transaction::commit();
    // One pass of the loop is enough here, and a count of 2 also shows that the first block was
    // not run again.
    RunLoop::main().runOnce();
    EXPECT_EQ(completions, 2) << "a transaction with nothing to wait for completes at once";
}

TEST_F(LayerAnimationTest, NonsenseTimingIsTamed)
{
    std::vector<std::string> trace;
    // A duration that is not a number falls back to 0.25 s, the negative repeat count to one run,
    // and the begin time that is not a number to the moment of the add.
    auto animation = opacityAnimation(0, 1, std::nan(""));
    animation->setRepeatCount(-3);
    animation->setBeginTime(std::nan(""));
    // The first and third numbers are times, which must lie between 0 and 1 for the curve to give
    // one value per moment. The resulting shape is not pinned down, so the check at half time asks
    // merely for a value strictly between the ends.
    animation->setTimingFunction(TimingFunction::functionWithControlPoints(-5, 0, 7, 1));
    animation->setDelegate(makeRef<AnimationTrace>(trace, "odd"));
    view->layer().addAnimation_forKey(*animation, "odd");
    clock.advanceTo(kStart + 0.125);
    float half = view->layer().presentationState().opacity;
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 1.0f);
    runTo(0.3);
    EXPECT_EQ(trace, (std::vector<std::string> { "odd start", "odd finished" })) << "once, over the default 0.25 s";
}

TEST_F(LayerAnimationTest, KeyPathsReadAndWriteTheViewsValues)
{
    view->setCenter({ 10, 20 });
    // A write through a key path lands in the view itself: one number for the scale sets both
    // axes, and position.y changes the centre's y while its x stays 10.
    EXPECT_TRUE(view->layer().setValue_forKeyPath(2.0f, "transform.scale"));
    EXPECT_TRUE(view->layer().setValue_forKeyPath(5.0f, "position.y"));
    // A refused write reports false and leaves the values alone; an unknown path reads as none.
    EXPECT_FALSE(view->layer().setValue_forKeyPath(Point { 1, 1 }, "opacity")) << "wrong kind";
    EXPECT_FALSE(view->layer().setValue_forKeyPath(1.0f, "no.such.path"));
    EXPECT_EQ(view->center(), (Point { 10, 5 }));
    EXPECT_EQ(view->transform(), AffineTransform::scale(2, 2));
    EXPECT_FLOAT_EQ(view->layer().valueForKeyPath("transform.scale.y").floatValue(), 2);
    EXPECT_TRUE(view->layer().valueForKeyPath("bogus").isNone());
}

} // namespace

namespace {

// Half way through a transition on a 100 x 50 layer: where the added and the removed subview show.
struct TransitionCase {
    const char* name;
    TransitionType type;
    TransitionSubtype subtype;
    Point addedOffset;
    float addedOpacity;
    Point leavingOffset;
    float leavingOpacity;
    // True in the Reveal rows, where the leaving subview slides off above the one that is already
    // in place.
    bool leavingOnTop;
};

class TransitionTable : public LayerAnimationTest, public testing::WithParamInterface<TransitionCase> { };

TEST_P(TransitionTable, HalfWayPlacesTheComingAndGoingSubviews)
{
    const TransitionCase& c = GetParam();
    auto leaving = View::viewWithFrame(Rect::make(0, 0, 100, 50));
    auto coming = View::viewWithFrame(Rect::make(0, 0, 100, 50));
    view->addSubview(*leaving);
    runTo(0.1);
    auto transition = Transition::animation();
    transition->setType(c.type);
    transition->setSubtype(c.subtype);
    transition->setDuration(1);
    transition->setTimingFunction(TimingFunction::linear());
    view->layer().addAnimation_forKey(*transition, "t");
    leaving->removeFromSuperview();
    view->addSubview(*coming);
    // The transition began at 0.1 s, so this is half of its 1 s. Offsets in the table are
    // therefore half the layer's size: 50 across or 25 down.
    clock.advanceTo(kStart + 0.6);

    Layer::SubviewEffect added = view->layer().effectForSubview(*coming);
    EXPECT_NEAR(added.offset.x, c.addedOffset.x, 1e-3) << c.name;
    EXPECT_NEAR(added.offset.y, c.addedOffset.y, 1e-3) << c.name;
    EXPECT_NEAR(added.opacity, c.addedOpacity, 1e-3) << c.name;
    auto gone = view->layer().leavingViews();
    ASSERT_EQ(gone.size(), 1u) << c.name;
    EXPECT_NEAR(gone[0].effect.offset.x, c.leavingOffset.x, 1e-3) << c.name;
    EXPECT_NEAR(gone[0].effect.offset.y, c.leavingOffset.y, 1e-3) << c.name;
    EXPECT_NEAR(gone[0].effect.opacity, c.leavingOpacity, 1e-3) << c.name;
    EXPECT_EQ(gone[0].onTop, c.leavingOnTop) << c.name;
    // Asks about the layer's own view, which took no part in the transition, and expects it to be
    // shown in full.
    EXPECT_EQ(view->layer().effectForSubview(*view).opacity, 1.0f) << "a view the transition did not bring";
}

// Push moves both subviews, MoveIn just the coming one and Reveal just the leaving one. y grows
// downwards, so coming from the top starts at a negative offset. Fade ignores its subtype: both
// offsets stay zero while the opacities cross at 0.5.
INSTANTIATE_TEST_SUITE_P(Layer, TransitionTable,
    testing::Values(
        TransitionCase { "fade", TransitionType::Fade, TransitionSubtype::FromRight, {}, 0.5f, {}, 0.5f, false },
        TransitionCase {
            "pushFromRight", TransitionType::Push, TransitionSubtype::FromRight, { 50, 0 }, 1, { -50, 0 }, 1, false },
        TransitionCase {
            "pushFromLeft", TransitionType::Push, TransitionSubtype::FromLeft, { -50, 0 }, 1, { 50, 0 }, 1, false },
        TransitionCase {
            "pushFromTop", TransitionType::Push, TransitionSubtype::FromTop, { 0, -25 }, 1, { 0, 25 }, 1, false },
        TransitionCase {
            "pushFromBottom", TransitionType::Push, TransitionSubtype::FromBottom, { 0, 25 }, 1, { 0, -25 }, 1, false },
        TransitionCase {
            "moveInFromLeft", TransitionType::MoveIn, TransitionSubtype::FromLeft, { -50, 0 }, 1, {}, 1, false },
        TransitionCase {
            "revealFromRight", TransitionType::Reveal, TransitionSubtype::FromRight, {}, 1, { -50, 0 }, 1, true },
        TransitionCase {
            "revealFromBottom", TransitionType::Reveal, TransitionSubtype::FromBottom, {}, 1, { 0, -25 }, 1, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
