/*
 * Plays a written touch script against a real text field, button and alert, and checks what each
 * step leaves behind. The script is parsed whole, then played in stretches up to given times, so
 * the test can look at the controls in between. The button's action opens an alert whose delegate
 * stores the title of the chosen button, which ties the script's last step to the answer checked.
 */
#include "ControlsTestSupport.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TouchScript.h"

#include <string>

using namespace platform;

namespace {

class NameScreen : public Object, public AlertViewDelegate {
public:
    void askToSave()
    {
        makeRef<AlertView>("Save the name?", "", this, "Cancel", std::vector<std::string> { "Save" })->show();
    }
    void alertView_clickedButtonAtIndex(AlertView& alert, int32_t index) override
    {
        answer = alert.buttonTitleAtIndex(index);
    }
    std::string answer;
};

class Controls_Script : public controls_test::VirtualTimeFixture {
protected:
    void TearDown() override
    {
        // Alerts and keyboard are reached through static calls and not owned by the fixture, so
        // they are reset here to keep one test's state out of the next.
        AlertView::reset();
        Keyboard::reset();
        VirtualTimeFixture::TearDown();
    }
};

TEST_F(Controls_Script, AScriptTypesIntoAFieldAndAnswersTheAlertItsButtonOpened)
{
    window->makeKeyAndVisible();
    auto field = makeRef<TextField>(Rect::make(20, 20, 200, 30));
    auto save = Button::buttonWithType(ButtonType::RoundedRect);
    save->setFrame(Rect::make(20, 80, 100, 40));
    window->addSubview(*field);
    window->addSubview(*save);
    auto screen = makeRef<NameScreen>();
    save->addTarget_action_forControlEvents(*screen, &NameScreen::askToSave, ControlEventTouchUpInside);

    // The touches at 50,30 fall in the field and those at 60,100 in the button.
    auto script = TouchScript::parse(R"(
        0.10 down   1 50 30
        0.15 up     1 50 30
        0.20 type   Pip the Brave
        0.25 key    backspace
        0.30 key    return
        0.40 down   1 60 100
        0.45 up     1 60 100
        0.50 alert  Delete      # no such button: skipped
        0.60 alert  Save
    )",
        "name.touches");
    ASSERT_TRUE(script) << script.error().description();
    EXPECT_EQ(script->steps().size(), 9u);
    script->playUntil(0.35, *window);
    EXPECT_EQ(field->text(), "Pip the Brav");
    EXPECT_TRUE(field->isEditing()) << "return alone leaves the field to its delegate";
    script->playUntil(0.55, *window);
    // The "Delete" step at 0.50 has been played by now and must not have closed the alert.
    ASSERT_NE(AlertView::frontAlert(), nullptr);
    script->playUntil(1, *window);
    EXPECT_TRUE(script->finished());
    EXPECT_EQ(screen->answer, "Save");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    // Steps lacking what they need, blanks alone not counting as a title, and a bare "background"
    // must fail in parse().
    for (const char* bad : { "0.1 key", "0.1 type", "0.1 alert   ", "0.1 background" }) {
        auto refused = TouchScript::parse(bad, "bad.touches");
        EXPECT_FALSE(refused) << bad;
    }
}

} // namespace
