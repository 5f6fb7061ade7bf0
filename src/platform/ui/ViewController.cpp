/*
 * Loads controllers' views on demand, passes appearance calls down the child tree, and slides
 * modal views in and out. A view is made on first request and may be let go while out of the
 * window, then rebuilt. Showing or hiding is a begin call, a change of the view tree, then an end
 * call; presentation, dismissal and the window's root change all keep that order. A presentation
 * links two controllers, strongly from presenter to presented and weakly back, and a shared finish
 * step closes it whether or not it was animated. Callbacks can drop references, so strong ones are
 * held across them.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layout.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace platform {

QV_DEFINE_CLASS(ViewController, Responder, builder)
{
}

namespace {

void logViewControllerProblem(const std::string& line)
{
    log(LogLevel::Error, LogGroup::ViewController, line);
}

// Every live controller, for the memory warning (raw: each removes itself when it goes).
std::vector<ViewController*>& liveViewControllers()
{
    static auto* controllers = new std::vector<ViewController*>; // never destroyed: controllers may outlive main
    return *controllers;
}

// Touches are ignored while a presentation moves, until its completion has run or, should the
// animation be dropped unfinished (the data reset), until the completion is let go.
class TouchesIgnored {
public:
    TouchesIgnored() { Application::sharedApplication().beginIgnoringInteractionEvents(); }
    ~TouchesIgnored() { end(); }
    // A copy would carry its own flag and end the ignoring a second time for one begin.
    TouchesIgnored(const TouchesIgnored&) = delete;
    TouchesIgnored& operator=(const TouchesIgnored&) = delete;
    void end()
    {
        // The flag is cleared as it is read, so an explicit end() followed by the destructor gives
        // one end call for the one begin.
        if (std::exchange(m_ignoring, false))
            Application::sharedApplication().endIgnoringInteractionEvents();
    }

private:
    bool m_ignoring = true;
};

} // namespace

ViewController::ViewController(std::string nibName)
    : m_nibName(std::move(nibName))
{
    liveViewControllers().push_back(this);
}

ViewController::~ViewController()
{
    std::erase(liveViewControllers(), this);
    // A child can outlive its parent through other references, so its link back is cleared here.
    for (const Ref<ViewController>& child : m_children)
        child->m_parent = nullptr;
    if (m_view && m_view->viewDelegate() == this)
        m_view->setViewDelegate(nullptr);
}

// View

View* ViewController::view()
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_view) {
        // loadView and viewDidLoad are overridable and may drop the last outside reference to this
        // controller. An override of loadView must not call view() before setView, since m_view is
        // still empty and the call would enter loadView again.
        Ref<ViewController> protect { *this };
        loadView();
        if (!m_view) {
            // A loadView that made nothing still leaves the controller with a view.
            Rect frame = Screen::mainScreen().applicationFrame();
            // The longer side becomes the width, so the view is landscape however the screen
            // reports its frame: 320 by 480 gives 480 by 320.
            setView(makeRef<View>(Rect::make(0, 0, std::max(frame.size.width, frame.size.height),
                                      std::min(frame.size.width, frame.size.height)))
                        .get());
        }
        viewDidLoad();
    }
    return m_view.get();
}

void ViewController::setView(View* view)
{
    if (m_view.get() == view)
        return;
    // The old view may live on elsewhere. Its delegate is cleared only if it is still this
    // controller, so a delegate set since then is kept.
    if (m_view && m_view->viewDelegate() == this)
        m_view->setViewDelegate(nullptr);
    m_view = view ? Ref<View>(*view) : Ref<View>();
    if (m_view)
        m_view->setViewDelegate(this);
}

void ViewController::loadView()
{
    if (!m_nibName.empty()) {
        auto loaded = LayoutLoader::loadNamed(m_nibName, this);
        if (loaded) {
            setView(loaded->root.get());
            return;
        }
        // After logging, control falls through to the plain view below, so a bad layout still
        // leaves the controller with a view.
        logViewControllerProblem("layout \"" + m_nibName + "\" not loaded: " + loaded.error().description());
    }
    Rect frame = Screen::mainScreen().applicationFrame();
    auto view = makeRef<View>(
        Rect::make(0, 0, std::max(frame.size.width, frame.size.height), std::min(frame.size.width, frame.size.height)));
    view->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    setView(view.get());
}

std::function<void(Control&)> ViewController::layoutActionNamed(std::string_view name)
{
    auto found = m_layoutActions.find(name);
    return found == m_layoutActions.end() ? nullptr : found->second;
}

void ViewController::declareLayoutAction(std::string name, std::function<void(Control&)> operation)
{
    m_layoutActions.insert_or_assign(std::move(name), std::move(operation));
}

void ViewController::didReceiveMemoryWarning()
{
    // This also catches a presenting view taken out while covered by a modal one. The dismissal
    // copes with that, because its appearing transition calls view() and so loads a new one before
    // the view is put back.
    if (m_view && !m_view->superview() && !m_view->window()) {
        setView(nullptr);
        viewDidUnload();
    }
}

void ViewController::receiveMemoryWarningInAllControllers()
{
    // Strong copies are taken first, because a handler may release or create controllers and so
    // change the live list during the walk. Controllers created meanwhile are not told of this
    // warning.
    std::vector<Ref<ViewController>> controllers;
    for (ViewController* controller : liveViewControllers())
        controllers.emplace_back(*controller);
    for (const Ref<ViewController>& controller : controllers)
        controller->didReceiveMemoryWarning();
}

// Appearance

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    Ref<ViewController> protect { *this };
    if (isAppearing) {
        if (m_appearance == AppearanceState::Appearing || m_appearance == AppearanceState::Appeared) {
            logViewControllerProblem("appearing while already shown; ignored");
            return;
        }
        // The state changes before the view loads and the hooks run, so a repeated begin from
        // inside them is refused. Disappearing is accepted while still Appearing; the controller
        // then gets viewWillDisappear without having had viewDidAppear.
        m_appearance = AppearanceState::Appearing;
        m_appearanceAnimated = animated;
        view();
        viewWillAppear(animated);
    } else {
        if (m_appearance == AppearanceState::Disappearing || m_appearance == AppearanceState::Disappeared) {
            logViewControllerProblem("disappearing while not shown; ignored");
            return;
        }
        m_appearance = AppearanceState::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    if (automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers())
        forwardAppearance(isAppearing, animated);
}

void ViewController::endAppearanceTransition()
{
    Ref<ViewController> protect { *this };
    if (m_appearance == AppearanceState::Appearing) {
        m_appearance = AppearanceState::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == AppearanceState::Disappearing) {
        m_appearance = AppearanceState::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        // An end without an open begin stops here without a log line, and the children are not
        // told either.
        return;
    }
    if (automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers())
        forwardEndAppearance();
}

void ViewController::forwardAppearance(bool isAppearing, bool animated)
{
    // The hooks may add or remove children, so the walk uses a copy that also keeps each child
    // alive. A child with no loaded view is skipped rather than made to load one.
    std::vector<Ref<ViewController>> children = m_children;
    for (const Ref<ViewController>& child : children) {
        View* childView = child->viewIfLoaded();
        if (childView && m_view && childView->isDescendantOfView(*m_view))
            child->beginAppearanceTransition(isAppearing, animated);
    }
}

void ViewController::forwardEndAppearance()
{
    std::vector<Ref<ViewController>> children = m_children;
    for (const Ref<ViewController>& child : children) {
        View* childView = child->viewIfLoaded();
        if (childView && m_view && childView->isDescendantOfView(*m_view))
            child->endAppearanceTransition();
    }
}

// Children

void ViewController::addChildViewController(ViewController& child)
{
    if (&child == this || child.parentViewController() == this)
        return;
    // Leaving the old parent may drop the last reference to the child. The old parent's removal
    // runs first, so the child hears didMove with none before willMove with the new parent;
    // didMove for the new parent is not called here.
    Ref<ViewController> protect { child };
    if (child.parentViewController())
        child.removeFromParentViewController();
    child.willMoveToParentViewController(this);
    m_children.push_back(protect);
    child.m_parent = Weak<ViewController>(this);
}

void ViewController::removeFromParentViewController()
{
    Ref<ViewController> parent { parentViewController() };
    if (!parent)
        return;
    // The parent's list may hold the last reference, and this object is still used after the
    // erase.
    Ref<ViewController> protect { *this };
    std::erase_if(parent->m_children, [&](const Ref<ViewController>& c) { return c.get() == this; });
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

// Modal presentation

View* ViewController::containerForPresentation() const
{
    // The presented view covers the whole window the presenting view is in.
    if (m_view && m_view->window())
        return m_view->window();
    if (m_view && m_view->superview())
        return m_view->superview();
    if (Application* app = Application::existingApplication())
        return app->keyWindow();
    return nullptr;
}

void ViewController::presentModalViewController_animated(ViewController& controller, bool animated)
{
    presentViewController_animated_completion(controller, animated, nullptr);
}

void ViewController::presentViewController_animated_completion(
    ViewController& controller, bool animated, std::function<void()> completion)
{
    QV_ASSERT_MAIN_THREAD();
    // m_presented stays set for the whole presentation, while m_transitioning covers only the
    // slides. A refused request returns without running its completion.
    if (m_presented || m_transitioning) {
        logViewControllerProblem("already presenting a controller; the new one is not shown");
        return;
    }
    if (&controller == this || controller.presentingViewController() || controller.m_presented) {
        logViewControllerProblem("a controller that is already presented (or presenting) is not shown again");
        return;
    }
    Ref<View> container { containerForPresentation() };
    if (!container) {
        logViewControllerProblem("nowhere to present: the presenting view is in no window and there is no key window");
        return;
    }
    Ref<ViewController> presenter { *this }, presented { controller };
    // The links are set before any view loads or hook runs, so a nested present call from one of
    // those is refused.
    m_presented = presented;
    controller.m_presenting = Weak<ViewController>(this);
    View& presentedView = *controller.view();
    presentedView.setFrame(container->bounds());

    beginAppearanceTransition(false, animated);
    controller.beginAppearanceTransition(true, animated);
    container->addSubview(presentedView);

    auto finish = [presenter, presented, completion = std::move(completion)] {
        // Cleared before the hooks and the completion, so that they can already start a dismissal.
        presenter->m_transitioning = false;
        // Covered: the presenting view leaves the window until the dismissal.
        // (only when it sits right in the container: a view inside another stays where it is)
        View* covered = presenter->viewIfLoaded();
        presenter->m_removedCoveredView = false;
        if (covered && covered->superview()
            && covered->superview() == presenter->m_presented->viewIfLoaded()->superview()) {
            covered->removeFromSuperview();
            presenter->m_removedCoveredView = true;
        }
        presenter->endAppearanceTransition();
        presented->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (!animated) {
        finish();
        return;
    }
    m_transitioning = true;
    // Shared because the completion is stored as a copyable function. If that function is
    // destroyed without having run, the last owner going away ends the ignoring.
    auto ignoring = std::make_shared<TouchesIgnored>();
    Point center = presentedView.center();
    // The start position must not animate, even when the caller is inside an animation block. With
    // a container 320 high and a centre at y 160, the view jumps to 480, just below the bottom
    // edge, then slides back to 160.
    ViewAnimation::performWithoutAnimation([&] {
        presentedView.setCenter({ center.x, center.y + container->bounds().size.height });
    });
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        kModalTransitionDuration, 0, ViewAnimationOptionCurveEaseInOut, [&] { presentedView.setCenter(center); },
        [finish, ignoring](bool) {
            // The finished flag is not looked at, so an interrupted slide still reaches the same
            // end state. Touches come back only after the hooks and the caller's completion have
            // run.
            finish();
            ignoring->end();
        });
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    dismissViewControllerAnimated_completion(animated, nullptr);
}

void ViewController::dismissViewControllerAnimated_completion(bool animated, std::function<void()> completion)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_presented) {
        // A controller that presents nothing passes the call to its presenter. If A shows B and B
        // shows C, a call on C or on B removes C, and B stays until A is asked, or B is asked
        // again.
        if (Ref<ViewController> presenter { presentingViewController() }) {
            presenter->dismissViewControllerAnimated_completion(animated, std::move(completion));
            return;
        }
        logViewControllerProblem("nothing presented to dismiss");
        return;
    }
    if (m_transitioning) {
        logViewControllerProblem("dismissal while a presentation is still moving; ignored");
        return;
    }
    Ref<ViewController> presenter { *this }, presented { m_presented };
    // What the presented controller shows goes first, at once.
    if (presented->m_presented)
        presented->dismissViewControllerAnimated_completion(false, nullptr);
    // Read after the nested dismissal, which may just have put this view back in the container.
    // Read earlier, the superview of a covered view would be none and the slide would be skipped.
    View* presentedView = presented->viewIfLoaded();
    Ref<View> container { presentedView ? presentedView->superview() : nullptr };

    presented->beginAppearanceTransition(false, animated);
    beginAppearanceTransition(true, animated);
    // Put back below the presented view, so it is uncovered gradually as that view slides away.
    // The flag limits this to a view that the presentation itself took out.
    if (m_removedCoveredView && container && presentedView && m_view && !m_view->superview())
        container->insertSubview_belowSubview(*m_view, *presentedView);
    m_removedCoveredView = false;

    auto finish = [presenter, presented, completion = std::move(completion)] {
        presenter->m_transitioning = false;
        if (View* gone = presented->viewIfLoaded())
            gone->removeFromSuperview();
        // Both links go before the end calls, so a hook or the completion may present again. The
        // captured reference keeps the presented controller alive once its presenter lets go.
        presenter->m_presented = nullptr;
        presented->m_presenting = nullptr;
        presented->endAppearanceTransition();
        presenter->endAppearanceTransition();
        if (completion)
            completion();
    };
    // With no view or no container there is nothing to slide, so the end step runs at once, before
    // this call returns.
    if (!animated || !presentedView || !container) {
        finish();
        return;
    }
    m_transitioning = true;
    auto ignoring = std::make_shared<TouchesIgnored>();
    Ref<View> moving { *presentedView };
    float height = container->bounds().size.height;
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        kModalTransitionDuration, 0, ViewAnimationOptionCurveEaseInOut,
        [&] {
            moving->setCenter({ moving->center().x, moving->center().y + height });
        },
        [finish, ignoring](bool) {
            finish();
            ignoring->end();
        });
}

// The window's root controller

void Window::setRootViewController(ViewController* controller)
{
    Ref<ViewController> old { m_rootViewController.get() };
    if (old.get() == controller)
        return;
    Ref<Window> protect { *this };
    if (old) {
        // The old controller goes through its whole disappearance before the new one's view is
        // loaded, so the two sets of calls do not interleave.
        old->beginAppearanceTransition(false, false);
        if (View* oldView = old->viewIfLoaded(); oldView && oldView->superview() == this)
            oldView->removeFromSuperview();
        old->endAppearanceTransition();
    }
    m_rootViewController = controller ? Ref<ViewController>(*controller) : Ref<ViewController>();
    if (controller) {
        View& view = *controller->view();
        view.setFrame(bounds());
        controller->beginAppearanceTransition(true, false);
        addSubview(view);
        controller->endAppearanceTransition();
    }
}

// Rotation

bool ViewController::shouldAutorotateToInterfaceOrientation(DeviceOrientation orientation) const
{
    return Device::isLandscape(orientation);
}

Responder* ViewController::nextResponder() const
{
    // The view's next responder is this controller, so the chain goes on from the superview;
    // returning the view itself would make a loop.
    return m_view ? m_view->superview() : nullptr;
}

} // namespace platform
