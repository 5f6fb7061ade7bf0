#pragma once

// The developer switches of a build that talks to the QA server: eight flags, all off at
// start and kept in memory only. The one instance answers the model's debug-settings
// service, so the check-in scheduling, pet behaviour, notifications and save interval
// read the same flags.
//
//   QVDebugSettings::instance()->toggle(QVDebugFlagShortPetCheckins);

#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/saved/QVFlags.h"

#include <optional>
#include <string>

enum QVDebugFlag : int32_t {
    QVDebugFlagDisplayScheduledPetCheckins = 0,
    QVDebugFlagSchedulePetCheckinASAP = 1,
    QVDebugFlagShortPetCheckins = 2,
    QVDebugFlagDisablePetCheckins = 3,
    QVDebugFlagForceDelight = 4,
    QVDebugFlagDisableNotificationThreshold = 5,
    QVDebugFlagEarlyReengagementNotifications = 6,
    QVDebugFlagFrequentServerSynch = 7,
};

class QVDebugSettings final : public QVDebugSettingsServices {
public:
    // Made and registered on first use; the data reset forgets it with the other services.
    static Ref<QVDebugSettings> instance();

    // Flag numbers from 32 up have no bit: they read false and change nothing.
    void set(int32_t flag);
    bool test(int32_t flag) const;
    void toggle(int32_t flag);
    bool test(unsigned setting) const override { return test(static_cast<int32_t>(setting)); }

    // The name the developer screen shows; none for other numbers.
    static std::optional<std::string> displayNameForFlag(int32_t flag);

    QVDebugSettings();

private:
    Ref<QVFlags> m_flags;
};
