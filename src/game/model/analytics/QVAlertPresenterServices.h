#pragma once

// Shows a platform alert for code below the interface library. Filled by the
// application shell (registered with platform::Services); until then nothing is shown
// and the caller is never answered.

#include "platform/foundation/Object.h"

#include <functional>
#include <optional>
#include <string>

class QVAlertPresenterServices : public platform::Object {
public:
    struct Alert {
        std::optional<std::string> title; // none: no title
        std::string message;
        std::string cancelButtonTitle; // button 0
        std::string otherButtonTitle; // button 1
    };
    // Shows the alert; `clicked` runs with the index of the button the player chose.
    virtual void showAlert(const Alert& alert, std::function<void(int buttonIndex)> clicked)
    {
        (void)alert;
        (void)clicked;
    }
};
