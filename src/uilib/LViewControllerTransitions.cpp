// Full-screen transitions of LViewController: one controller's view replaced by another's
// inside a view through a transition animator, with the appearance calls around it.

#include "uilib/LVCAnimator.h"
#include "uilib/LViewController.h"

namespace {

// The animators' target: the class-level start and stop steps.
class FullScreenTransitionTarget final : public platform::Object {
public:
    void started(const platform::Value& info) { LViewController::fullScreenTransitionStarted(info); }
    void stopped(const platform::Value& info) { LViewController::fullScreenTransitionStopped(info); }
};

// The cast yields null for an object of another class, so callers test the result before using it.
LViewController* transitionControllerIn(const platform::Value& info, const char* key)
{
    return dynamic_cast<LViewController*>(info[key].objectValue().get());
}

} // namespace

// The receiver is the outgoing controller, and the view that now contains its view becomes the
// animator's parent view.
void LViewController::fullScreenTransition_to(int32_t kind, LViewController& newController)
{
    fullScreenTransition_to_from_inView(kind, newController, this, view()->superview());
}

void LViewController::fullScreenTransition_to_from_inView(
    int32_t kind, LViewController& newController, LViewController* oldController, platform::View* view)
{
    Ref<LVCAnimator> animator;
    // Kinds 2 to 5 become push directions 0 to 3, so kind 4 pushes with direction 2. Any kind
    // without a case, such as 0, 6 or 7, gets the shorter fade.
    switch (kind) {
    case 1:
        animator = dropInAnimatorWithDuration(0.7f);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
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
    // Runs last because the start and stop steps are reached only through the target and selectors
    // set above.
    animator->animate();
}

void LViewController::fullScreenTransitionStarted(const platform::Value& info)
{
    // These references hold both controllers until the step ends, even if an appearance call drops
    // another reference to one of them.
    Ref<LViewController> from(transitionControllerIn(info, kLVCAnimatorUserInfoFromKey));
    Ref<LViewController> to(transitionControllerIn(info, kLVCAnimatorUserInfoToKey));
    for (LViewController* controller : { from.get(), to.get() })
        if (controller) {
            // Must precede the disabling below; otherwise the saved state would be false and the
            // stop step would leave the view disabled.
            controller->saveInteractionEnabledState();
            controller->view()->setUserInteractionEnabled(false);
        }
    // The incoming controller is told first here, while the stop step tells the outgoing one
    // first.
    if (to)
        to->viewWillAppear(true);
    if (from)
        from->viewWillDisappear(true);
}

void LViewController::fullScreenTransitionStopped(const platform::Value& info)
{
    Ref<LViewController> from(transitionControllerIn(info, kLVCAnimatorUserInfoFromKey));
    Ref<LViewController> to(transitionControllerIn(info, kLVCAnimatorUserInfoToKey));
    // Undoes the start step's disabling before the appearance calls, so an interaction change made
    // in those calls is not overwritten by the restore.
    for (LViewController* controller : { from.get(), to.get() })
        if (controller)
            controller->restoreInteractionEnabledState();
    if (from)
        from->viewDidDisappear(true);
    if (to)
        to->viewDidAppear(true);
}
