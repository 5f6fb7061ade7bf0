#pragma once

// The base of every screen, menu and popup controller. Over the platform's controller
// it keeps where the controller is in its appearance cycle, reports the time a screen
// stayed shown as a "Page"/"View" event, carries the hooks the stack controller calls,
// and hosts a stack of menus: controllers whose views are laid over this one's with an
// enter animation over a darkening view. Only the top menu keeps a loaded view.
//
//   host->setModalMenusEnabled(true);
//   host->pushMenuViewController(*popup);      // popup->menuStackVc() == host
//   popup->menuStackVc()->popMenuViewController();
//
// Every animated menu change ignores interaction from its start to its completion
// (a counted hold that also ends when the animation's completion is lost). Main thread only.

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>
#include <vector>

class LFrame;
class LVCDropInAnimator;
class LVCFadeAnimator;
class LVCPushAnimator;
class LVCRevealAnimator;
class LInteractionLock;
class LStackViewController;
class LViewController;

using LViewControllerAppearState = int32_t;
inline constexpr LViewControllerAppearState kLViewControllerNotAppeared = 0;
inline constexpr LViewControllerAppearState kLViewControllerAppearing = 1;
inline constexpr LViewControllerAppearState kLViewControllerAppeared = 2;
inline constexpr LViewControllerAppearState kLViewControllerDisappearing = 3;

// The animation of a menu as it is pushed or popped.
using LMenuTransition = int32_t;
inline constexpr LMenuTransition kLMenuTransitionNone = 0;
inline constexpr LMenuTransition kLMenuTransitionSlideFromRight = 1;
inline constexpr LMenuTransition kLMenuTransitionSlideFromLeft = 2;
inline constexpr LMenuTransition kLMenuTransitionSlideFromTop = 3;
inline constexpr LMenuTransition kLMenuTransitionSlideFromBottom = 4;
inline constexpr LMenuTransition kLMenuTransitionFade = 5;
inline constexpr LMenuTransition kLMenuTransitionBounce = 6;
inline constexpr LMenuTransition kLMenuTransitionFlyingNewspaper = 7;

// The style a stack controller shows a controller with (see LStackViewController).
using LStackTransitionStyle = int32_t;

// Told when a controller it showed is dismissed. The fuller forms are optional: their
// defaults do nothing.
class LViewControllerDelegate {
public:
    virtual ~LViewControllerDelegate() = default;
    virtual void viewControllerDismissed(LViewController& controller) = 0;
    virtual void viewControllerDismissed_withUserInfo(LViewController&, const platform::Value&) { }
    virtual void viewControllerDismissed_withUserInfo_andSound(
        LViewController&, const platform::Value&, const std::string&)
    {
    }
    virtual void orientationChanged_toNewOrientation(LViewController&, platform::DeviceOrientation) { }
};

// What a controller asks of the stack that holds it.
class LControllerStack {
public:
    virtual ~LControllerStack() = default;
    virtual void popViewController() = 0;
};

// Decides which queued root menus are dropped (answers true for those).
class LRootMenuQueuePruner {
public:
    virtual ~LRootMenuQueuePruner() = default;
    virtual bool pruneQueuedRootMenuVC_parent(LViewController& menu, LViewController& host) = 0;
};

// One step of a frame-animated transition: the controller's property holding one of its
// frames, a row of the preset table and the element's delay.
struct LFrameTransitionInstruction {
    const char* key;
    int32_t preset;
    float delay;
};

class LViewController : public platform::ViewController, public LViewControllerDelegate {
    QV_DECLARE_CLASS(LViewController)
public:
    explicit LViewController(std::string nibName = {});
    ~LViewController() override;

    // Outlet conventions: subclasses call the base first.
    virtual void resetIBOutlets() { }
    virtual void deallocIBOutlets() { }
    virtual void resetProperties() { }
    void viewDidLoad() override;
    void viewDidUnload() override;
    void lviewDidUnload();
    bool lIsViewLoaded() const { return m_isViewLoaded; }

    // Appearance
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const override { return false; }
    LViewControllerAppearState appearState() const { return m_appearState; }
    // Seconds since 1 January 2001 when the view last finished appearing; 0: not timed.
    double pageStartTime() const { return m_pageStartTime; }

    // Child controllers
    void safeAddChildViewController(platform::ViewController& controller);
    void safeRemoveFromParentViewController();

    // Stack membership (called by the stack controller)
    // The stack controller (an LViewController that is also an LControllerStack).
    LViewController* stackController() const { return m_stackController.lock().get(); }
    void setStackController(LViewController* stack);
    virtual void pushedFromViewController(LViewController*) { }
    virtual void poppedFromViewController(LViewController*) { }
    virtual void becameTopOfStack(LViewController*) { }
    virtual void popped();
    virtual bool canBePopped() { return true; }
    virtual void navigationBackClicked() { }
    virtual void popControllerClicked();
    // Whether the controller answers a refresh operation.
    virtual bool canRefresh() { return false; }
    std::string controllerName() const;
    virtual bool setupActionBar(platform::View*) { return false; }
    virtual bool setupAccessoryFrame(LFrame*) { return false; }

    // Path hooks for subclasses
    static std::string getClassPathId() { return {}; }
    virtual std::string getPathId() { return getClassPathId(); }
    virtual Ref<LViewController> initAndReturnControllerByPathId_andGetStatus(const std::string&, int32_t*)
    {
        return {};
    }
    virtual void pushPathController(LViewController*) { }

    // Menu stack (this controller is the host)
    void pushMenuViewController(LViewController& menu) { pushMenuViewController_animated(menu, true); }
    void pushMenuViewController_animated(LViewController& menu, bool animated);
    void popMenuViewController() { popMenuViewControllerAnimated(true); }
    void popMenuViewControllerAnimated(bool animated);
    void popAllMenuViewControllers() { popAllMenuViewControllersAnimated(true); }
    void popAllMenuViewControllersAnimated(bool animated);
    void replaceTopMenuViewControllerWith(LViewController& menu)
    {
        replaceTopMenuViewControllerWith_animated(menu, true);
    }
    void replaceTopMenuViewControllerWith_animated(LViewController& menu, bool animated);
    void pushRootMenuViewControllerIfPossible();
    // The view a menu of this host is shown in: this controller's view, unless a host
    // shows some menus elsewhere (the tablet's doubled menus, say).
    virtual platform::View* menuHostView(LViewController&) { return view(); }
    // A menu's view, loaded and centred, before it is added to its host view. In a stage
    // shown enlarged (a view with a contents scale, the tablet's doubled phone screens) a
    // menu made to cover the phone's whole screen (its shade, its touches) covers the whole
    // stage, its content staying where it stands.
    virtual void placeMenuView_inHostView(LViewController& menu, platform::View& hostView);
    void pruneRootMenuQueue(LRootMenuQueuePruner& pruner);
    virtual void pushedFromMenuViewController_toViewController(LViewController*, LViewController*) { }
    virtual void poppedFromMenuViewController_toViewController(LViewController*, LViewController*) { }

    // Completion steps
    void handlePushAnimationComplete_newVC(LViewController* previous, LViewController& menu);
    void handlePopAnimationComplete_newVC_modalBackgroundView(
        LViewController& popped, LViewController* uncovered, platform::View* background);
    void handlePopAllAnimationComplete_menuStackVcArray_modalBackgroundView(
        LViewController& top, const std::vector<Ref<LViewController>>& others, platform::View* background);
    void handleReplaceAnimationComplete_newVC(LViewController* replaced, LViewController& menu);
    // On a menu leaving its host: its view goes, its link to the host is cleared.
    void safeUnloadView();

    // Animation steps
    void menuAnimateEnterStart_typeOfAnimation(LViewController* menu, LMenuTransition type);
    void menuAnimateEnterEnd_typeOfAnimation(LViewController* menu, LMenuTransition type);
    void menuAnimateExitEnd_typeOfAnimation(LViewController* menu, LMenuTransition type);
    static double menuAnimateDurationFromType(LMenuTransition type);
    void animateMenuBounceStart();
    void animateMenuBounceIn();
    void animateMenuBounceEnd();
    void animateFlyingNewspaperStart();
    void animateFlyingNewspaperIn();
    void animateFlyingNewspaperEnd();
    static Ref<platform::View> newModalBackgroundView();

    // Full-screen transitions through an animator: kind 1 drop-in, 2 to 5 push from the
    // right, left, top, bottom, 8 reveal from the top, any other a fade.
    void fullScreenTransition_to(int32_t kind, LViewController& newController);
    static void fullScreenTransition_to_from_inView(
        int32_t kind, LViewController& newController, LViewController* oldController, platform::View* view);
    static void fullScreenTransitionStarted(const platform::Value& info);
    static void fullScreenTransitionStopped(const platform::Value& info);

    // Frame-animated transitions: the old screen's frames fly out one after another, then
    // the new screen's fly in, each by its instruction. Exactly one of the old controller
    // and the view is given.
    virtual const LFrameTransitionInstruction* getAppearInstructionArrayOfSize(size_t* count)
    {
        *count = 0;
        return nullptr;
    }
    virtual const LFrameTransitionInstruction* getDisappearInstructionArrayOfSize(size_t* count)
    {
        *count = 0;
        return nullptr;
    }
    void animatedTransitionToViewController(LViewController& newController);
    static void animatedTransitionFromViewController_toViewController_inSuperView_withSound(
        LViewController* oldController, LViewController& newController, platform::View* view, int32_t sound);
    void animatedTransitionDisappearFinished(const Ref<platform::Object>& newController, bool finished);
    void startAnimatedTransitionInSuperView_fromViewController(platform::View* view, LViewController* oldController);
    void animatedTransitionAppearFinished(const Ref<platform::Object>& oldController, bool finished);

    // Transition animators (direction 0 and duration 0 unless given)
    static Ref<LVCRevealAnimator> revealAnimator();
    static Ref<LVCRevealAnimator> revealAnimatorWithDirection(int32_t direction);
    static Ref<LVCRevealAnimator> revealAnimatorWithDirection_duration(int32_t direction, float seconds);
    static Ref<LVCPushAnimator> pushAnimator();
    static Ref<LVCPushAnimator> pushAnimatorWithDirection(int32_t direction);
    static Ref<LVCPushAnimator> pushAnimatorWithDirection_duration(int32_t direction, float seconds);
    static Ref<LVCFadeAnimator> fadeAnimator();
    static Ref<LVCFadeAnimator> fadeAnimatorWithDuration(float seconds);
    static Ref<LVCDropInAnimator> dropInAnimator();
    static Ref<LVCDropInAnimator> dropInAnimatorWithDuration(float seconds);

    // Menu accessors
    LViewController* menuStackVc() const { return m_menuStackVc.lock().get(); }
    void setMenuStackVc(LViewController* host)
    {
        m_menuStackVc = host ? Weak<LViewController>(*host) : Weak<LViewController>();
    }
    const std::vector<Ref<LViewController>>& menuStackVcArray() const { return m_menuStackVcArray; }
    const std::vector<Ref<LViewController>>& rootMenuQueue() const { return m_rootMenuQueue; }
    LMenuTransition menuPushTransition() const { return m_menuPushTransition; }
    void setMenuPushTransition(LMenuTransition transition) { m_menuPushTransition = transition; }
    LMenuTransition menuPopTransition() const { return m_menuPopTransition; }
    void setMenuPopTransition(LMenuTransition transition) { m_menuPopTransition = transition; }
    bool forceRootMenu() const { return m_forceRootMenu; }
    void setForceRootMenu(bool force) { m_forceRootMenu = force; }
    bool modalMenusEnabled() const { return m_modalMenusEnabled; }
    void setModalMenusEnabled(bool enabled) { m_modalMenusEnabled = enabled; }
    platform::View* modalBackgroundView() const { return m_modalBackgroundView.get(); }
    void setModalBackgroundView(platform::View* view) { m_modalBackgroundView = Ref<platform::View>(view); }

    // Interaction state of the view
    void saveInteractionEnabledState();
    void restoreInteractionEnabledState();
    bool savedInteractionEnabled() const { return m_savedInteractionEnabled; }

    // Diagnostics
    void assertAppearState_handler_disappear(LViewControllerAppearState expected, const char* handler, bool disappear);
    void debugAssertAppearState_handler_disappear(LViewControllerAppearState, const char*, bool) { }
    static std::string appearStateToString(LViewControllerAppearState state);
    static std::string getControllersInState(LViewControllerAppearState) { return {}; }
    static std::string getAppearingControllers() { return {}; }
    static std::string getAppearedControllers() { return {}; }
    static std::string getDisappearingControllers() { return {}; }

    // Delegate (LViewControllerDelegate): its own dismissal hook does nothing.
    void viewControllerDismissed(LViewController&) override { }
    // The object told when this controller is dismissed; it must be an LViewControllerDelegate.
    LViewControllerDelegate* showDismissDelegate() const;
    void setShowDismissDelegate(platform::Object* delegate);

    // Plain properties for subclasses and the stack controller
    bool hudHidden() const { return m_hudHidden; }
    void setHudHidden(bool hidden) { m_hudHidden = hidden; }
    bool hidesBackgroundWhenPushed() const { return m_hidesBackgroundWhenPushed; }
    void setHidesBackgroundWhenPushed(bool hides) { m_hidesBackgroundWhenPushed = hides; }
    bool overridesStackTransitions() const { return m_overridesStackTransitions; }
    void setOverridesStackTransitions(bool overrides) { m_overridesStackTransitions = overrides; }
    LStackTransitionStyle stackTransitionOverride() const { return m_stackTransitionOverride; }
    void setStackTransitionOverride(LStackTransitionStyle style) { m_stackTransitionOverride = style; }
    bool overridesStackTransitionDuration() const { return m_overridesStackTransitionDuration; }
    void setOverridesStackTransitionDuration(bool overrides) { m_overridesStackTransitionDuration = overrides; }
    double stackTransitionDurationOverride() const { return m_stackTransitionDurationOverride; }
    void setStackTransitionDurationOverride(double seconds) { m_stackTransitionDurationOverride = seconds; }
    LFrame* transitionButtonFrame() const { return m_transitionButtonFrame; }
    void setTransitionButtonFrame(LFrame* frame) { m_transitionButtonFrame = frame; }
    platform::View* customHeaderView() const { return m_customHeaderView.get(); }
    void setCustomHeaderView(platform::View* view) { m_customHeaderView = Ref<platform::View>(view); }
    platform::View* customFooterView() const { return m_customFooterView.get(); }
    void setCustomFooterView(platform::View* view) { m_customFooterView = Ref<platform::View>(view); }
    const std::string& absolutePath() const { return m_absolutePath; }
    void setAbsolutePath(std::string path) { m_absolutePath = std::move(path); }

protected:
    void commonInit();

private:
    // The point, in the host view's coordinates, a menu is centred on when uncovered.
    platform::Point keyWindowCentreInHostView(platform::View* hostView);
    void runMenuTransition(LMenuTransition type, std::function<void()> animations, std::function<void()> completion);
    void setAppearState(LViewControllerAppearState state) { m_appearState = state; }

    LViewControllerAppearState m_appearState = kLViewControllerNotAppeared;
    double m_pageStartTime = 0;
    Weak<LViewController> m_stackController; // an LStackViewController
    Weak<LViewController> m_menuStackVc;
    std::vector<Ref<LViewController>> m_menuStackVcArray;
    std::vector<Ref<LViewController>> m_rootMenuQueue;
    bool m_forceRootMenu = false;
    LMenuTransition m_menuPushTransition = kLMenuTransitionNone;
    LMenuTransition m_menuPopTransition = kLMenuTransitionNone;
    Ref<platform::View> m_modalBackgroundView;
    bool m_modalMenusEnabled = false;
    bool m_hudHidden = true;
    bool m_savedInteractionEnabled = false;
    bool m_isViewLoaded = false;
    Weak<platform::Object> m_showDismissDelegate;
    bool m_hidesBackgroundWhenPushed = false;
    bool m_overridesStackTransitions = false;
    LStackTransitionStyle m_stackTransitionOverride = 0;
    bool m_overridesStackTransitionDuration = false;
    double m_stackTransitionDurationOverride = 0;
    LFrame* m_transitionButtonFrame = nullptr;
    Ref<platform::View> m_customHeaderView;
    Ref<platform::View> m_customFooterView;
    std::string m_absolutePath;
};
