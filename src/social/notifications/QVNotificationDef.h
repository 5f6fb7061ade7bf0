#pragma once

// One kind of local notification's texts ("NotificationDef"): the section it competes in
// (only the earliest notification of a section is scheduled), whether the player's switch
// for it starts on, and its localized texts under "NotificationDef.<identifier>.<field>".
// Messages fill their placeholders ("{pet_name}") from a replacement dictionary.

#include "model/definitions/QVGameDef.h"

#include <string>

class QVNotificationDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVNotificationDef, "NotificationDef")
public:
    bool initWithDictionary(const platform::Value& record) override;

    const std::string& section() const { return m_section; }
    bool enabledByDefault() const { return m_enabledByDefault; }

    // The action text; empty when the string table has none.
    std::string okText() const;
    std::string msgText(const platform::Value& replacements) const;
    std::string inAppDescriptionText(const platform::Value& replacements) const;
    // The label of the kind's switch on the settings screen.
    std::string settingName() const;

private:
    std::string m_section;
    bool m_enabledByDefault = false;
};
