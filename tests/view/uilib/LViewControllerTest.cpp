/*
 * Checks the base view controller: its appear states, page view analytics, and above all the menus
 * a host stacks over its own view. Recorded logs load and appearance calls through a global
 * pointer to the fixture's vector, and the fixture's host sits in a 480 by 320 window with modal
 * menus enabled. A push links the menu and takes an interaction hold at once; the later appearance
 * calls, the unloading of covered menus and the end of the hold follow as virtual time runs. Menus
 * marked as forced root wait in a queue until the stack is empty.
 */
#include "view/uilib/LViewController.h"
#include "view/uilib/LInteractionLock.h"

#include "UilibTestSupport.h"
#include "base/core/LAnalyticsBatch.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::Rect;

namespace {

std::vector<std::string>* g_calls = nullptr;

// Records every appearance and load call as "Name.call(flag)".
class Recorded : public LViewController {
public:
    explicit Recorded(std::string name)
        : m_name(std::move(name))
    {
    }
    void loadView() override { setView(makeRef<platform::View>(Rect::make(0, 0, 200, 100)).get()); }
    void viewDidLoad() override
    {
        LViewController::viewDidLoad();
        note("viewDidLoad");
        if (placesItselfAtTheBottom) {
            // As a bottom panel does on the tablet: its own place, whatever the host chose.
            platform::Rect frame = view()->frame();
            frame.origin = { (480 - frame.size.width) / 2, 320 - frame.size.height };
            view()->setFrame(frame);
        }
    }
    // Has to be set before the view is first loaded, since viewDidLoad is where it is read.
    bool placesItselfAtTheBottom = false;
    void viewDidUnload() override
    {
        LViewController::viewDidUnload();
        note("viewDidUnload");
    }
    void viewWillAppear(bool a) override
    {
        LViewController::viewWillAppear(a);
        note("viewWillAppear", a);
    }
    void viewDidAppear(bool a) override
    {
        LViewController::viewDidAppear(a);
        note("viewDidAppear", a);
    }
    void viewWillDisappear(bool a) override
    {
        LViewController::viewWillDisappear(a);
        note("viewWillDisappear", a);
    }
    void viewDidDisappear(bool a) override
    {
        LViewController::viewDidDisappear(a);
        note("viewDidDisappear", a);
    }

private:
    void note(const char* call, std::optional<bool> animated = {})
    {
        // The load calls carry no flag, so they are logged without brackets; an empty optional is
        // different from false here.
        if (g_calls)
            g_calls->push_back(m_name + "." + call + (animated ? (*animated ? "(1)" : "(0)") : ""));
    }
    std::string m_name;
};

class UILib_LViewController : public uilibtest::VirtualTime {
protected:
    void SetUp() override
    {
        VirtualTime::SetUp();
        g_calls = &calls;
        window = platform::Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        window->makeKeyAndVisible();
        // Asking for the view on the next line loads it and logs Host.viewDidLoad, which is why
        // the log is cleared at the end of SetUp.
        host = makeRef<Recorded>("Host");
        host->view()->setFrame(Rect::make(0, 0, 480, 320));
        window->addSubview(*host->view());
        host->setModalMenusEnabled(true);
        calls.clear();
    }
    void TearDown() override
    {
        g_calls = nullptr;
        VirtualTime::TearDown();
    }
    // Uses one transition for both directions; tests that depend on a kind pass it in.
    Ref<Recorded> menu(const char* name, LMenuTransition transition = kLMenuTransitionSlideFromRight)
    {
        auto m = makeRef<Recorded>(name);
        m->setMenuPushTransition(transition);
        m->setMenuPopTransition(transition);
        return m;
    }
    int32_t ignoring() const { return platform::Application::sharedApplication().ignoringInteractionCount(); }

    std::vector<std::string> calls;
    Ref<platform::Window> window;
    Ref<Recorded> host;
};

TEST_F(UILib_LViewController, AppearStateTextsAndCycle)
{
    EXPECT_EQ(LViewController::appearStateToString(0), "Not Appeared");
    EXPECT_EQ(LViewController::appearStateToString(3), "Disappearing");
    // A value outside the known states gives a readable text with the number in it.
    EXPECT_EQ(LViewController::appearStateToString(9), "Invalid Appear State: 9");
    host->viewWillAppear(false);
    EXPECT_EQ(host->appearState(), kLViewControllerAppearing);
    host->viewDidAppear(false);
    EXPECT_EQ(host->appearState(), kLViewControllerAppeared);
    host->viewWillDisappear(false);
    host->viewDidDisappear(false);
    EXPECT_EQ(host->appearState(), kLViewControllerNotAppeared);
}

TEST_F(UILib_LViewController, PageViewReportsSecondsShownOnlyAfterAppearing)
{
    // The analytics object is shared, so it is reset at the start and again at the end to keep the
    // enabled flag and the events inside this test.
    LAnalytics::resetSharedAnalytics();
    Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
    analytics->setEnabled(true);
    auto& batch = analytics->defaultBatch();
    size_t before = batch.count();
    host->viewWillAppear(false);
    host->viewWillDisappear(false); // never finished appearing: nothing
    host->viewDidDisappear(false);
    EXPECT_EQ(batch.count(), before);

    host->viewWillAppear(false);
    host->viewDidAppear(false);
    runTo(2.5);
    // No time had passed before viewDidAppear, so the 2.5 s on the clock are also the seconds
    // shown. The event is added at the "will" call, without waiting for the view to be gone.
    host->viewWillDisappear(false);
    ASSERT_EQ(batch.count(), before + 1);
    const platform::Value& event = batch.events().arrayItems().back();
    EXPECT_EQ(event.description().find("Page") != std::string::npos, true) << event.description();
    EXPECT_NE(event.description().find("2.5"), std::string::npos) << event.description();
    // The page carries the name LViewController although the host is a Recorded, which declares no
    // class of its own with QV_DECLARE_CLASS.
    EXPECT_NE(event.description().find("LViewController"), std::string::npos) << event.description();
    EXPECT_EQ(host->pageStartTime(), 0);
    LAnalytics::resetSharedAnalytics();
}

TEST_F(UILib_LViewController, AnimatedPushAndPopCallAppearanceInOrderAndEndTheLock)
{
    auto first = menu("A");
    host->pushMenuViewController(*first);
    EXPECT_EQ(ignoring(), 1);
    // An own reference, because the host drops the background after the last pop and the test
    // still asks for its superview then.
    Ref<platform::View> background(host->modalBackgroundView());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->alpha(), 1); // the model value; drawn from 0
    EXPECT_EQ(background->superview(), host->view());
    runTo(1);
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(first->menuStackVc(), host.get());
    // Centred after sliding in from one window width to the right.
    EXPECT_FLOAT_EQ(first->view()->center().x, 240);

    auto second = menu("B", kLMenuTransitionFade);
    host->pushMenuViewController(*second);
    runTo(2);
    EXPECT_FALSE(first->isViewLoaded()); // covered menus let their view go
    // One background serves the whole stack: it is moved up beneath the new top menu, not made
    // again.
    EXPECT_EQ(host->modalBackgroundView(), background.get());
    auto& subviews = host->view()->subviews();
    ASSERT_GE(subviews.size(), 2u);
    EXPECT_EQ(subviews[subviews.size() - 2], background); // directly under the top menu

    host->popMenuViewController();
    runTo(3);
    host->popMenuViewController();
    runTo(4);
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(host->modalBackgroundView(), nullptr);
    EXPECT_EQ(background->superview(), nullptr);
    EXPECT_EQ(first->menuStackVc(), nullptr);
    // A push tells the outgoing menu first and a pop tells the incoming one first, but in both the
    // outgoing menu has disappeared and unloaded before the other hears viewDidAppear. A is loaded
    // twice because B's push took its view away.
    EXPECT_EQ(calls,
        (std::vector<std::string> { "A.viewDidLoad", "A.viewWillAppear(1)", "A.viewDidAppear(1)", "B.viewDidLoad",
            "A.viewWillDisappear(1)", "B.viewWillAppear(1)", "A.viewDidDisappear(1)", "A.viewDidUnload",
            "B.viewDidAppear(1)", "A.viewDidLoad", "A.viewWillAppear(1)", "B.viewWillDisappear(1)",
            "B.viewDidDisappear(1)", "B.viewDidUnload", "A.viewDidAppear(1)", "A.viewWillDisappear(1)",
            "A.viewDidDisappear(1)", "A.viewDidUnload" }));
}

TEST_F(UILib_LViewController, ForcedRootMenusWaitUntilTheStackEmpties)
{
    auto shown = menu("A");
    host->pushMenuViewController_animated(*shown, false);
    auto queued1 = menu("Q1");
    auto queued2 = menu("Q2");
    queued1->setForceRootMenu(true);
    queued2->setForceRootMenu(true);
    // The stack already holds A, so a forced root menu is put in the queue and not shown.
    host->pushMenuViewController(*queued1);
    host->pushMenuViewController(*queued2);
    EXPECT_EQ(host->menuStackVcArray().size(), 1u);
    EXPECT_EQ(host->rootMenuQueue().size(), 2u);

    // Emptying the stack pushes the first queued menu within the same call. The pop is unanimated,
    // but the queued push keeps its own animated setting and so takes a hold.
    host->popMenuViewControllerAnimated(false);
    ASSERT_EQ(host->menuStackVcArray().size(), 1u);
    EXPECT_EQ(host->menuStackVcArray()[0], queued1);
    EXPECT_EQ(ignoring(), 1); // pushed with animation
    runTo(1);
    // Clearing the stack does not clear the queue: Q1 goes and Q2 takes its place, in the order
    // they were queued.
    host->popAllMenuViewControllers();
    runTo(2);
    ASSERT_EQ(host->menuStackVcArray().size(), 1u);
    EXPECT_EQ(host->menuStackVcArray()[0], queued2);
    runTo(3);
    EXPECT_EQ(ignoring(), 0);
}

TEST_F(UILib_LViewController, PrunerDropsQueuedMenus)
{
    host->pushMenuViewController_animated(*menu("A"), false);
    std::vector<Ref<Recorded>> queued { menu("Q1"), menu("Q2"), menu("Q3") };
    for (auto& q : queued) {
        q->setForceRootMenu(true);
        host->pushMenuViewController(*q);
    }
    // Returning true drops the menu. The pointer has no initial value, so it must be set before
    // the pruner is handed over.
    struct DropSecond : LRootMenuQueuePruner {
        LViewController* drop;
        bool pruneQueuedRootMenuVC_parent(LViewController& m, LViewController&) override { return &m == drop; }
    } pruner;
    pruner.drop = queued[1].get();
    host->pruneRootMenuQueue(pruner);
    // The menus that stay keep their order.
    EXPECT_EQ(host->rootMenuQueue(), (std::vector<Ref<LViewController>> { queued[0], queued[2] }));
}

TEST_F(UILib_LViewController, PoppingAHostClosesItsOwnMenusAndPopAllUnlinksEveryMenu)
{
    auto a = menu("A");
    auto b = menu("B");
    host->pushMenuViewController_animated(*a, false);
    host->pushMenuViewController_animated(*b, false);
    auto inner = menu("Inner");
    // A menu can be a host itself, so closing B has to close what B has stacked as well.
    b->pushMenuViewController_animated(*inner, false);
    host->popAllMenuViewControllersAnimated(false);
    EXPECT_TRUE(b->menuStackVcArray().empty());
    EXPECT_EQ(inner->menuStackVc(), nullptr);
    EXPECT_EQ(a->menuStackVc(), nullptr);
    EXPECT_EQ(b->menuStackVc(), nullptr);
    EXPECT_EQ(host->modalBackgroundView(), nullptr);
    // Works because the pop cleared the menu's link to its host.
    host->pushMenuViewController_animated(*a, false); // can be shown again
    EXPECT_EQ(a->menuStackVc(), host.get());
}

TEST_F(UILib_LViewController, CutShortOrLostCompletionStillEndsTheInteractionHold)
{
    auto a = menu("A", kLMenuTransitionBounce);
    host->pushMenuViewController(*a);
    EXPECT_EQ(ignoring(), 1);
    // The menu and the darkening view both animate, yet they share a single hold.
    EXPECT_EQ(LInteractionLock::outstanding(), 1);
    // Cut short: the menu's and the darkening view's animations are taken away.
    a->view()->layer().removeAllAnimations();
    host->modalBackgroundView()->layer().removeAllAnimations();
    runTo(0.05);
    EXPECT_EQ(LInteractionLock::outstanding(), 0);
    EXPECT_EQ(ignoring(), 0);
    // A cut-short animation still runs its completion, so the menu is told that it appeared.
    EXPECT_EQ(calls.back(), "A.viewDidAppear(1)");

    // Lost: a completion that is dropped without being called still ends its hold.
    {
        Ref<LInteractionLock> hold = LInteractionLock::begin();
        // The lambda captures its own copy of the reference, so once hold is cleared it alone
        // keeps the lock alive. At the closing brace the lambda is destroyed uncalled, and the
        // lock's end comes from its last reference going.
        std::function<void(bool)> completion = [hold](bool) { hold->end(); };
        hold = nullptr;
        EXPECT_EQ(ignoring(), 1);
    }
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(LInteractionLock::outstanding(), 0);
}

TEST_F(UILib_LViewController, TransitionZeroStillCompletesAndDurationsFollowTheKind)
{
    auto a = menu("A", kLMenuTransitionNone);
    host->pushMenuViewController(*a);
    // Even without an animation the completion does not run inside the push, so callers see the
    // same order of events for any kind.
    EXPECT_TRUE(calls.back() != "A.viewDidAppear(1)");
    runTo(0.1);
    EXPECT_EQ(calls.back(), "A.viewDidAppear(1)");
    EXPECT_EQ(LViewController::menuAnimateDurationFromType(1), double(0.3f));
    EXPECT_EQ(LViewController::menuAnimateDurationFromType(5), 0.5);
    EXPECT_EQ(LViewController::menuAnimateDurationFromType(6), 0.25);
    // A kind without an animation time of its own gives 0.
    EXPECT_EQ(LViewController::menuAnimateDurationFromType(8), 0);
}

TEST_F(UILib_LViewController, BounceAndNewspaperSetTheirAnimationsAndEndStates)
{
    auto a = menu("A", kLMenuTransitionBounce);
    host->pushMenuViewController(*a);
    EXPECT_TRUE(a->view()->layer().animationForKey("bounceIn"));
    EXPECT_EQ(a->view()->alpha(), 1);
    runTo(1);
    host->popMenuViewController();
    // The shrunken end state is on the view as soon as the pop starts; the animation only draws
    // the way there.
    EXPECT_EQ(a->view()->transform(), platform::AffineTransform::scale(0.05f, 0.05f));
    runTo(2);

    auto n = menu("N", kLMenuTransitionFlyingNewspaper);
    host->pushMenuViewController(*n);
    // The cast gives null for a missing animation or one of another class, and the assertion stops
    // the test before it is used.
    auto* spin = dynamic_cast<platform::BasicAnimation*>(n->view()->layer().animationForKey("flyingNewspaperIn"));
    ASSERT_TRUE(spin);
    // Cumulative means a repeat goes on from where the last one ended: 14 times 5.969 radians is
    // about 83.6, or roughly 13.3 full circles. Without it the view would jump back at each
    // repeat.
    EXPECT_TRUE(spin->isCumulative());
    EXPECT_EQ(spin->repeatCount(), 14);
    ASSERT_TRUE(spin->toValue().turn());
    EXPECT_FLOAT_EQ(*spin->toValue().turn(), 5.969026f); // the long way, past half a circle
    runTo(8);
    EXPECT_EQ(ignoring(), 0);
}

// A menu is centred before it hears viewDidLoad, so a menu that places itself there stays
// where it put itself: pushed, uncovered again by a pop, or put in by a replace.
TEST_F(UILib_LViewController, AMenuThatPlacesItselfWhenLoadedKeepsItsPlace)
{
    // The place the panel picks in viewDidLoad: x = (480 - 200) / 2 = 140 and y = 320 - 100 = 220.
    const Rect bottom = Rect::make(140, 220, 200, 100);
    auto panel = menu("Panel", kLMenuTransitionSlideFromBottom);
    panel->placesItselfAtTheBottom = true;
    host->pushMenuViewController(*panel);
    runTo(1);
    EXPECT_EQ(panel->view()->frame(), bottom) << "pushed";

    auto cover = menu("Cover");
    // Covering the panel unloads its view, so the pop has to load it again, and centring after
    // that load would undo the panel's choice.
    host->pushMenuViewController_animated(*cover, false);
    ASSERT_FALSE(panel->isViewLoaded());
    host->popMenuViewController();
    runTo(2);
    ASSERT_TRUE(panel->isViewLoaded());
    EXPECT_EQ(panel->view()->frame(), bottom) << "uncovered";

    auto other = menu("Other");
    other->placesItselfAtTheBottom = true;
    host->replaceTopMenuViewControllerWith_animated(*other, false);
    EXPECT_EQ(other->view()->frame(), bottom) << "replaced";

    // A menu that leaves its place alone is centred.
    host->popAllMenuViewControllersAnimated(false);
    auto plain = menu("Plain");
    host->pushMenuViewController_animated(*plain, false);
    // Centred: (480 - 200) / 2 = 140 and (320 - 100) / 2 = 110.
    EXPECT_EQ(plain->view()->frame(), Rect::make(140, 110, 200, 100));
    // The two loads are the push and the uncovering.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Panel.viewDidLoad"), 2) << "told once per load";
}

TEST_F(UILib_LViewController, HostPutsBackATopMenuViewTakenOutOfTheTree)
{
    auto a = menu("A");
    host->pushMenuViewController_animated(*a, false);
    // Taken out behind the host's back: the menu is still on the stack, so the host's next
    // viewWillAppear has to restore the view.
    a->view()->removeFromSuperview();
    host->viewWillAppear(false);
    EXPECT_EQ(a->view()->superview(), host->view());
}

} // namespace
