#pragma once

// A full-screen view that darkens everything under it, swallows the touches aimed at it
// and holds one dialog view in front. Open dialogs are kept in one register, announced
// by "LModalDialogWillShowNotification" and "LModalDialogWasDismissedNotification".
// LAlertViewModalDialog centres the dialog view, LBottomUpModalDialog slides it up from
// the bottom. Showing and dismissing each hold interaction until their darkening ends
// (the hold also ends when the dialog goes away first). Main thread only.
//
//   auto dialog = makeRef<LAlertViewModalDialog>();
//   dialog->showWithView_inView(*panel, *rootView);   // numberOfDialogsOpen() + 1 at once
//   dialog->dismiss();

#include "platform/foundation/Object.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <vector>

class LInteractionLock;
namespace platform {
class Window;
}

inline constexpr const char* kLModalDialogWillShowNotification = "LModalDialogWillShowNotification";
inline constexpr const char* kLModalDialogWasDismissedNotification = "LModalDialogWasDismissedNotification";

// Told when the dialog has become visible and when it is tapped; both optional.
class LModalDialogDelegate : public platform::Object {
public:
    virtual void dialogVisibleCallback() { }
    virtual void dialogTapped() { }
};

// Where dialogs are shown: the view of the application's root controller, and the
// application's window (where the keyboard bar rides). The neutral instance answers
// the key window's root controller's view (else the key window) and the key window.
class LRootViewControllerServices : public platform::Object {
public:
    virtual platform::View* rootView();
    virtual platform::Window* window();
};

class LModalDialog : public platform::View {
public:
    LModalDialog();
    ~LModalDialog() override;

    void showWithController_inView(platform::ViewController& controller, platform::View& view);
    void showWithView_inView(platform::View& dialogView, platform::View& view);
    void show();
    void dismiss();
    void showComplete();
    void dismissComplete();
    virtual void animationDidStop_finished(platform::Animation& animation, bool finished);

    // Supplied by each kind.
    virtual void showDialogView();
    virtual void dismissDialogView();

    void touchesEnded_withEvent(const platform::TouchSet& touches, platform::Event* event) override;

    platform::View* dialogView() const { return m_dialogView.get(); }
    void setDialogView(platform::View* view) { m_dialogView = Ref<platform::View>(view); }
    LModalDialogDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(LModalDialogDelegate* delegate) { m_delegate = Ref<LModalDialogDelegate>(delegate); }
    platform::ViewController* controllerToRelease() const { return m_controller.get(); }

    static size_t numberOfDialogsOpen();
    static void dismissAllDialogs();
    // Tests and the data reset: forgets the register.
    static void resetRegister();

private:
    Ref<platform::BasicAnimation> darkening(float fromAlpha, float toAlpha, double duration);

    Ref<platform::View> m_dialogView;
    Ref<LModalDialogDelegate> m_delegate;
    Ref<platform::ViewController> m_controller;
    Ref<platform::Animation> m_showAnimation;
    Ref<platform::Animation> m_fadeAnimation;
    Ref<LInteractionLock> m_showHold;
    Ref<LInteractionLock> m_dismissHold;
};

class LAlertViewModalDialog : public LModalDialog {
public:
    void showDialogView() override;
    void dismissDialogView() override;
    void animationDidStop_finished(platform::Animation& animation, bool finished) override;
};

class LBottomUpModalDialog : public LModalDialog {
public:
    void showDialogView() override;
    void dismissDialogView() override;
};
