/*
 * Keeps an ordered list of controllers, the last one on top, and shows the top one's view inside
 * port(). Pushes and animated pops go through animateTo_from_type_duration, which allows one
 * transition at a time, numbers it and holds an interaction lock. An animated kind then returns at
 * once: the animator reports back through transitionStarted and transitionStopped, and
 * finishAnimationTo_from_transitionId sends the closing appearance calls and frees the lock. A
 * timer can stand in for a missing stop, and the number keeps late reports from touching a newer
 * transition. Cuts run start to end within the call.
 */
#include "view/uilib/LStackViewController.h"

#include "platform/foundation/LogGroups.h"
#include "view/uilib/LInteractionLock.h"
#include "view/uilib/LModalDialog.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"

#include <algorithm>

using platform::Value;

namespace {

LViewController* controllerIn(const Value& info, const char* key)
{
    // The cast gives null when the stored object is null or is not an LViewController, so callers
    // have to accept a null controller.
    return dynamic_cast<LViewController*>(info[key].objectValue().get());
}

} // namespace

QV_DEFINE_CLASS(LStackViewController, LViewController, builder)
{
}

LStackViewController::LStackViewController(std::string nibName)
    : LViewController(std::move(nibName))
{
}

LStackViewController::~LStackViewController()
{
    // The timer is aimed at this object, so it must not fire after the stack is gone.
    if (m_failSafe.timer)
        m_failSafe.timer->invalidate();
}

void LStackViewController::dropFailSafe()
{
    if (m_failSafe.timer)
        m_failSafe.timer->invalidate();
    // Clearing the record also releases the two controllers it holds, which may be their last
    // references. Callers that still need them must hold their own.
    m_failSafe = {};
}

bool LStackViewController::controllerInStack(const LViewController* controller) const
{
    return std::any_of(m_controllers.begin(), m_controllers.end(),
        [controller](const Ref<LViewController>& held) { return held.get() == controller; });
}

LStackTransitionStyle LStackViewController::transitionTypeForController(const LViewController& controller) const
{
    // The controller's own style wins over the stack's only when it says that it overrides.
    return controller.overridesStackTransitions() ? controller.stackTransitionOverride() : m_transitionType;
}

// A duration override counts only together with a style override and only when above zero; an
// override of 0 falls back to the default for the style.
double LStackViewController::transitionDurationForController(const LViewController& controller) const
{
    if (controller.overridesStackTransitions() && controller.overridesStackTransitionDuration()
        && controller.stackTransitionDurationOverride() > 0)
        return controller.stackTransitionDurationOverride();
    // A fade takes 1 second, everything else 0.3. The 0.3f is widened to double here and narrowed
    // again in runAnimator, so the animator gets exactly 0.3f.
    return transitionTypeForController(controller) == kLStackTransitionStyleFade ? 1.0 : double(0.3f);
}

// Mirrors popTypeForStyle: a horizontal push enters from the right and its pop from the left, a
// vertical one from the bottom and then the top. A style added to one switch needs its opposite in
// the other, or that direction falls to the default cut.
LStackTransitionType LStackViewController::pushTypeForStyle(LStackTransitionStyle style) const
{
    switch (style) {
    case kLStackTransitionStyleFade:
        return kLStackTransitionCrossFade;
    case kLStackTransitionStyleHorizontalPush:
        return kLStackTransitionPushFromRight;
    case kLStackTransitionStyleVerticalPush:
        return kLStackTransitionPushFromBottom;
    default:
        return kLStackTransitionCut;
    }
}

LStackTransitionType LStackViewController::popTypeForStyle(LStackTransitionStyle style) const
{
    switch (style) {
    case kLStackTransitionStyleFade:
        return kLStackTransitionCrossFade;
    case kLStackTransitionStyleHorizontalPush:
        return kLStackTransitionPushFromLeft;
    case kLStackTransitionStyleVerticalPush:
        return kLStackTransitionPushFromTop;
    default:
        return kLStackTransitionCut;
    }
}

void LStackViewController::setRootController(LViewController* controller)
{
    // A second call is ignored, so the root can't be swapped this way once the stack holds
    // something.
    if (!m_controllers.empty())
        return;
    QV_ASSERT(controller, "a stack's root controller is a controller");
    controller->setStackController(this);
    controller->view()->setFrame(port()->bounds());
    // The view is placed directly, with no transition and no appearance calls; viewWillAppear and
    // viewDidAppear of the stack pass those on to the top controller.
    port()->addSubview(*controller->view());
    safeAddChildViewController(*controller);
    m_controllers.emplace_back(*controller);
}

void LStackViewController::pushViewController_animated(LViewController& controller, bool animated)
{
    pushViewControllers_animated({ Ref<LViewController>(controller) }, animated);
}

void LStackViewController::pushViewControllers_animated(const std::vector<Ref<LViewController>>& list, bool animated)
{
    // Taken before the loop, because the transition must start from the controller visible now and
    // not from one added in between. Pushing B and C onto A animates from A to C, and B is never
    // shown.
    Ref<LViewController> previous(topController());
    for (size_t i = 0; i < list.size(); ++i) {
        const Ref<LViewController>& next = list[i];
        if (!canPushController(next.get()))
            continue;
        next->setStackController(this);
        safeAddChildViewController(*next);
        m_controllers.push_back(next);
        // Only the last entry of the list starts a transition; the ones before it just join the
        // stack.
        if (i + 1 == list.size()) {
            LStackTransitionType type
                = animated ? pushTypeForStyle(transitionTypeForController(*next)) : kLStackTransitionCut;
            // Told before the transition begins, so the controller knows where it came from by the
            // time its viewWillAppear runs.
            next->pushedFromViewController(previous.get());
            animateTo_from_type_duration(next.get(), previous.get(), type, transitionDurationForController(*next));
        }
    }
}

void LStackViewController::replaceCurrentControllerWithViewController(LViewController& controller)
{
    if (!canPushController(&controller))
        return;
    pushViewController_animated(controller, true);
    // The push comes first so that the old top can be animated away, and only then is it taken out
    // from below. With A, B and a new C the list becomes A, B, C, so size - 2 is B and A, C
    // remains. On a stack that was empty there is nothing below to remove.
    if (m_controllers.size() >= 2) {
        Ref<LViewController> covered = m_controllers[m_controllers.size() - 2];
        covered->popped();
        covered->safeRemoveFromParentViewController();
        covered->setStackController(nullptr);
        m_controllers.erase(m_controllers.end() - 2);
        // It lives to the end of this pass of the run loop.
        platform::RunLoop::main().perform([covered] {});
    }
}

void LStackViewController::popViewControllerAnimated(bool animated)
{
    // The subtraction may wrap, and the range check in popToControllerAtIndex_animated catches it.
    // Three controllers give index 1, which drops one; a single controller gives 4294967295, which
    // is out of range, so the root stays.
    popToControllerAtIndex_animated(uint32_t(m_controllers.size() - 2), animated);
}

void LStackViewController::popToViewControllerAnimated_animated(LViewController& controller, bool animated)
{
    // Matches by identity. A controller that is not in the stack leaves everything unchanged.
    for (size_t i = 0; i < m_controllers.size(); ++i)
        if (m_controllers[i].get() == &controller) {
            popToControllerAtIndex_animated(uint32_t(i), animated);
            return;
        }
}

void LStackViewController::popToControllerAtIndex_animated(uint32_t index, bool animated)
{
    // Nothing to do for an index out of range, which includes an empty stack, or for the
    // controller already on top.
    if (index >= m_controllers.size() || index + 1 == m_controllers.size())
        return;
    // Held here because the loop drops it from the list while the transition still needs its view.
    Ref<LViewController> old = m_controllers.back();
    while (m_controllers.size() > size_t(index) + 1) {
        // The local reference keeps the controller alive through popped() and the removal. Going
        // from A, B, C, D to index 1 pops D, then C, and the transition runs from D to B without
        // showing C.
        Ref<LViewController> leaving = m_controllers.back();
        leaving->popped();
        leaving->setStackController(nullptr);
        m_controllers.pop_back();
    }
    Ref<LViewController> next = m_controllers.back();
    // Style and duration come from the controller that leaves, not the one uncovered, so a
    // controller with its own style goes out the way it came in.
    if (animated)
        animateTo_from_type_duration(next.get(), old.get(), popTypeForStyle(transitionTypeForController(*old)),
            transitionDurationForController(*old));
    else
        cutTo_from_notify(next.get(), old.get(), true);
    next->poppedFromViewController(old.get());
    next->becameTopOfStack(old.get());
}

void LStackViewController::popToRootControllerAnimated_dismissDialogs(bool animated, bool dismissDialogs)
{
    // Dialogs are dismissed even when the stack is already at its root and the pop itself does
    // nothing.
    if (dismissDialogs)
        LModalDialog::dismissAllDialogs();
    popToControllerAtIndex_animated(0, animated);
}

// Swaps the views in one step. Either side may be null. With notify the order is both "will"
// calls, the swap, then both "did" calls; without it the caller answers for the appearance calls.
void LStackViewController::cutTo_from_notify(LViewController* to, LViewController* from, bool notify)
{
    Ref<LViewController> keepTo(to), keepFrom(from);
    if (to)
        to->view()->setFrame(port()->bounds());
    if (notify) {
        if (to)
            to->viewWillAppear(false);
        if (from)
            from->viewWillDisappear(false);
    }
    // Asks viewIfLoaded rather than view(), so a view isn't loaded just to be removed.
    if (from && from->viewIfLoaded())
        from->viewIfLoaded()->removeFromSuperview();
    if (to)
        port()->addSubview(*to->view());
    if (notify) {
        if (from)
            from->viewDidDisappear(false);
        if (to)
            to->viewDidAppear(false);
    }
    if (from)
        from->safeRemoveFromParentViewController();
}

void LStackViewController::animateTo_from_type_duration(
    LViewController* to, LViewController* from, LStackTransitionType type, double duration)
{
    // Taken first, so input is held before any appearance call runs. Every way out must end it:
    // the cut does so below, the animated kinds in finishAnimationTo_from_transitionId.
    Ref<LInteractionLock> hold = LInteractionLock::begin();
    QV_ASSERT(!m_isAnimatingTransition, "LStackViewController: already in a transition");
    // The two flags agree between transitions: both true after a finished animation, both false
    // after a cut. A difference means that an animation started and was never finished.
    QV_ASSERT(m_didStartTransition == m_didFinishTransition, "start transition (%d) != finish transition (%d) mismatch",
        int(m_didStartTransition), int(m_didFinishTransition));
    m_isAnimatingTransition = true;
    m_didStartTransition = false;
    m_didFinishTransition = false;
    // A new number makes any stop still to come from an earlier animation count as stale.
    ++m_transitionId;
    dropFailSafe();

    m_transitionTo = Ref<LViewController>(to);
    m_transitionFrom = Ref<LViewController>(from);
    m_transitionHold = hold;
    Value info = Value::dictionary();
    if (to)
        info.set("to", Value(Ref<platform::Object>(m_transitionTo)));
    if (from)
        info.set("from", Value(Ref<platform::Object>(m_transitionFrom)));

    switch (type) {
    case kLStackTransitionCrossFade:
        fadeTo_from_duration_userInfo(to, from, duration, info);
        break;
    case kLStackTransitionPushFromRight:
    case kLStackTransitionPushFromLeft:
    case kLStackTransitionPushFromTop:
    case kLStackTransitionPushFromBottom:
        // Subtracting 2 turns the push type into the animator's direction, so the four push types
        // must stay in the same order as the directions and exactly 2 above them.
        pushTo_from_direction_duration_userInfo(to, from, type - 2, duration, info);
        break;
    default:
        cutTo_from_notify(to, from, true);
        m_transitionTo = nullptr;
        m_transitionFrom = nullptr;
        m_transitionHold = nullptr;
        hold->end();
        // Cleared only after the cut is over, so the appearance calls made by the cut must not
        // start another transition through this method.
        m_isAnimatingTransition = false;
        // A cut reports no start or stop; the pair stays balanced for the next transition.
        return;
    }

    // The fail-safe finishes a transition whose animation never reports its stop.
    double delay = std::max(3 * duration, 5.0);
    // Waits three times the duration but at least 5 seconds: 0.3 gives 0.9 and so 5, while a 2
    // second transition gives 6.
    Ref<platform::Timer> timer
        = platform::RunLoop::main().scheduleOnce(delay, *this, &LStackViewController::handleAnimFailSafe);
    m_failSafe = { timer, m_transitionId, Ref<LViewController>(to), Ref<LViewController>(from) };
}

void LStackViewController::runAnimator(Ref<LVCAnimator> animator, LViewController* to, LViewController* from,
    float duration, bool appearance, bool numbered)
{
    // Sends only the "will" half; the "did" half follows in finishAnimationTo_from_transitionId
    // once the stop arrives.
    if (appearance) {
        if (to)
            to->viewWillAppear(true);
        if (from)
            from->viewWillDisappear(true);
    }
    animator->setDuration(duration);
    animator->setTo(to);
    animator->setFrom(from);
    animator->setParentView(port());
    animator->setTarget(this);
    animator->setStartSelector(LVCAnimatorSelector::of("transitionStarted:", &LStackViewController::transitionStarted));
    animator->setStopSelector(LVCAnimatorSelector::of("transitionStopped:", &LStackViewController::transitionStopped));
    animator->setResizesViews(true);
    // The number comes back with the stop report, where it is compared with m_transitionId.
    if (numbered)
        animator->setTransitionId(m_transitionId);
    animator->setLockAttributes(true);
    animator->animate();
}

void LStackViewController::fadeTo_from_duration_userInfo(
    LViewController* to, LViewController* from, double duration, const Value&)
{
    runAnimator(makeRef<LVCFadeAnimator>(), to, from, float(duration), true, true);
}

void LStackViewController::pushTo_from_direction_duration_userInfo(
    LViewController* to, LViewController* from, LVCTransitionDirection direction, double duration, const Value&)
{
    auto push = makeRef<LVCPushAnimator>();
    push->setPushDirection(direction);
    runAnimator(push, to, from, float(duration), true, true);
}

void LStackViewController::dropInTo_from_duration_userInfo(
    LViewController* to, LViewController* from, double duration, const Value&)
{
    // Reached by no transition type; it tells the same appearance steps and carries the
    // same number as the other kinds so a finish can be matched to it.
    runAnimator(makeRef<LVCDropInAnimator>(), to, from, float(duration), true, true);
}

void LStackViewController::transitionStarted(const Value& info)
{
    beginAnimationTo_from(
        controllerIn(info, kLVCAnimatorUserInfoToKey), controllerIn(info, kLVCAnimatorUserInfoFromKey));
}

void LStackViewController::beginAnimationTo_from(LViewController*, LViewController*)
{
    m_didStartTransition = true;
    QV_ASSERT(m_isAnimatingTransition, "LStackViewController: beginAnimationTo while not in animating transition");
}

void LStackViewController::transitionStopped(const Value& info)
{
    finishAnimationTo_from_transitionId(controllerIn(info, kLVCAnimatorUserInfoToKey),
        controllerIn(info, kLVCAnimatorUserInfoFromKey), info[kLVCAnimatorUserInfoTransitionId].intValue());
}

void LStackViewController::finishAnimationTo_from_transitionId(
    LViewController* to, LViewController* from, int32_t transitionId)
{
    // Drops the late stop of a transition that was replaced or already ended by the fail-safe.
    if (transitionId != m_transitionId)
        return;
    QV_ASSERT(m_isAnimatingTransition, "LStackViewController: finishAnimationTo while not in animating transition");
    QV_ASSERT(m_didStartTransition, "LStackViewController: beginAnimationTo/finishAnimationTo mismatch");
    // The appearance calls below may release the stack or the controllers, and dropFailSafe gives
    // up references too, so all three are held until the method returns.
    Ref<LStackViewController> self(*this);
    Ref<LViewController> keepTo(to), keepFrom(from);
    m_didFinishTransition = true;
    m_isAnimatingTransition = false;
    dropFailSafe();
    if (to)
        to->viewDidAppear(true);
    if (from)
        from->viewDidDisappear(true);
    m_transitionTo = nullptr;
    m_transitionFrom = nullptr;
    if (Ref<LInteractionLock> hold = std::move(m_transitionHold))
        hold->end();
}

void LStackViewController::handleAnimFailSafe(platform::Timer& timer)
{
    // Ignores a timer that is no longer the current one.
    if (m_failSafe.timer.get() != &timer)
        return;
    // Moved out first, because finishing calls dropFailSafe, which would otherwise release the
    // controllers passed to it.
    FailSafe fired = std::move(m_failSafe);
    dropFailSafe();
    if (fired.transitionId == m_transitionId && m_didStartTransition && m_isAnimatingTransition
        && !m_didFinishTransition) {
        platform::log(platform::LogLevel::Info, LogGroup::UI,
            platform::stringWithFormat("handleAnimFailSafe triggered in transition from %s to %s",
                fired.from ? fired.from->controllerName() : std::string("(null)"),
                fired.to ? fired.to->controllerName() : std::string("(null)")));
        finishAnimationTo_from_transitionId(fired.to.get(), fired.from.get(), m_transitionId);
        // A stop the animator still reports no longer matches.
        if (m_transitionId == fired.transitionId)
            ++m_transitionId;
    }
}

// Each call needs a matching endTransaction; changes made in between take effect without implicit
// animation.
void LStackViewController::beginInstantChangeTransaction()
{
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
}

void LStackViewController::endTransaction()
{
    platform::Transaction::commit();
}

platform::View* LStackViewController::port()
{
    // Without a port of its own the stack shows its controllers in its view.
    return m_viewPort ? m_viewPort.get() : view();
}

platform::Rect LStackViewController::viewFrame() const
{
    // Unlike port(), this doesn't fall back to the stack's own view: without a port the frame
    // starts out empty. With bounds of 320 by 480 and insets of 10 and 20 the result is origin
    // (10, 20) and size 300 by 440.
    platform::Rect frame = m_viewPort ? m_viewPort->bounds() : platform::Rect {};
    if (m_xInset > 0 || m_yInset > 0) {
        frame.origin.x += m_xInset;
        frame.origin.y += m_yInset;
        frame.size.width -= 2 * m_xInset;
        frame.size.height -= 2 * m_yInset;
    }
    return frame;
}

void LStackViewController::dismiss()
{
    // The stack only reports the dismissal and removes nothing itself; without a delegate the call
    // has no effect.
    if (LViewControllerDelegate* delegate = showDismissDelegate())
        delegate->viewControllerDismissed(*this);
}

void LStackViewController::viewWillAppear(bool animated)
{
    // Returns to the root before the top controller is told that it appears. From A, B, C only A
    // stays, and C, the one on show, is cut away without appearance calls.
    if (m_appearsAtRoot && m_controllers.size() > 1) {
        Ref<LViewController> old = m_controllers.back();
        m_controllers.resize(1);
        cutTo_from_notify(m_controllers.front().get(), old.get(), false);
    }
    if (LViewController* top = topController()) {
        // Layout is settled first, so the controller sees final frames in its viewWillAppear.
        top->view()->layoutIfNeeded();
        top->viewWillAppear(animated);
    }
    LViewController::viewWillAppear(animated);
}

void LStackViewController::viewWillDisappear(bool animated)
{
    if (LViewController* top = topController())
        top->viewWillDisappear(animated);
    LViewController::viewWillDisappear(animated);
}

void LStackViewController::viewDidAppear(bool animated)
{
    if (LViewController* top = topController())
        top->viewDidAppear(animated);
    LViewController::viewDidAppear(animated);
}

void LStackViewController::viewDidDisappear(bool animated)
{
    if (LViewController* top = topController())
        top->viewDidDisappear(animated);
    LViewController::viewDidDisappear(animated);
}

void LStackViewController::viewDidLoad()
{
    LViewController::viewDidLoad();
    // Puts the current top's view into the freshly loaded port. There is nothing to replace, and
    // the appearance calls come from the stack's own appearance methods.
    if (LViewController* top = topController())
        cutTo_from_notify(top, nullptr, false);
}

void LStackViewController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    // From here until a port is set again, port() falls back to the stack's own view.
    m_viewPort = nullptr;
}
