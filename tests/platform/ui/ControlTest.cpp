#include "ControlsTestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

// Writes every event the control sends, by name.
struct EventLog {
    std::string text;
    void attach(Control& control)
    {
        static const std::pair<const char*, uint32_t> kEvents[]
            = { { "down", ControlEventTouchDown }, { "dragInside", ControlEventTouchDragInside },
                  { "dragOutside", ControlEventTouchDragOutside }, { "enter", ControlEventTouchDragEnter },
                  { "exit", ControlEventTouchDragExit }, { "upInside", ControlEventTouchUpInside },
                  { "upOutside", ControlEventTouchUpOutside }, { "cancel", ControlEventTouchCancel } };
        for (auto [name, event] : kEvents) {
            std::string n = name;
            control.addBlock_forControlEvents(
                [this, n](Control& sender, Event*) { text += n + (sender.isHighlighted() ? "+ " : " "); }, event);
        }
    }
};

class PressCounter : public Object {
public:
    void pressed(Control* sender)
    {
        ++presses;
        lastSender = sender;
    }
    void pressedPlain() { ++plain; }
    int presses = 0;
    int plain = 0;
    Control* lastSender = nullptr;
};

class Controls_Control : public controls_test::VirtualTimeFixture {
protected:
    void SetUp() override
    {
        VirtualTimeFixture::SetUp();
        window->addSubview(*back);
        window->addSubview(*control);
        log.attach(*control);
    }
    Ref<View> back = View::viewWithFrame(Rect::make(0, 0, 480, 320));
    Ref<Control> control = makeRef<Control>(Rect::make(100, 100, 100, 40));
    EventLog log;
};

TEST_F(Controls_Control, TouchesBecomeTheEventsOfWhereTheFingerWentAndLifted)
{
    struct Case {
        const char* name;
        std::vector<std::pair<TouchPhase, Point>> steps;
        const char* events;
    };
    const Case cases[] = {
        { "tap", { { TouchPhase::Began, { 150, 120 } }, { TouchPhase::Ended, { 150, 120 } } }, "down+ upInside " },
        // A release a little outside the bounds still presses (within the slop).
        { "near miss",
            { { TouchPhase::Began, { 150, 120 } }, { TouchPhase::Moved, { 150, 170 } },
                { TouchPhase::Ended, { 150, 170 } } },
            "down+ dragInside+ upInside " },
        { "dragged away and back",
            { { TouchPhase::Began, { 150, 120 } }, { TouchPhase::Moved, { 150, 300 } },
                { TouchPhase::Moved, { 160, 130 } }, { TouchPhase::Ended, { 160, 130 } } },
            "down+ dragOutside exit dragInside+ enter+ upInside " },
        { "released far away",
            { { TouchPhase::Began, { 150, 120 } }, { TouchPhase::Moved, { 400, 300 } },
                { TouchPhase::Ended, { 400, 300 } } },
            "down+ dragOutside exit upOutside " },
        { "cancelled", { { TouchPhase::Began, { 150, 120 } }, { TouchPhase::Cancelled, { 150, 120 } } },
            "down+ cancel " },
    };
    for (const Case& c : cases) {
        log.text.clear();
        for (auto [phase, p] : c.steps) {
            clock.advance(0.05);
            window->handleFingers({ { 1, phase, p } }, now());
        }
        EXPECT_EQ(log.text, c.events) << c.name;
        EXPECT_FALSE(control->isHighlighted()) << c.name;
        EXPECT_FALSE(control->isTracking()) << c.name;
    }
}

TEST_F(Controls_Control, TargetsAreCalledOncePerPairRemovedByPairAndNeverKeptAlive)
{
    auto counter = makeRef<PressCounter>();
    control->addTarget_action_forControlEvents(*counter, &PressCounter::pressed, ControlEventTouchUpInside);
    control->addTarget_action_forControlEvents(*counter, &PressCounter::pressed, ControlEventTouchUpInside);
    control->addTarget_action_forControlEvents(*counter, &PressCounter::pressedPlain, ControlEventTouchUpInside);
    EXPECT_EQ(counter->retainCount(), 1u);
    EXPECT_EQ(control->actionCountForControlEvent(ControlEventTouchUpInside), 3u); // two pairs and the log's block

    control->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(counter->presses, 1);
    EXPECT_EQ(counter->plain, 1);
    EXPECT_EQ(counter->lastSender, control.get());

    control->removeTarget_action_forControlEvents(*counter, &PressCounter::pressed, ControlEventTouchUpInside);
    control->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(counter->presses, 1);
    EXPECT_EQ(counter->plain, 2);

    counter = nullptr; // the target goes away: its action is skipped
    control->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(control->actionCountForControlEvent(ControlEventTouchUpInside), 1u);
}

TEST_F(Controls_Control, AnActionMayRemoveTheControlThatSentIt)
{
    int after = 0;
    control->addBlock_forControlEvents(
        [](Control& sender, Event*) { sender.removeFromSuperview(); }, ControlEventTouchUpInside);
    control->addBlock_forControlEvents([&](Control&, Event*) { ++after; }, ControlEventTouchUpInside);
    Control* raw = control.get();
    control = nullptr; // only the window holds it now
    down({ 150, 120 });
    up({ 150, 120 });
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(window->subviews().size() == 1 && window->subviews()[0].get() != raw);
}

TEST_F(Controls_Control, ADisabledControlLetsTouchesFallThroughAndDisablingCancelsTracking)
{
    control->setEnabled(false);
    down({ 150, 120 });
    up({ 150, 120 });
    EXPECT_EQ(log.text, "");

    control->setEnabled(true);
    down({ 150, 120 });
    control->setEnabled(false);
    EXPECT_FALSE(control->isTracking());
    EXPECT_EQ(control->state(), uint32_t(ControlStateDisabled));
}

TEST(Controls_Button, LooksFallBackToTheNormalStateAndFollowTheHighlight)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect::make(0, 0, 120, 40));
    button->setTitle_forState("Play", ControlStateNormal);
    button->setTitle_forState("Playing", ControlStateHighlighted);
    button->setTitleColor_forState({ 1, 0, 0, 1 }, ControlStateNormal);
    EXPECT_EQ(button->currentTitle(), "Play");
    button->setHighlighted(true);
    EXPECT_EQ(button->titleLabel().text(), "Playing");
    EXPECT_EQ(button->titleLabel().textColor(), (Color { 1, 0, 0, 1 }));
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->titleLabel().text(), "Play");
    button->setEnabled(false);
    EXPECT_EQ(button->titleForState(ControlStateDisabled | ControlStateSelected), "Play");
    Size fits = button->sizeThatFits({});
    EXPECT_GT(fits.width, 20);
    EXPECT_GT(fits.height, 10);
}

} // namespace

namespace {

// The game's views hide their extras along with themselves, turn off touches on their
// parts and count what their controls send: the platform calls reach the overrides
// through plain view and control references.
class BadgeButton final : public Button {
public:
    void setHidden(bool hidden) override
    {
        Button::setHidden(hidden);
        badge->setHidden(hidden);
    }
    void setUserInteractionEnabled(bool enabled) override
    {
        Button::setUserInteractionEnabled(enabled);
        badge->setUserInteractionEnabled(enabled);
    }
    void sendActionsForControlEvents(uint32_t events, Event* event) override
    {
        ++sent;
        Button::sendActionsForControlEvents(events, event);
    }
    Ref<View> badge = makeRef<View>();
    int sent = 0;
};

TEST(Controls_Overrides, HidingTouchesAndSendingAreReachedThroughPlainReferences)
{
    auto button = makeRef<BadgeButton>();
    int actions = 0;
    button->addBlock_forControlEvents([&](Control&, Event*) { ++actions; }, ControlEventTouchUpInside);
    View& plainView = *button;
    plainView.setHidden(true);
    EXPECT_TRUE(button->badge->isHidden());
    plainView.setUserInteractionEnabled(false);
    EXPECT_FALSE(button->badge->isUserInteractionEnabled());
    Control& plainControl = *button;
    plainControl.sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(button->sent, 1);
    EXPECT_EQ(actions, 1);
}

} // namespace
