#pragma once

// The local notifications' shared definition ("NotificationDefaultDef" "default"): the
// shortest delay worth scheduling, the notification definition of each kind by its key, and
// the re-engagement options in record order.
//
//   LDefinitionProxy<QVNotificationDef> full = QVNotificationDefaultDef::getKey("checkins_full");

#include "game/model/definitions/LDefinitionProxy.h"
#include "game/model/definitions/QVGameDef.h"
#include "game/social/notifications/QVEngagementOptionDef.h"
#include "game/social/notifications/QVNotificationDef.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QVNotificationDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVNotificationDefaultDef, "NotificationDefaultDef")
public:
    static constexpr const char* kDefaultIdentifier = "default";
    // The seven kind keys in the order the record is read.
    static const std::vector<std::string>& entryKeys();

    static LDefinitionProxy<QVNotificationDefaultDef> getDefault();
    // The notification definition named under a kind key of the default record; an empty
    // handle when the record names none.
    static LDefinitionProxy<QVNotificationDef> getKey(const std::string& key);

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // Candidates due sooner are not scheduled; 0 on the QA server with the developer flag
    // that lifts the threshold.
    int64_t minimumSeconds() const;
    const std::map<std::string, LDefinitionProxy<QVNotificationDef>>& entries() const { return m_entries; }
    const std::vector<Ref<QVEngagementOptionDef>>& engagementOptions() const { return m_engagementOptions; }

private:
    int64_t m_minimumSeconds = 0;
    std::map<std::string, LDefinitionProxy<QVNotificationDef>> m_entries;
    std::vector<Ref<QVEngagementOptionDef>> m_engagementOptions;
};
