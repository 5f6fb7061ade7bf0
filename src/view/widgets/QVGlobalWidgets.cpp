/*
 * Fills one shared alert object and shows it. The shorter overloads add defaults (no user info,
 * centred text, "OK") and pass down to the longest one, which resets the alert, writes its own
 * values and shows it. Because the same object serves each call, a reference kept from an earlier
 * call shows the values of the latest one.
 */
#include "view/widgets/QVGlobalWidgets.h"

#include "platform/foundation/SharedSlot.h"
#include "view/uilib/LButton.h"
#include "view/uilib/QVFontLabel.h"

using namespace platform;

Ref<LOKAlertViewController> QVGlobalWidgets::defaultAlertViewController()
{
    // The static slot keeps a strong reference, so the alert stays alive between shows when no
    // caller holds it.
    static SharedSlot<Ref<LOKAlertViewController>> slot;
    Ref<LOKAlertViewController>& shared = slot.value();
    if (!shared)
        shared = makeRef<LOKAlertViewController>();
    shared->setHideClose(true);
    shared->setHideCancel(true);
    shared->setBodyText({});
    shared->setBodyAttributedText(std::nullopt);
    shared->setTitle({});
    shared->setOkText("OK");
    shared->setCancelText("Cancel");
    shared->setTag({});
    return shared;
}

Ref<LOKAlertViewController> QVGlobalWidgets::showAlertWithTitle_message_textAlignment_buttonText_delegate_withUserInfo(
    const std::string& title, const std::string& message, TextAlignment alignment, const std::string& buttonText,
    LOKAlertViewControllerDelegate* delegate, Object* userInfo)
{
    Ref<LOKAlertViewController> alert = defaultAlertViewController();
    // The outlets exist once the view is loaded.
    alert->view();
    // These setters come after the reset, which would otherwise blank the title and body again and
    // put "OK" back on the button.
    alert->setTitle(title);
    alert->setOkText(buttonText);
    alert->setBodyText(message);
    if (Ref<QVFontLabel> label = alert->textLabel())
        label->setTextAlignment(alignment);
    alert->setDelegate(delegate);
    // The reset hid both buttons; a shown alert gets close back, while Cancel stays hidden.
    alert->setHideClose(false);
    alert->setUserInfo(userInfo);
    alert->show();
    return alert;
}

Ref<LOKAlertViewController> QVGlobalWidgets::showAlertWithTitle_message_textAlignment_buttonText_delegate(
    const std::string& title, const std::string& message, TextAlignment alignment, const std::string& buttonText,
    LOKAlertViewControllerDelegate* delegate)
{
    // The null is written over the user info of the previous show.
    return showAlertWithTitle_message_textAlignment_buttonText_delegate_withUserInfo(
        title, message, alignment, buttonText, delegate, nullptr);
}

Ref<LOKAlertViewController> QVGlobalWidgets::showAlertWithTitle_message_buttonText_delegate(const std::string& title,
    const std::string& message, const std::string& buttonText, LOKAlertViewControllerDelegate* delegate)
{
    return showAlertWithTitle_message_textAlignment_buttonText_delegate(
        title, message, TextAlignment::Center, buttonText, delegate);
}

Ref<LOKAlertViewController> QVGlobalWidgets::showAlertWithTitle_message_delegate(
    const std::string& title, const std::string& message, LOKAlertViewControllerDelegate* delegate)
{
    return showAlertWithTitle_message_buttonText_delegate(title, message, "OK", delegate);
}
