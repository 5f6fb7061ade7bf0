#pragma once

// Alerts loaded from layout files and shown in a centred modal dialog over the root
// controller's view (LRootViewControllerServices). LAlertViewController is a titled panel
// with a close button; LOKAlertViewController adds a body (plain or attributed) and OK and
// Cancel buttons and tells its delegate which was chosen. Every button dismisses the
// dialog, whatever the delegate answers. Main thread only.
//
//   auto alert = makeRef<LOKAlertViewController>();
//   alert->setTitle("Out of coins");
//   alert->setBodyText("Visit the store?");
//   alert->setDelegate(this);
//   alert->show();

#include "platform/graphics/TextEngine.h"
#include "view/uilib/LModalDialog.h"
#include "view/uilib/LViewController.h"

#include <optional>
#include <string>

class LButton;
class LOKAlertViewController;
class QVFontLabel;

class LAlertViewController : public LViewController {
    QV_DECLARE_CLASS(LAlertViewController)
public:
    LAlertViewController();
    ~LAlertViewController() override;

    // Makes a new centred dialog and shows this alert in it.
    void show();
    // Tells the dismiss delegate, then dismisses the dialog.
    void closeClicked();
    void setTitle(const std::string& title);
    const std::string& titleString() const { return m_titleString; }
    virtual void refreshView();

    void viewDidLoad() override;
    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;

    Ref<QVFontLabel> titleLabel() const { return m_titleLabel; }
    void setTitleLabel(Ref<QVFontLabel> label) { m_titleLabel = std::move(label); }
    Ref<LButton> closeButton() const { return m_closeButton; }
    void setCloseButton(Ref<LButton> button) { m_closeButton = std::move(button); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    LAlertViewModalDialog* dialog() const { return m_dialog.get(); }

protected:
    explicit LAlertViewController(std::string nibName);
    void dismissDialog();

private:
    Ref<QVFontLabel> m_titleLabel;
    Ref<LButton> m_closeButton;
    std::string m_titleString;
    std::string m_tag;
    Ref<LAlertViewModalDialog> m_dialog;
};

// Told which button of an OK alert was chosen. Each operation is sent only when the
// delegate answers it (its responds... is true); of the two OK forms only the first
// one answered.
class LOKAlertViewControllerDelegate : public platform::Object {
public:
    virtual bool respondsToOkClicked() const { return false; }
    virtual void okClicked(LOKAlertViewController&) { }
    virtual bool respondsToOkClickedWithUserInfo() const { return false; }
    virtual void okClicked_withUserInfo(LOKAlertViewController&, platform::Object* /*userInfo*/) { }
    virtual bool respondsToCancelClicked() const { return false; }
    virtual void cancelClicked(LOKAlertViewController&) { }
};

class LOKAlertViewController : public LAlertViewController {
    QV_DECLARE_CLASS(LOKAlertViewController)
public:
    LOKAlertViewController();
    ~LOKAlertViewController() override;

    // The texts refresh the view only when they change; the flags always do.
    void setOkText(const std::string& text);
    void setCancelText(const std::string& text);
    void setBodyText(const std::string& text);
    // An attributed body is shown instead of the plain one while it is set.
    void setBodyAttributedText(std::optional<platform::AttributedText> text);
    void setHideOk(bool hide);
    void setHideCancel(bool hide);
    void setHideClose(bool hide);
    const std::string& okText() const { return m_okText; }
    const std::string& cancelText() const { return m_cancelText; }
    const std::string& bodyText() const { return m_bodyText; }
    const std::optional<platform::AttributedText>& bodyAttributedText() const { return m_bodyAttributedText; }
    bool hideOk() const { return m_hideOk; }
    bool hideCancel() const { return m_hideCancel; }
    bool hideClose() const { return m_hideClose; }

    void okClicked();
    void cancelClicked();
    void refreshView() override;
    void viewDidLoad() override;
    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;

    Ref<LButton> okButton() const { return m_okButton; }
    void setOkButton(Ref<LButton> button) { m_okButton = std::move(button); }
    Ref<LButton> cancelButton() const { return m_cancelButton; }
    void setCancelButton(Ref<LButton> button) { m_cancelButton = std::move(button); }
    Ref<QVFontLabel> textLabel() const { return m_textLabel; }
    void setTextLabel(Ref<QVFontLabel> label) { m_textLabel = std::move(label); }
    // Neither is kept alive by the alert.
    LOKAlertViewControllerDelegate* delegate() const { return m_delegate.lock().get(); }
    void setDelegate(LOKAlertViewControllerDelegate* delegate);
    platform::Object* userInfo() const { return m_userInfo.lock().get(); }
    void setUserInfo(platform::Object* userInfo);

private:
    Ref<LButton> m_okButton;
    Ref<LButton> m_cancelButton;
    Ref<QVFontLabel> m_textLabel;
    std::string m_okText;
    std::string m_cancelText;
    std::string m_bodyText;
    std::optional<platform::AttributedText> m_bodyAttributedText;
    bool m_hideOk = false;
    bool m_hideCancel = false;
    bool m_hideClose = false;
    Weak<LOKAlertViewControllerDelegate> m_delegate;
    Weak<platform::Object> m_userInfo;
};
