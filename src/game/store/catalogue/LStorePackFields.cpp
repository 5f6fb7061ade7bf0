/*
 * Supplies a pack's badge colours and badge text and decides whether the pack is shown. Visibility
 * passes the time window first and then an optional expression, evaluated with the given object as
 * self. Unlike LStoreObject's test, it does not consider ownership.
 */
#include "game/store/catalogue/LStorePackFields.h"

#include "base/core/UIColorHelpers.h"
#include "game/model/definitions/LStringTable.h"
#include "game/store/catalogue/LStoreDataService.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "platform/foundation/Format.h"

platform::Color LStorePackFields::badgeUIColor() const
{
    return UIColor::colorFromUInt(m_badgeColor);
}

platform::Color LStorePackFields::badgeTextUIColor() const
{
    return UIColor::colorFromUInt(m_badgeTextColor);
}

std::optional<std::string> LStorePackFields::badgeTextForKind(const char* kind, const std::string& identifier)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // A kind of "bundle" and an identifier of "a1" give "bundle.a1.badge_text".
    std::string key = platform::stringWithFormat("%s.%@.badge_text", kind, identifier);
    if (!strings || !strings->hasKey(key))
        return std::nullopt;
    return strings->stringForKey(key);
}

bool LStorePackFields::packIsVisible(
    LStoreDataService& service, platform::Object* selfObject, const LStorePurchaseContext& context)
{
    const double now = service.currentTime().secondsSince1970;
    // Both bounds are exclusive: a pack is still hidden at the exact start time and already hidden
    // at the exact end time.
    if (m_startTime && !(now > m_startTime->secondsSince1970))
        return false;
    if (m_endTime && !(now < m_endTime->secondsSince1970))
        return false;
    if (!m_visibleExpression)
        return true;
    m_visibleExpression->setSelfObject(selfObject);
    // An expression that does not evaluate hides the pack.
    return m_visibleExpression->boolValueWithDefault_dataSource(false, context.dataSource());
}
