#pragma once

// What the notification service and the screens read of one kind of local notification:
// the section it competes in, whether the player's switch for it starts on, and its texts.
// The notification definitions answer it; a screen or a test can hand in any other source.

#include "platform/foundation/Value.h"

#include <string>

class QVNotificationDefProtocol {
public:
    virtual ~QVNotificationDefProtocol() = default;
    // Only the earliest notification of a section is scheduled.
    virtual const std::string& section() const = 0;
    virtual bool enabledByDefault() const = 0;
    // The action text.
    virtual std::string okText() const = 0;
    // The body, its placeholders filled from the replacements.
    virtual std::string msgText(const platform::Value& replacements) const = 0;
    // The re-engagement screen's text, its placeholders filled from the replacements.
    virtual std::string inAppDescriptionText(const platform::Value& replacements) const = 0;
    // The label of the kind's switch on the settings screen.
    virtual std::string settingName() const = 0;
};
