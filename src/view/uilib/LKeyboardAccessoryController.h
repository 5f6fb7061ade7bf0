#pragma once

// A bar with Cancel and Done buttons riding on top of the on-screen keyboard: it slides
// in and out with the keyboard, in the application's window, and while modal dims the
// screen behind with a veil over the root controller's view. Interaction is held from
// the keyboard's will-show to its did-show (a counted hold, given back also when the
// did-show never comes). Loaded from the layout "LKeyboardAccessoryController": its view
// an LFrame with the two buttons over their frames, wired to cancelClicked and doneClicked.
//
//   auto bar = makeRef<LKeyboardAccessoryController>();
//   bar->setDelegate(this);
//   bar->setIsModal(true);
//   bar->startListeningToKeyboard();

#include "platform/foundation/Notification.h"
#include "view/uilib/LViewController.h"

class LButton;
class LFrame;
class LInteractionLock;
class LKeyboardAccessoryController;

// Each optional: the defaults do nothing.
class LKeyboardAccessoryControllerDelegate : public platform::Object {
public:
    virtual void keyboardAccessoryViewDidLoad(LKeyboardAccessoryController&) { }
    virtual void keyboardAccessoryCancelClicked(LKeyboardAccessoryController&) { }
    virtual void keyboardAccessoryDoneClicked(LKeyboardAccessoryController&) { }
};

class LKeyboardAccessoryController : public LViewController {
    QV_DECLARE_CLASS(LKeyboardAccessoryController)
public:
    static constexpr const char* kShowAnimation = "showKeyboardAccessory";
    static constexpr const char* kHideAnimation = "hideKeyboardAccessory";
    static constexpr float kVeilAlpha = 0.6f;

    LKeyboardAccessoryController();
    ~LKeyboardAccessoryController() override;

    void viewDidLoad() override;
    // Observes the four keyboard notifications; a second call does nothing.
    void startListeningToKeyboard();
    void stopListeningToKeyboard();
    bool isListening() const { return m_isListening; }
    virtual void keyboardWillShow(platform::Notification& notification);
    virtual void keyboardDidShow(platform::Notification& notification);
    virtual void keyboardWillHide(platform::Notification& notification);
    virtual void keyboardDidHide(platform::Notification& notification);
    // From the keyboard's begin and end frames.
    void animateWithKeyboardInfo_movingUp(const platform::Value& info, bool movingUp);
    // From the keyboard's bounds and begin and end centres.
    void animateWithKeyboardInfo(const platform::Value& info);
    void keyboardAnimDidStop_finished_context(const std::string& animationID, bool finished, void* context);
    void cancelClicked();
    void doneClicked();

    bool isModal() const { return m_isModal; }
    void setIsModal(bool modal);
    bool hidesCancelButton() const { return m_hidesCancelButton; }
    void setHidesCancelButton(bool hides) { m_hidesCancelButton = hides; }
    // Not kept alive by the controller.
    LKeyboardAccessoryControllerDelegate* delegate() const { return m_delegate.lock().get(); }
    void setDelegate(LKeyboardAccessoryControllerDelegate* delegate)
    {
        m_delegate = Weak<LKeyboardAccessoryControllerDelegate>(delegate);
    }
    platform::View* fullScreenView() const { return m_fullScreenView.get(); }

    Ref<LFrame> cancelFrame() const { return m_cancelFrame; }
    void setCancelFrame(Ref<LFrame> frame) { m_cancelFrame = std::move(frame); }
    Ref<LFrame> doneFrame() const { return m_doneFrame; }
    void setDoneFrame(Ref<LFrame> frame) { m_doneFrame = std::move(frame); }
    Ref<LButton> cancelButton() const { return m_cancelButton; }
    void setCancelButton(Ref<LButton> button) { m_cancelButton = std::move(button); }
    Ref<LButton> doneButton() const { return m_doneButton; }
    void setDoneButton(Ref<LButton> button) { m_doneButton = std::move(button); }

    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;

private:
    void releaseOutlets();
    // The bar's view in the application window, with the veil shown at `veilAlpha` when modal.
    void placeBar(const platform::Rect& frame, float barAlpha, float veilAlpha);
    void animateBar(bool up, float y, float barAlpha, float veilAlpha, double duration, int32_t curve);

    Ref<LFrame> m_cancelFrame;
    Ref<LFrame> m_doneFrame;
    Ref<LButton> m_cancelButton;
    Ref<LButton> m_doneButton;
    Weak<LKeyboardAccessoryControllerDelegate> m_delegate;
    bool m_hidesCancelButton = false;
    bool m_isModal = false;
    bool m_isListening = false;
    Ref<platform::View> m_fullScreenView;
    Ref<LInteractionLock> m_keyboardHold;
};
