/*
 * Keeps child controllers in a vector whose last element is the top, and declares the state one
 * switch between two of them needs. The short push and pop names forward to the longer variants
 * with animation on, so those carry the behaviour. A stack-wide style is turned into a concrete
 * transition type, with separate mappings for pushing and popping, and the step methods then take
 * the arriving and the leaving controller explicitly. The transition number and strong references
 * to both controllers are stored beside the flags, and the fail-safe timer has its own copies.
 */
#pragma once

// The navigation stack: an ordered stack of child controllers, the top one's view shown
// inside a view port, switched with a cut, a cross-fade or a directional push. One
// numbered transition runs at a time, the application ignores touches until it has
// finished, and a fail-safe timer finishes a transition whose animation never reports
// its stop (a later stop of that transition is then ignored).
//
//   auto stack = makeRef<LStackViewController>();
//   stack->setViewPort(port); stack->setTransitionType(kLStackTransitionStyleHorizontalPush);
//   stack->setRootController(*home);
//   stack->pushViewController(*shop);     // slides in from the right over 0.3 s
//   stack->popViewController();           // the home screen slides back from the left

#include "view/uilib/LVCAnimator.h"
#include "view/uilib/LViewController.h"

#include "platform/foundation/Timer.h"

// A style names an axis at most, not a side. Which side a view enters from depends on whether the
// stack grows or shrinks, hence the two mappings pushTypeForStyle and popTypeForStyle.
inline constexpr LStackTransitionStyle kLStackTransitionStyleCut = 0;
inline constexpr LStackTransitionStyle kLStackTransitionStyleFade = 1;
inline constexpr LStackTransitionStyle kLStackTransitionStyleHorizontalPush = 2;
inline constexpr LStackTransitionStyle kLStackTransitionStyleVerticalPush = 3;

// The kind of one transition.
using LStackTransitionType = int32_t;
// Here the side is part of the value. The numbers stop matching the styles from 2 on: style 3 is
// the vertical push, while type 3 is a push from the left. A style must therefore be mapped before
// it is handed to animateTo_from_type_duration.
inline constexpr LStackTransitionType kLStackTransitionCut = 0;
inline constexpr LStackTransitionType kLStackTransitionCrossFade = 1;
inline constexpr LStackTransitionType kLStackTransitionPushFromRight = 2;
inline constexpr LStackTransitionType kLStackTransitionPushFromLeft = 3;
inline constexpr LStackTransitionType kLStackTransitionPushFromTop = 4;
inline constexpr LStackTransitionType kLStackTransitionPushFromBottom = 5;

class LStackViewController : public LViewController, public LControllerStack {
    QV_DECLARE_CLASS(LStackViewController)
public:
    explicit LStackViewController(std::string nibName = {});
    ~LStackViewController() override;

    void setRootController(LViewController* controller);
    void pushViewController(LViewController& controller) { pushViewController_animated(controller, true); }
    void pushViewController_animated(LViewController& controller, bool animated);
    void pushViewControllers_animated(const std::vector<Ref<LViewController>>& list, bool animated);
    void replaceCurrentControllerWithViewController(LViewController& controller);
    void popViewController() override { popViewControllerAnimated(true); }
    void popViewControllerAnimated(bool animated);
    void popToViewController(LViewController& controller) { popToViewControllerAnimated_animated(controller, true); }
    void popToViewControllerAnimated_animated(LViewController& controller, bool animated);
    void popToControllerAtIndex(uint32_t index) { popToControllerAtIndex_animated(index, true); }
    void popToControllerAtIndex_animated(uint32_t index, bool animated);
    // Passes dismissDialogs as false; a caller that wants dialogs closed as well has to use the
    // long form.
    void popToRootController() { popToRootControllerAnimated_dismissDialogs(true, false); }
    void popToRootControllerAnimated_dismissDialogs(bool animated, bool dismissDialogs);

    // Queries
    LViewController* topController() const { return m_controllers.empty() ? nullptr : m_controllers.back().get(); }
    // This is the live vector, not a copy. A push or pop may invalidate iterators into it, so copy
    // it before looping over code that can change the stack.
    const std::vector<Ref<LViewController>>& controllers() const { return m_controllers; }
    bool controllerInStack(const LViewController* controller) const;
    // Refuses null and a controller that is already somewhere in the stack, not just on top.
    // Pushing only after this check keeps each controller in the stack at most once.
    bool canPushController(const LViewController* controller) const
    {
        return controller && !controllerInStack(controller);
    }
    // The null test matters on an empty stack: topController() is null there, so a null argument
    // would otherwise count as the top.
    bool isControllerTopOfStack(const LViewController* controller) const
    {
        return controller && controller == topController();
    }
    LStackTransitionStyle transitionTypeForController(const LViewController& controller) const;
    double transitionDurationForController(const LViewController& controller) const;

    // Transition steps
    void animateTo_from_type_duration(
        LViewController* to, LViewController* from, LStackTransitionType type, double duration);
    void cutTo_from_notify(LViewController* to, LViewController* from, bool notify);
    void fadeTo_from_duration_userInfo(
        LViewController* to, LViewController* from, double duration, const platform::Value& info);
    void pushTo_from_direction_duration_userInfo(LViewController* to, LViewController* from,
        LVCTransitionDirection direction, double duration, const platform::Value& info);
    void dropInTo_from_duration_userInfo(
        LViewController* to, LViewController* from, double duration, const platform::Value& info);
    void transitionStarted(const platform::Value& info);
    void transitionStopped(const platform::Value& info);
    void beginAnimationTo_from(LViewController* to, LViewController* from);
    // The number travels with the call, so a stop can be matched against m_transitionId even when
    // a newer transition has begun.
    void finishAnimationTo_from_transitionId(LViewController* to, LViewController* from, int32_t transitionId);
    void handleAnimFailSafe(platform::Timer& timer);
    static void beginInstantChangeTransaction();
    static void endTransaction();

    platform::Rect viewFrame() const;
    void dismiss();

    // Appearance: the top controller hears each step.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLoad() override;
    void resetIBOutlets() override;

    platform::View* viewPort() const { return m_viewPort.get(); }
    // Takes a strong reference and does nothing else: a child view already shown in the old port
    // is not moved by this call.
    void setViewPort(platform::View* port) { m_viewPort = Ref<platform::View>(port); }
    platform::View* backgroundViewPort() const { return m_backgroundViewPort.get(); }
    LStackTransitionStyle transitionType() const { return m_transitionType; }
    // Only stores the style; the call itself does not alter a transition that is already running.
    void setTransitionType(LStackTransitionStyle style) { m_transitionType = style; }
    bool appearsAtRoot() const { return m_appearsAtRoot; }
    void setAppearsAtRoot(bool on) { m_appearsAtRoot = on; }
    float xInset() const { return m_xInset; }
    void setXInset(float inset) { m_xInset = inset; }
    float yInset() const { return m_yInset; }
    void setYInset(float inset) { m_yInset = inset; }
    bool isAnimatingTransition() const { return m_isAnimatingTransition; }
    bool didStartTransition() const { return m_didStartTransition; }
    bool didFinishTransition() const { return m_didFinishTransition; }
    int32_t transitionId() const { return m_transitionId; }
    platform::Timer* animFailSafeTimer() const { return m_failSafe.timer.get(); }

private:
    void dropFailSafe();
    platform::View* port();
    LStackTransitionType pushTypeForStyle(LStackTransitionStyle style) const;
    LStackTransitionType popTypeForStyle(LStackTransitionStyle style) const;
    // The animator comes in as a Ref by value, so it stays alive at least for the length of the
    // call, whatever the caller does with its own reference.
    void runAnimator(Ref<LVCAnimator> animator, LViewController* to, LViewController* from, float duration,
        bool appearance, bool numbered);

    // Bottom first, top at the back. The strong references keep covered controllers alive while
    // they wait in the stack.
    std::vector<Ref<LViewController>> m_controllers;
    Ref<platform::View> m_viewPort;
    Ref<platform::View> m_backgroundViewPort;
    LStackTransitionStyle m_transitionType = kLStackTransitionStyleCut;
    bool m_appearsAtRoot = false;
    float m_xInset = 0;
    float m_yInset = 0;
    bool m_isAnimatingTransition = false;
    bool m_didStartTransition = false;
    bool m_didFinishTransition = false;
    int32_t m_transitionId = 0;
    // What handleAnimFailSafe needs besides the timer it is given: the number of the transition
    // being watched and its two controllers. They are held strongly, so both still exist when the
    // timer fires, even if the stack has let go of one.
    struct FailSafe {
        Ref<platform::Timer> timer;
        int32_t transitionId = 0;
        Ref<LViewController> to;
        Ref<LViewController> from;
    } m_failSafe;
    // The controllers of the running transition, kept until it finishes, and its hold on interaction.
    Ref<LViewController> m_transitionTo;
    Ref<LViewController> m_transitionFrom;
    Ref<LInteractionLock> m_transitionHold;
};
