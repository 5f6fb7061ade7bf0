// Full-screen transitions of LViewController: one controller's view replaced by another's
// inside a view through a transition animator, with the appearance calls around it.

#include "view/uilib/LVCAnimator.h"
#include "view/uilib/LViewController.h"

namespace {

// The animators' target: the class-level start and stop steps.
class FullScreenTransitionTarget final : public platform::Object {
public:
    // The selectors given to the animator are bound to an object and its member functions, so this
    // object only forwards to the static steps. It holds no state: both controllers come out of
    // info.
    void started(const platform::Value& info) { LViewController::fullScreenTransitionStarted(info); }
    void stopped(const platform::Value& info) { LViewController::fullScreenTransitionStopped(info); }
};

// Gives null when the entry holds no LViewController, so callers test each side before using it.
// The pointer is not owning; the callers wrap it in a Ref.
LViewController* transitionControllerIn(const platform::Value& info, const char* key)
{
    return dynamic_cast<LViewController*>(info[key].objectValue().get());
}

} // namespace

// The new view takes its place in the superview this controller's view stands in now, so that
// superview is read before anything moves.
void LViewController::fullScreenTransition_to(int32_t kind, LViewController& newController)
{
    fullScreenTransition_to_from_inView(kind, newController, this, view()->superview());
}

void LViewController::fullScreenTransition_to_from_inView(
    int32_t kind, LViewController& newController, LViewController* oldController, platform::View* view)
{
    Ref<LVCAnimator> animator;
    switch (kind) {
    case 1:
        animator = dropInAnimatorWithDuration(0.7f);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        // Kinds 2 to 5 map to directions 0 to 3, so kind 4, a push from the top, gives direction
        // 2. The reveal below passes the same 2 for the top.
        animator = pushAnimatorWithDirection_duration(kind - 2, 0.7f);
        break;
    case 8:
        animator = revealAnimatorWithDirection_duration(2, 0.7f);
        break;
    default:
        animator = fadeAnimatorWithDuration(0.5f);
        break;
    }
    animator->setFrom(oldController);
    animator->setTo(&newController);
    animator->setParentView(view);
    auto target = makeRef<FullScreenTransitionTarget>();
    animator->setTarget(target.get());
    animator->setStartSelector(
        LVCAnimatorSelector::of("fullScreenTransitionStarted:", &FullScreenTransitionTarget::started));
    animator->setStopSelector(
        LVCAnimatorSelector::of("fullScreenTransitionStopped:", &FullScreenTransitionTarget::stopped));
    animator->animate();
}

// Runs as the animation starts. A side that is null is skipped, so a transition without an old
// controller still gives the new one its appearance calls.
void LViewController::fullScreenTransitionStarted(const platform::Value& info)
{
    Ref<LViewController> from(transitionControllerIn(info, kLVCAnimatorUserInfoFromKey));
    Ref<LViewController> to(transitionControllerIn(info, kLVCAnimatorUserInfoToKey));
    for (LViewController* controller : { from.get(), to.get() })
        if (controller) {
            // The flag is saved before input is switched off. In the other order the saved value
            // would be false, and the restore in fullScreenTransitionStopped would leave the view
            // without input.
            controller->saveInteractionEnabledState();
            controller->view()->setUserInteractionEnabled(false);
        }
    if (to)
        to->viewWillAppear(true);
    if (from)
        from->viewWillDisappear(true);
}

// Counterpart of fullScreenTransitionStarted: it closes the will calls made there with the
// matching did calls, the old controller first, after both have their interaction state back.
void LViewController::fullScreenTransitionStopped(const platform::Value& info)
{
    Ref<LViewController> from(transitionControllerIn(info, kLVCAnimatorUserInfoFromKey));
    Ref<LViewController> to(transitionControllerIn(info, kLVCAnimatorUserInfoToKey));
    for (LViewController* controller : { from.get(), to.get() })
        if (controller)
            controller->restoreInteractionEnabledState();
    if (from)
        from->viewDidDisappear(true);
    if (to)
        to->viewDidAppear(true);
}

// Frame-animated transitions

#include "view/uilib/LFrame.h"
#include "view/uilib/LFrameAnimation.h"

#include "platform/ui/Animation.h"

namespace {

// One row describes how a single frame moves. contextFor copies every value as it stands except
// type, which the caller passes so that it can be overridden.
struct TransitionPreset {
    int32_t type;
    float duration;
    int32_t sourceScale, destScale, sourceAlpha, destAlpha;
    // Slide-in rows start displaced and end at zero, slide-out rows the reverse: row 4 goes from y
    // -320 to 0, row 8 from 0 to y -320.
    platform::Point sourceTranslation, destTranslation;
};

// Grow in / shrink out (0-3), slide in from above, below, left, right (4-7), slide out (8-11).
constexpr TransitionPreset kTransitionPresets[] = {
    { 2, 0.15f, 10, -1, 0, -1, { 0, 0 }, { 0, 0 } },
    { 2, 0.15f, -2, 10, -2, 0, { 0, 0 }, { 0, 0 } },
    { 1, 0.15f, 10, -1, 0, -1, { 0, 0 }, { 0, 0 } },
    { 1, 0.15f, -2, 10, -2, 0, { 0, 0 }, { 0, 0 } },
    { 1, 0.3f, 100, 100, 100, 100, { 0, -320 }, { 0, 0 } },
    { 1, 0.3f, 100, 100, 100, 100, { 0, 320 }, { 0, 0 } },
    { 1, 0.3f, 100, 100, 100, 100, { -480, 0 }, { 0, 0 } },
    { 1, 0.3f, 100, 100, 100, 100, { 480, 0 }, { 0, 0 } },
    { 1, 0.3f, 100, 100, 100, 100, { 0, 0 }, { 0, -320 } },
    { 1, 0.3f, 100, 100, 100, 100, { 0, 0 }, { 0, 320 } },
    { 1, 0.3f, 100, 100, 100, 100, { 0, 0 }, { -480, 0 } },
    { 1, 0.3f, 100, 100, 100, 100, { 0, 0 }, { 480, 0 } },
};

const TransitionPreset& presetAt(int32_t row)
{
    QV_ASSERT(row >= 0 && size_t(row) < std::size(kTransitionPresets), "no frame transition preset %d", row);
    // Should execution go on past the assert, the row is clamped into the table: 12 reads row 11
    // and -1 reads row 0.
    return kTransitionPresets[std::clamp<int32_t>(row, 0, int32_t(std::size(kTransitionPresets)) - 1)];
}

// Looks the frame up by property name. The result is null when the property is missing or holds
// something other than an LFrame, and both transition loops skip such a step.
LFrame* frameNamed(LViewController& controller, const char* key)
{
    std::optional<platform::Value> value = platform::valueForKey(controller, key);
    QV_ASSERT(value.has_value(), "%s has no property %s", controller.controllerName(), key);
    return value ? dynamic_cast<LFrame*>(value->objectValue().get()) : nullptr;
}

Ref<LFrameAnimationContext> contextFor(const TransitionPreset& preset, int32_t type, float delay)
{
    auto context = LFrameAnimationContext::context();
    context->type = type;
    context->duration = preset.duration;
    context->delay = delay;
    context->sourceScale = preset.sourceScale;
    context->destScale = preset.destScale;
    context->sourceAlpha = preset.sourceAlpha;
    context->destAlpha = preset.destAlpha;
    context->sourceTranslation = preset.sourceTranslation;
    context->destTranslation = preset.destTranslation;
    return context;
}

} // namespace

void LViewController::animatedTransitionToViewController(LViewController& newController)
{
    animatedTransitionFromViewController_toViewController_inSuperView_withSound(this, newController, nullptr, 2);
}

void LViewController::animatedTransitionFromViewController_toViewController_inSuperView_withSound(
    LViewController* oldController, LViewController& newControllerRef, platform::View* view, int32_t)
{
    // With an old controller the superview is not passed in: animatedTransitionDisappearFinished
    // takes it from the old view.
    QV_ASSERT(bool(oldController) != bool(view), "Only specify superview if oldViewController is nil!");
    Ref<LViewController> old(oldController);
    Ref<LViewController> newController(newControllerRef);
    if (old) {
        old->saveInteractionEnabledState();
        old->view()->setUserInteractionEnabled(false);
        old->viewWillDisappear(true);
    }
    size_t count = 0;
    const LFrameTransitionInstruction* steps = old ? old->getDisappearInstructionArrayOfSize(&count) : nullptr;
    // A null old controller leaves steps null, so it always returns from this branch and the code
    // below can use old unchecked. Without instructions the next stage is called directly, as no
    // animation would end to call it.
    if (!steps || count == 0) {
        if (old)
            old->animatedTransitionDisappearFinished(newController, true);
        else
            newController->startAnimatedTransitionInSuperView_fromViewController(view, nullptr);
        return;
    }
    LFrame* button = old->transitionButtonFrame();
    LFrame* winner = nullptr;
    // Finds the visible frame whose animation ends last, since that one will report the end of the
    // whole stage. A duration of 0.3 with delay 0.1 ends at 0.4 and beats 0.15 with delay 0.2,
    // which ends at 0.35. On a tie the earlier step stays.
    float latest = -1;
    for (size_t i = 0; i < count; ++i) {
        LFrame* element = frameNamed(*old, steps[i].key);
        if (!element || element->isHidden())
            continue;
        const TransitionPreset& preset = presetAt(steps[i].preset);
        // The button's delay counts as 0 because the loop below starts it without one; the two
        // must agree or the wrong frame could be picked as last.
        float end = preset.duration + (element == button ? 0 : steps[i].delay);
        if (end > latest) {
            latest = end;
            winner = element;
        }
    }
    // Every frame was hidden or not found, so no stop action would fire; the stage is finished by
    // hand.
    if (!winner) {
        old->animatedTransitionDisappearFinished(newController, true);
        return;
    }
    platform::Transaction::begin();
    for (size_t i = 0; i < count; ++i) {
        Ref<LFrame> element(frameNamed(*old, steps[i].key));
        if (!element || element->isHidden())
            continue;
        const TransitionPreset& preset = presetAt(steps[i].preset);
        // The frame that was the transition button leaves at once with type 1, keeping its
        // preset's duration and other values. The property is cleared as soon as that frame is
        // met, so it serves one transition.
        bool isButton = element.get() == old->transitionButtonFrame();
        Ref<LFrameAnimationContext> context
            = contextFor(preset, isButton ? 1 : preset.type, isButton ? 0.0f : steps[i].delay);
        if (isButton)
            old->setTransitionButtonFrame(nullptr);
        // Only the last frame to end carries the stop action, so the next stage is not started
        // while other frames are still moving. The new controller travels along as the action's
        // argument.
        if (element.get() == winner) {
            context->stopTarget = old;
            context->stopAction = LStopAction::of(&LViewController::animatedTransitionDisappearFinished);
            context->stopUserInfo = newController;
        }
        element->animateWithContext(*context);
    }
    platform::Transaction::commit();
}

// Second stage: takes the old view down and hands its superview to the new controller. The
// finished flag is ignored, so an interrupted animation still goes on to the new screen.
void LViewController::animatedTransitionDisappearFinished(const Ref<platform::Object>& next, bool)
{
    Ref<LViewController> self(*this);
    Ref<LViewController> newController(dynamic_cast<LViewController*>(next.get()));
    // Read before the view is removed, since afterwards it has no superview. viewIfLoaded avoids
    // loading a view merely to remove it.
    platform::View* superview = viewIfLoaded() ? viewIfLoaded()->superview() : nullptr;
    Ref<platform::View> keepSuperview(superview);
    if (platform::View* own = viewIfLoaded())
        own->removeFromSuperview();
    viewDidDisappear(true);
    // The view is dropped only after viewDidDisappear, so that hook can still reach it.
    setView(nullptr);
    if (newController)
        newController->startAnimatedTransitionInSuperView_fromViewController(superview, this);
}

// Third stage, also the entry point when there is no old controller. The view is in the superview
// and has its input off before viewWillAppear runs.
void LViewController::startAnimatedTransitionInSuperView_fromViewController(
    platform::View* superview, LViewController* oldController)
{
    Ref<LViewController> old(oldController);
    size_t count = 0;
    const LFrameTransitionInstruction* steps = getAppearInstructionArrayOfSize(&count);
    if (superview)
        superview->addSubview(*view());
    saveInteractionEnabledState();
    view()->setUserInteractionEnabled(false);
    viewWillAppear(true);

    LFrame* winner = nullptr;
    float latest = -1;
    for (size_t i = 0; steps && i < count; ++i) {
        // Frames that are not grayed are marked for redraw before the hidden test, so hidden ones
        // are included.
        LFrame* element = frameNamed(*this, steps[i].key);
        if (element && !element->grayed)
            element->setNeedsDisplay();
        if (!element || element->isHidden())
            continue;
        // No button exception applies here: each step's own delay counts in full, as it does when
        // the contexts are built below.
        float end = presetAt(steps[i].preset).duration + steps[i].delay;
        if (end > latest) {
            latest = end;
            winner = element;
        }
    }
    if (!winner) {
        animatedTransitionAppearFinished(old, true);
        return;
    }
    platform::Transaction::begin();
    // steps needs no null test here, because a winner can only have come from a non-null array.
    for (size_t i = 0; i < count; ++i) {
        Ref<LFrame> element(frameNamed(*this, steps[i].key));
        if (!element || element->isHidden())
            continue;
        const TransitionPreset& preset = presetAt(steps[i].preset);
        Ref<LFrameAnimationContext> context = contextFor(preset, preset.type, steps[i].delay);
        if (element.get() == winner) {
            // The old controller is passed on as user info so that the last stage can restore its
            // interaction state.
            context->stopTarget = Ref<platform::Object>(*this);
            context->stopAction = LStopAction::of(&LViewController::animatedTransitionAppearFinished);
            context->stopUserInfo = old;
        }
        element->animateWithContext(*context);
    }
    platform::Transaction::commit();
}

// Last stage, reached from the stop action or directly when nothing was animated. Input on the new
// view comes back only after viewDidAppear has run.
void LViewController::animatedTransitionAppearFinished(const Ref<platform::Object>& previous, bool)
{
    Ref<LViewController> old(dynamic_cast<LViewController*>(previous.get()));
    viewDidAppear(true);
    // animatedTransitionDisappearFinished dropped the old view, so its state is restored only if a
    // view is loaded again by now.
    if (old && old->isViewLoaded())
        old->restoreInteractionEnabledState();
    restoreInteractionEnabledState();
}
