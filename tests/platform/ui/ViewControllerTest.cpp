/*
 * Drives the view controller through loading, appearing, modal presentation and layout files, and
 * checks mostly by trace: the test controllers append their lifecycle calls to a vector owned by
 * the fixture, and a test compares what has gathered since it last took the trace. The fixture
 * puts the controllers in a real window and replaces the clock, so animations are stepped by
 * running the main run loop for a given time. The layout tests write JSON files into a temporary
 * bundle, and the properties and actions registered here are the names those files refer to.
 * TearDown clears the shared state between tests.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layout.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace platform;

// A view that notes its awakening from a layout file.
class AwakeningTestView : public View {
    QV_DECLARE_CLASS(AwakeningTestView)
public:
    // A count rather than a flag, so that awakening twice would show up as 2.
    int awakenings = 0;
    // Set when the awakening finds at least one subview and the first of them has no view
    // delegate. A view without subviews leaves it false.
    bool sawOwnerOutlet = false;
    void awakeFromNib() override;
};

// Writes every lifecycle call to a shared trace, prefixed with its name.
class TracingController : public ViewController {
    QV_DECLARE_CLASS(TracingController)
public:
    // Leaves m_trace null, so a controller made this way records nothing.
    TracingController() = default;
    TracingController(std::vector<std::string>* trace, std::string name, std::string nibName = {})
        : ViewController(std::move(nibName))
        , m_trace(trace)
        , m_name(std::move(name))
    {
    }
    // Notes the call before handing on to the base, so the entry comes ahead of viewDidLoad. The
    // base call has to stay: it does the actual loading, from the named layout or as a plain view.
    void loadView() override
    {
        note("loadView");
        ViewController::loadView();
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewDidUnload() override { note("viewDidUnload"); }
    // The animated flag becomes part of the entry, so comparing traces checks the flag together
    // with the order.
    void viewWillAppear(bool animated) override { note(animated ? "willAppear animated" : "willAppear"); }
    void viewDidAppear(bool animated) override { note(animated ? "didAppear animated" : "didAppear"); }
    void viewWillDisappear(bool animated) override { note(animated ? "willDisappear animated" : "willDisappear"); }
    void viewDidDisappear(bool animated) override { note(animated ? "didDisappear animated" : "didDisappear"); }

    Ref<View> heading() const { return m_heading; }
    void setHeading(Ref<View> view) { m_heading = std::move(view); }

private:
    // Entries read as name, space, call, for example "root willAppear animated". This lets several
    // controllers share one trace and still be told apart.
    void note(const std::string& call)
    {
        if (m_trace)
            m_trace->push_back(m_name + " " + call);
    }
    // Not owned. The vector must outlive the controller, as calls may still arrive while the
    // controller is being taken off the window.
    std::vector<std::string>* m_trace = nullptr;
    std::string m_name;
    Ref<View> m_heading;
};

// A screen whose layout wires its buttons to the operations it declares, and nothing else.
class ActionsTestController : public ViewController {
    QV_DECLARE_CLASS(ActionsTestController)
public:
    // The actions are declared in the constructor because the view loads later, on first use, and
    // a layout naming an undeclared action fails to load.
    explicit ActionsTestController(std::string nibName = {})
        : ViewController(std::move(nibName))
    {
        // An operation may take the sender, as this one does, or no argument, as closePressed
        // does; the two declarations cover both forms.
        declareLayoutAction("buyPressed", &ActionsTestController::buyPressed);
        declareLayoutAction("closePressed", &ActionsTestController::closePressed);
    }
    Ref<Button> buyButton() const { return m_buy; }
    void setBuyButton(Ref<Button> button) { m_buy = std::move(button); }
    Ref<Button> closeButton() const { return m_close; }
    void setCloseButton(Ref<Button> button) { m_close = std::move(button); }

    std::vector<std::string> calls;

private:
    // The tag shows which control was passed in: the buy button has tag 1 in Shop.json, so the
    // longer text appears only if the sender really reached the operation.
    void buyPressed(Control& sender) { calls.push_back(sender.tag() == 1 ? "buy from the buy button" : "buy"); }
    void closePressed() { calls.push_back("close"); }
    Ref<Button> m_buy, m_close;
};

// These strings are what a layout's "outlet" and "sender" entries name, so renaming a property
// here means changing the JSON in the tests as well.
QV_DEFINE_CLASS(ActionsTestController, platform::ViewController, builder)
{
    builder.property("buyButton", &ActionsTestController::buyButton, &ActionsTestController::setBuyButton);
    builder.property("closeButton", &ActionsTestController::closeButton, &ActionsTestController::setCloseButton);
}

// No properties to offer; the definition is needed so that a layout can name the class.
QV_DEFINE_CLASS(AwakeningTestView, platform::View, builder)
{
}

QV_DEFINE_CLASS(TracingController, platform::ViewController, builder)
{
    builder.property("heading", &TracingController::heading, &TracingController::setHeading);
}

void AwakeningTestView::awakeFromNib()
{
    ++awakenings;
    // By now the owner's outlets are set: the heading is this view's subview.
    sawOwnerOutlet = !subviews().empty() && subviews()[0]->viewDelegate() == nullptr;
}

namespace {

// Common ground for the controller tests: a visible 480 x 320 window, a clock under the test's
// control and an empty trace.
class ViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The members are already built when this runs, so the window was created under the
        // replaced clock; the run loop is cleared before the window is shown.
        RunLoop::main().reset();
        window->makeKeyAndVisible();
    }
    // The root controller goes first, while the trace it may write to still exists. The
    // animations, the run loop and the application are shared by the whole process, so whatever a
    // test left in them would reach the next one.
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        Layer::resetAnimations();
        ViewAnimation::reset();
        RunLoop::main().reset();
        Application::reset();
    }
    void runFor(double seconds) { RunLoop::main().runFor(seconds); }
    // Returns the entries and leaves the trace empty, so each expectation covers only the calls
    // made since the previous take.
    std::vector<std::string> takeTrace() { return std::exchange(trace, {}); }

    // Declaration order matters: the clock is built before the override that uses it and, as
    // members are destroyed in reverse, outlives it.
    ManualClock clock { 10 };
    Clock::ScopedOverride useClock { clock };
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    std::vector<std::string> trace;
};

using Trace = std::vector<std::string>;

TEST_F(ViewControllerTest, ViewLoadsOnFirstUseAndUnloadsOnAMemoryWarningOnlyOffScreen)
{
    auto shown = makeRef<TracingController>(&trace, "shown");
    auto hidden = makeRef<TracingController>(&trace, "hidden");
    EXPECT_FALSE(hidden->isViewLoaded());
    // The first view() call loads the view; the second must return the same object without loading
    // again, which the single loadView entry in the trace below confirms.
    View* view = hidden->view();
    EXPECT_EQ(hidden->view(), view);
    EXPECT_EQ(view->nextResponder(), hidden.get());
    EXPECT_EQ(view->bounds().size, (Size { 480, 320 })) << "a plain view of the landscape application frame";
    // Becoming the window's root is enough to load the view and send both appearance calls at
    // once, without running the loop.
    window->setRootViewController(shown.get());
    EXPECT_EQ(takeTrace(),
        (Trace { "hidden loadView", "hidden viewDidLoad", "shown loadView", "shown viewDidLoad", "shown willAppear",
            "shown didAppear" }));

    // Both views are loaded at this point, but only the one in the window is in use. The other is
    // dropped and told so, and its next view() call starts again from loadView.
    Application::sharedApplication().receiveMemoryWarning();
    EXPECT_EQ(takeTrace(), Trace { "hidden viewDidUnload" });
    EXPECT_FALSE(hidden->isViewLoaded());
    EXPECT_TRUE(shown->isViewLoaded());
    hidden->view();
    EXPECT_EQ(takeTrace(), (Trace { "hidden loadView", "hidden viewDidLoad" }));
}

TEST_F(ViewControllerTest, AppearanceCallsComeInOrderAndOutOfOrderOnesAreIgnored)
{
    auto controller = makeRef<TracingController>(&trace, "c");
    controller->view();
    // Throws away the loading entries so that only the appearance calls are compared.
    takeTrace();
    // The first argument says whether the view is appearing, the second whether the change is
    // animated. Disappearing makes no sense for a view that is not shown, so neither this call nor
    // its matching end is reported.
    controller->beginAppearanceTransition(false, true); // not shown: ignored
    controller->endAppearanceTransition();
    controller->beginAppearanceTransition(true, true);
    controller->beginAppearanceTransition(true, true); // twice: ignored
    controller->endAppearanceTransition();
    // The transition has already ended, so a second end adds no second didAppear.
    controller->endAppearanceTransition();
    controller->beginAppearanceTransition(false, false);
    controller->endAppearanceTransition();
    EXPECT_EQ(
        takeTrace(), (Trace { "c willAppear animated", "c didAppear animated", "c willDisappear", "c didDisappear" }));
}

TEST_F(ViewControllerTest, ModalPresentationAndDismissalCallEveryoneInOrder)
{
    auto root = makeRef<TracingController>(&trace, "root");
    auto child = makeRef<TracingController>(&trace, "child");
    auto modal = makeRef<TracingController>(&trace, "modal");
    // Both links are needed: this one lets the root pass its appearance calls on to the child, and
    // addSubview below puts the child's view on screen.
    root->addChildViewController(*child);
    EXPECT_EQ(child->parentViewController(), root.get());
    root->view()->addSubview(*child->view());
    window->setRootViewController(root.get());
    takeTrace();

    int presented = 0;
    // The "will" calls arrive inside the presenting call, the "did" calls and the completion only
    // once the slide has ended. The covered side is told before the modal, and a parent before its
    // child.
    root->presentViewController_animated_completion(*modal, true, [&] { ++presented; });
    EXPECT_EQ(takeTrace(),
        (Trace { "modal loadView", "modal viewDidLoad", "root willDisappear animated", "child willDisappear animated",
            "modal willAppear animated" }));
    EXPECT_TRUE(Application::sharedApplication().isIgnoringInteractionEvents());
    runFor(ViewController::kModalTransitionDuration / 2);
    // The modal comes to rest at the middle of the 320 high window, y = 160. Halfway through, the
    // layer's presentation state must still be below that, which means a larger y.
    EXPECT_GT(modal->view()->layer().presentationState().position.y, 160) << "still sliding up";
    EXPECT_TRUE(trace.empty());
    runFor(1);
    EXPECT_EQ(takeTrace(),
        (Trace { "root didDisappear animated", "child didDisappear animated", "modal didAppear animated" }));
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(root->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), root.get());
    EXPECT_EQ(root->view()->superview(), nullptr) << "the covered view leaves the window";
    EXPECT_EQ(modal->view()->superview(), window.get());
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionCount(), 0);

    // The trace stays empty, without even a loadView entry, so the refused controller was never
    // asked for its view.
    root->presentModalViewController_animated(*makeRef<TracingController>(&trace, "second"), false);
    EXPECT_TRUE(trace.empty()) << "one presentation at a time";

    int dismissed = 0;
    // Called on the modal itself, yet it has the same effect as dismissing from the root. The
    // root's view is back in the window at once, before the slide runs, because it is uncovered
    // during the animation.
    modal->dismissViewControllerAnimated_completion(true, [&] { ++dismissed; }); // asks its presenter
    EXPECT_EQ(root->view()->superview(), window.get());
    runFor(1);
    EXPECT_EQ(takeTrace(),
        (Trace { "modal willDisappear animated", "root willAppear animated", "child willAppear animated",
            "modal didDisappear animated", "root didAppear animated", "child didAppear animated" }));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionCount(), 0);

    // Appearance calls follow the controller links, so after this the child drops out of the trace
    // below.
    child->removeFromParentViewController();
    EXPECT_TRUE(root->childViewControllers().empty());
    // The modal's view is still loaded from the first presentation, so this round has no loadView
    // entry.
    root->presentModalViewController_animated(*modal, false);
    root->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(takeTrace(),
        (Trace { "root willDisappear", "modal willAppear", "root didDisappear", "modal didAppear",
            "modal willDisappear", "root willAppear", "modal didDisappear", "root didAppear" }))
        << "without animation everything happens within the calls; the child no longer hears them";
}

// Touches come back when a presentation's animation is dropped unfinished (the data reset, the
// end of a test) as when it ends.
TEST_F(ViewControllerTest, ADroppedPresentationOrDismissalGivesTouchesBack)
{
    // The first pass drops a running presentation. The second presents without animation and then
    // drops a running dismissal.
    for (bool dismissal : { false, true }) {
        auto root = makeRef<TracingController>(&trace, "root");
        auto modal = makeRef<TracingController>(&trace, "modal");
        window->setRootViewController(root.get());
        if (dismissal)
            root->presentViewController_animated_completion(*modal, false, nullptr);
        int completions = 0;
        if (dismissal)
            root->dismissViewControllerAnimated_completion(true, [&] { ++completions; });
        else
            root->presentViewController_animated_completion(*modal, true, [&] { ++completions; });
        EXPECT_TRUE(Application::sharedApplication().isIgnoringInteractionEvents()) << dismissal;
        runFor(ViewController::kModalTransitionDuration / 2);

        // Both resets come halfway through the slide. The ignoring count must be back at 0
        // straight away, without waiting for the run loop.
        Layer::resetAnimations();
        ViewAnimation::reset();
        EXPECT_EQ(Application::sharedApplication().ignoringInteractionCount(), 0) << dismissal;
        // Runs past the time at which the slide would have ended, to show that the dropped
        // completion does not arrive late.
        runFor(1);
        EXPECT_EQ(completions, 0) << dismissal;
        window->setRootViewController(nullptr);
    }
}

TEST_F(ViewControllerTest, AChildPresentsOverTheWholeWindowAndItsViewStaysInPlace)
{
    auto root = makeRef<TracingController>(&trace, "root");
    auto child = makeRef<TracingController>(&trace, "child");
    auto modal = makeRef<TracingController>(&trace, "modal");
    window->setRootViewController(root.get());
    root->addChildViewController(*child);
    root->view()->addSubview(*child->view());
    // The presenter's view is nested in the root's view, but the modal goes into the window itself
    // and takes its full bounds. The child's view therefore keeps its superview both during the
    // presentation and after the dismissal.
    child->presentViewController_animated_completion(*modal, true, nullptr);
    runFor(1);
    EXPECT_EQ(modal->view()->superview(), window.get());
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(child->view()->superview(), root->view()) << "a nested view is covered, not moved";
    child->dismissModalViewControllerAnimated(true);
    runFor(1);
    EXPECT_EQ(child->view()->superview(), root->view());
    EXPECT_EQ(root->view()->superview(), window.get());
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, LayoutByNamePrefersTheTabletFileAndAwakensEveryView)
{
    testsupport::ScopedBundle bundle("ui-controllers");
    std::filesystem::create_directories(bundle.path() / "layouts");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a controller reads it.
    std::ofstream(bundle.path() / "layouts" / "Screen.json") << R"({ "root": { "class": "AwakeningTestView",
        "frame": [0, 0, 480, 320], "subviews": [ { "class": "View", "outlet": "heading", "tag": 7 } ] } })";
    // The same screen name with the ~iPad suffix. Its width of 1024 against 480 tells which of the
    // two files was loaded.
    std::ofstream(bundle.path() / "layouts" / "Screen~iPad.json")
        << R"({ "root": { "class": "AwakeningTestView", "frame": [0, 0, 1024, 768] } })";
    // The layout knows this class only by its name, so its class object is touched before the
    // first load.
    AwakeningTestView::staticClass();

    // The profile must be pinned before view() is called, since that is when the layout file is
    // chosen.
    DeviceProfile::pin(DeviceProfile::phone());
    auto phone = makeRef<TracingController>(&trace, "phone", "Screen");
    auto* root = dynamic_cast<AwakeningTestView*>(phone->view());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->bounds().size.width, 480);
    EXPECT_EQ(root->awakenings, 1);
    EXPECT_TRUE(root->sawOwnerOutlet);
    // The outlet and the tag must lead to the same object, the subview in the tree and not a copy
    // of it.
    EXPECT_EQ(phone->heading(), root->viewWithTag(7));

    DeviceProfile::pin(DeviceProfile::tablet());
    auto tablet = makeRef<TracingController>(&trace, "tablet", "Screen");
    EXPECT_EQ(tablet->view()->bounds().size.width, 1024);

    auto missing = makeRef<TracingController>(&trace, "missing", "NoSuchScreen");
    ASSERT_NE(missing->view(), nullptr) << "a layout that fails gives a plain view";
    // The pinned profile is global and TearDown does not restore it.
    DeviceProfile::reset();
}

TEST_F(ViewControllerTest, ALayoutsActionsCallTheOperationsTheControllerDeclares)
{
    testsupport::ScopedBundle bundle("ui-controller-actions");
    std::filesystem::create_directories(bundle.path() / "layouts");
    std::ofstream(bundle.path() / "layouts" / "Shop.json") << R"({ "root": { "class": "View", "frame": [0, 0, 480, 320],
        "subviews": [ { "class": "Button", "outlet": "buyButton", "tag": 1 },
                      { "class": "Button", "outlet": "closeButton", "tag": 2 } ] },
      "actions": [ { "sender": "buyButton", "event": "touchUpInside", "action": "buyPressed" },
                   { "sender": "closeButton", "event": "touchDown", "action": "closePressed" } ] })";
    // A valid tree whose only flaw is the action "sellPressed", which the controller never
    // declares.
    std::ofstream(bundle.path() / "layouts" / "Odd.json") << R"({ "root": { "class": "View", "subviews": [
        { "class": "Button", "outlet": "buyButton" } ] },
      "actions": [ { "sender": "buyButton", "event": "touchUpInside", "action": "sellPressed" } ] })";
    // Makes the view classes named in the two layouts, such as Button, known to the loader before
    // it reads them.
    LayoutLoader::registerViewClasses();

    auto shop = makeRef<ActionsTestController>("Shop");
    ASSERT_NE(shop->view(), nullptr);
    ASSERT_TRUE(shop->buyButton() && shop->closeButton());
    // Three presses give two calls: the buy button is wired for touchUpInside only, so its
    // touchDown in the middle does nothing.
    shop->buyButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    shop->buyButton()->sendActionsForControlEvents(ControlEventTouchDown);
    shop->closeButton()->sendActionsForControlEvents(ControlEventTouchDown);
    EXPECT_EQ(shop->calls, (Trace { "buy from the buy button", "close" }));

    // An action the controller does not declare fails the layout: the plain view.
    auto odd = makeRef<ActionsTestController>("Odd");
    ASSERT_NE(odd->view(), nullptr);
    EXPECT_TRUE(odd->view()->subviews().empty());
    EXPECT_FALSE(odd->buyButton()) << "and no outlets into the tree it let go";
    // Actions belong to the controller that declared them; a plain controller finds none under
    // this name.
    EXPECT_FALSE(makeRef<ViewController>()->layoutActionNamed("buyPressed"));

    // The buttons outlive the controller: a later press calls nothing.
    Ref<Button> kept = shop->buyButton();
    // The controller gives up its own reference first, and kept holds the button alive once the
    // controller is gone. The calls list went with the controller, so the check is simply that the
    // press runs through without reaching it.
    shop->setBuyButton(nullptr);
    shop = nullptr;
    kept->sendActionsForControlEvents(ControlEventTouchUpInside);
}

TEST_F(ViewControllerTest, OnlyLandscapeIsAllowed)
{
    // A plain controller, so these are the answers of the base class without overrides.
    auto controller = makeRef<ViewController>();
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(DeviceOrientation::LandscapeLeft));
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(DeviceOrientation::LandscapeRight));
    EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(DeviceOrientation::Portrait));
    EXPECT_TRUE(Device::isLandscape(controller->interfaceOrientation()));
    controller->setTitle("Town");
    EXPECT_EQ(controller->title(), "Town");
}

} // namespace
