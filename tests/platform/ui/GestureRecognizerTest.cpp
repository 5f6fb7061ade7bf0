#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GestureArbiter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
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
        *m_trace += std::string("view:") + phase + (touches.size() > 1 ? "x" + std::to_string(touches.size()) : "")
            + " ";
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
    { "pan", makeOneFingerPan, "0 down 1 100 100\n0.05 move 1 105 100\n0.1 move 1 115 100\n0.15 move 1 130 100\n0.2 up 1 130 100",
        "pan:began pan:changed pan:ended ", S::Ended },
    { "pan within the hysteresis", makeOneFingerPan, "0 down 1 100 100\n0.05 move 1 108 100\n0.1 up 1 108 100", "",
        S::Failed },
    { "pan cancelled", makeOneFingerPan, "0 down 1 100 100\n0.05 move 1 120 100\n0.1 cancel 1 120 100",
        "pan:began pan:cancelled ", S::Cancelled },
    // The second finger is beyond the maximum: ignored, the first still pans and ends the gesture.
    { "pan with a finger too many", makeOneFingerPan,
        "0 down 1 100 100\n0.05 down 2 300 100\n0.1 move 1 120 100\n0.1 move 2 320 100\n0.15 up 1 120 100\n0.2 up 2 320 100",
        "pan:began pan:ended ", S::Ended },
    { "two-finger pan with one finger", makeTwoFingerPan, "0 down 1 100 100\n0.1 move 1 140 100\n0.2 up 1 140 100",
        "", S::Failed },
    { "two-finger pan", makeTwoFingerPan,
        "0 down 1 100 100\n0 down 2 140 100\n0.1 move 1 100 130\n0.1 move 2 140 130\n0.2 up 1 100 130\n0.2 up 2 140 130",
        "pan:began pan:ended ", S::Ended },
    { "long press", makeLongPress, "0 down 1 100 100\n0.3 move 1 104 100\n0.4 up 1 104 100",
        "press:began press:changed press:ended ", S::Ended },
    { "press lifted early", makeLongPress, "0 down 1 100 100\n0.2 up 1 100 100", "", S::Failed },
    { "press that moved", makeLongPress, "0 down 1 100 100\n0.1 move 1 120 100\n0.5 up 1 120 100", "", S::Failed },
    { "pinch", makePinch,
        "0 down 1 100 100\n0 down 2 200 100\n0.1 move 1 90 100\n0.1 move 2 210 100\n0.2 move 1 80 100\n0.3 up 1 80 100\n"
        "0.3 up 2 210 100",
        "pinch:began pinch:changed pinch:ended ", S::Ended },
    { "pinch of one finger", makePinch, "0 down 1 100 100\n0.1 move 1 150 100\n0.2 up 1 150 100", "", S::Failed },
    { "two-finger swipe down", makeSwipeDown,
        "0 down 1 100 100\n0 down 2 150 100\n0.1 move 1 100 130\n0.1 move 2 150 130\n0.2 move 1 102 170\n"
        "0.2 move 2 152 170\n0.3 up 1 102 170\n0.3 up 2 152 170",
        "swipe:ended ", S::Ended },
    { "swipe the wrong way", makeSwipeDown,
        "0 down 1 100 200\n0 down 2 150 200\n0.1 move 1 100 120\n0.1 move 2 150 120\n0.2 up 1 100 120\n0.2 up 2 150 120",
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

} // namespace
