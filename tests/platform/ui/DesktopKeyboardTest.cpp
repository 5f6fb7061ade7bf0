#include "ControlsTestSupport.h"

#include "platform/services/DeviceQueue.h"
#include "platform/ui/DesktopKeyboard.h"
#include "platform/ui/DesktopWindowInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

using namespace platform;

namespace {

WindowEvent desktopTextEvent(const char* text)
{
    WindowEvent event;
    event.kind = WindowEvent::Kind::Text;
    event.text = text;
    return event;
}

WindowEvent desktopKeyEvent(WindowEvent::Kind kind)
{
    WindowEvent event;
    event.kind = kind;
    return event;
}

class ReturnCountingDelegate : public Object, public TextFieldDelegate {
public:
    bool textFieldShouldReturn(TextField&) override
    {
        ++returns;
        return true;
    }
    int returns = 0;
};

class Controls_DesktopKeyboard : public controls_test::VirtualTimeFixture {
protected:
    void SetUp() override
    {
        VirtualTimeFixture::SetUp();
        Keyboard::reset();
        window->addSubview(*field);
    }
    void TearDown() override
    {
        Keyboard::reset();
        VirtualTimeFixture::TearDown();
    }
    Ref<TextField> field = makeRef<TextField>(Rect::make(20, 20, 200, 30));
};

TEST_F(Controls_DesktopKeyboard, TypedTextReturnAndBackspaceReachTheFieldBeingEdited)
{
    // Nothing is edited yet: the keys are the keyboard's, and go nowhere.
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopTextEvent("lost")));
    auto delegate = makeRef<ReturnCountingDelegate>();
    field->setDelegate(delegate.get());
    down({ 50, 30 });
    up({ 50, 30 });
    ASSERT_TRUE(field->isEditing());

    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopTextEvent("Pipé")));
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(WindowEvent::Kind::Backspace)));
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopTextEvent("p")));
    EXPECT_EQ(field->text(), "Pipp") << "backspace takes the whole last character";
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(WindowEvent::Kind::Return)));
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(WindowEvent::Kind::Return)));
    EXPECT_EQ(delegate->returns, 2);

    // The finger, the wheel and closing are the window's own.
    for (auto kind : { WindowEvent::Kind::PressBegan, WindowEvent::Kind::PressEnded, WindowEvent::Kind::Wheel,
             WindowEvent::Kind::Quit })
        EXPECT_FALSE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(kind)));
    EXPECT_EQ(field->text(), "Pipp");
    EXPECT_EQ(delegate->returns, 2);
}

} // namespace

namespace {

// Writes each touch it receives as "<phase> x,y" in its own points.
class TouchRecorder : public View {
public:
    using View::View;
    void touchesBegan_withEvent(const TouchSet& touches, Event*) override { note("began", touches); }
    void touchesMoved_withEvent(const TouchSet& touches, Event*) override { note("moved", touches); }
    void touchesEnded_withEvent(const TouchSet& touches, Event*) override { note("ended", touches); }
    void touchesCancelled_withEvent(const TouchSet& touches, Event*) override { note("cancelled", touches); }
    std::string trace;

private:
    void note(const char* phase, const TouchSet& touches)
    {
        for (const Ref<Touch>& touch : touches) {
            Point p = touch->locationInView(this);
            trace += std::string(phase) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ";
        }
    }
};

WindowEvent desktopPressEvent(WindowEvent::Kind kind, int x, int y)
{
    WindowEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

using Controls_DesktopWindowInput = controls_test::VirtualTimeFixture;

// The mouse is one finger on the window of views, its pixels in the window's points
// by the surface's size.
TEST_F(Controls_DesktopWindowInput, PressesAreTouchesOnTheViewsInTheWindowsPoints)
{
    auto recorder = makeRef<TouchRecorder>(Rect::make(40, 20, 200, 100));
    window->addSubview(*recorder);
    struct Surface {
        int width, height;
        const char* trace;
    };
    for (Surface s : { Surface { 960, 640, "began 60,30 moved 110,55 moved 15,80 ended 15,80 " },
             Surface { 480, 320, "began 160,80 moved 260,130 moved 70,180 ended 70,180 " } }) {
        recorder->trace.clear();
        DesktopWindowInput input(*window, s.width, s.height);
        EXPECT_TRUE(input.sendEvent(desktopPressEvent(WindowEvent::Kind::PressMoved, 10, 10), now()))
            << "a move with nothing pressed goes nowhere";
        EXPECT_TRUE(input.sendEvent(desktopPressEvent(WindowEvent::Kind::PressBegan, 200, 100), now()));
        EXPECT_TRUE(input.isPressed());
        input.sendEvent(desktopPressEvent(WindowEvent::Kind::PressMoved, 300, 150), now());
        input.sendEvent(desktopPressEvent(WindowEvent::Kind::PressMoved, 110, 200), now());
        input.sendEvent(desktopPressEvent(WindowEvent::Kind::PressEnded, 110, 200), now());
        EXPECT_FALSE(input.isPressed());
        EXPECT_EQ(window->activeTouchCount(), 0u);
        EXPECT_EQ(recorder->trace, s.trace) << s.width;
    }
    EXPECT_FALSE(DesktopWindowInput(*window, 960, 640).sendEvent(WindowEvent {}, now())) << "quit is the caller's";
}

// The phone's buttons on the desktop reach the device as the lifecycle events a phone
// sends, in its order, delivered on the main loop like a run script's.
TEST_F(Controls_DesktopWindowInput, PhoneButtonsAreTheDevicesLifecycleEvents)
{
    Ref<DeviceQueue> device = DeviceQueue::shared();
    std::string heard;
    device->addListener([&heard](const DeviceEvent& event) {
        if (event.kind == DeviceEvent::Kind::Lifecycle)
            heard += event.verb + " ";
    });
    DesktopWindowInput input(*window, 960, 640);
    for (const char* button : { "background", "foreground", "memory-warning" }) {
        WindowEvent event;
        event.kind = WindowEvent::Kind::PhoneButton;
        event.text = button;
        EXPECT_TRUE(input.sendEvent(event, now())) << button;
    }
    EXPECT_EQ(heard, "") << "delivered later, on the main loop";
    runFor(0.1);
    EXPECT_EQ(heard, "resign background foreground activate memory-warning ");
}

} // namespace
