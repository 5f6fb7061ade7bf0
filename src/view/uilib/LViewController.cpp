/*
 * Runs a view controller's life cycle and the stack of menus it hosts over its own view. A push,
 * pop, pop of everything or replacement changes the stack at once, then loads, places and attaches
 * the entering view, and leaves the rest to a completion handler that runs directly or after the
 * transition. That handler drops the leaving view, so a covered menu stays on the stack without
 * one and gets a new view when it is uncovered. Menus that insist on being the root wait in a
 * queue until the stack is empty. The appear callbacks must come in their fixed order, because
 * each one checks the state left by the one before.
 */
#include "view/uilib/LViewController.h"

#include "platform/foundation/LogGroups.h"
#include "view/uilib/LInteractionLock.h"

#include "base/core/LPageViewServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/KeyValueObserving.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

using platform::AffineTransform;
using platform::Point;
using platform::View;

namespace {

// The single-precision 0.3 s the menu slides last.
const double kSlideDuration = double(0.3f);

// A menu's view made again (its layout, else loadView) and centred on the point (host
// view coordinates) before the menu hears viewDidLoad, so that a menu that places
// itself there (a bottom panel on the tablet) keeps its own place. A view that is
// still loaded is only centred.
void loadMenuViewCentredOn(LViewController& menu, Point centre)
{
    // viewDidLoad must not run a second time for a view that already exists, so only the centre is
    // set here.
    if (menu.isViewLoaded()) {
        menu.view()->setCenter(centre);
        return;
    }
    // loadView is called directly, not through view(), which leaves room to set the centre before
    // viewDidLoad is sent by hand below.
    menu.loadView();
    if (!menu.isViewLoaded()) {
        // A loadView that made nothing: the plain view, already told viewDidLoad.
        menu.view()->setCenter(centre);
        return;
    }
    menu.view()->setCenter(centre);
    menu.viewDidLoad();
}

// The middle of the bounds of the host view's superview (else of the host view), in the
// host view's coordinates: where a pushed menu is centred.
Point outerCentreInHostView(View& hostView)
{
    // Half the outer size is a point in the superview's space and has to be converted. With a 480
    // x 320 superview the point is (240, 160), and a host whose origin is at (40, 0) there, with
    // no bounds offset or transform, sees it as (200, 160).
    if (View* outer = hostView.superview()) {
        platform::Rect outerBounds = outer->bounds();
        return hostView.convertPoint_fromView(Point { outerBounds.size.width / 2, outerBounds.size.height / 2 }, outer);
    }
    platform::Rect bounds = hostView.bounds();
    return { bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 };
}

} // namespace

QV_DEFINE_CLASS(LViewController, platform::ViewController, builder)
{
}

LViewController::LViewController(std::string nibName)
    : platform::ViewController(std::move(nibName))
{
    commonInit();
}

void LViewController::commonInit()
{
    m_hudHidden = true;
    m_forceRootMenu = false;
    m_menuPushTransition = kLMenuTransitionNone;
    m_menuPopTransition = kLMenuTransitionNone;
}

LViewController::~LViewController()
{
    // The flag is true only between viewDidLoad and lviewDidUnload, so a controller whose view was
    // already unloaded does not reset its outlets again here.
    if (m_isViewLoaded)
        lviewDidUnload();
    m_customHeaderView = nullptr;
    m_modalBackgroundView = nullptr;
    deallocIBOutlets();
    resetProperties();
    m_menuStackVcArray.clear();
    m_rootMenuQueue.clear();
}

void LViewController::viewDidLoad()
{
    // Set before the base class call, so the flag already holds while that call runs.
    m_isViewLoaded = true;
    platform::ViewController::viewDidLoad();
}

void LViewController::viewDidUnload()
{
    platform::ViewController::viewDidUnload();
    lviewDidUnload();
}

// The part of unloading shared by viewDidUnload and the destructor. It leaves out the base class
// call, which only viewDidUnload makes.
void LViewController::lviewDidUnload()
{
    resetIBOutlets();
    m_isViewLoaded = false;
}

// Appearance

void LViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // The four appear callbacks walk one cycle: Not Appeared, Appearing, Appeared, Disappearing
    // and back to Not Appeared. Each names the state it expects before it sets its own, so a
    // skipped or doubled callback shows up at the next check.
    debugAssertAppearState_handler_disappear(kLViewControllerNotAppeared, "viewWillAppear", false);
    setAppearState(kLViewControllerAppearing);
    // A top menu whose view was taken out of the tree comes back with the host.
    if (!m_menuStackVcArray.empty()) {
        View* menuView = m_menuStackVcArray.back()->viewIfLoaded();
        if (menuView && !menuView->superview())
            menuHostView(*m_menuStackVcArray.back())->addSubview(*menuView);
    }
}

void LViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    debugAssertAppearState_handler_disappear(kLViewControllerAppearing, "viewDidAppear", false);
    setAppearState(kLViewControllerAppeared);
    // Starts the clock for the page view that viewWillDisappear reports.
    m_pageStartTime = platform::wallTimeSinceReferenceDate();
}

void LViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    debugAssertAppearState_handler_disappear(kLViewControllerAppeared, "viewWillDisappear", true);
    setAppearState(kLViewControllerDisappearing);
    // Zero means that no page is being timed. Clearing the start time after the report keeps one
    // appearance from being counted twice.
    if (m_pageStartTime > 0) {
        double seconds = platform::wallTimeSinceReferenceDate() - m_pageStartTime;
        platform::Services::get<LPageViewServices>()->pageViewed(controllerName(), seconds);
        m_pageStartTime = 0;
    }
}

void LViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    debugAssertAppearState_handler_disappear(kLViewControllerDisappearing, "viewDidDisappear", true);
    setAppearState(kLViewControllerNotAppeared);
}

// Does nothing when the state matches. Otherwise it logs the controller, the handler and both
// states before it asserts, so the text is in the log even if the assertion stops the program. The
// last parameter has no name and plays no part.
void LViewController::assertAppearState_handler_disappear(
    LViewControllerAppearState expected, const char* handler, bool)
{
    if (m_appearState == expected)
        return;
    std::string text = platform::stringWithFormat("[%s<%p> %s] Expected:'%s' Current:'%s'", controllerName(),
        static_cast<const void*>(this), handler, appearStateToString(expected), appearStateToString(m_appearState));
    platform::log(platform::LogLevel::Error, LogGroup::UI, text);
    QV_ASSERT(false, "%s", text);
}

std::string LViewController::appearStateToString(LViewControllerAppearState state)
{
    switch (state) {
    case kLViewControllerNotAppeared:
        return "Not Appeared";
    case kLViewControllerAppearing:
        return "Appearing";
    case kLViewControllerAppeared:
        return "Appeared";
    case kLViewControllerDisappearing:
        return "Disappearing";
    default:
        return platform::stringWithFormat("Invalid Appear State: %d", state);
    }
}

// Children and stack membership

void LViewController::safeAddChildViewController(platform::ViewController& controller)
{
    // A controller that is already a child of this one is left as it is, so callers such as the
    // menu push need not check first.
    if (controller.parentViewController() == this)
        return;
    addChildViewController(controller);
}

void LViewController::safeRemoveFromParentViewController()
{
    if (parentViewController())
        removeFromParentViewController();
}

// Holds the stack weakly, so a controller does not keep its stack alive. Observers of
// "stackController" hear only of real changes: setting the same controller again returns before
// the notifications.
void LViewController::setStackController(LViewController* asController)
{
    if (m_stackController.lock().get() == asController)
        return;
    platform::KeyValueObserving::willChangeValueForKey(*this, "stackController");
    m_stackController = asController ? Weak<LViewController>(*asController) : Weak<LViewController>();
    platform::KeyValueObserving::didChangeValueForKey(*this, "stackController");
}

// Does nothing when the controller is in no stack, or when its stack controller is not an
// LControllerStack.
void LViewController::popControllerClicked()
{
    if (auto* stack = dynamic_cast<LControllerStack*>(stackController()))
        stack->popViewController();
}

// Called on a menu when its host lets it go. The menu may host menus of its own; they are popped
// without animation, and since each of those gets popped() in turn, a nested chain unwinds to its
// end.
void LViewController::popped()
{
    popAllMenuViewControllersAnimated(false);
}

// The run-time class name, so a subclass reports its own name in page views and log texts. The
// fixed name is used only when there is no class object.
std::string LViewController::controllerName() const
{
    const platform::Class* type = objectClass();
    return type ? type->name() : std::string("LViewController");
}

// The delegate is held weakly and must implement LViewControllerDelegate; null clears it.
void LViewController::setShowDismissDelegate(platform::Object* delegate)
{
    QV_ASSERT(!delegate || dynamic_cast<LViewControllerDelegate*>(delegate),
        "the dismiss delegate is no LViewControllerDelegate");
    m_showDismissDelegate = delegate ? Weak<platform::Object>(*delegate) : Weak<platform::Object>();
}

// Gives null once the delegate is gone. The pointer does not keep the delegate alive, so ask again
// for each use instead of storing it.
LViewControllerDelegate* LViewController::showDismissDelegate() const
{
    return dynamic_cast<LViewControllerDelegate*>(m_showDismissDelegate.lock().get());
}

// Interaction state

void LViewController::saveInteractionEnabledState()
{
    // There is one saved value, not a stack of them: a second save before the restore overwrites
    // the first.
    m_savedInteractionEnabled = view()->isUserInteractionEnabled();
}

void LViewController::restoreInteractionEnabledState()
{
    view()->setUserInteractionEnabled(m_savedInteractionEnabled);
}

// Menu stack

Point LViewController::keyWindowCentreInHostView(View* hostView)
{
    // A 320 x 480 window at the origin is taller than wide, so the axes are exchanged and the
    // centre is (240, 160). A 1024 x 768 window is read directly as (512, 384). Without a key
    // window the middle of the screen's landscape bounds is used.
    Point centre;
    platform::Window* window = platform::Application::sharedApplication().keyWindow();
    if (window) {
        platform::Rect frame = window->frame();
        // The phone's window is portrait with the game turned inside it: its centre is
        // read with the axes exchanged. A window laid out landscape already is read as is.
        centre = frame.size.height > frame.size.width
            ? Point { frame.origin.y + frame.size.height / 2, frame.origin.x + frame.size.width / 2 }
            : Point { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    } else {
        platform::Rect bounds = platform::Screen::mainScreen().landscapeBounds();
        centre = { bounds.size.width / 2, bounds.size.height / 2 };
    }
    return hostView->convertPoint_fromView(centre, hostView->superview());
}

void LViewController::runMenuTransition(
    LMenuTransition type, std::function<void()> animations, std::function<void()> completion)
{
    // The lock lives in the completion closure, so interaction is held off for the whole
    // transition. The completion ignores whether the animation finished, so an interrupted one
    // still cleans up.
    Ref<LInteractionLock> hold = LInteractionLock::begin();
    platform::ViewAnimation::transitionWithView_duration_options_animations_completion(*view(),
        menuAnimateDurationFromType(type), platform::ViewAnimationOptionAllowAnimatedContent, animations,
        [hold, completion = std::move(completion)](bool) {
            // The lock ends last, so the clean-up, and any queued root menu it pushes, runs while
            // this lock is still held.
            completion();
            hold->end();
        });
}

// Puts a menu on top of this host's stack. The covered menu, if there is one, stays on the stack
// but loses its view in handlePushAnimationComplete_newVC.
void LViewController::pushMenuViewController_animated(LViewController& menuRef, bool animated)
{
    Ref<LViewController> menu(menuRef);
    // The menu is queued before anything in it is touched: it has no host link yet, so it can
    // later be pushed normally or dropped by the pruner. pushRootMenuViewControllerIfPossible
    // takes it up when the stack is empty.
    if (menu->forceRootMenu() && !m_menuStackVcArray.empty()) {
        m_rootMenuQueue.push_back(menu);
        return;
    }
    Ref<LViewController> previous = m_menuStackVcArray.empty() ? Ref<LViewController>() : m_menuStackVcArray.back();
    LMenuTransition type = menu->menuPushTransition();
    // A menu belongs to one host at a time. The link set here is cleared when the menu leaves, and
    // until then a second push of the same menu asserts.
    QV_ASSERT(!menu->menuStackVc(), "view controller already in menu stack, this is not allowed");
    menu->setMenuStackVc(this);
    // The menu is on the stack before the hook below runs, so the hook already sees it as the top.
    m_menuStackVcArray.push_back(menu);
    pushedFromMenuViewController_toViewController(previous.get(), menu.get());

    View* hostView = menuHostView(*menu);
    loadMenuViewCentredOn(*menu, outerCentreInHostView(*hostView));
    placeMenuView_inHostView(*menu, *hostView);
    View* menuView = menu->view();
    if (previous)
        previous->viewWillDisappear(true);
    menu->viewWillAppear(true);
    safeAddChildViewController(*menu);
    hostView->addSubview(*menuView);

    // One backdrop serves the whole stack. It is moved to lie directly below the newest menu, so
    // it also covers the older menu that is leaving, and it is created only when there is none yet
    // and modal menus are enabled.
    if (m_modalBackgroundView) {
        Ref<View> background = m_modalBackgroundView;
        background->removeFromSuperview();
        hostView->insertSubview_belowSubview(*background, *menuView);
    } else if (m_modalMenusEnabled) {
        m_modalBackgroundView = newModalBackgroundView();
        hostView->insertSubview_belowSubview(*m_modalBackgroundView, *menuView);
    }

    Ref<View> background = m_modalBackgroundView;
    if (!animated) {
        if (background)
            background->setAlpha(1);
        handlePushAnimationComplete_newVC(previous.get(), *menu);
        return;
    }
    // Only the first menu fades the backdrop in. For later ones it is already showing, and
    // starting again from 0 would make it flicker.
    if (m_menuStackVcArray.size() == 1 && background)
        background->setAlpha(0);
    // This has to follow addSubview: slide distances come from the view's window and are 0 while
    // the view is in none.
    menuAnimateEnterStart_typeOfAnimation(menu.get(), type);
    // The completion holds this reference, so the host outlives the transition even if its owner
    // lets go of it meanwhile.
    Ref<LViewController> self(*this);
    runMenuTransition(
        type,
        [=, this] {
            if (background)
                background->setAlpha(1);
            menuAnimateExitEnd_typeOfAnimation(previous.get(), type);
            menuAnimateEnterEnd_typeOfAnimation(menu.get(), type);
        },
        [=] { self->handlePushAnimationComplete_newVC(previous.get(), *menu); });
}

void LViewController::handlePushAnimationComplete_newVC(LViewController* previous, LViewController& menu)
{
    // The covered controller remains in the array and only its view goes, which frees the view's
    // memory while it cannot be seen. popMenuViewControllerAnimated makes the view again through
    // loadMenuViewCentredOn.
    if (previous) {
        if (View* previousView = previous->viewIfLoaded())
            previousView->removeFromSuperview();
        previous->viewDidDisappear(true);
        previous->setView(nullptr);
        previous->viewDidUnload();
    }
    menu.viewDidAppear(true);
}

// Removes the top menu and brings back the one below it. With one menu left there is nothing to
// uncover, and the backdrop goes too.
void LViewController::popMenuViewControllerAnimated(bool animated)
{
    if (m_menuStackVcArray.empty())
        return;
    // The local reference keeps the menu alive after it leaves the array, through the hooks and
    // the animation.
    Ref<LViewController> popped = m_menuStackVcArray.back();
    m_menuStackVcArray.pop_back();
    popped->popped();
    Ref<LViewController> uncovered = m_menuStackVcArray.empty() ? Ref<LViewController>() : m_menuStackVcArray.back();
    poppedFromMenuViewController_toViewController(popped.get(), uncovered.get());
    LMenuTransition type = popped->menuPopTransition();

    // With nothing uncovered, the host's own view stands in, though no menu view is then added to
    // it.
    View* hostView = uncovered ? menuHostView(*uncovered) : view();
    if (uncovered) {
        // The uncovered menu normally lost its view when it was covered, so it is loaded, centred
        // and placed again as if it were new.
        loadMenuViewCentredOn(*uncovered, keyWindowCentreInHostView(hostView));
        placeMenuView_inHostView(*uncovered, *hostView);
        uncovered->viewWillAppear(true);
    }
    popped->viewWillDisappear(true);
    if (uncovered)
        hostView->addSubview(*uncovered->view());

    Ref<View> background = m_modalMenusEnabled ? m_modalBackgroundView : Ref<View>();
    // The uncovered view has just been added on top, so the backdrop is moved up to sit directly
    // below it.
    if (uncovered && background) {
        background->removeFromSuperview();
        hostView->insertSubview_belowSubview(*background, *uncovered->view());
    }
    // Noted now, because the stack may change again before the animation ends. The host forgets
    // the backdrop at once, and the local reference keeps it for the fade and the removal.
    bool emptied = m_menuStackVcArray.empty();
    if (emptied)
        m_modalBackgroundView = nullptr;

    if (!animated) {
        handlePopAnimationComplete_newVC_modalBackgroundView(*popped, uncovered.get(), background.get());
        return;
    }
    menuAnimateEnterStart_typeOfAnimation(uncovered.get(), type);
    Ref<LViewController> self(*this);
    runMenuTransition(
        type,
        [=, this] {
            if (emptied && background)
                background->setAlpha(0);
            menuAnimateEnterEnd_typeOfAnimation(uncovered.get(), type);
            menuAnimateExitEnd_typeOfAnimation(popped.get(), type);
        },
        [=] {
            self->handlePopAnimationComplete_newVC_modalBackgroundView(*popped, uncovered.get(), background.get());
        });
}

void LViewController::handlePopAnimationComplete_newVC_modalBackgroundView(
    LViewController& poppedRef, LViewController* uncovered, View* background)
{
    Ref<LViewController> popped(poppedRef);
    // The popped menu is unloaded before the uncovered one hears viewDidAppear, and the queue is
    // tried last, once the old menu is completely gone.
    popped->safeUnloadView();
    if (uncovered)
        uncovered->viewDidAppear(true);
    if (m_menuStackVcArray.empty() && background)
        background->removeFromSuperview();
    pushRootMenuViewControllerIfPossible();
}

void LViewController::safeUnloadView()
{
    // Leaving the parent may drop the last other reference to this controller, so it holds itself
    // until the method ends.
    Ref<LViewController> keep(*this);
    if (View* loaded = viewIfLoaded()) {
        loaded->removeFromSuperview();
        viewDidDisappear(true);
        setView(nullptr);
        viewDidUnload();
    } else {
        // A menu without a view still gets viewDidDisappear, which completes the appear cycle that
        // viewWillDisappear began.
        viewDidDisappear(true);
    }
    setMenuStackVc(nullptr);
    safeRemoveFromParentViewController();
}

// Empties the stack in one step. Only the top menu is animated and gets viewWillDisappear, since
// the menus below it went through their disappearance when they were covered.
void LViewController::popAllMenuViewControllersAnimated(bool animated)
{
    if (m_menuStackVcArray.empty())
        return;
    Ref<LViewController> top = m_menuStackVcArray.back();
    m_menuStackVcArray.pop_back();
    top->popped();
    poppedFromMenuViewController_toViewController(top.get(), nullptr);
    LMenuTransition type = top->menuPopTransition();
    top->viewWillDisappear(true);

    Ref<View> background = m_modalMenusEnabled ? m_modalBackgroundView : Ref<View>();
    // The lower menus move into a local list that the completion keeps. The stack is empty from
    // here on, so a menu pushed during the animation starts a new stack.
    std::vector<Ref<LViewController>> others = std::move(m_menuStackVcArray);
    m_menuStackVcArray.clear();

    if (!animated) {
        m_modalBackgroundView = nullptr;
        handlePopAllAnimationComplete_menuStackVcArray_modalBackgroundView(*top, others, background.get());
        return;
    }
    Ref<LViewController> self(*this);
    runMenuTransition(
        type,
        [=, this] {
            if (background)
                background->setAlpha(0);
            menuAnimateExitEnd_typeOfAnimation(top.get(), type);
        },
        [=] {
            self->handlePopAllAnimationComplete_menuStackVcArray_modalBackgroundView(*top, others, background.get());
        });
    m_modalBackgroundView = nullptr;
}

void LViewController::handlePopAllAnimationComplete_menuStackVcArray_modalBackgroundView(
    LViewController& topRef, const std::vector<Ref<LViewController>>& others, View* background)
{
    Ref<LViewController> top(topRef);
    top->safeUnloadView();
    for (const Ref<LViewController>& menu : others)
        menu->safeRemoveFromParentViewController();
    // Every menu that leaves loses its link to the host, so it can be pushed again.
    for (const Ref<LViewController>& menu : others) {
        menu->popped();
        menu->setMenuStackVc(nullptr);
    }
    if (background)
        background->removeFromSuperview();
    pushRootMenuViewControllerIfPossible();
}

// Swaps the top menu for another. During the transition both are on the stack, the new one above
// the old, and handleReplaceAnimationComplete_newVC takes out the old one. On an empty stack there
// is nothing to take out.
void LViewController::replaceTopMenuViewControllerWith_animated(LViewController& menuRef, bool animated)
{
    Ref<LViewController> menu(menuRef);
    Ref<LViewController> replaced = m_menuStackVcArray.empty() ? Ref<LViewController>() : m_menuStackVcArray.back();
    if (replaced)
        replaced->popped();
    LMenuTransition type = menu->menuPushTransition();
    QV_ASSERT(!menu->menuStackVc(), "view controller already in menu stack, this is not allowed");
    menu->setMenuStackVc(this);
    m_menuStackVcArray.push_back(menu);

    View* hostView = menuHostView(*menu);
    loadMenuViewCentredOn(*menu, keyWindowCentreInHostView(hostView));
    placeMenuView_inHostView(*menu, *hostView);
    if (replaced)
        replaced->viewWillDisappear(true);
    menu->viewWillAppear(true);
    hostView->addSubview(*menu->view());

    if (!animated) {
        handleReplaceAnimationComplete_newVC(replaced.get(), *menu);
        return;
    }
    menuAnimateEnterStart_typeOfAnimation(menu.get(), type);
    Ref<LViewController> self(*this);
    runMenuTransition(
        type,
        [=, this] {
            menuAnimateExitEnd_typeOfAnimation(replaced.get(), type);
            menuAnimateEnterEnd_typeOfAnimation(menu.get(), type);
        },
        [=] { self->handleReplaceAnimationComplete_newVC(replaced.get(), *menu); });
}

void LViewController::handleReplaceAnimationComplete_newVC(LViewController* replacedPtr, LViewController& menu)
{
    // The array may hold the last reference to the replaced menu, so this one keeps it valid until
    // after the erase.
    if (Ref<LViewController> replaced { replacedPtr }) {
        if (View* replacedView = replaced->viewIfLoaded())
            replacedView->removeFromSuperview();
        replaced->viewDidDisappear(true);
        replaced->setView(nullptr);
        replaced->viewDidUnload();
        replaced->setMenuStackVc(nullptr);
        // Erased by identity, not by position: the replaced menu now lies below its successor and
        // is no longer the last entry.
        std::erase(m_menuStackVcArray, replaced);
    }
    menu.viewDidAppear(true);
}

void LViewController::pushRootMenuViewControllerIfPossible()
{
    // Starts at most one waiting menu, the oldest, and only on an empty stack. The next one has
    // its turn when that menu is popped.
    if (m_rootMenuQueue.empty() || !m_menuStackVcArray.empty())
        return;
    Ref<LViewController> next = m_rootMenuQueue.front();
    // Taken out before the push, so the menu is never both queued and on the stack.
    m_rootMenuQueue.erase(m_rootMenuQueue.begin());
    pushMenuViewController(*next);
}

// Asks the pruner about each waiting menu; an answer of true drops it. The others keep their
// order. Menus already on the stack are not asked.
void LViewController::pruneRootMenuQueue(LRootMenuQueuePruner& pruner)
{
    std::vector<Ref<LViewController>> kept;
    for (const Ref<LViewController>& menu : m_rootMenuQueue)
        if (!pruner.pruneQueuedRootMenuVC_parent(*menu, *this))
            kept.push_back(menu);
    m_rootMenuQueue = std::move(kept);
}

// Stretches a phone-sized menu over the whole stage without moving its contents. Only an
// untransformed 480 x 320 view lying fully inside the stage qualifies; other views keep the place
// they have.
void LViewController::placeMenuView_inHostView(LViewController& menu, View& hostView)
{
    constexpr platform::Size kPhoneScreen { 480, 320 };
    View* stage = &hostView;
    // Climbs from the host to the nearest view with a positive contents scale, which serves as the
    // stage. If no such view exists, the menu is left alone.
    while (stage && stage->subtreeContentsScale() <= 0)
        stage = stage->superview();
    View* menuView = menu.viewIfLoaded();
    if (!stage || !menuView || !menuView->transform().isIdentity())
        return;
    const platform::Rect frame = menuView->frame();
    const platform::Rect area = hostView.convertRect_fromView(stage->bounds(), stage);
    if (frame.size != kPhoneScreen || frame.minX() < area.minX() || frame.minY() < area.minY()
        || frame.maxX() > area.maxX() || frame.maxY() > area.maxY())
        return;
    const bool autoresizes = menuView->autoresizesSubviews();
    // With autoresizing on, the subviews would stretch along with the new bounds and lose their
    // layout, so it is off for the change and then put back as it was.
    menuView->setAutoresizesSubviews(false);
    // The shifted bounds origin makes up for the move of the frame. On a 568 x 320 stage at the
    // origin, a menu at (44, 0) gets bounds (-44, 0, 568, 320) and centre (284, 160): its frame
    // now fills the stage, and content at (0, 0) still shows at x = 44.
    menuView->setBounds(platform::Rect::make(
        area.origin.x - frame.origin.x, area.origin.y - frame.origin.y, area.size.width, area.size.height));
    menuView->setCenter({ area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2 });
    menuView->setAutoresizesSubviews(autoresizes);
}

// Menu animations

namespace {

// The window's extent along the game's landscape axes (0 when the view is in no window):
// slides across move by the long side, slides up and down by the short one.
platform::Size landscapeWindowExtent(View& view)
{
    platform::Window* window = view.window();
    if (!window)
        return {};
    platform::Size size = window->frame().size;
    return { std::max(size.width, size.height), std::min(size.width, size.height) };
}

// The move is relative, so the offset of an enter start and the opposite one of its enter end
// cancel out, and the view lands on the centre it was given at loading.
void moveCentre(View& view, float dx, float dy)
{
    Point centre = view.center();
    view.setCenter({ centre.x + dx, centre.y + dy });
}

} // namespace

// Puts the entering view in its starting pose, outside the animation block. For a slide from the
// right in a 480-wide window, a centre at x = 240 starts at 720. A null menu is allowed: a pop
// that uncovers nothing passes one.
void LViewController::menuAnimateEnterStart_typeOfAnimation(LViewController* menu, LMenuTransition type)
{
    if (!menu || !menu->viewIfLoaded())
        return;
    View& menuView = *menu->view();
    platform::Size extent = landscapeWindowExtent(menuView);
    switch (type) {
    case kLMenuTransitionSlideFromRight:
        moveCentre(menuView, extent.width, 0);
        break;
    case kLMenuTransitionSlideFromLeft:
        moveCentre(menuView, -extent.width, 0);
        break;
    case kLMenuTransitionSlideFromTop:
        moveCentre(menuView, 0, -extent.height);
        break;
    case kLMenuTransitionSlideFromBottom:
        moveCentre(menuView, 0, extent.height);
        break;
    case kLMenuTransitionFade:
        menuView.setAlpha(0);
        break;
    case kLMenuTransitionBounce:
        menu->animateMenuBounceStart();
        break;
    case kLMenuTransitionFlyingNewspaper:
        menu->animateFlyingNewspaperStart();
        break;
    default:
        break;
    }
}

// Runs inside the animation block and undoes the starting pose. Slides are relative, so this must
// be paired with one menuAnimateEnterStart_typeOfAnimation of the same type, in the same window.
void LViewController::menuAnimateEnterEnd_typeOfAnimation(LViewController* menu, LMenuTransition type)
{
    if (!menu || !menu->viewIfLoaded())
        return;
    View& menuView = *menu->view();
    platform::Size extent = landscapeWindowExtent(menuView);
    switch (type) {
    case kLMenuTransitionSlideFromRight:
        moveCentre(menuView, -extent.width, 0);
        break;
    case kLMenuTransitionSlideFromLeft:
        moveCentre(menuView, extent.width, 0);
        break;
    case kLMenuTransitionSlideFromTop:
        moveCentre(menuView, 0, extent.height);
        break;
    case kLMenuTransitionSlideFromBottom:
        moveCentre(menuView, 0, -extent.height);
        break;
    case kLMenuTransitionFade:
        menuView.setAlpha(1);
        break;
    case kLMenuTransitionBounce:
        menu->animateMenuBounceIn();
        break;
    case kLMenuTransitionFlyingNewspaper:
        menu->animateFlyingNewspaperIn();
        break;
    default:
        break;
    }
}

// Moves the leaving view the way the entering one travels: for a slide from the right, x = 240
// goes to -240 while the new view goes from 720 to 240. The end pose is not undone, because the
// completion handlers drop the view.
void LViewController::menuAnimateExitEnd_typeOfAnimation(LViewController* menu, LMenuTransition type)
{
    if (!menu || !menu->viewIfLoaded())
        return;
    View& menuView = *menu->view();
    platform::Size extent = landscapeWindowExtent(menuView);
    switch (type) {
    case kLMenuTransitionSlideFromRight:
        moveCentre(menuView, -extent.width, 0);
        break;
    case kLMenuTransitionSlideFromLeft:
        moveCentre(menuView, extent.width, 0);
        break;
    case kLMenuTransitionSlideFromTop:
        moveCentre(menuView, 0, extent.height);
        break;
    case kLMenuTransitionSlideFromBottom:
        moveCentre(menuView, 0, -extent.height);
        break;
    case kLMenuTransitionFade:
        menuView.setAlpha(0);
        break;
    case kLMenuTransitionBounce:
        menu->animateMenuBounceEnd();
        break;
    case kLMenuTransitionFlyingNewspaper:
        menu->animateFlyingNewspaperEnd();
        break;
    default:
        break;
    }
}

double LViewController::menuAnimateDurationFromType(LMenuTransition type)
{
    switch (type) {
    case kLMenuTransitionSlideFromRight:
    case kLMenuTransitionSlideFromLeft:
    case kLMenuTransitionSlideFromTop:
    case kLMenuTransitionSlideFromBottom:
    case kLMenuTransitionFlyingNewspaper:
        return kSlideDuration;
    case kLMenuTransitionFade:
        return 0.5;
    case kLMenuTransitionBounce:
        return 0.25;
    // A type with no animation takes no time; the enter and exit steps leave the view unchanged
    // for it too.
    default:
        return 0;
    }
}

void LViewController::animateMenuBounceStart()
{
    view()->setAlpha(0);
}

void LViewController::animateMenuBounceIn()
{
    View* menuView = view();
    platform::ViewAnimation::animateWithDuration_animations(kSlideDuration, [menuView] { menuView->setAlpha(1); });
    // The scale grows past full size to 1.1, dips to 0.9 and settles at 1. It runs on the layer
    // only, and because it ends at 1, an unscaled view does not jump when the animation is
    // removed.
    auto bounce = platform::KeyframeAnimation::animationWithKeyPath("transform.scale");
    bounce->setValues({ 0.05f, 0.25f, 0.5f, 0.75f, 1.1f, 0.9f, 1.0f });
    bounce->setDuration(kSlideDuration);
    menuView->layer().addAnimation_forKey(*bounce, "bounceIn");
}

void LViewController::animateMenuBounceEnd()
{
    view()->setAlpha(0);
    view()->setTransform(AffineTransform::scale(0.05f, 0.05f));
}

void LViewController::animateFlyingNewspaperStart()
{
    view()->setTransform(AffineTransform::scale(0.2f, 0.2f));
}

void LViewController::animateFlyingNewspaperIn()
{
    constexpr float kTurn = 5.969026f; // 1.9 pi: more than half a circle, turned the long way
    // The scale of 1 changes nothing, so this is a pure rotation. 1.9 pi is 342 degrees, and as a
    // matrix it looks the same as -18 degrees; the angle is therefore handed over separately
    // below, to keep the long way round.
    AffineTransform turned = AffineTransform::scale(1, 1).concat(AffineTransform::rotation(kTurn));
    auto spin = platform::BasicAnimation::animationWithKeyPath("transform");
    spin->setToValue(platform::AnimationValue::turningTransform(turned, kTurn));
    spin->setDuration(0.25);
    // Each repeat goes on from where the last one ended: 14 turns of 0.25 s make 3.5 s, longer
    // than the 0.3 s menu transition.
    spin->setCumulative(true);
    spin->setRepeatCount(14);
    view()->layer().addAnimation_forKey(*spin, "flyingNewspaperIn");
    // Replaces the 0.2 scale of the starting pose, so the view ends at full size with this
    // rotation.
    view()->setTransform(turned);
}

void LViewController::animateFlyingNewspaperEnd()
{
    // 21.991148 is 7 pi. The zero scale collapses the view into its centre.
    view()->setTransform(AffineTransform::rotation(21.991148f).concat(AffineTransform::scale(0, 0)));
}

Ref<View> LViewController::newModalBackgroundView()
{
    // The application frame turned to landscape (width and height exchanged).
    platform::Rect application = platform::Screen::mainScreen().applicationFrame();
    // A portrait frame of 320 x 480 gives a backdrop of 480 x 320. The view is not attached here;
    // the push inserts it below the menu.
    auto background = makeRef<View>(platform::Rect::make(0, 0, application.size.height, application.size.width));
    background->setBackgroundColor(platform::colorWithWhite_alpha(0, 0.7f));
    background->layer().setOpacity(0.8f);
    // The backdrop lies over the rest of the host, so with interaction on it takes the touches
    // that miss the menu.
    background->setUserInteractionEnabled(true);
    return background;
}
