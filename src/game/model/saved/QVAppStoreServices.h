#pragma once

// What the saved App Store model needs of the layers above it, asked through
// platform::Services:
// - QVAppStorePurchaseServices (the store): the effect of a verified purchase by its
//   product identifier, and what the analytics say of the catalogue element sold
//   under it. Until filled there is no catalogue: a purchase has no effect.
// - QVPurchaseInterfaceServices (the application shell): the activity indicator and
//   the alerts of purchases. Until filled, the neutral one keeps the indicator's state
//   and writes alerts to the log.

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class QVAppStorePurchaseServices : public platform::Object {
public:
    struct Applied {
        bool found = false; // the catalogue has an element of the kind under the identifier
        int32_t tier = 0; // its App Store tier
        platform::Value info; // the "qv_iap_completed" user-info
    };
    // Applies a verified purchase of the kind (".currency", ".object", ".pet", ".lock").
    virtual Applied applyPurchase(const std::string& /*kind*/, const std::string& /*productIdentifier*/) { return {}; }
    struct Element {
        int32_t tier = 0;
        std::optional<std::string> promotion; // the display name of a store object's promotion
        bool featured = false; // a store object with a featured index
    };
    virtual Element elementForProduct(const std::string& /*productIdentifier*/) { return {}; }
};

class QVPurchaseInterfaceServices : public platform::Object {
public:
    virtual void showActivityIndicatorWithMessage(const std::string& text)
    {
        m_showing = true;
        platform::log(platform::LogLevel::Info, LogGroup::AppStore, "activity indicator: " + text);
    }
    virtual void hideActivityIndicator() { m_showing = false; }
    virtual bool isActivityIndicatorShowing() const { return m_showing; }
    // An alert with one button; a missing title or message is left out.
    virtual void showAlert(
        const std::optional<std::string>& title, const std::optional<std::string>& message, const std::string& button)
    {
        platform::log(platform::LogLevel::Info, LogGroup::AppStore,
            "alert: " + title.value_or("") + " / " + message.value_or("") + " [" + button + "]");
    }

private:
    bool m_showing = false;
};
