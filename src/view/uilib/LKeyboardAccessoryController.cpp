/*
 * Slides a bar in step with the on-screen keyboard and, in modal mode, fades a black veil with it.
 * A will-show or will-hide notification goes to one of two readers of its user info, which work
 * out where the bar starts and ends; placeBar then sets the starting state and animateBar animates
 * to the final one. Interaction is held off from will-show until did-show or will-hide. The bar
 * leaves its superview once a hide animation has finished, and button clicks are passed on to the
 * delegate.
 */
#include "view/uilib/LKeyboardAccessoryController.h"

#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LInteractionLock.h"
#include "view/uilib/LModalDialog.h"

#include "platform/foundation/CGGeometry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Rect;

namespace {

Color barRGB(int r, int g, int b)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, 1 };
}

// stopListeningToKeyboard removes these names, so they must match the ones
// startListeningToKeyboard adds, or an observer stays registered.
const char* const kKeyboardNotifications[]
    = { platform::KeyboardWillShowNotification, platform::KeyboardDidShowNotification,
          platform::KeyboardWillHideNotification, platform::KeyboardDidHideNotification };

void lookAsBarButton(LFrame& frame, const char* text)
{
    // The preset sets a fixed list of style properties, so it runs before the bar's own settings;
    // run last, it could overwrite them.
    LFramePresets::setupAsActionButton(frame);
    frame.textStyle = 3;
    frame.textEmbossColor = Color { 0, 0, 0, 1 };
    frame.textEmbossOffset = { -1, -1 };
    frame.setText(text);
    frame.setNeedsDisplay();
}

} // namespace

QV_DEFINE_CLASS(LKeyboardAccessoryController, LViewController, builder)
{
    builder.property(
        "cancelFrame", &LKeyboardAccessoryController::cancelFrame, &LKeyboardAccessoryController::setCancelFrame);
    builder.property(
        "doneFrame", &LKeyboardAccessoryController::doneFrame, &LKeyboardAccessoryController::setDoneFrame);
    builder.property(
        "cancelButton", &LKeyboardAccessoryController::cancelButton, &LKeyboardAccessoryController::setCancelButton);
    builder.property(
        "doneButton", &LKeyboardAccessoryController::doneButton, &LKeyboardAccessoryController::setDoneButton);
}

LKeyboardAccessoryController::LKeyboardAccessoryController()
    : LViewController("LKeyboardAccessoryController")
{
    LFrame::staticClass();
    LButton::staticClass();
    declareLayoutAction("cancelClicked", &LKeyboardAccessoryController::cancelClicked);
    declareLayoutAction("doneClicked", &LKeyboardAccessoryController::doneClicked);
    // The veil's height also serves as the screen height in animateWithKeyboardInfo_movingUp,
    // modal or not. It begins with the application frame and takes the root view's bounds when
    // setIsModal(true) finds a root view.
    m_fullScreenView = makeRef<platform::View>(platform::Screen::mainScreen().applicationFrame());
    m_fullScreenView->setBackgroundColor(Color { 0, 0, 0, 1 });
    m_fullScreenView->setAlpha(0);
}

LKeyboardAccessoryController::~LKeyboardAccessoryController()
{
    // The veil and the bar sit in the root view and the window, which outlive this controller's
    // references, so both have to be taken out here or they would stay on screen.
    if (m_fullScreenView)
        m_fullScreenView->removeFromSuperview();
    m_fullScreenView = nullptr;
    stopListeningToKeyboard();
    if (platform::View* bar = viewIfLoaded())
        bar->removeFromSuperview();
    releaseOutlets();
}

void LKeyboardAccessoryController::viewDidLoad()
{
    LViewController::viewDidLoad();
    // The colours and shine apply only when the loaded view is an LFrame; another kind of view
    // keeps its own look.
    if (auto* bar = dynamic_cast<LFrame*>(view())) {
        bar->gradient().startColor = barRGB(133, 27, 15);
        bar->gradient().endColor = barRGB(75, 27, 17);
        bar->hasHalfShine = true;
        bar->setNeedsDisplay();
    }
    if (m_cancelFrame) {
        if (m_hidesCancelButton)
            m_cancelFrame->setHidden(true);
        else
            lookAsBarButton(*m_cancelFrame, "Cancel");
    }
    if (m_cancelButton) {
        m_cancelButton->setParentFrame(m_cancelFrame.get());
        // Hidden along with its frame, so that no unseen button is left taking touches.
        m_cancelButton->setHidden(m_hidesCancelButton);
    }
    if (m_doneFrame)
        lookAsBarButton(*m_doneFrame, "Done");
    if (m_doneButton)
        m_doneButton->setParentFrame(m_doneFrame.get());
    // Told last, so what the delegate changes on the frames isn't overwritten by the defaults
    // above.
    if (Ref<LKeyboardAccessoryControllerDelegate> told = m_delegate.lock())
        told->keyboardAccessoryViewDidLoad(*this);
}

void LKeyboardAccessoryController::startListeningToKeyboard()
{
    // Registering a second time would run each handler twice per notification.
    if (m_isListening)
        return;
    m_isListening = true;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver_selector_name_object(
        *this, &LKeyboardAccessoryController::keyboardWillShow, platform::KeyboardWillShowNotification, nullptr);
    centre.addObserver_selector_name_object(
        *this, &LKeyboardAccessoryController::keyboardDidShow, platform::KeyboardDidShowNotification, nullptr);
    centre.addObserver_selector_name_object(
        *this, &LKeyboardAccessoryController::keyboardWillHide, platform::KeyboardWillHideNotification, nullptr);
    centre.addObserver_selector_name_object(
        *this, &LKeyboardAccessoryController::keyboardDidHide, platform::KeyboardDidHideNotification, nullptr);
}

void LKeyboardAccessoryController::stopListeningToKeyboard()
{
    if (!m_isListening)
        return;
    m_isListening = false;
    for (const char* name : kKeyboardNotifications)
        platform::NotificationCenter::defaultCenter().removeObserver_name_object(*this, name, nullptr);
}

// The new hold is made before the assignment drops an old one, so the count goes 1, 2, 1 and
// interaction isn't let through in between.
void LKeyboardAccessoryController::keyboardWillShow(platform::Notification& notification)
{
    // Replacing an earlier hold whose did-show never came gives that one back.
    m_keyboardHold = LInteractionLock::begin();
    // With the centre key present, the direction comes from comparing the two centres; without it,
    // from which notification arrived.
    if (notification.userInfo().contains(platform::KeyboardCenterBeginUserInfoKey))
        animateWithKeyboardInfo(notification.userInfo());
    else
        animateWithKeyboardInfo_movingUp(notification.userInfo(), true);
}

void LKeyboardAccessoryController::keyboardDidShow(platform::Notification&)
{
    // Empty when will-hide has already ended the hold, or when listening began after will-show.
    if (m_keyboardHold)
        m_keyboardHold->end();
    m_keyboardHold = nullptr;
}

void LKeyboardAccessoryController::keyboardWillHide(platform::Notification& notification)
{
    // A hide that cuts the show short means its did-show never comes: the hold ends here.
    if (m_keyboardHold)
        m_keyboardHold->end();
    m_keyboardHold = nullptr;
    if (notification.userInfo().contains(platform::KeyboardCenterBeginUserInfoKey))
        animateWithKeyboardInfo(notification.userInfo());
    else
        animateWithKeyboardInfo_movingUp(notification.userInfo(), false);
}

// Nothing to do here: the bar is taken down when its own hide animation stops, not when the
// keyboard's does.
void LKeyboardAccessoryController::keyboardDidHide(platform::Notification&)
{
}

// Sets the state the animation starts from, so it has to run before animateBar. The bar is added
// to the window on each run because a finished hide removes it.
void LKeyboardAccessoryController::placeBar(const Rect& frame, float barAlpha, float veilAlpha)
{
    platform::View* bar = view();
    if (platform::Window* window = platform::Services::get<LRootViewControllerServices>()->window())
        window->addSubview(*bar);
    bar->setFrame(frame);
    bar->setAlpha(barAlpha);
    // setIsModal and a finished hide both leave the veil hidden, so it is shown again before it
    // can fade.
    if (m_isModal) {
        m_fullScreenView->setHidden(false);
        m_fullScreenView->setAlpha(veilAlpha);
    }
}

// Takes final values: y is the bar's top at the end, and its x and size stay as placeBar left
// them. The animation's name tells the stop handler whether this was a show or a hide.
void LKeyboardAccessoryController::animateBar(
    bool up, float y, float barAlpha, float veilAlpha, double duration, int32_t curve)
{
    platform::View* bar = view();
    platform::ViewAnimation::beginAnimations_context(up ? kShowAnimation : kHideAnimation, nullptr);
    platform::ViewAnimation::setAnimationBeginsFromCurrentState(true);
    platform::ViewAnimation::setAnimationDuration(duration);
    platform::ViewAnimation::setAnimationCurve(platform::ViewAnimationCurve(curve));
    platform::ViewAnimation::setAnimationDelegate(this);
    platform::ViewAnimation::setAnimationDidStopSelector(
        &LKeyboardAccessoryController::keyboardAnimDidStop_finished_context);
    Rect f = bar->frame();
    f.origin.y = y;
    bar->setFrame(f);
    bar->setAlpha(barAlpha);
    // Set without checking the mode; outside modal mode setIsModal keeps the veil out of the root
    // view, so the change isn't seen.
    m_fullScreenView->setAlpha(veilAlpha);
    platform::ViewAnimation::commitAnimations();
}

// Works from the keyboard's frames, whose y is its top edge. With a screen height of 480, a
// 44-high bar and a keyboard ending at y 220, a show moves the bar from 480 - 44 = 436 to 220 - 44
// = 176, fading in; a hide from 220 runs the same way back.
void LKeyboardAccessoryController::animateWithKeyboardInfo_movingUp(const platform::Value& info, bool movingUp)
{
    Rect begin = CGRectFromString(info[platform::KeyboardFrameBeginUserInfoKey].stringValue());
    Rect end = CGRectFromString(info[platform::KeyboardFrameEndUserInfoKey].stringValue());
    const double duration = info[platform::KeyboardAnimationDurationUserInfoKey].doubleValue();
    const int32_t curve = int32_t(info[platform::KeyboardAnimationCurveUserInfoKey].longLongValue());
    const float barHeight = view()->frame().size.height;
    const float screenHeight = m_fullScreenView->frame().size.height;
    // The keyboard comes from below the screen and goes back there.
    if (movingUp)
        begin.origin.y = screenHeight;
    else
        end.origin.y = screenHeight;
    placeBar(Rect::make(end.origin.x, begin.origin.y - barHeight, end.size.width, barHeight), movingUp ? 0 : 1,
        movingUp ? 0 : kVeilAlpha);
    animateBar(movingUp, end.origin.y - barHeight, movingUp ? 1 : 0, movingUp ? kVeilAlpha : 0, duration, curve);
}

// Works from the keyboard's centre, so half its height is taken off to find the top edge. For a
// keyboard 216 high and a 44-high bar, a centre going from 588 to 372 moves the bar from 588 - 108
// - 44 = 436 to 372 - 108 - 44 = 220.
void LKeyboardAccessoryController::animateWithKeyboardInfo(const platform::Value& info)
{
    const Rect bounds = CGRectFromString(info[platform::KeyboardBoundsUserInfoKey].stringValue());
    const float beginY = CGPointFromString(info[platform::KeyboardCenterBeginUserInfoKey].stringValue()).y;
    const float endY = CGPointFromString(info[platform::KeyboardCenterEndUserInfoKey].stringValue()).y;
    const double duration = info[platform::KeyboardAnimationDurationUserInfoKey].doubleValue();
    const int32_t curve = int32_t(info[platform::KeyboardAnimationCurveUserInfoKey].longLongValue());
    const float keyboardHeight = bounds.size.height;
    const float barHeight = view()->frame().size.height;
    // A smaller y is higher on the screen. Equal centres count as not rising, so they run the hide
    // animation and the bar is then removed.
    const bool rising = beginY > endY;
    placeBar(Rect::make(bounds.origin.x, beginY - keyboardHeight / 2 - barHeight, bounds.size.width, barHeight),
        rising ? 0 : 1, rising ? 0 : kVeilAlpha);
    animateBar(rising, endY - keyboardHeight / 2 - barHeight, rising ? 1 : 0, rising ? kVeilAlpha : 0, duration, curve);
}

void LKeyboardAccessoryController::keyboardAnimDidStop_finished_context(
    const std::string& animationID, bool finished, void*)
{
    // A hide cut short by a new show stops with finished false; cleaning up then would remove the
    // bar while it is coming back.
    if (animationID != kHideAnimation || !finished)
        return;
    if (platform::View* bar = viewIfLoaded())
        bar->removeFromSuperview();
    m_fullScreenView->setHidden(true);
}

void LKeyboardAccessoryController::setIsModal(bool modal)
{
    if (modal == m_isModal)
        return;
    m_isModal = modal;
    if (modal) {
        if (platform::View* root = platform::Services::get<LRootViewControllerServices>()->rootView()) {
            // The screen held in landscape: the veil covers the root view whole.
            m_fullScreenView->setFrame(root->bounds());
            root->addSubview(*m_fullScreenView);
        }
        // Stays hidden until placeBar shows it, so turning modal on while the keyboard is already
        // up brings no veil before the next will-show or will-hide.
        m_fullScreenView->setHidden(true);
    } else {
        m_fullScreenView->removeFromSuperview();
    }
}

void LKeyboardAccessoryController::cancelClicked()
{
    // The reference from lock() keeps the delegate alive during the call; once the delegate is
    // gone, the click does nothing.
    if (Ref<LKeyboardAccessoryControllerDelegate> told = m_delegate.lock())
        told->keyboardAccessoryCancelClicked(*this);
}

void LKeyboardAccessoryController::doneClicked()
{
    if (Ref<LKeyboardAccessoryControllerDelegate> told = m_delegate.lock())
        told->keyboardAccessoryDoneClicked(*this);
}

// Drops only this controller's references and leaves the views in place. A repeated call finds
// them null and changes nothing.
void LKeyboardAccessoryController::releaseOutlets()
{
    m_cancelFrame = nullptr;
    m_doneFrame = nullptr;
    m_cancelButton = nullptr;
    m_doneButton = nullptr;
}

void LKeyboardAccessoryController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    releaseOutlets();
}

void LKeyboardAccessoryController::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    releaseOutlets();
}

void LKeyboardAccessoryController::resetProperties()
{
    LViewController::resetProperties();
    m_delegate = nullptr;
    m_hidesCancelButton = false;
    // Goes through the setter, not the field, so that the veil also leaves the root view.
    setIsModal(false);
}
