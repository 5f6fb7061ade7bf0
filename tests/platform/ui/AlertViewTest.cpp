/*
 * Follows an alert from being shown to the end of its fade: the order of its delegate calls,
 * presses from code and by touch, and when it is released. The recorder adds every delegate call
 * to one string, so a single comparison checks the calls, their indexes and their order. Virtual
 * time lets the tests look before and after the animation ends.
 */
#include "ControlsTestSupport.h"

#include "platform/ui/AlertView.h"

#include <string>

using namespace platform;

namespace {

class AlertRecorder : public Object, public AlertViewDelegate {
public:
    void alertView_clickedButtonAtIndex(AlertView&, int32_t index) override
    {
        calls += "clicked " + std::to_string(index) + " ";
    }
    void willPresentAlertView(AlertView&) override { calls += "willPresent "; }
    void didPresentAlertView(AlertView&) override { calls += "didPresent "; }
    void alertView_willDismissWithButtonIndex(AlertView&, int32_t index) override
    {
        calls += "willDismiss " + std::to_string(index) + " ";
    }
    void alertView_didDismissWithButtonIndex(AlertView&, int32_t index) override
    {
        calls += "didDismiss " + std::to_string(index) + " ";
    }
    // Every entry ends in a space, and so do the expected strings.
    std::string calls;
};

class Controls_AlertView : public controls_test::VirtualTimeFixture {
protected:
    void SetUp() override
    {
        VirtualTimeFixture::SetUp();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // A shown alert holds itself, so one left by a test that stopped early is dropped here,
        // before the base fixture is torn down.
        AlertView::reset();
        VirtualTimeFixture::TearDown();
    }
    // Cancel takes index 0, "View" 1 and "Send another" 2. The alert is given a bare pointer to
    // the recorder, which the fixture keeps.
    Ref<AlertView> showAlert()
    {
        auto alert = makeRef<AlertView>("Gift sent", "Your friend will love it.", recorder.get(), "Cancel",
            std::vector<std::string> { "View", "Send another" });
        alert->show();
        return alert;
    }
    Ref<AlertRecorder> recorder = makeRef<AlertRecorder>();
};

TEST_F(Controls_AlertView, CodeFindsTheShownAlertAndPressesItsButtonsByTitleOrIndex)
{
    // Weak, so that it can tell at the end whether the alert was released.
    Weak<AlertView> shown;
    {
        Ref<AlertView> alert = showAlert();
        shown = Weak<AlertView>(alert);
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        EXPECT_EQ(alert->numberOfButtons(), 3);
    }
    // The caller let it go: shown, it holds itself.
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    Ref<AlertView> found = AlertView::frontAlert();
    EXPECT_EQ(found->title(), "Gift sent");
    EXPECT_EQ(found->superview(), window.get());
    // Refused presses return false and leave no trace in the recorder's string.
    EXPECT_FALSE(found->pressButtonWithTitle("Delete")) << "no such button";
    EXPECT_FALSE(found->pressButtonAtIndex(7));
    EXPECT_TRUE(found->pressButtonWithTitle("Send another"));
    // It fades out: off the list at once, gone from the screen when the fade ends.
    EXPECT_EQ(recorder->calls, "willPresent didPresent clicked 2 willDismiss 2 ");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_FALSE(found->pressButtonAtIndex(0)) << "no second press while it fades";
    EXPECT_EQ(found->superview(), window.get());
    runFor(AlertView::kAlertAnimationDuration + 0.05);
    EXPECT_EQ(recorder->calls, "willPresent didPresent clicked 2 willDismiss 2 didDismiss 2 ");
    EXPECT_EQ(found->superview(), nullptr);
    EXPECT_FALSE(found->pressButtonAtIndex(0)) << "gone alerts take no presses";
    // Gives up the test's own reference, the last one it has.
    found = nullptr;
    runFor(0.1); // what the view system kept to the end of the pass lets go
    EXPECT_TRUE(shown.expired());
}

TEST_F(Controls_AlertView, ATapOnAButtonPressesItAndDismissalFromCodeClicksNothing)
{
    Ref<AlertView> alert = showAlert();
    runFor(AlertView::kAlertAnimationDuration + 0.05); // touches wait for the pop-in
    window->layoutIfNeeded();
    Button* cancel = alert->buttonAtIndex(0);
    ASSERT_NE(cancel, nullptr);
    // Converted out of the button's own coordinates into those in which the touches below are
    // given.
    Rect r = cancel->convertRect_toView(cancel->bounds(), nullptr);
    EXPECT_TRUE(alert->convertRect_toView(alert->panelFrame(), nullptr).intersects(r));
    Point centre { r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 };
    // A tap outside the panel is swallowed by the alert.
    down({ 5, 5 });
    up({ 5, 5 });
    EXPECT_TRUE(alert->isVisible());
    down(centre);
    up(centre);
    runFor(AlertView::kAlertAnimationDuration + 0.05);
    EXPECT_EQ(recorder->calls, "willPresent didPresent clicked 0 willDismiss 0 didDismiss 0 ");

    // Cleared so that the second alert's calls are read alone.
    recorder->calls.clear();
    alert = showAlert();
    // Without animation both dismissal calls come before this returns, with no runFor. The index
    // is passed on to them, but no "clicked" appears.
    alert->dismissWithClickedButtonIndex_animated(1, false);
    EXPECT_EQ(recorder->calls, "willPresent didPresent willDismiss 1 didDismiss 1 ");
    EXPECT_FALSE(alert->isVisible());
}

} // namespace
