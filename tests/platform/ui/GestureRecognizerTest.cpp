#include "platform/ui/GestureRecognizer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureArbiter.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace platform;

namespace {

// One trace for the views, the recognisers' actions and their delegates, in order.
using GestureTrace = std::shared_ptr<std::string>;

class TracingView : public View {
public:
    TracingView(const Rect& frame, GestureTrace trace)
        : View(frame)
        , m_trace(std::move(trace))
    {
        setMultipleTouchEnabled(true);
    }
    void touchesBegan_withEvent(const TouchSet& t, Event*) override { record("began", t); }
    void touchesMoved_withEvent(const TouchSet& t, Event*) override { record("moved", t); }
    void touchesEnded_withEvent(const TouchSet& t, Event*) override { record("ended", t); }
    void touchesCancelled_withEvent(const TouchSet& t, Event*) override { record("cancelled", t); }

private:
    void record(const char* phase, const TouchSet& touches)
    {
        *m_trace
            += std::string("view:") + phase + (touches.size() > 1 ? "x" + std::to_string(touches.size()) : "") + " ";
    }
    GestureTrace m_trace;
};

// Target and delegate of every recogniser of a test; names them in the trace.
class GestureWatcher : public Object, public GestureRecognizerDelegate {
public:
    explicit GestureWatcher(GestureTrace trace)
        : m_trace(std::move(trace))
    {
    }
    template <typename R> Ref<R> make(const std::string& name, View& view)
    {
        auto recognizer = makeRef<R>();
        recognizer->addTarget_action(*this, &GestureWatcher::handle);
        recognizer->setDelegate(this);
        view.addGestureRecognizer(*recognizer);
        names[recognizer.get()] = name;
        return recognizer;
    }
    void handle(GestureRecognizer& recognizer)
    {
        *m_trace += names[&recognizer] + ":" + describeGestureRecognizerState(recognizer.state()) + " ";
        if (onAction)
            onAction(recognizer);
    }

    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override
    {
        return !shouldBegin || shouldBegin(recognizer);
    }
    bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, Touch& touch) override
    {
        return !shouldReceive || shouldReceive(recognizer, touch);
    }
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        GestureRecognizer& a, GestureRecognizer& b) override
    {
        return simultaneous && simultaneous(a, b);
    }

    std::map<const GestureRecognizer*, std::string> names;
    std::function<void(GestureRecognizer&)> onAction;
    std::function<bool(GestureRecognizer&)> shouldBegin;
    std::function<bool(GestureRecognizer&, Touch&)> shouldReceive;
    std::function<bool(GestureRecognizer&, GestureRecognizer&)> simultaneous;

private:
    GestureTrace m_trace;
};

// A window of 480 x 320 with one view over it, touch scripts played in virtual time.
class GestureTest : public testing::Test {
protected:
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override
    {
        RunLoop::main().reset();
        Application::reset();
    }

    // Plays the script, letting the clock reach each moment first so that timers due
    // before a touch fire before it; then runs on to `until`.
    void play(const std::string& text, double until = 0)
    {
        auto script = TouchScript::parse(text, "gesture.touches");
        ASSERT_TRUE(script) << script.error().description();
        for (const TouchScript::Step& step : script->steps()) {
            RunLoop::main().runUntilDate(step.time);
            script->playUntil(step.time, *window);
        }
        if (until > clock.now())
            RunLoop::main().runUntilDate(until);
    }

    ManualClock clock;
    Clock::ScopedOverride clockOverride { clock };
    GestureTrace trace = std::make_shared<std::string>();
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    Ref<TracingView> view = makeRef<TracingView>(Rect::make(0, 0, 480, 320), trace);
    Ref<GestureWatcher> watcher = makeRef<GestureWatcher>(trace);

    GestureTest() { window->addSubview(*view); }
};

struct StateCase {
    const char* name;
    std::function<Ref<GestureRecognizer>(GestureWatcher&, View&)> make;
    const char* script;
    const char* actions; // the states the actions saw
    GestureRecognizerState last;
};

Ref<GestureRecognizer> makeTap(GestureWatcher& w, View& v)
{
    return w.make<TapGestureRecognizer>("tap", v);
}

Ref<GestureRecognizer> makeOneFingerPan(GestureWatcher& w, View& v)
{
    auto pan = w.make<PanGestureRecognizer>("pan", v);
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    return pan;
}

Ref<GestureRecognizer> makeTwoFingerPan(GestureWatcher& w, View& v)
{
    auto pan = w.make<PanGestureRecognizer>("pan", v);
    pan->setMinimumNumberOfTouches(2);
    return pan;
}

Ref<GestureRecognizer> makeLongPress(GestureWatcher& w, View& v)
{
    auto press = w.make<LongPressGestureRecognizer>("press", v);
    press->setMinimumPressDuration(0.25);
    return press;
}

Ref<GestureRecognizer> makePinch(GestureWatcher& w, View& v)
{
    return w.make<PinchGestureRecognizer>("pinch", v);
}

Ref<GestureRecognizer> makeSwipeDown(GestureWatcher& w, View& v)
{
    auto swipe = w.make<SwipeGestureRecognizer>("swipe", v);
    swipe->setNumberOfTouchesRequired(2);
    swipe->setDirection(SwipeGestureRecognizerDirectionDown);
    return swipe;
}

using S = GestureRecognizerState;

const StateCase kStateCases[] = {
    { "tap", makeTap, "0 down 1 100 100\n0.1 up 1 104 103", "tap:ended ", S::Ended },
    { "tap that moved away", makeTap, "0 down 1 100 100\n0.05 move 1 115 100\n0.1 up 1 115 100", "", S::Failed },
    { "tap of two fingers", makeTap, "0 down 1 100 100\n0 down 2 150 100\n0.1 up 1 100 100\n0.1 up 2 150 100", "",
        S::Failed },
    { "cancelled tap", makeTap, "0 down 1 100 100\n0.1 cancel 1 100 100", "", S::Failed },
    { "pan", makeOneFingerPan,
        "0 down 1 100 100\n0.05 move 1 105 100\n0.1 move 1 115 100\n0.15 move 1 130 100\n0.2 up 1 130 100",
        "pan:began pan:changed pan:ended ", S::Ended },
    { "pan within the hysteresis", makeOneFingerPan, "0 down 1 100 100\n0.05 move 1 108 100\n0.1 up 1 108 100", "",
        S::Failed },
    { "pan cancelled", makeOneFingerPan, "0 down 1 100 100\n0.05 move 1 120 100\n0.1 cancel 1 120 100",
        "pan:began pan:cancelled ", S::Cancelled },
    // The second finger is beyond the maximum: ignored, the first still pans and ends the gesture.
    { "pan with a finger too many", makeOneFingerPan,
        "0 down 1 100 100\n0.05 down 2 300 100\n0.1 move 1 120 100\n0.1 move 2 320 100\n0.15 up 1 120 100\n0.2 up 2 "
        "320 100",
        "pan:began pan:ended ", S::Ended },
    { "two-finger pan with one finger", makeTwoFingerPan, "0 down 1 100 100\n0.1 move 1 140 100\n0.2 up 1 140 100", "",
        S::Failed },
    { "two-finger pan", makeTwoFingerPan,
        "0 down 1 100 100\n0 down 2 140 100\n0.1 move 1 100 130\n0.1 move 2 140 130\n0.2 up 1 100 130\n0.2 up 2 140 "
        "130",
        "pan:began pan:ended ", S::Ended },
    { "long press", makeLongPress, "0 down 1 100 100\n0.3 move 1 104 100\n0.4 up 1 104 100",
        "press:began press:changed press:ended ", S::Ended },
    { "press lifted early", makeLongPress, "0 down 1 100 100\n0.2 up 1 100 100", "", S::Failed },
    { "press that moved", makeLongPress, "0 down 1 100 100\n0.1 move 1 120 100\n0.5 up 1 120 100", "", S::Failed },
    { "pinch", makePinch,
        "0 down 1 100 100\n0 down 2 200 100\n0.1 move 1 90 100\n0.1 move 2 210 100\n0.2 move 1 80 100\n0.3 up 1 80 "
        "100\n"
        "0.3 up 2 210 100",
        "pinch:began pinch:changed pinch:ended ", S::Ended },
    { "pinch of one finger", makePinch, "0 down 1 100 100\n0.1 move 1 150 100\n0.2 up 1 150 100", "", S::Failed },
    { "two-finger swipe down", makeSwipeDown,
        "0 down 1 100 100\n0 down 2 150 100\n0.1 move 1 100 130\n0.1 move 2 150 130\n0.2 move 1 102 170\n"
        "0.2 move 2 152 170\n0.3 up 1 102 170\n0.3 up 2 152 170",
        "swipe:ended ", S::Ended },
    { "swipe the wrong way", makeSwipeDown,
        "0 down 1 100 200\n0 down 2 150 200\n0.1 move 1 100 120\n0.1 move 2 150 120\n0.2 up 1 100 120\n0.2 up 2 150 "
        "120",
        "", S::Failed },
    { "swipe too slow", makeSwipeDown,
        "0 down 1 100 100\n0 down 2 150 100\n0.4 move 1 100 130\n0.4 move 2 150 130\n0.7 move 1 100 170\n"
        "0.7 move 2 150 170\n0.8 up 1 100 170\n0.8 up 2 150 170",
        "", S::Failed },
    { "swipe of one finger", makeSwipeDown, "0 down 1 100 100\n0.1 move 1 100 200\n0.2 up 1 100 200", "", S::Failed },
};

class GestureStates : public GestureTest, public testing::WithParamInterface<StateCase> { };

TEST_P(GestureStates, FollowScriptedTouches)
{
    const StateCase& c = GetParam();
    Ref<GestureRecognizer> recognizer = c.make(*watcher, *view);
    play(c.script, 2);
    // The view's own touches are left out: only the actions are compared.
    std::string actions;
    for (size_t at = 0; at < trace->size();) {
        size_t end = trace->find(' ', at);
        std::string word = trace->substr(at, end - at + 1);
        if (word.rfind("view:", 0) != 0)
            actions += word;
        at = end + 1;
    }
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(recognizer->state(), c.last) << describeGestureRecognizerState(recognizer->state());
    EXPECT_EQ(window->gestureArbiter().followedTouchCount(), 0u);
    EXPECT_EQ(recognizer->numberOfTouches(), 0u) << "touches kept after they lifted";
}

INSTANTIATE_TEST_SUITE_P(Gestures, GestureStates, testing::ValuesIn(kStateCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST_F(GestureTest, APanThatBeginsFailsAPendingTapAndCancelsTheViewsTouch)
{
    auto tap = watcher->make<TapGestureRecognizer>("tap", *view);
    auto pan = watcher->make<PanGestureRecognizer>("pan", *view);
    play("0 down 1 100 100\n0.05 move 1 104 100\n0.1 move 1 125 100\n0.15 move 1 140 100\n0.2 up 1 140 100");
    // The view had the touch until the pan took it; it hears nothing after the cancel.
    EXPECT_EQ(*trace, "view:began view:moved view:cancelled pan:began pan:changed pan:ended ");
    EXPECT_EQ(tap->state(), GestureRecognizerState::Failed);
}

TEST_F(GestureTest, ARecognisedTapLeavesTheViewACancelUnlessItLetsTheViewKeepItsTouches)
{
    auto tap = watcher->make<TapGestureRecognizer>("tap", *view);
    play("0 down 1 100 100\n0.1 up 1 100 100");
    EXPECT_EQ(*trace, "view:began view:cancelled tap:ended ");

    trace->clear();
    tap->setCancelsTouchesInView(false);
    play("0.2 down 1 100 100\n0.3 up 1 100 100");
    EXPECT_EQ(*trace, "view:began tap:ended view:ended ");
}

TEST_F(GestureTest, TheDelegateDecidesWhatBeginsWhatIsSeenAndWhatRunsTogether)
{
    auto press = watcher->make<LongPressGestureRecognizer>("press", *view);
    press->setMinimumPressDuration(0.25);
    auto pan = watcher->make<PanGestureRecognizer>("pan", *view);
    auto tap = watcher->make<TapGestureRecognizer>("tap", *view);
    const char* holdThenDrag = "0 down 1 100 100\n0.3 move 1 130 100\n0.4 up 1 130 100";

    // A long press in progress keeps the pan from beginning.
    play(holdThenDrag);
    EXPECT_EQ(*trace, "view:began view:cancelled press:began press:changed press:ended ");
    EXPECT_EQ(pan->state(), GestureRecognizerState::Failed);

    // Allowed together, both run over the same finger.
    trace->clear();
    watcher->simultaneous = [&](GestureRecognizer& a, GestureRecognizer& b) {
        return (&a == press.get() && &b == pan.get()) || (&a == pan.get() && &b == press.get());
    };
    play("1 down 1 100 100\n1.3 move 1 130 100\n1.4 up 1 130 100");
    EXPECT_EQ(*trace, "view:began view:cancelled press:began press:changed pan:began press:ended pan:ended ");

    // A recogniser that may not begin fails, leaving the finger to the others.
    trace->clear();
    watcher->shouldBegin = [&](GestureRecognizer& r) { return &r != press.get(); };
    play("2 down 1 100 100\n2.3 move 1 130 100\n2.4 up 1 130 100");
    EXPECT_EQ(*trace, "view:began view:cancelled pan:began pan:ended ");
    EXPECT_EQ(press->state(), GestureRecognizerState::Failed);

    // A touch the delegate keeps from every recogniser goes to the view alone.
    trace->clear();
    int asked = 0;
    watcher->shouldReceive = [&](GestureRecognizer&, Touch&) { return ++asked, false; };
    play("3 down 1 100 100\n3.1 up 1 100 100");
    EXPECT_EQ(*trace, "view:began view:ended ");
    EXPECT_EQ(asked, 3) << "asked once per recogniser for the new touch";
    EXPECT_EQ(tap->state(), GestureRecognizerState::Possible);
}

TEST_F(GestureTest, DisablingCancelsTheGestureInProgressAndItStaysOutOfThoseTouches)
{
    auto pan = watcher->make<PanGestureRecognizer>("pan", *view);
    watcher->onAction = [&](GestureRecognizer& r) {
        if (r.state() == GestureRecognizerState::Changed)
            r.setEnabled(false);
    };
    play("0 down 1 100 100\n0.1 move 1 120 100\n0.2 move 1 130 100\n0.3 move 1 140 100\n0.4 up 1 140 100");
    EXPECT_EQ(*trace, "view:began view:cancelled pan:began pan:changed pan:cancelled ");
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
    EXPECT_EQ(pan->numberOfTouches(), 0u);

    // Enabled again, it takes the next finger.
    trace->clear();
    watcher->onAction = nullptr;
    pan->setEnabled(true);
    play("1 down 1 100 100\n1.1 move 1 120 100\n1.2 up 1 120 100");
    EXPECT_EQ(*trace, "view:began view:cancelled pan:began pan:ended ");

    // A pending long press disabled before its time never begins.
    trace->clear();
    auto press = watcher->make<LongPressGestureRecognizer>("press", *view);
    play("2 down 1 300 100");
    press->setEnabled(false);
    play("2.5 up 1 300 100");
    EXPECT_EQ(*trace, "view:began view:ended ");
}

TEST_F(GestureTest, LongPressBeginsAtItsMinimumDurationInVirtualTime)
{
    auto press = watcher->make<LongPressGestureRecognizer>("press", *view);
    press->setMinimumPressDuration(0.25);
    play("0 down 1 100 100", 0.2499);
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);
    EXPECT_EQ(*trace, "view:began ");
    RunLoop::main().runUntilDate(0.25);
    // Begun by its timer, between two events: the view's touch is cancelled at once.
    EXPECT_EQ(press->state(), GestureRecognizerState::Began);
    EXPECT_EQ(*trace, "view:began view:cancelled press:began ");
    EXPECT_EQ(press->locationInView(view.get()).x, 100);
    play("0.5 up 1 100 100");
    EXPECT_EQ(*trace, "view:began view:cancelled press:began press:ended ");
}

TEST_F(GestureTest, PinchScaleFollowsTheFingersAndCountsFromTheScaleSet)
{
    auto pinch = watcher->make<PinchGestureRecognizer>("pinch", *view);
    std::vector<float> scales;
    watcher->onAction = [&](GestureRecognizer&) {
        scales.push_back(pinch->scale());
        if (scales.size() == 2)
            pinch->setScale(1); // as a zooming layer does after applying the step
    };
    play("0 down 1 100 100\n0 down 2 200 100\n"
         "0.1 move 1 75 100\n0.1 move 2 225 100\n" // 150 apart: began at 1.5
         "0.2 move 1 50 100\n0.2 move 2 250 100\n" // 200 apart: 2, then set back to 1
         "0.3 move 1 25 100\n0.3 move 2 275 100\n" // 250 apart: 1.25 of the 200
         "0.4 up 1 25 100\n0.4 up 2 275 100");
    ASSERT_EQ(scales.size(), 4u);
    EXPECT_FLOAT_EQ(scales[0], 1.5f);
    EXPECT_FLOAT_EQ(scales[1], 2.0f);
    EXPECT_FLOAT_EQ(scales[2], 1.25f);
    EXPECT_FLOAT_EQ(scales[3], 1.25f);
    EXPECT_GT(pinch->velocity(), 0);
    EXPECT_EQ(pinch->state(), GestureRecognizerState::Ended);
}

TEST_F(GestureTest, PanTranslationAndVelocityAreInTheAskingViewsCoordinates)
{
    auto zoomed = makeRef<TracingView>(Rect::make(0, 0, 200, 200), trace);
    zoomed->setTransform(AffineTransform::scale(2, 2)); // its points are twice as big on screen
    view->addSubview(*zoomed);
    auto pan = watcher->make<PanGestureRecognizer>("pan", *view);
    Point translation, velocity, velocityZoomed;
    watcher->onAction = [&](GestureRecognizer&) {
        translation = pan->translationInView(view.get());
        velocity = pan->velocityInView(view.get());
        velocityZoomed = pan->velocityInView(zoomed.get());
    };
    // Two points a frame to the right at 60 frames a second.
    std::string script = "0 down 1 100 100\n";
    for (int frame = 1; frame <= 12; ++frame)
        script += std::to_string(frame / 60.0) + " move 1 " + std::to_string(100 + 2 * frame) + " 100\n";
    play(script);
    EXPECT_FLOAT_EQ(translation.x, 24);
    EXPECT_FLOAT_EQ(translation.y, 0);
    EXPECT_NEAR(velocity.x, 120, 0.5);
    EXPECT_NEAR(velocityZoomed.x, 60, 0.5);
    EXPECT_EQ(pan->translationInView(zoomed.get()).x, 12);

    pan->setTranslation_inView({ 0, 0 }, view.get());
    play("0.3 move 1 130 110");
    EXPECT_FLOAT_EQ(translation.x, 6);
    EXPECT_FLOAT_EQ(translation.y, 10);
}

TEST_F(GestureTest, RecognizersOfSuperviewsSeeTouchesOnSubviewsAndActionTargetsCanBeRemoved)
{
    auto child = makeRef<TracingView>(Rect::make(50, 50, 100, 100), trace);
    view->addSubview(*child);
    auto tap = watcher->make<TapGestureRecognizer>("tap", *window);
    play("0 down 1 80 80\n0.1 up 1 80 80");
    EXPECT_EQ(*trace, "view:began view:cancelled tap:ended ");
    EXPECT_EQ(tap->locationInView(child.get()).x, 30);

    trace->clear();
    tap->removeTarget_action(*watcher, &GestureWatcher::handle);
    EXPECT_EQ(tap->targetCount(), 0u);
    play("0.2 down 1 80 80\n0.3 up 1 80 80");
    EXPECT_EQ(*trace, "view:began view:cancelled ");

    // Taken off its view, it sees nothing more.
    trace->clear();
    window->removeGestureRecognizer(*tap);
    EXPECT_EQ(tap->view(), nullptr);
    play("0.4 down 1 80 80\n0.5 up 1 80 80");
    EXPECT_EQ(*trace, "view:began view:ended ");
}

TEST_F(GestureTest, AWindowDroppedMidGestureTakesItsViewsAndRecognizersWithIt)
{
    Weak<View> lostView;
    Weak<GestureRecognizer> lostPan;
    {
        auto local = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        auto surface = makeRef<TracingView>(Rect::make(0, 0, 480, 320), trace);
        local->addSubview(*surface);
        auto pan = watcher->make<PanGestureRecognizer>("pan", *surface);
        auto script = TouchScript::parse("0 down 1 100 100\n0.1 move 1 130 100", "dropped.touches");
        ASSERT_TRUE(script);
        script->playUntil(1, *local);
        EXPECT_EQ(pan->state(), GestureRecognizerState::Began);
        lostView = Weak<View>(surface.get());
        lostPan = Weak<GestureRecognizer>(pan.get());
        Application::reset(); // the application lets go of its windows
    }
    EXPECT_TRUE(lostView.expired()) << "a recogniser's touches kept their view alive";
    EXPECT_TRUE(lostPan.expired());
}

} // namespace
