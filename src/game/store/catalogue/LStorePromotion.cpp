/*
 * Answers whether a promotion is running, covers an object or is over, and registers the promotion
 * and its effect for access by property name. Each question reads the clock anew through
 * currentTime and nothing is cached, so two calls in a row may differ. isActive carries the main
 * rule, and appliesToStoreObject adds membership to it.
 */
#include "game/store/catalogue/LStorePromotion.h"

#include "base/core/UIColorHelpers.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreObject.h"

QV_DEFINE_CLASS(LStorePromotionEffect, platform::Object, builder)
{
    builder.property("key", &LStorePromotionEffect::key, &LStorePromotionEffect::setKey);
    builder.property("expression", &LStorePromotionEffect::expression, &LStorePromotionEffect::setExpression);
}

QV_DEFINE_CLASS(LStorePromotion, LStoreGroup, builder)
{
    builder.property("startTime", &LStorePromotion::startTime, &LStorePromotion::setStartTime);
    builder.property("endTime", &LStorePromotion::endTime, &LStorePromotion::setEndTime);
    builder.property("badge", &LStorePromotion::badge, &LStorePromotion::setBadge);
    builder.property("badgeStyle", &LStorePromotion::badgeStyle, &LStorePromotion::setBadgeStyle);
    builder.property("badgeColor", &LStorePromotion::badgeColor, &LStorePromotion::setBadgeColor);
    builder.property("badgeTextColor", &LStorePromotion::badgeTextColor, &LStorePromotion::setBadgeTextColor);
    builder.property(
        "activationCriteria", &LStorePromotion::activationCriteria, &LStorePromotion::setActivationCriteria);
    builder.property("effect", &LStorePromotion::effect, &LStorePromotion::setEffect);
}

platform::Date LStorePromotion::currentTime() const
{
    // Store time comes first, so a promotion follows the same clock as its catalogue; the wall
    // clock serves only when it has no store.
    Ref<LStore> store = this->store();
    return store ? store->dataService().currentTime() : platform::Date { platform::Clock::shared().wallTime() };
}

bool LStorePromotion::isActive()
{
    const double now = currentTime().secondsSince1970;
    // Both ends are exclusive and a missing end leaves that side open. With start 100 and end 200,
    // the promotion is inactive at 100, active at 150 and inactive at 200.
    bool active = !(m_startTime && !(now > m_startTime->secondsSince1970))
        && !(m_endTime && !(now < m_endTime->secondsSince1970));
    if (!m_activationCriteria || !active)
        return active;
    Ref<LStore> store = this->store();
    // Criteria that give no answer count as false, so a promotion whose condition cannot be
    // evaluated stays off.
    return m_activationCriteria->boolValueWithDefault_dataSource(
        false, store ? store->promotionContext() : LXDataSource());
}

bool LStorePromotion::appliesToStoreObject(LStoreObject& object)
{
    return isActive() && containsStoreObject(object);
}

bool LStorePromotion::isExpired()
{
    // Strictly past the end: with end 200, at exactly 200 the promotion is neither active nor
    // expired.
    return m_endTime && currentTime().secondsSince1970 > m_endTime->secondsSince1970;
}

platform::Color LStorePromotion::badgeUIColor() const
{
    return UIColor::colorFromUInt(m_badgeColor);
}

platform::Color LStorePromotion::badgeTextUIColor() const
{
    return UIColor::colorFromUInt(m_badgeTextColor);
}
