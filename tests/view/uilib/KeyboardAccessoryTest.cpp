// The keyboard bar riding the keyboard, its veil and its buttons.

#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LInteractionLock.h"
#include "view/uilib/LKeyboardAccessoryController.h"
#include "view/uilib/LModalDialog.h"

#include "UilibTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/LayoutFiles.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

// Answers the controller's requests for a window and a root view with the fixture's own, so the
// bar and its veil land where the tests can inspect them. It keeps plain references, so both must
// live as long as it is used.
class KeyboardBarPlaces : public LRootViewControllerServices {
public:
    KeyboardBarPlaces(platform::Window& window, platform::View& root)
        : m_window(window)
        , m_root(root)
    {
    }
    platform::View* rootView() override { return &m_root; }
    platform::Window* window() override { return &m_window; }

private:
    platform::Window& m_window;
    platform::View& m_root;
};

// Counts the will-show notices and still passes each on, so the bar moves as the real controller's
// does.
class KeyboardBarCounting : public LKeyboardAccessoryController {
public:
    int willShows = 0;
    void keyboardWillShow(platform::Notification& n) override
    {
        ++willShows;
        LKeyboardAccessoryController::keyboardWillShow(n);
    }
};

class KeyboardBarListener : public LKeyboardAccessoryControllerDelegate {
public:
    // One list serves the three callbacks, so a test checks their order as well as their number.
    std::vector<std::string> heard;
    void keyboardAccessoryViewDidLoad(LKeyboardAccessoryController&) override { heard.push_back("loaded"); }
    void keyboardAccessoryCancelClicked(LKeyboardAccessoryController&) override { heard.push_back("cancel"); }
    void keyboardAccessoryDoneClicked(LKeyboardAccessoryController&) override { heard.push_back("done"); }
};

class UILib_KeyboardAccessory : public uilibtest::VirtualTime {
protected:
    void SetUp() override
    {
        VirtualTime::SetUp();
        window = platform::Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        root = makeRef<platform::View>(Rect::make(0, 0, 480, 320));
        window->addSubview(*root);
        platform::Services::set<LRootViewControllerServices>(makeRef<KeyboardBarPlaces>(*window, *root));
    }
    void TearDown() override
    {
        // The keyboard is reached through static calls, so a field left attached by one test would
        // carry over into the next.
        platform::Keyboard::reset();
        VirtualTime::TearDown();
    }
    // Frame-based keyboard information for a screen 480 points high.
    static platform::Value slide(float beginY, float endY)
    {
        // Only y varies. The keyboard is 216 high, so y 264 puts its lower edge at 264 + 216 =
        // 480, the bottom of the screen.
        auto rect = [](float y) { return "{{0, " + std::to_string(int(y)) + "}, {320, 216}}"; };
        return platform::Value::dictionary({ { platform::KeyboardFrameBeginUserInfoKey, rect(beginY) },
            { platform::KeyboardFrameEndUserInfoKey, rect(endY) },
            { platform::KeyboardAnimationDurationUserInfoKey, 0.25 },
            { platform::KeyboardAnimationCurveUserInfoKey, int64_t(7) } });
    }
    // The layer's position is its centre and the bar is 44 high, so taking off 22 gives the top
    // edge. The presentation state shows where the bar is in mid-slide.
    static float shownY(platform::View& view) { return view.layer().presentationState().position.y - 22; }

    testsupport::SourceLayoutsBundle bundle;
    Ref<platform::Window> window;
    Ref<platform::View> root;
};

TEST_F(UILib_KeyboardAccessory, LayoutLoadsAndTheButtonsTellTheDelegate)
{
    auto bar = makeRef<LKeyboardAccessoryController>();
    EXPECT_TRUE(testsupport::layoutLoads("LKeyboardAccessoryController", bar.get()));
    auto listener = makeRef<KeyboardBarListener>();
    auto shown = makeRef<LKeyboardAccessoryController>();
    // Set before the first call of view(), because loading the view is what sends "loaded".
    shown->setDelegate(listener.get());
    shown->setHidesCancelButton(true);
    ASSERT_TRUE(dynamic_cast<LFrame*>(shown->view()));
    EXPECT_TRUE(shown->cancelFrame()->isHidden());
    EXPECT_EQ(shown->doneFrame()->text(), "Done");
    EXPECT_EQ(shown->doneButton()->parentFrame(), shown->doneFrame().get());
    shown->doneButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // The action goes straight to the button, so the hidden frame around it does not keep it from
    // the delegate.
    shown->cancelButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "loaded", "done", "cancel" }));
}

TEST_F(UILib_KeyboardAccessory, TheBarRidesAFrameBasedKeyboardAndLeavesOnceHidden)
{
    auto bar = makeRef<LKeyboardAccessoryController>();
    bar->setIsModal(true);
    EXPECT_EQ(bar->fullScreenView()->frame(), root->bounds());
    bar->fullScreenView()->setFrame(Rect::make(0, 0, 320, 480)); // a portrait screen
    EXPECT_EQ(bar->fullScreenView()->superview(), root.get());
    EXPECT_TRUE(bar->fullScreenView()->isHidden());

    bar->animateWithKeyboardInfo_movingUp(slide(700, 264), true);
    platform::View& view = *bar->view();
    EXPECT_EQ(view.superview(), window.get());
    // The bar starts at 480 - 44 = 436, although the keyboard itself comes from 700.
    EXPECT_FLOAT_EQ(shownY(view), 436) << "from the bottom of the screen";
    EXPECT_FLOAT_EQ(view.layer().presentationState().opacity, 0);
    EXPECT_FALSE(bar->fullScreenView()->isHidden());
    runTo(0.3);
    // The bar rests on top of the keyboard, at 264 - 44 = 220. The slide takes 0.25 seconds, so it
    // is over by 0.3.
    EXPECT_EQ(view.frame(), Rect::make(0, 220, 320, 44));
    EXPECT_FLOAT_EQ(view.alpha(), 1);
    EXPECT_FLOAT_EQ(bar->fullScreenView()->alpha(), 0.6f);

    // The end y of 0 has no say on the way down: the bar goes back to 436, not to 0 - 44. This
    // slide runs from 0.3 to 0.55, so 0.4 falls inside it and 0.6 after it.
    bar->animateWithKeyboardInfo_movingUp(slide(264, 0), false);
    runTo(0.4);
    EXPECT_EQ(view.superview(), window.get()) << "on screen while it slides";
    runTo(0.6);
    EXPECT_EQ(view.frame().origin.y, 436);
    EXPECT_EQ(view.superview(), nullptr);
    EXPECT_TRUE(bar->fullScreenView()->isHidden());

    // A hide cut short by a new show leaves the bar on screen.
    bar->animateWithKeyboardInfo_movingUp(slide(700, 264), true);
    runTo(1.0);
    // This hide would end at 1.25. The show at 1.1 overtakes it, and running on to 2.0 proves that
    // the old ending does not take the bar away.
    bar->animateWithKeyboardInfo_movingUp(slide(264, 0), false);
    runTo(1.1);
    bar->animateWithKeyboardInfo_movingUp(slide(700, 264), true);
    runTo(2.0);
    EXPECT_EQ(view.superview(), window.get());

    // The bar is modal already, so asking again must neither move the veil nor drop it.
    bar->setIsModal(true);
    EXPECT_EQ(bar->fullScreenView()->superview(), root.get()) << "unchanged";
    bar->setIsModal(false);
    EXPECT_EQ(bar->fullScreenView()->superview(), nullptr);
}

TEST_F(UILib_KeyboardAccessory, ListensOnceAndHoldsInteractionOnlyWhileTheKeyboardRises)
{
    auto bar = makeRef<KeyboardBarCounting>();
    bar->startListeningToKeyboard();
    // The second call must not register the bar twice, or one keyboard would count as two
    // will-shows.
    bar->startListeningToKeyboard();
    auto field = makeRef<platform::TextField>(Rect::make(10, 10, 200, 30));
    window->addSubview(*field);
    // Compared with the count at the start rather than with zero, so that holds taken elsewhere do
    // not matter.
    const int32_t before = LInteractionLock::outstanding();
    platform::Keyboard::attach(*field);
    EXPECT_EQ(bar->willShows, 1);
    // The hold is taken during attach itself, before the clock moves.
    EXPECT_EQ(LInteractionLock::outstanding(), before + 1);
    runTo(0.5);
    EXPECT_EQ(LInteractionLock::outstanding(), before);
    const Rect keyboard = platform::Keyboard::shownFrame();
    EXPECT_EQ(bar->view()->frame().origin.y, keyboard.origin.y - 44) << "centre-based: on top of the keyboard";

    // A hide during the rise: its did-show never comes, and the hold ends all the same.
    platform::Keyboard::detach(*field);
    runTo(1.0);
    platform::Keyboard::attach(*field);
    runTo(1.1);
    platform::Keyboard::detach(*field);
    runTo(2.0);
    EXPECT_EQ(LInteractionLock::outstanding(), before);
    EXPECT_EQ(bar->view()->superview(), nullptr);

    bar->stopListeningToKeyboard();
    platform::Keyboard::attach(*field);
    // Two counts come from the full rise and the one cut short; the attach after listening stopped
    // adds none.
    EXPECT_EQ(bar->willShows, 2);
}

} // namespace
