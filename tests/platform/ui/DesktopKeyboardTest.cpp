#include "ControlsTestSupport.h"

#include "platform/ui/DesktopKeyboard.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

#include <cstring>

using namespace platform;

namespace {

SDL_Event desktopTextEvent(const char* text)
{
    SDL_Event event {};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

SDL_Event desktopKeyEvent(SDL_Keycode key)
{
    SDL_Event event {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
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
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(SDLK_BACKSPACE)));
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopTextEvent("p")));
    EXPECT_EQ(field->text(), "Pipp") << "backspace takes the whole last character";
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(SDLK_RETURN)));
    EXPECT_TRUE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(SDLK_KP_ENTER)));
    EXPECT_EQ(delegate->returns, 2);

    // Other keys and events are the window's own.
    EXPECT_FALSE(sendDesktopKeyEventToKeyboard(desktopKeyEvent(SDLK_a)));
    SDL_Event up {};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_RETURN;
    EXPECT_FALSE(sendDesktopKeyEventToKeyboard(up));
    EXPECT_EQ(field->text(), "Pipp");
    EXPECT_EQ(delegate->returns, 2);
}

} // namespace
