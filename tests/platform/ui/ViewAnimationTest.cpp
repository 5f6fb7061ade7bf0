/*
 * Checks view animations against a clock moved by hand, comparing the model value, which changes
 * at once, with the presentation state, which shows the value on its way. The fixture supplies a
 * 20 by 20 view centred at (10, 10), and times are given in seconds from kStart. Completions are
 * recorded as text and arrive when the main run loop runs, so tests choose between moving the
 * clock alone and running the loop. Animations, run loop and application are shared by the process
 * and are reset after each test.
 */
#include "platform/ui/ViewAnimation.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class ViewAnimationTest : public testing::Test {
protected:
    // The fixture's members are built before this runs and destroyed after TearDown, so the resets
    // at both ends happen with the manual clock in place.
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override
    {
        Layer::resetAnimations();
        ViewAnimation::reset();
        RunLoop::main().reset();
        Application::reset();
    }
    // Runs the loop up to the given moment, so completions and other loop work that fall due are
    // delivered.
    void runTo(double seconds) { RunLoop::main().runUntilDate(kStart + seconds); }
    // Moves the clock only. The loop does not run, so what is shown changes but no completion is
    // delivered.
    void at(double seconds) { clock.advanceTo(kStart + seconds); }
    // The position is the centre of the view, not its left edge: 10 at the start.
    float shownX() const { return view->layer().presentationState().position.x; }

    static constexpr double kStart = 50;
    // Has to be declared before the override, which refers to it, and before the view, so that the
    // view is created under the manual clock.
    ManualClock clock { kStart };
    Clock::ScopedOverride useClock { clock };
    Ref<View> view = View::viewWithFrame(Rect::make(0, 0, 20, 20)); // centre (10, 10)
};

// Records completions as "<name> finished" or "<name> stopped".
ViewAnimation::Completion recordInto(std::vector<std::string>& trace, std::string name)
{
    // The name is copied but the trace is held by reference, so the vector must outlive the
    // callback.
    return [&trace, name](bool finished) { trace.push_back(name + (finished ? " finished" : " stopped")); };
}

TEST_F(ViewAnimationTest, BlockMovesWhatIsShownWhileTheModelTakesTheNewValue)
{
    std::vector<std::string> trace;
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0, ViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({ 110, 10 });
            view->setAlpha(0);
        },
        recordInto(trace, "move"));
    // Read before the clock has moved: the model already has the final value.
    EXPECT_EQ(view->center(), (Point { 110, 10 }));
    at(0.25);
    // A quarter of the way from 10 to 110 on a linear curve: 10 + 0.25 * 100 = 35. The opacity
    // falls from 1 to 0.75 in the same time.
    EXPECT_NEAR(shownX(), 35, 1e-3);
    EXPECT_NEAR(view->layer().presentationState().opacity, 0.75f, 1e-4);
    EXPECT_TRUE(ViewAnimation::areAnimationsRunningOnView(*view));
    runTo(3);
    EXPECT_EQ(trace, std::vector<std::string> { "move finished" }) << "one completion for both values";
    EXPECT_FALSE(ViewAnimation::areAnimationsRunningOnView(*view));
    EXPECT_NEAR(shownX(), 110, 1e-3);
}

// A second animation of the same value while the first runs.
struct InterruptCase {
    const char* name;
    uint32_t options;
    float startOfSecond; // where the second animation starts (x)
};

class ViewAnimationInterrupts : public ViewAnimationTest, public testing::WithParamInterface<InterruptCase> { };

TEST_P(ViewAnimationInterrupts, TheReplacedRunCompletesOnceUnfinished)
{
    const InterruptCase& c = GetParam();
    std::vector<std::string> trace;
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0, ViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({ 110, 10 });
        },
        recordInto(trace, "first"));
    runTo(0.5);
    // At 0.5 s the first run shows 10 + 0.5 * 100 = 60 while its model is already 110. Without the
    // option the second run starts from 110, with a jump; with BeginFromCurrentState it goes on
    // from 60.
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0, c.options | ViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({ 210, 10 });
        },
        recordInto(trace, "second"));
    // The clock has not moved since the second call, so this is the very start of the new run.
    EXPECT_NEAR(shownX(), c.startOfSecond, 1e-3) << c.name;
    runTo(5);
    // The replaced run reports false, and does so once, ahead of the second run's completion.
    EXPECT_EQ(trace, (std::vector<std::string> { "first stopped", "second finished" })) << c.name;
}

INSTANTIATE_TEST_SUITE_P(ViewAnimation, ViewAnimationInterrupts,
    testing::Values(InterruptCase { "fromTheOldModelValue", 0, 110 },
        InterruptCase { "fromTheCurrentState", ViewAnimationOptionBeginFromCurrentState, 60 }),
    [](const auto& info) { return std::string(info.param.name); });

class StopRecorder : public Object {
public:
    std::vector<std::string> calls;
    void willStart(const std::string& id, void* context)
    {
        // The context is only compared by address. The test passes the address of this vector, so
        // the word "context" shows that the pointer came through unchanged.
        calls.push_back("start " + id + (context == &calls ? " context" : ""));
    }
    void didStop(const std::string& id, bool finished, void* context)
    {
        calls.push_back("stop " + id + (finished ? " finished" : " stopped") + (context == &calls ? " context" : ""));
    }
};

TEST_F(ViewAnimationTest, BeginCommitCallsTheDelegateOnceWithNameAndContext)
{
    auto recorder = makeRef<StopRecorder>();
    // The settings that follow apply to the block opened here, and the view must be changed before
    // commitAnimations closes it.
    ViewAnimation::beginAnimations_context("slide", &recorder->calls);
    ViewAnimation::setAnimationDuration(0.5);
    ViewAnimation::setAnimationDelay(1.0);
    ViewAnimation::setAnimationCurve(ViewAnimationCurve::Keyboard);
    ViewAnimation::setAnimationDelegate(recorder.get());
    ViewAnimation::setAnimationWillStartSelector(&StopRecorder::willStart);
    ViewAnimation::setAnimationDidStopSelector(&StopRecorder::didStop);
    // Changes two animated values at once: the centre goes from (10, 10) to (110, 20) and the
    // height from 20 to 40. The delegate is still told only once.
    view->setFrame(Rect::make(100, 0, 20, 40));
    ViewAnimation::commitAnimations();

    at(0.5);
    EXPECT_NEAR(shownX(), 10, 1e-3) << "the delay shows the old value";
    EXPECT_NEAR(view->layer().presentationState().bounds.size.height, 20, 1e-3);
    // The delay takes 1.0 s, so 0.25 s of the 0.5 s duration have passed: the curve is read at 0.5
    // and scaled by the 100 points of travel.
    runTo(1.25);
    EXPECT_EQ(recorder->calls, std::vector<std::string> { "start slide context" });
    EXPECT_NEAR(shownX(), 10 + 100 * TimingFunction::keyboard().valueAt(0.5f), 1e-2);
    runTo(4);
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start slide context", "stop slide finished context" }));
}

TEST_F(ViewAnimationTest, NothingToAnimateStillCompletesOnceOnTheNextPass)
{
    std::vector<std::string> trace;
    // Four ways to have nothing to run: no duration, no change, animations switched off, and a
    // transition of zero length.
    ViewAnimation::animateWithDuration_animations_completion(
        0, [&] { view->setAlpha(0.5f); }, recordInto(trace, "zero"));
    ViewAnimation::animateWithDuration_animations_completion(
        1, [] {}, recordInto(trace, "empty"));
    ViewAnimation::setAnimationsEnabled(false);
    ViewAnimation::animateWithDuration_animations_completion(
        1, [&] { view->setAlpha(0.2f); }, recordInto(trace, "off"));
    // Switched on again before the transition, so that its zero duration is what is tested there.
    ViewAnimation::setAnimationsEnabled(true);
    ViewAnimation::transitionWithView_duration_options_animations_completion(
        *view, 0, ViewAnimationOptionTransitionCrossDissolve, [] {}, recordInto(trace, "transition"));
    EXPECT_TRUE(trace.empty()) << "never from inside the call";
    EXPECT_FALSE(ViewAnimation::areAnimationsRunningOnView(*view));
    // A single pass delivers the four completions in the order of the calls, each as finished.
    RunLoop::main().runOnce();
    EXPECT_EQ(
        trace, (std::vector<std::string> { "zero finished", "empty finished", "off finished", "transition finished" }));
    // Runs past the one-second durations to show that no completion comes a second time.
    runTo(3);
    EXPECT_EQ(trace.size(), 4u);
}

TEST_F(ViewAnimationTest, RepeatingAutoreversingRunStopsUnfinishedWhenRemoved)
{
    std::vector<std::string> trace;
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0,
        ViewAnimationOptionRepeat | ViewAnimationOptionAutoreverse | ViewAnimationOptionCurveLinear
            | ViewAnimationOptionAllowUserInteraction,
        [&] {
            view->setCenter({ 110, 10 });
        },
        recordInto(trace, "pulse"));
    // The first second goes from 10 to 110 and the next one back, so at 1.5 s the view is at 110 -
    // 50 = 60.
    at(1.5);
    EXPECT_NEAR(shownX(), 60, 1e-3) << "half way back";
    runTo(30);
    EXPECT_TRUE(trace.empty()) << "a repeating run never ends by itself";
    // Removal is the only end such a run has here, and it counts as unfinished. The completion is
    // read after the loop has run again.
    view->layer().removeAllAnimations();
    runTo(31);
    EXPECT_EQ(trace, std::vector<std::string> { "pulse stopped" });
}

TEST_F(ViewAnimationTest, CrossDissolveTransitionFadesTheSwappedSubviews)
{
    auto oldView = View::viewWithFrame(Rect::make(0, 0, 10, 10));
    auto newView = View::viewWithFrame(Rect::make(0, 0, 10, 10));
    view->addSubview(*oldView);
    // Puts the start of the transition at 0.1 s, so the check at 0.35 s is a quarter of the way
    // through: the new view is at 0.25 and the old one at 0.75.
    runTo(0.1);
    std::vector<std::string> trace;
    ViewAnimation::transitionFromView_toView_duration_options_completion(*oldView, *newView, 1.0,
        ViewAnimationOptionTransitionCrossDissolve | ViewAnimationOptionCurveLinear, recordInto(trace, "swap"));
    // The swap in the view tree happens within the call. The old view has no superview from then
    // on and is shown fading only through the layer's list of leaving views.
    EXPECT_EQ(newView->superview(), view.get());
    EXPECT_EQ(oldView->superview(), nullptr);
    runTo(0.35);
    EXPECT_TRUE(trace.empty()) << "the completion waits for the dissolve";
    EXPECT_NEAR(view->layer().effectForSubview(*newView).opacity, 0.25f, 1e-3);
    auto leaving = view->layer().leavingViews();
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_NEAR(leaving[0].effect.opacity, 0.75f, 1e-3);
    runTo(3);
    EXPECT_EQ(trace, std::vector<std::string> { "swap finished" });
}

TEST_F(ViewAnimationTest, TransitionWithoutAnEffectAnimatesItsChangesAndCompletesAtTheirEnd)
{
    std::vector<std::string> trace;
    // The options name no transition effect, so the change of bounds itself is animated: half of 3
    // s brings the origin from 0 to 45. The completion waits for that animation, not for the next
    // pass.
    ViewAnimation::transitionWithView_duration_options_animations_completion(
        *view, 3.0, ViewAnimationOptionAllowUserInteraction | ViewAnimationOptionCurveLinear,
        [&] { view->setBounds(Rect::make(0, 90, 20, 20)); }, recordInto(trace, "scroll"));
    runTo(1.5);
    EXPECT_TRUE(trace.empty());
    EXPECT_NEAR(view->layer().presentationState().bounds.origin.y, 45, 1e-3);
    runTo(4);
    EXPECT_EQ(trace, std::vector<std::string> { "scroll finished" });
}

TEST_F(ViewAnimationTest, AnimatedViewsTakeTouchesOnlyWhenTheRunAllowsIt)
{
    auto container = View::viewWithFrame(Rect::make(0, 0, 200, 200));
    auto other = View::viewWithFrame(Rect::make(100, 100, 20, 20));
    container->addSubview(*view);
    container->addSubview(*other);
    // Run without AllowUserInteraction, in contrast to the other view's run below.
    ViewAnimation::animateWithDuration_animations(1.0, [&] { view->setAlpha(0.5f); });
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0, ViewAnimationOptionAllowUserInteraction, [&] { other->setAlpha(0.5f); }, nullptr);
    EXPECT_EQ(container->hitTest_withEvent({ 5, 5 }, nullptr), container.get()) << "passes over the moving view";
    EXPECT_EQ(container->hitTest_withEvent({ 105, 105 }, nullptr), other.get());
    runTo(2);
    // The run is over and the view takes touches again. Its alpha ends at 0.5 because a fully
    // transparent view would be passed over anyway.
    EXPECT_EQ(container->hitTest_withEvent({ 5, 5 }, nullptr), view.get());
}

// A completion holding the view it animates keeps itself alive until the animation ends: the
// reset lets both go, untold, whether the run was a transition, a block or still to start.
TEST_F(ViewAnimationTest, TheResetLetsGoOfRunningAnimationsAndWhatTheirCompletionsHold)
{
    std::vector<std::string> trace;
    std::vector<Weak<View>> animated;
    // Kind 0 is a transition, kind 1 a block that starts at once, and kind 2 a block with a delay
    // of 5 s, which has not started when the reset comes.
    for (int kind = 0; kind < 3; ++kind) {
        Ref<View> moving = View::viewWithFrame(Rect::make(0, 0, 20, 20));
        animated.emplace_back(moving);
        // Copies the Ref, so the view lives on in its completion after this iteration's own Ref is
        // gone. The change block below refers to the local instead and must have run before the
        // iteration ends.
        auto completion = [moving, &trace](bool) { trace.push_back("told"); };
        auto animations = [&] { moving->setCenter({ 300, 10 }); };
        if (kind == 0)
            ViewAnimation::transitionWithView_duration_options_animations_completion(
                *moving, 2, ViewAnimationOptionTransitionCrossDissolve, animations, completion);
        else
            ViewAnimation::animateWithDuration_delay_options_animations_completion(
                2, kind == 2 ? 5 : 0, ViewAnimationOptionCurveLinear, animations, completion);
    }
    // Moves the clock and steps the animations directly, without a pass of the run loop.
    at(0.5);
    Layer::processAnimations();
    for (const Weak<View>& view : animated)
        EXPECT_FALSE(view.expired()) << "held by its own completion while it runs";

    Layer::resetAnimations();
    ViewAnimation::reset();
    for (const Weak<View>& view : animated)
        EXPECT_TRUE(view.expired());
    // Later than the last possible end, which is 5 + 2 = 7 s for the delayed block.
    runTo(10);
    EXPECT_TRUE(trace.empty()) << "a dropped animation tells no one";
}

TEST_F(ViewAnimationTest, TransactionWithActionsDisabledChangesAtOnce)
{
    std::vector<std::string> trace;
    ViewAnimation::animateWithDuration_animations_completion(
        1.0,
        [&] {
            // The inner transaction wins over the animation block around it: the transform is
            // applied at once and adds no animation to the layer. The block's completion still
            // comes on the next pass, as finished.
            Transaction::begin();
            Transaction::setDisableActions(true);
            view->setTransform(AffineTransform::scale(0.5f, 0.5f));
            Transaction::commit();
        },
        recordInto(trace, "none"));
    EXPECT_TRUE(view->layer().animationKeys().empty());
    EXPECT_EQ(view->layer().presentationState().transform, AffineTransform::scale(0.5f, 0.5f));
    RunLoop::main().runOnce();
    EXPECT_EQ(trace, std::vector<std::string> { "none finished" });

    // Without begin: the setting holds to the end of this run-loop pass.
    RunLoop::main().perform([&] {
        // Set from inside a loop pass with no transaction open, so it also covers the animation
        // call made later in the same pass.
        Transaction::setDisableActions(true);
        EXPECT_FALSE(Transaction::isOpen());
        ViewAnimation::animateWithDuration_animations(1.0, [&] { view->setAlpha(0.1f); });
    });
    RunLoop::main().runOnce();
    // The end of the pass has cleared the setting, so the next change is animated again.
    EXPECT_FALSE(Transaction::disableActions());
    ViewAnimation::animateWithDuration_animations(1.0, [&] { view->setAlpha(0.9f); });
    EXPECT_EQ(view->layer().animationKeys(), std::vector<std::string> { "opacity" }) << "only the later change";
}

} // namespace
