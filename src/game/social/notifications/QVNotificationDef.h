#pragma once

// One kind of local notification's texts ("NotificationDef"): the section it competes in
// (only the earliest notification of a section is scheduled), whether the player's switch
// for it starts on, and its localized texts under "NotificationDef.<identifier>.<field>".
// Messages fill their placeholders ("{pet_name}") from a replacement dictionary.

#include "game/model/definitions/QVGameDef.h"
#include "game/social/notifications/QVNotificationDefProtocol.h"

#include <string>

class QVNotificationDef : public QVGameDef, public QVNotificationDefProtocol {
    QV_DECLARE_DEFINITION(QVNotificationDef, "NotificationDef")
public:
    bool initWithDictionary(const platform::Value& record) override;

    const std::string& section() const override { return m_section; }
    bool enabledByDefault() const override { return m_enabledByDefault; }

    // The action text; empty when the string table has none.
    std::string okText() const override;
    std::string msgText(const platform::Value& replacements) const override;
    std::string inAppDescriptionText(const platform::Value& replacements) const override;
    // The label of the kind's switch on the settings screen.
    std::string settingName() const override;

private:
    std::string m_section;
    bool m_enabledByDefault = false;
};
