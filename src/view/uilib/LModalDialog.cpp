/*
 * Shows a dialog view over a darkened full-size view and takes it away again, with the end of each
 * darkening animation driving the second half of the work. Showing registers the dialog, announces
 * it, holds interaction and starts the darkening; when that animation stops, the delegate and
 * controller are told and the hold ends. Dismissing runs the same way and finally detaches the
 * views. The subclasses only place and move the dialog view, and they need both it and a superview
 * to be set before show().
 */
#include "view/uilib/LModalDialog.h"

#include "view/uilib/LInteractionLock.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

using platform::Rect;

namespace {

std::vector<Ref<LModalDialog>>& openDialogs()
{
    static platform::SharedSlot<std::vector<Ref<LModalDialog>>> slot;
    return slot.value();
}

platform::Color blackWithAlpha(float alpha)
{
    return platform::colorWithWhite_alpha(0, alpha);
}

} // namespace

platform::View* LRootViewControllerServices::rootView()
{
    platform::Window* window = platform::Application::sharedApplication().keyWindow();
    if (!window)
        return nullptr;
    // A window without a root controller stands in for the root view itself, so null means there
    // is no key window.
    if (platform::ViewController* root = window->rootViewController())
        return root->view();
    return window;
}

platform::Window* LRootViewControllerServices::window()
{
    return platform::Application::sharedApplication().keyWindow();
}

LModalDialog::LModalDialog()
    : platform::View(platform::Screen::mainScreen().applicationFrame())
{
    setBackgroundColor(platform::blackColor());
}

LModalDialog::~LModalDialog() = default;

void LModalDialog::showWithController_inView(platform::ViewController& controller, platform::View& view)
{
    // Stored before showing, because the completion steps find the controller through this member.
    // Its viewWillAppear comes after show() has already started the darkening and placed the view.
    m_controller = Ref<platform::ViewController>(controller);
    showWithView_inView(*controller.view(), view);
    controller.viewWillAppear(true);
}

void LModalDialog::showWithView_inView(platform::View& dialogView, platform::View& view)
{
    // The screen held in landscape: the application frame's portrait size would leave part of
    // the view undarkened, its touches reaching the views under the dialog.
    setFrame(view.bounds());
    view.addSubview(*this);
    addSubview(dialogView);
    // Must be set before show(), which calls showDialogView(); the subclasses read the view from
    // here and do nothing without it.
    m_dialogView = Ref<platform::View>(dialogView);
    show();
}

Ref<platform::BasicAnimation> LModalDialog::darkening(float fromAlpha, float toAlpha, double duration)
{
    auto animation = platform::BasicAnimation::animationWithKeyPath("backgroundColor");
    animation->setFromValue(blackWithAlpha(fromAlpha));
    animation->setToValue(blackWithAlpha(toAlpha));
    animation->setDuration(duration);
    // The end colour has to stay on screen until animationDidStop_finished sets it as the real
    // background. Without these two settings the layer would fall back to its old background in
    // between.
    animation->setFillMode(platform::FillMode::Forwards);
    animation->setRemovedOnCompletion(false);
    // The animation's delegate holds the dialog, and the dialog holds the animation in a member.
    // That cycle keeps the dialog alive while the darkening runs, and ends when
    // animationDidStop_finished clears the member.
    Ref<LModalDialog> self(*this);
    animation->setDelegate(makeRef<platform::BlockAnimationDelegate>(nullptr,
        [self](platform::Animation& stopped, bool finished) { self->animationDidStop_finished(stopped, finished); }));
    return animation;
}

void LModalDialog::show()
{
    // Registered before the notification, so an observer of the will-show already finds this
    // dialog in numberOfDialogsOpen().
    openDialogs().emplace_back(*this);
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        kLModalDialogWillShowNotification, Ref<platform::Object>(*this));
    m_showHold = LInteractionLock::begin();
    platform::Transaction::begin();
    m_showAnimation = darkening(0, 0.6f, double(0.001f));
    layer().addAnimation_forKey(*m_showAnimation, "show");
    showDialogView();
    platform::Transaction::commit();
}

void LModalDialog::dismiss()
{
    m_dismissHold = LInteractionLock::begin();
    m_fadeAnimation = darkening(0.6f, 0, double(0.0005f));
    layer().addAnimation_forKey(*m_fadeAnimation, "fade");
    if (m_controller)
        m_controller->viewWillDisappear(true);
    dismissDialogView();
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        kLModalDialogWasDismissedNotification, Ref<platform::Object>(*this));
    // Erased after the notification: with one dialog open, an observer of the dismissal still
    // reads a count of 1. Any repeated entries for this dialog go together.
    std::erase_if(openDialogs(), [this](const Ref<LModalDialog>& open) { return open.get() == this; });
}

// The finished flag is ignored, so a darkening that was cut short still completes the show or the
// dismissal and its interaction hold is given back.
void LModalDialog::animationDidStop_finished(platform::Animation& animation, bool)
{
    // Known by the animation itself: one cut short has already left the layer.
    bool shown = m_showAnimation.get() == &animation;
    bool faded = m_fadeAnimation.get() == &animation;
    if (!shown && !faded)
        return;
    Ref<LModalDialog> keep(*this);
    // The darkening stays at its end colour once its animation is gone.
    platform::Transaction::begin();
    // Setting the background would otherwise start an implicit animation of its own instead of
    // taking over the end colour at once.
    platform::Transaction::setDisableActions(true);
    // Removed only if the key still belongs to this animation, so a newer one added under the same
    // key is left running.
    if (layer().animationForKey(shown ? "show" : "fade") == &animation)
        layer().removeAnimationForKey(shown ? "show" : "fade");
    (shown ? m_showAnimation : m_fadeAnimation) = nullptr;
    setBackgroundColor(blackWithAlpha(shown ? 0.6f : 0));
    platform::Transaction::commit();
    if (shown)
        showComplete();
    else
        dismissComplete();
}

void LModalDialog::showComplete()
{
    if (m_delegate)
        m_delegate->dialogVisibleCallback();
    if (m_controller)
        m_controller->viewDidAppear(true);
    // Ended last, so the delegate and the controller are called while interaction is still held.
    if (Ref<LInteractionLock> hold = std::move(m_showHold))
        hold->end();
}

void LModalDialog::dismissComplete()
{
    // Leaving the superview and the register may drop the other references, and members are still
    // used below.
    Ref<LModalDialog> keep(*this);
    if (Ref<LInteractionLock> hold = std::move(m_dismissHold))
        hold->end();
    removeFromSuperview();
    if (m_dialogView)
        m_dialogView->removeFromSuperview();
    // The delegate is forgotten with the dialog view, so a dialog that is shown again needs its
    // delegate set again.
    m_delegate = nullptr;
    m_dialogView = nullptr;
    if (Ref<platform::ViewController> controller = std::move(m_controller)) {
        controller->viewDidDisappear(true);
        // Let go at the end of this pass of the run loop.
        platform::RunLoop::main().perform([controller] {});
    }
}

void LModalDialog::showDialogView()
{
    // The base class has no way to place a view; each concrete dialog must override this and
    // dismissDialogView().
    QV_ASSERT(false, "Never instantiate this!");
}

void LModalDialog::dismissDialogView()
{
    QV_ASSERT(false, "Never instantiate this!");
}

void LModalDialog::touchesEnded_withEvent(const platform::TouchSet& touches, platform::Event* event)
{
    platform::View::touchesEnded_withEvent(touches, event);
    // Only a tap count of 1 is reported, so the second tap of a double tap is not. The local
    // reference keeps the delegate alive if its handler leads to m_delegate being cleared.
    if (!touches.empty() && touches.front()->tapCount() == 1 && m_delegate)
        Ref<LModalDialogDelegate>(m_delegate)->dialogTapped();
}

size_t LModalDialog::numberOfDialogsOpen()
{
    return openDialogs().size();
}

void LModalDialog::dismissAllDialogs()
{
    // Works on a copy because dismiss() erases from the register, which would invalidate the
    // iteration. The copy also keeps each dialog alive through its turn.
    std::vector<Ref<LModalDialog>> open = openDialogs();
    for (const Ref<LModalDialog>& dialog : open)
        dialog->dismiss();
}

void LModalDialog::resetRegister()
{
    // Drops the references without dismissing: a dialog still in a view stays there and gets no
    // callbacks from this.
    openDialogs().clear();
}

// The centred kind

void LAlertViewModalDialog::showDialogView()
{
    platform::View* panel = dialogView();
    if (!panel || !superview())
        return;
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
    // Dismissal takes the panel's alpha to 0, so a panel used again would otherwise stay
    // invisible.
    panel->setAlpha(1);
    platform::Size outer = superview()->frame().size;
    platform::Size inner = panel->frame().size;
    int32_t W = int32_t(outer.width), H = int32_t(outer.height), w = int32_t(inner.width), h = int32_t(inner.height);
    // Integer division keeps the origin on whole points: an outer width of 320 and a panel width
    // of 281 give x = 39 / 2 = 19.
    panel->setFrame(Rect::make(float((W - w) / 2), float((H - h) / 2), float(w), float(h)));
    platform::Transaction::commit();
}

void LAlertViewModalDialog::dismissDialogView()
{
    if (platform::View* panel = dialogView())
        platform::ViewAnimation::animateWithDuration_animations(double(0.001f), [panel] { panel->setAlpha(0); });
}

void LAlertViewModalDialog::animationDidStop_finished(platform::Animation& animation, bool finished)
{
    // Matched by identity, as in the base class, which then ignores any animation other than its
    // own two darkenings.
    if (platform::View* panel = dialogView())
        if (panel->layer().animationForKey("panelGrow") == &animation)
            panel->layer().removeAnimationForKey("panelGrow");
    LModalDialog::animationDidStop_finished(animation, finished);
}

// The bottom-up kind

void LBottomUpModalDialog::showDialogView()
{
    platform::View* panel = dialogView();
    if (!panel || !superview())
        return;
    Rect application = platform::Screen::mainScreen().applicationFrame();
    float S = std::trunc(superview()->frame().size.height);
    float h = std::trunc(panel->frame().size.height);
    // Starts with its top at the application frame's height, below the visible area, so that the
    // animation has somewhere to slide up from.
    panel->setFrame(Rect::make(0, application.size.height, panel->frame().size.width, panel->frame().size.height));
    // The panel's top ends at S - h: a superview 480 high and a panel 200 high give y = 280.
    platform::ViewAnimation::animateWithDuration_animations(
        0.3, [panel, S, h, application] { panel->setFrame(Rect::make(0, S - h, application.size.width, S)); });
}

void LBottomUpModalDialog::dismissDialogView()
{
    platform::View* panel = dialogView();
    // With nothing to move, the dismissal still completes, since it hangs on the darkening and not
    // on this slide.
    if (!panel || !superview())
        return;
    Rect application = platform::Screen::mainScreen().applicationFrame();
    float S = std::trunc(superview()->frame().size.height);
    platform::ViewAnimation::animateWithDuration_animations(0.3, [panel, S, application] {
        panel->setFrame(Rect::make(0, S - 10, application.size.width, application.size.height));
    });
}
