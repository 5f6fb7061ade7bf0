#pragma once

// The gifting tuning: the one "GiftingDefaultDef" record "default". Each value is read
// from the record on every use (a missing key reads 0 or an empty text).

#include "game/model/definitions/LDefinitionProxy.h"
#include "game/model/definitions/QVGameDef.h"

#include <cstdint>
#include <string>

class QVGiftingDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVGiftingDefaultDef, "GiftingDefaultDef")
public:
    static constexpr const char* kDefaultIdentifier = "default";
    static LDefinitionProxy<QVGiftingDefaultDef> getDefault();
    // The loaded record, or none (timers and screens do without rather than raise).
    static Ref<QVGiftingDefaultDef> loadedDefault();

    // Gift slots, and how long a sent gift holds its slot and its friend (seconds).
    int32_t maxGiftsToGrant() const;
    int32_t giftRechargeTime() const;
    // The reward ("LRewardDef") a friend gift carries.
    std::string giftRewardDefId() const;
    int32_t maxReceivedGiftsToApplyPerSession() const;
    // Seconds between two gift badge alerts in the town.
    int32_t giftBadgeAlertCooldownTime() const;
};
