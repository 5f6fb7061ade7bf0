/*
 * Reads the gifting values by key from the "default" record, keeping no copies in members. Callers
 * reach that record either through a proxy from getDefault or through loadedDefault, which gives a
 * Ref they have to test for null.
 */
#include "game/model/definitions/QVGiftingDefaultDef.h"

#include "game/model/definitions/LGameDefinition.h"

QV_DEFINE_DEFINITION(QVGiftingDefaultDef, QVGameDef)

LDefinitionProxy<QVGiftingDefaultDef> QVGiftingDefaultDef::getDefault()
{
    return proxyWithIdentifier(kDefaultIdentifier);
}

Ref<QVGiftingDefaultDef> QVGiftingDefaultDef::loadedDefault()
{
    return definitionOf<QVGiftingDefaultDef>(kDefaultIdentifier);
}

int32_t QVGiftingDefaultDef::maxGiftsToGrant() const
{
    // The key must match the record's spelling exactly: a mistyped key reads 0 just like an absent
    // one.
    return property("max_gifts_to_grant").intValue();
}

int32_t QVGiftingDefaultDef::giftRechargeTime() const
{
    return property("gift_recharge_time").intValue();
}

std::string QVGiftingDefaultDef::giftRewardDefId() const
{
    return property("gift_reward_def_id").stringValue();
}

int32_t QVGiftingDefaultDef::maxReceivedGiftsToApplyPerSession() const
{
    return property("max_received_gifts_to_apply_per_session").intValue();
}

int32_t QVGiftingDefaultDef::giftBadgeAlertCooldownTime() const
{
    return property("gift_badge_alert_cooldown_time").intValue();
}
