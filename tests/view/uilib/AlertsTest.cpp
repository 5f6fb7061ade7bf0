// The alert controllers loaded from their layouts and the drawn alert panel.

#include "view/uilib/LAlertView.h"
#include "view/uilib/LAlertViewController.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LModalDialog.h"
#include "view/uilib/QVFontLabel.h"

#include "UilibTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layout.h"
#include "support/LayoutFiles.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

// Gives the alert controllers a root view to show in. The fixture registers it with the services,
// so show() needs no argument and no application window.
class AlertsRootView : public LRootViewControllerServices {
public:
    explicit AlertsRootView(platform::View& root)
        : m_root(root)
    {
    }
    platform::View* rootView() override { return &m_root; }

private:
    // A plain reference that keeps nothing alive: the view has to outlive this object. The
    // fixture's root member holds it during a test.
    platform::View& m_root;
};

// Answers the operations its flags name and records what it heard.
class AlertsDelegate : public LOKAlertViewControllerDelegate {
public:
    // With all three flags false a new delegate answers nothing, so a test switches on just the
    // operations it is about.
    bool answersOk = false;
    bool answersOkWithInfo = false;
    bool answersCancel = false;
    std::vector<std::string> heard;

    bool respondsToOkClicked() const override { return answersOk; }
    void okClicked(LOKAlertViewController&) override { heard.push_back("okClicked"); }
    bool respondsToOkClickedWithUserInfo() const override { return answersOkWithInfo; }
    void okClicked_withUserInfo(LOKAlertViewController&, platform::Object* info) override
    {
        // Records whether an object came through, not which one.
        heard.push_back(std::string("okClicked_withUserInfo ") + (info ? "info" : "none"));
    }
    bool respondsToCancelClicked() const override { return answersCancel; }
    void cancelClicked(LOKAlertViewController&) override { heard.push_back("cancelClicked"); }
};

class AlertsDismissDelegate : public platform::Object, public LViewControllerDelegate {
public:
    // A count and not a flag, so that a second notice for the same dismissal would show.
    int dismissed = 0;
    void viewControllerDismissed(LViewController&) override { ++dismissed; }
};

// Counts refreshes and records its appearance calls.
class AlertsCountingOK : public LOKAlertViewController {
public:
    int refreshes = 0;
    std::vector<std::string> calls;
    // The setters reach this override through the virtual call, so the counter also sees refreshes
    // the controller starts by itself.
    void refreshView() override
    {
        ++refreshes;
        LOKAlertViewController::refreshView();
    }
    void viewWillAppear(bool a) override
    {
        // The base class runs first and the record follows. YES in the record means the call came
        // with an animated appearance.
        LOKAlertViewController::viewWillAppear(a);
        calls.push_back(std::string("viewWillAppear ") + (a ? "YES" : "NO"));
    }
    void viewDidAppear(bool a) override
    {
        LOKAlertViewController::viewDidAppear(a);
        calls.push_back(std::string("viewDidAppear ") + (a ? "YES" : "NO"));
    }
    void viewWillDisappear(bool a) override
    {
        LOKAlertViewController::viewWillDisappear(a);
        calls.push_back(std::string("viewWillDisappear ") + (a ? "YES" : "NO"));
    }
    void viewDidDisappear(bool a) override
    {
        LOKAlertViewController::viewDidDisappear(a);
        calls.push_back(std::string("viewDidDisappear ") + (a ? "YES" : "NO"));
    }
};

class UILib_Alerts : public uilibtest::VirtualTime {
protected:
    void SetUp() override
    {
        VirtualTime::SetUp();
        root = makeRef<platform::View>(Rect::make(0, 0, 480, 320));
        platform::Services::set<LRootViewControllerServices>(makeRef<AlertsRootView>(*root));
    }
    void TearDown() override
    {
        // The register of open dialogs is shared by all controllers. Without the reset, a dialog
        // left open by a failed test would be counted in the next one.
        LModalDialog::resetRegister();
        VirtualTime::TearDown();
    }
    // A count of nested requests to ignore touches. Back at 0 means that each request made for an
    // animation was ended again.
    int32_t ignoring() const { return platform::Application::sharedApplication().ignoringInteractionCount(); }
    // Sends the action straight to the button, with no finger or hit test. Controls send no
    // actions while the application ignores interaction, so tests run the clock past the opening
    // animation before tapping.
    static void tap(LButton& button) { button.sendActionsForControlEvents(platform::ControlEventTouchUpInside); }

    // A member, so that it lasts for the whole test: controllers load their layouts late, at
    // show() or view().
    testsupport::SourceLayoutsBundle bundle;
    Ref<platform::View> root;
};

TEST_F(UILib_Alerts, LayoutsLoadAgainstTheirControllers)
{
    auto alert = makeRef<LAlertViewController>();
    EXPECT_TRUE(testsupport::layoutLoads("LAlertViewController", alert.get()));
    // A layout can load and still leave an outlet unconnected, so the getters are checked as well.
    EXPECT_TRUE(alert->titleLabel() && alert->closeButton());
    auto ok = makeRef<LOKAlertViewController>();
    EXPECT_TRUE(testsupport::layoutLoads("LOKAlertViewController", ok.get()));
    EXPECT_TRUE(ok->okButton() && ok->cancelButton() && ok->textLabel());
}

TEST_F(UILib_Alerts, ShowingCentresTheAlertAndAppearanceFollowsTheDialog)
{
    auto alert = makeRef<AlertsCountingOK>();
    alert->setTitle("Out of coins");
    alert->setBodyText("Visit the store?");
    alert->show();
    ASSERT_TRUE(alert->dialog());
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 1u);
    EXPECT_TRUE(dynamic_cast<platform::ImageView*>(alert->view()));
    // Centred in the 480 x 320 root: (480 - 300) / 2 = 90 and (320 - 200) / 2 = 60.
    EXPECT_EQ(alert->view()->frame(), Rect::make(90, 60, 300, 200));
    EXPECT_EQ(alert->titleLabel()->text(), "Out of coins");
    EXPECT_EQ(alert->textLabel()->text(), "Visit the store?");
    // 0 lines means no limit, so a long body can wrap.
    EXPECT_EQ(alert->textLabel()->numberOfLines(), 0);
    runTo(0.1);
    EXPECT_EQ(ignoring(), 0);
    tap(*alert->cancelButton());
    // The dialog leaves the register at the tap, but its view stays until the closing animation is
    // over. That is why the superview is checked after the clock has moved on.
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 0u);
    runTo(0.2);
    EXPECT_EQ(alert->dialog()->superview(), nullptr);
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(alert->calls,
        (std::vector<std::string> {
            "viewWillAppear YES", "viewDidAppear YES", "viewWillDisappear YES", "viewDidDisappear YES" }));
}

TEST_F(UILib_Alerts, EachButtonTellsOnlyWhatTheDelegateAnswersAndAlwaysDismisses)
{
    struct Case {
        const char* name;
        bool ok, okWithInfo, cancel;
        bool pressOk;
        std::vector<std::string> heard;
    };
    // The rows fix the precedence. With both OK forms answered the plain one wins, and the form
    // with user info is used when the plain one is not answered. The last row answers OK but
    // presses Cancel, so it would catch a cancel reported as an OK.
    const Case cases[] = {
        { "both OK forms: only the first", true, true, false, true, { "okClicked" } },
        { "OK with user info", false, true, false, true, { "okClicked_withUserInfo info" } },
        { "answers nothing", false, false, false, true, {} },
        { "cancel", true, true, true, false, { "cancelClicked" } },
        { "cancel unanswered", true, false, false, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = makeRef<AlertsDelegate>();
        delegate->answersOk = c.ok;
        delegate->answersOkWithInfo = c.okWithInfo;
        delegate->answersCancel = c.cancel;
        auto info = makeRef<platform::Object>();
        auto alert = makeRef<LOKAlertViewController>();
        alert->setDelegate(delegate.get());
        alert->setUserInfo(info.get());
        alert->show();
        // The clock carries on from case to case, so the times are relative to now(). A fixed 0.1
        // would be in the past after the first case.
        runTo(now() + 0.1);
        tap(c.pressOk ? *alert->okButton() : *alert->cancelButton());
        EXPECT_EQ(delegate->heard, c.heard);
        // Holds for each row, also those where the delegate heard nothing: the dismissal does not
        // depend on an answer.
        EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 0u);
        runTo(now() + 0.1);
        EXPECT_EQ(ignoring(), 0);
    }
}

TEST_F(UILib_Alerts, CloseTellsTheDismissDelegateOnceAndDismisses)
{
    auto listener = makeRef<AlertsDismissDelegate>();
    auto alert = makeRef<LAlertViewController>();
    alert->setShowDismissDelegate(listener.get());
    alert->setTitle("Notice");
    alert->show();
    runTo(0.1);
    tap(*alert->closeButton());
    // The listener hears of it at the tap, before the animation has run. The root view is empty
    // only after the clock has moved past it.
    EXPECT_EQ(listener->dismissed, 1);
    EXPECT_EQ(LModalDialog::numberOfDialogsOpen(), 0u);
    runTo(0.2);
    EXPECT_EQ(root->subviews().size(), 0u);
}

TEST_F(UILib_Alerts, OneButtonAlertsCentreTheirButton)
{
    for (bool hideOk : { true, false }) {
        SCOPED_TRACE(hideOk ? "hide OK" : "hide Cancel");
        auto alert = makeRef<LOKAlertViewController>();
        if (hideOk)
            alert->setHideOk(true);
        else
            alert->setHideCancel(true);
        // Called for its effect: it loads the view. The flags were set before any button existed,
        // so loading has to apply them, and the getters below can be dereferenced only from here
        // on.
        alert->view();
        LButton& shown = hideOk ? *alert->cancelButton() : *alert->okButton();
        LButton& hidden = hideOk ? *alert->okButton() : *alert->cancelButton();
        EXPECT_TRUE(hidden.isHidden());
        EXPECT_FALSE(shown.isHidden());
        EXPECT_FLOAT_EQ(shown.center().x, alert->view()->center().x);
    }
}

TEST_F(UILib_Alerts, TextsRefreshOnlyWhenChangedFlagsAlways)
{
    auto alert = makeRef<AlertsCountingOK>();
    alert->view();
    alert->setBodyText("Hello");
    // The baseline is taken after the first change, so that what follows counts only refreshes of
    // its own.
    int after = alert->refreshes;
    alert->setBodyText("Hello");
    alert->setOkText("");
    EXPECT_EQ(alert->refreshes, after);
    alert->setHideClose(false);
    // Setting a flag refreshes once per call, with no delay, so the button's state can be read at
    // once.
    EXPECT_EQ(alert->refreshes, after + 1);
    EXPECT_FALSE(alert->closeButton()->isHidden());
    alert->setHideClose(true);
    EXPECT_TRUE(alert->closeButton()->isHidden());

    // An attributed body takes the plain one's place until it is cleared.
    platform::AttributedText rich;
    rich.append("Rich ").append("body", {}, platform::Color { 1, 0, 0, 1 });
    alert->setBodyAttributedText(rich);
    EXPECT_TRUE(alert->textLabel()->zAttributedText().has_value());
    // While the attributed body is shown the label's plain text is empty. The controller still
    // keeps the plain body, which is how "Hello" comes back once the attributed one is cleared.
    EXPECT_EQ(alert->textLabel()->text(), "");
    int beforeSame = alert->refreshes;
    alert->setBodyAttributedText(rich);
    EXPECT_EQ(alert->refreshes, beforeSame);
    alert->setBodyAttributedText(std::nullopt);
    EXPECT_FALSE(alert->textLabel()->zAttributedText().has_value());
    EXPECT_EQ(alert->textLabel()->text(), "Hello");
}

TEST(UILib_AlertView, TitlePlacementFollowsTheHeaderPictureAndMargin)
{
    // The result is not used. The layout below names the class by a string, so the class has to be
    // known before the loader looks it up.
    LAlertView::staticClass();
    auto loaded = platform::LayoutLoader::loadText(
        R"({"root": {"class": "LAlertView", "frame": [0, 0, 300, 240]}})", "alert.json", nullptr);
    ASSERT_TRUE(loaded) << loaded.error().localizedDescription();
    auto* alert = dynamic_cast<LAlertView*>(loaded->root.get());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->outerFrame());
    // The first subview is drawn first, so the outer frame lies behind the rest.
    EXPECT_EQ(alert->subviews().front().get(), alert->outerFrame());
    // 8 points stay free at each side, 300 - 2 x 8 = 284. The 60 above are the height of the
    // title, and 240 - 60 - 130 = 50 remain below.
    EXPECT_EQ(alert->innerFrame()->frame(), Rect::make(8, 60, 284, 130));
    alert->setRightMargin(5);
    // The margin comes off the right side alone: 300 - 5 = 295.
    EXPECT_EQ(alert->titleFrame()->frame(), Rect::make(0, 0, 295, 60));
    EXPECT_EQ(alert->titleFrame()->textHorizontalInset, 0);
    EXPECT_EQ(alert->titleFrame()->textJustification, 33u);

    // Four bytes a pixel, all 255: an opaque white picture of 40 x 30.
    auto picture = makeRef<platform::Image>(40, 30, std::vector<uint8_t>(40 * 30 * 4, 255));
    alert->setImage(picture);
    // The picture keeps its own size and hangs over the top left corner. It ends at x = -3 + 40 =
    // 37, so a title inset by 70 stays clear of it.
    EXPECT_EQ(alert->headerImageView()->frame(), Rect::make(-3, -10, 40, 30));
    EXPECT_EQ(alert->titleFrame()->textHorizontalInset, 70);
    EXPECT_EQ(alert->titleFrame()->textJustification, 34u);
    alert->setTitle("Reward");
    EXPECT_EQ(alert->title(), "Reward");
}

} // namespace
