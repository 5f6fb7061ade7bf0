/*
 * Feeds fingers into a window and checks which view gets each touch, in which phase and at which
 * point. A Screen stacks a button and a plain view on a full-size back view, and finger() pushes
 * one finger event through the window's handleFingers. The recording views append to one shared
 * string, so the text keeps the order of calls across views as well as within one. The tests then
 * compare that whole string, which makes an unexpected extra call fail as surely as a missing one.
 */
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace platform;

namespace {

// Writes "name phase (x, y)" for each touch it handles, in its own coordinates.
class RecordingView : public View {
public:
    RecordingView(std::string name, const Rect& frame, std::shared_ptr<std::string> trace)
        : View(frame)
        , m_name(std::move(name))
        , m_trace(std::move(trace))
    {
    }
    void touchesBegan_withEvent(const TouchSet& touches, Event*) override { record(touches); }
    void touchesMoved_withEvent(const TouchSet& touches, Event*) override { record(touches); }
    void touchesEnded_withEvent(const TouchSet& touches, Event*) override { record(touches); }
    void touchesCancelled_withEvent(const TouchSet& touches, Event*) override { record(touches); }

private:
    void record(const TouchSet& touches)
    {
        // The point is asked for relative to this view, so the numbers also tell who handled the
        // touch: a finger at (20, 20) in the window reads (10, 10) in the button, whose origin is
        // (10, 10), but (20, 20) in the back view.
        for (const Ref<Touch>& touch : touches) {
            Point p = touch->locationInView(this);
            *m_trace += m_name + " " + describeTouchPhase(touch->phase()) + " (" + std::to_string(int(p.x)) + ", "
                + std::to_string(int(p.y)) + ")\n";
        }
    }
    std::string m_name;
    std::shared_ptr<std::string> m_trace;
};

// A round button: only its inscribed circle takes touches.
class RoundView : public RecordingView {
public:
    using RecordingView::RecordingView;
    bool pointInside_withEvent(Point p, Event*) override
    {
        // The width alone gives the radius and both centre coordinates, so the frame has to be
        // square. Points exactly on the circle count as inside.
        float r = bounds().size.width / 2, dx = p.x - r, dy = p.y - r;
        return dx * dx + dy * dy <= r * r;
    }
};

struct Screen {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // recording views below copy this pointer.
    std::shared_ptr<std::string> trace = std::make_shared<std::string>();
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    Ref<RecordingView> back = makeRef<RecordingView>("back", Rect::make(0, 0, 480, 320), trace);
    Ref<RecordingView> button = makeRef<RecordingView>("button", Rect::make(10, 10, 100, 40), trace);
    Ref<View> plain = View::viewWithFrame(Rect::make(200, 10, 100, 100)); // hands its touches up

    Screen()
    {
        window->addSubview(*back);
        back->addSubview(*button);
        back->addSubview(*plain);
    }
    // Sends a batch of a single finger. A test that needs several fingers in one batch calls
    // handleFingers itself.
    void finger(int64_t id, TouchPhase phase, Point p, double t = 0) { window->handleFingers({ { id, phase, p } }, t); }
};

TEST(TouchDelivery, AFingerKeepsItsViewThroughAllFourPhases)
{
    Screen s;
    s.finger(1, TouchPhase::Began, { 20, 20 });
    s.finger(1, TouchPhase::Moved, { 300, 200 }); // far outside the button: still the button's
    s.finger(1, TouchPhase::Ended, { 300, 200 });
    s.finger(2, TouchPhase::Began, { 250, 50 }); // the plain view passes it to its superview
    // Finger 2 is still down here, so the cancel reaches the view that took it, at the finger's
    // last point.
    s.window->cancelAllTouches(1);
    EXPECT_EQ(*s.trace,
        "button began (10, 10)\n"
        "button moved (290, 190)\n"
        "button ended (290, 190)\n"
        "back began (250, 50)\n"
        "back cancelled (250, 50)\n");
    EXPECT_EQ(s.window->activeTouchCount(), 0u);
}

TEST(TouchDelivery, NonsenseFromTheSourceIsIgnored)
{
    Screen s;
    s.finger(5, TouchPhase::Moved, { 20, 20 }); // never came down
    s.finger(5, TouchPhase::Ended, { 20, 20 });
    s.finger(6, TouchPhase::Began, { 20, 20 });
    // The second Began neither reports anything nor disturbs the first one: the finger's Ended
    // still arrives at the button afterwards.
    s.finger(6, TouchPhase::Began, { 30, 30 }); // down twice
    s.finger(6, TouchPhase::Ended, { 20, 20 });
    EXPECT_EQ(*s.trace, "button began (10, 10)\nbutton ended (10, 10)\n");
}

struct HitRuleCase {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture and must reach the views
    // through the Screen they are given.
    void (*arrange)(Screen&);
    const char* expected; // the trace of one tap at (20, 20)
};

class TouchHitRules : public testing::TestWithParam<HitRuleCase> { };

TEST_P(TouchHitRules, TapAtTheButton)
{
    Screen s;
    GetParam().arrange(s);
    s.finger(1, TouchPhase::Began, { 20, 20 });
    s.finger(1, TouchPhase::Ended, { 20, 20 });
    EXPECT_EQ(*s.trace, GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(TouchDelivery, TouchHitRules,
    testing::Values(HitRuleCase { "plain", [](Screen&) {}, "button began (10, 10)\nbutton ended (10, 10)\n" },
        HitRuleCase {
            "hidden", [](Screen& s) { s.button->setHidden(true); }, "back began (20, 20)\nback ended (20, 20)\n" },
        HitRuleCase {
            "transparent", [](Screen& s) { s.button->setAlpha(0); }, "back began (20, 20)\nback ended (20, 20)\n" },
        HitRuleCase { "no interaction", [](Screen& s) { s.button->setUserInteractionEnabled(false); },
            "back began (20, 20)\nback ended (20, 20)\n" },
        HitRuleCase { "covered by a pass-through view",
            [](Screen& s) {
                // Added last, so it lies above the button and is asked first.
                auto glass = makeRef<PassThroughView>(Rect::make(0, 0, 480, 320));
                s.back->addSubview(*glass);
            },
            "button began (10, 10)\nbutton ended (10, 10)\n" },
        HitRuleCase { "covered by a plain view",
            [](Screen& s) {
                auto cover = View::viewWithFrame(Rect::make(0, 0, 480, 320));
                s.back->addSubview(*cover);
            },
            "back began (20, 20)\nback ended (20, 20)\n" },
        // A subview out of its superview's bounds is out of reach of touches.
        HitRuleCase { "outside its superview",
            [](Screen& s) {
                // The small view shares the back view's origin, so the button keeps its place on
                // the screen and (20, 20) would still fall on it. The tap misses because the point
                // is outside the 5 by 5 bounds of the new superview.
                auto small = View::viewWithFrame(Rect::make(0, 0, 5, 5));
                s.back->addSubview(*small);
                small->addSubview(*s.button);
            },
            "back began (20, 20)\nback ended (20, 20)\n" },
        // The corner of a round view's square is not the round view.
        HitRuleCase { "corner of a round view",
            [](Screen& s) {
                // The tap is at (10, 10) in this view, and the radius is 50: dx and dy are both
                // -40, and 1600 + 1600 = 3200 is more than 2500. The point is in the frame but not
                // in the circle, so the button beneath gets it.
                auto round = makeRef<RoundView>("round", Rect::make(10, 10, 100, 100), s.trace);
                s.back->addSubview(*round);
            },
            "button began (10, 10)\nbutton ended (10, 10)\n" }),
    [](const testing::TestParamInfo<HitRuleCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "no
        // interaction" becomes "no_interaction". Two cases must not end up with the same name.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST(TouchDelivery, SingleTouchAndExclusiveViewsRefuseExtraFingers)
{
    Screen s;
    s.finger(1, TouchPhase::Began, { 20, 20 });
    s.finger(2, TouchPhase::Began, { 30, 30 }); // the button takes one finger
    s.button->setMultipleTouchEnabled(true);
    s.finger(3, TouchPhase::Began, { 40, 30 });
    // Set while fingers 1 and 3 are already on the button, so finger 4 is refused although it
    // lands on the back view.
    s.button->setExclusiveTouch(true);
    s.finger(4, TouchPhase::Began, { 400, 300 }); // the button holds the screen
    // Both fingers lift in one batch, which leaves the button with none; only then can finger 5
    // begin elsewhere.
    s.window->handleFingers({ { 1, TouchPhase::Ended, { 20, 20 } }, { 3, TouchPhase::Ended, { 40, 30 } } }, 1);
    s.finger(5, TouchPhase::Began, { 400, 300 }); // free again
    EXPECT_EQ(*s.trace,
        "button began (10, 10)\n"
        "button began (30, 20)\n"
        "button ended (10, 10)\n"
        "button ended (30, 20)\n"
        "back began (400, 300)\n");
}

} // namespace
