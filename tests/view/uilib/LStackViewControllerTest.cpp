/*
 * Checks how a stack controller pushes, pops and animates its screens, and how the animators
 * beneath it behave when used directly. The fixture puts a view port inside the stack's view and a
 * root Screen on the stack; Screen logs its appearance calls with the animated flag through a
 * global pointer to the fixture's vector. A push or pop links controllers at once, holds user
 * interaction while the animation runs, and finishes on the animation's stop or, if that is lost,
 * on a fail-safe timer. The tests step virtual time to just before or after those moments.
 */
#include "view/uilib/LStackViewController.h"
#include "view/uilib/LInteractionLock.h"

#include "UilibTestSupport.h"
#include "platform/ui/Window.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using platform::Rect;

namespace {

std::vector<std::string>* g_stackCalls = nullptr;

class Screen : public LViewController {
public:
    explicit Screen(std::string name)
        : m_name(std::move(name))
    {
    }
    void loadView() override { setView(makeRef<platform::View>(Rect::make(0, 0, 480, 320)).get()); }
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
    void note(const char* call, bool animated)
    {
        // The flag is part of the text, so a call with the wrong animated value fails the
        // comparison just as a missing call does.
        if (g_stackCalls)
            g_stackCalls->push_back(m_name + "." + call + (animated ? "(1)" : "(0)"));
    }
    std::string m_name;
};

class UILib_LStackViewController : public uilibtest::VirtualTime {
protected:
    void SetUp() override
    {
        VirtualTime::SetUp();
        g_stackCalls = &calls;
        window = platform::Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        window->makeKeyAndVisible();
        stack = makeRef<LStackViewController>();
        stack->view()->setFrame(Rect::make(0, 0, 480, 320));
        port = makeRef<platform::View>(Rect::make(0, 0, 480, 320));
        stack->view()->addSubview(*port);
        // The port is set before the root so that the screens' views are placed in it and not
        // directly in the stack's view.
        stack->setViewPort(port.get());
        window->addSubview(*stack->view());
        root = makeRef<Screen>("Root");
        // Setting the root logs no appearance calls here: the first test never clears the log, and
        // its expected list starts with the push.
        stack->setRootController(root.get());
    }
    void TearDown() override
    {
        g_stackCalls = nullptr;
        VirtualTime::TearDown();
    }
    int32_t ignoring() const { return platform::Application::sharedApplication().ignoringInteractionCount(); }

    std::vector<std::string> calls;
    Ref<platform::Window> window;
    Ref<LStackViewController> stack;
    Ref<platform::View> port;
    Ref<Screen> root;
};

TEST_F(UILib_LStackViewController, HorizontalStylePushesFromTheRightAndPopsFromTheLeft)
{
    stack->setTransitionType(kLStackTransitionStyleHorizontalPush);
    auto shop = makeRef<Screen>("Shop");
    stack->pushViewController(*shop);
    EXPECT_TRUE(stack->isAnimatingTransition());
    EXPECT_EQ(ignoring(), 1);
    // The layer key is built from the kind and the direction, which lets the test tell a push from
    // a pop without looking at positions.
    EXPECT_TRUE(port->layer().animationForKey("LVCPushAnimation-push-fromRight"));
    EXPECT_EQ(shop->stackController(), stack.get());
    // Just past the 0.3 s of the horizontal style.
    runTo(0.31);
    EXPECT_FALSE(stack->isAnimatingTransition());
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(shop->view()->superview(), port.get());

    stack->popViewController();
    EXPECT_TRUE(port->layer().animationForKey("LVCPushAnimation-push-fromLeft"));
    runTo(1);
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(shop->stackController(), nullptr);
    EXPECT_EQ(stack->controllers().size(), 1u);
    // In both directions the incoming screen is told first, for the "will" pair and again for the
    // "did" pair.
    EXPECT_EQ(calls,
        (std::vector<std::string> { "Shop.viewWillAppear(1)", "Root.viewWillDisappear(1)", "Shop.viewDidAppear(1)",
            "Root.viewDidDisappear(1)", "Root.viewWillAppear(1)", "Shop.viewWillDisappear(1)", "Root.viewDidAppear(1)",
            "Shop.viewDidDisappear(1)" }));
}

TEST_F(UILib_LStackViewController, DurationsByStyleAndOverride)
{
    auto screen = makeRef<Screen>("S");
    stack->setTransitionType(kLStackTransitionStyleHorizontalPush);
    // The duration starts as a float, and 0.3f widened to double is not equal to the double 0.3,
    // so the expected value has to be widened the same way.
    EXPECT_EQ(stack->transitionDurationForController(*screen), double(0.3f));
    stack->setTransitionType(kLStackTransitionStyleFade);
    EXPECT_EQ(stack->transitionDurationForController(*screen), 1.0);
    // Style and duration have separate switches; setting an override value goes together with
    // turning its switch on.
    screen->setOverridesStackTransitions(true);
    screen->setStackTransitionOverride(kLStackTransitionStyleVerticalPush);
    screen->setOverridesStackTransitionDuration(true);
    screen->setStackTransitionDurationOverride(0.6);
    EXPECT_EQ(stack->transitionTypeForController(*screen), kLStackTransitionStyleVerticalPush);
    EXPECT_EQ(stack->transitionDurationForController(*screen), 0.6);
    // An override of 0 counts as no override: the result falls back to the 0.3 s of the vertical
    // style, which itself is still overridden.
    screen->setStackTransitionDurationOverride(0);
    EXPECT_EQ(stack->transitionDurationForController(*screen), double(0.3f));
}

TEST_F(UILib_LStackViewController, LostStopIsFinishedByTheFailSafeAndALateStopIgnored)
{
    stack->setTransitionType(kLStackTransitionStyleFade);
    auto shop = makeRef<Screen>("Shop");
    stack->pushViewController(*shop);
    runTo(0.01); // the start is reported
    EXPECT_TRUE(stack->didStartTransition());
    // Kept from before the finish, so that it can stand for a stale id further down.
    int32_t id = stack->transitionId();
    // The animation goes without its stop.
    platform::Layer::resetAnimations();
    // A fade lasts 1 s, so by now only the fail-safe can end the transition. It must still be
    // waiting at 4.9 s and have acted by 5.1 s.
    runTo(4.9);
    EXPECT_TRUE(stack->isAnimatingTransition());
    EXPECT_EQ(ignoring(), 1);
    runTo(5.1);
    EXPECT_FALSE(stack->isAnimatingTransition());
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(calls.back(), "Root.viewDidDisappear(1)");
    // Finishing moves the id on by one, and that is what makes a late stop recognisable.
    EXPECT_EQ(stack->transitionId(), id + 1);
    // The animator's own stop, arriving late, matches no transition.
    size_t heard = calls.size();
    stack->finishAnimationTo_from_transitionId(shop.get(), root.get(), id);
    EXPECT_EQ(calls.size(), heard);
    EXPECT_EQ(LInteractionLock::outstanding(), 0);
}

TEST_F(UILib_LStackViewController, PushesAndPopsThatChangeNothing)
{
    stack->popViewController(); // one controller: nothing
    EXPECT_EQ(stack->controllers().size(), 1u);
    stack->pushViewController(*root); // already in the stack: nothing
    EXPECT_EQ(stack->controllers().size(), 1u);
    EXPECT_FALSE(stack->isAnimatingTransition());
    auto top = makeRef<Screen>("Top");
    stack->pushViewController_animated(*top, false);
    // Indexes count from the root at 0, so with two controllers index 1 is the top and nothing is
    // popped.
    stack->popToControllerAtIndex(1); // already the top
    EXPECT_EQ(stack->topController(), top.get());
    EXPECT_EQ(ignoring(), 0);
}

TEST_F(UILib_LStackViewController, AppearsAtRootShowsTheRootAndLeavesTheOthersLinked)
{
    stack->setAppearsAtRoot(true);
    auto a = makeRef<Screen>("A");
    auto b = makeRef<Screen>("B");
    // Both go onto the stack, but only the last one's view is put in the port.
    stack->pushViewControllers_animated({ a, b }, false);
    EXPECT_EQ(stack->controllers().size(), 3u);
    EXPECT_EQ(b->view()->superview(), port.get());
    // Appearing is what cuts the stack back to the root. The removed controllers keep their
    // stackController, unlike one taken off by popViewController.
    stack->viewWillAppear(false);
    EXPECT_EQ(stack->controllers().size(), 1u);
    EXPECT_EQ(root->view()->superview(), port.get());
    EXPECT_EQ(a->stackController(), stack.get());
    EXPECT_EQ(b->stackController(), stack.get());
}

TEST_F(UILib_LStackViewController, AnimatorRefusesSetUpsItCannotRun)
{
    auto push = LViewController::pushAnimator();
    // The target is set but no parent view is; the setters accept this and the refusal comes from
    // animate.
    push->setTo(root.get());
    try {
        push->animate();
        // FAIL returns from the test, so an animate that does not throw ends it here.
        FAIL();
    } catch (const LVCAnimatorException& e) {
        EXPECT_EQ(e.name(), "LVCAnimatorNoParentViewException");
        EXPECT_STREQ(e.what(), "No view in which to perform transition");
    }
    auto fade = LViewController::fadeAnimatorWithDuration(0.2f);
    auto elsewhere = makeRef<platform::View>(Rect::make(0, 0, 10, 10));
    auto stray = makeRef<Screen>("Stray");
    // The outgoing view sits in another superview than the parent view given to the animator,
    // which is the contradiction it has to refuse.
    elsewhere->addSubview(*stray->view());
    fade->setParentView(port.get());
    fade->setFrom(stray.get());
    try {
        fade->animate();
        FAIL();
    } catch (const LVCAnimatorException& e) {
        EXPECT_EQ(e.name(), "LVCAnimatorInternalConsistencyException");
    }
}

// Started from another thread, a transition runs on the main thread while the caller
// waits; a refusal reaches the caller.
TEST_F(UILib_LStackViewController, AnimatorStartedOffTheMainThreadRunsOnIt)
{
    class LoadWatcher final : public Screen {
    public:
        using Screen::Screen;
        void loadView() override
        {
            loadedOnMain = platform::isMainThread();
            Screen::loadView();
        }
        // Empty until loadView runs, so a view that was never loaded is told apart from one loaded
        // on the wrong thread.
        std::optional<bool> loadedOnMain;
    };
    auto pushed = makeRef<LoadWatcher>("Pushed");
    auto push = LViewController::pushAnimator();
    push->setParentView(port.get());
    push->setTo(pushed.get());
    auto refused = LViewController::pushAnimator();
    refused->setTo(root.get());

    std::atomic<bool> done = false;
    std::string refusal;
    std::thread worker([&] {
        push->animate();
        // The exception has to be caught inside the worker, because one that leaves a thread's
        // function ends the whole program.
        try {
            refused->animate();
        } catch (const LVCAnimatorException& e) {
            refusal = e.name();
        }
        done = true;
    });
    // The worker waits for the main thread, so the main run loop has to keep turning here. Joining
    // straight away would leave the two threads waiting for each other.
    while (!done)
        platform::RunLoop::main().runOnce(0.01);
    worker.join();
    // The string refusal needs no lock: the worker writes it before setting done, and it is read
    // after the join.
    EXPECT_EQ(pushed->loadedOnMain, std::optional<bool>(true));
    EXPECT_EQ(refusal, "LVCAnimatorNoParentViewException");
    // Lets the push that was started finish before the fixture is taken down.
    runTo(2);
}

TEST_F(UILib_LStackViewController, DropInFallsAndBouncesToRest)
{
    std::vector<float> values = LVCDropInAnimator::dropPositions(160, 320);
    ASSERT_GE(values.size(), 4u);
    // The arguments are the resting position and the distance fallen, so the drop starts at 160 -
    // 320 = -160. Odd entries are landings at 160 and even ones the tops between them.
    EXPECT_FLOAT_EQ(values.front(), 160 - 320);
    EXPECT_FLOAT_EQ(values.back(), 160);
    EXPECT_FLOAT_EQ(values[1], 160);
    EXPECT_LT(values[2], 160); // the top of the first bounce
    EXPECT_GT(values[2], values[0]);
    // Smaller values are higher on screen, so each later top must be the larger number: with i =
    // 3, entry 4 is compared with entry 2. The bound on i + 1 keeps the last comparison inside the
    // vector.
    for (size_t i = 3; i + 1 < values.size(); i += 2)
        EXPECT_GT(values[i + 1], values[i - 1]); // every bounce lower than the last
}

} // namespace

namespace {

TEST_F(UILib_LStackViewController, FullScreenTransitionsByKindWithAppearanceAroundThem)
{
    struct Case {
        int32_t kind;
        const char* key;
    };
    for (Case c : { Case { 7, "LVCFadeAnimation" }, Case { 2, "LVCPushAnimation-push-fromRight" },
             Case { 8, "LVCRevealAnimation" } }) {
        // Also drops the calls logged by the return trip of the case before.
        calls.clear();
        auto next = makeRef<Screen>("Next");
        LViewController* old = stack->topController();
        old->fullScreenTransition_to(c.kind, *next);
        EXPECT_TRUE(port->layer().animationForKey(c.key)) << c.kind;
        runTo(now() + 1);
        EXPECT_EQ(next->view()->superview(), port.get());
        EXPECT_TRUE(next->view()->isUserInteractionEnabled());
        // Here the old screen finishes disappearing before the new one has appeared, the reverse
        // of the "did" order in a stack push.
        EXPECT_EQ(calls,
            (std::vector<std::string> { "Next.viewWillAppear(1)", "Root.viewWillDisappear(1)",
                "Root.viewDidDisappear(1)", "Next.viewDidAppear(1)" }))
            << c.kind;
        // Back again, so the next case starts from the root.
        next->fullScreenTransition_to(0, *root);
        // The return trip has to finish too, or its late calls would land in the next case's log.
        runTo(now() + 1);
    }
}

} // namespace
