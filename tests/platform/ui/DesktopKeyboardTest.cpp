#include "ControlsTestSupport.h"

#include "platform/ui/DesktopKeyboard.h"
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
