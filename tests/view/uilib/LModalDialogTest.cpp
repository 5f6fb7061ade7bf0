/*
 * Checks the life of modal dialogs: the register of open ones, the notifications, the darkening
 * behind the panel, and the hold on user interaction while a dialog comes or goes. The fixture
 * gives a 480 by 320 root view and writes down each notification together with the number of
 * dialogs open at that moment. The register changes inside the show and dismiss calls, while views
 * and holds follow as virtual time runs, so the tests look both before and after runTo.
 */
#include "view/uilib/LModalDialog.h"
#include "view/uilib/LInteractionLock.h"
#include "view/uilib/LStackViewController.h"

#include "UilibTestSupport.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

class UILib_LModalDialog : public uilibtest::VirtualTime {
protected:
    void SetUp() override
    {
        VirtualTime::SetUp();
        root = makeRef<platform::View>(Rect::make(0, 0, 480, 320));
        // A null object listens to any sender. The blocks capture this, so TearDown has to remove
        // the observers before the fixture is destroyed.
        for (const char* name : { kLModalDialogWillShowNotification, kLModalDialogWasDismissedNotification })
            observers.push_back(platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
                name, nullptr, [this](platform::Notification& note) {
                    heard.push_back(note.name() + " open=" + std::to_string(LModalDialog::numberOfDialogsOpen()));
                }));
    }
    void TearDown() override
    {
        for (auto& observer : observers)
            platform::NotificationCenter::defaultCenter().removeObserver(*observer);
        // The register is static and would carry open dialogs over into the next test.
        LModalDialog::resetRegister();
        VirtualTime::TearDown();
    }
    Ref<LModalDialog> showPanel(Ref<LModalDialog> dialog, float w, float h)
    {
        auto panel = makeRef<platform::View>(Rect::make(0, 0, w, h));
        dialog->showWithView_inView(*panel, *root);
        return dialog;
    }
    int32_t ignoring() const { return platform::Application::sharedApplication().ignoringInteractionCount(); }

    Ref<platform::View> root;
    std::vector<Ref<platform::Object>> observers;
    std::vector<std::string> heard;
};

TEST_F(UILib_LModalDialog, RegisterAndNotificationsChangeAtOnce)
{
    auto dialog = showPanel(makeRef<LAlertViewModalDialog>(), 201, 101);
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 1u);
    EXPECT_EQ(ignoring(), 1);
    // Centring gives (480 - 201) / 2 = 139.5 and (320 - 101) / 2 = 109.5; the odd sizes show that
    // the origin is cut down to whole points.
    EXPECT_EQ(dialog->dialogView()->frame(), Rect::make(139, 109, 201, 101));
    EXPECT_EQ(dialog->frame(), root->bounds()) << "the whole landscape view is darkened";
    runTo(0.1);
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(dialog->backgroundColor(), platform::colorWithWhite_alpha(0, 0.6f));
    dialog->dismiss();
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 0u);
    EXPECT_EQ(dialog->superview(), root.get()); // still on screen until the darkening ends
    runTo(0.2);
    EXPECT_EQ(dialog->superview(), nullptr);
    EXPECT_EQ(dialog->dialogView(), nullptr);
    EXPECT_EQ(ignoring(), 0);
    // The dismissal is announced while the dialog still counts as open, although the register
    // reads 0 once dismiss has returned.
    EXPECT_EQ(heard,
        (std::vector<std::string> {
            "LModalDialogWillShowNotification open=1", "LModalDialogWasDismissedNotification open=1" }));
}

TEST_F(UILib_LModalDialog, DismissAllClosesEveryOpenDialogAndTheStackCanAskForIt)
{
    for (int i = 0; i < 3; ++i)
        showPanel(makeRef<LAlertViewModalDialog>(), 100, 50);
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 3u);
    LModalDialog::dismissAllDialogs();
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 0u);
    runTo(0.5);
    EXPECT_EQ(root->subviews().size(), 0u);
    EXPECT_EQ(ignoring(), 0);

    auto stack = makeRef<LStackViewController>();
    auto home = makeRef<LViewController>();
    stack->setRootController(home.get());
    stack->pushViewController_animated(*makeRef<LViewController>(), false);
    showPanel(makeRef<LBottomUpModalDialog>(), 480, 100);
    stack->popToRootController(); // dialogs kept
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 1u);
    // The pop above left only the root, so another controller is needed for the next pop to have
    // work to do.
    stack->pushViewController_animated(*makeRef<LViewController>(), false);
    stack->popToRootControllerAnimated_dismissDialogs(false, true);
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 0u);
    runTo(1);
    EXPECT_EQ(ignoring(), 0);
}

TEST_F(UILib_LModalDialog, BottomUpSlidesToTheBottomWithTheSuperviewsHeight)
{
    auto dialog = showPanel(makeRef<LBottomUpModalDialog>(), 480, 100);
    runTo(0.5);
    Rect frame = dialog->dialogView()->frame();
    // The panel's top rests at 320 - 100 = 220, but its height becomes the superview's 320 instead
    // of the 100 it was given, so it runs on past the bottom edge.
    EXPECT_EQ(frame.origin.y, 220);
    EXPECT_EQ(frame.size.height, 320);
}

TEST_F(UILib_LModalDialog, TapsGoToTheDelegateAndTheDialogGoingAwayEndsItsHold)
{
    struct Tapped : LModalDialogDelegate {
        int taps = 0, visible = 0;
        void dialogTapped() override { ++taps; }
        void dialogVisibleCallback() override { ++visible; }
    };
    // Made outside the inner block so that it outlives the test's own reference to the dialog.
    auto delegate = makeRef<Tapped>();
    {
        auto dialog = makeRef<LAlertViewModalDialog>();
        dialog->setDelegate(delegate.get());
        showPanel(dialog, 100, 50);
        runTo(0.1);
        EXPECT_EQ(delegate->visible, 1);
        auto window = platform::Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        // The point lies outside the panel, which is centred at x 190 and y 135, so a tap on the
        // darkened area counts too.
        auto touch = makeRef<platform::Touch>(*window, platform::Point { 5, 5 }, 0.0);
        dialog->touchesEnded_withEvent({ touch }, nullptr);
        EXPECT_EQ(delegate->taps, 1);
        dialog->dismiss();
        // The hold taken for showing has ended by now; this one belongs to the dismissal.
        EXPECT_EQ(ignoring(), 1);
        dialog->layer().removeAllAnimations(); // cut short: the darkening's stop still comes
        runTo(0.2);
    }
    // The application's count and the lock's own count must both return to 0, even though the
    // animation was cut short.
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(LInteractionLock::outstanding(), 0);
}

} // namespace
