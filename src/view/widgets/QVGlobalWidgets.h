#pragma once

// Shortcuts the whole game uses to fill and show one shared OK alert. Every show resets
// the alert first, so nothing of an earlier alert shows again.

#include "platform/graphics/TextEngine.h"
#include "view/uilib/LAlertViewController.h"

#include <string>

class QVGlobalWidgets {
public:
    // The shared alert (made on first use), reset: close and Cancel hidden, no body, no
    // title, "OK" and "Cancel" texts, no tag.
    static Ref<LOKAlertViewController> defaultAlertViewController();

    static Ref<LOKAlertViewController> showAlertWithTitle_message_textAlignment_buttonText_delegate_withUserInfo(
        const std::string& title, const std::string& message, platform::TextAlignment alignment,
        const std::string& buttonText, LOKAlertViewControllerDelegate* delegate, platform::Object* userInfo);
    static Ref<LOKAlertViewController> showAlertWithTitle_message_textAlignment_buttonText_delegate(
        const std::string& title, const std::string& message, platform::TextAlignment alignment,
        const std::string& buttonText, LOKAlertViewControllerDelegate* delegate);
    // Centred.
    static Ref<LOKAlertViewController> showAlertWithTitle_message_buttonText_delegate(const std::string& title,
        const std::string& message, const std::string& buttonText, LOKAlertViewControllerDelegate* delegate);
    // Centred, with "OK".
    static Ref<LOKAlertViewController> showAlertWithTitle_message_delegate(
        const std::string& title, const std::string& message, LOKAlertViewControllerDelegate* delegate);
};
