/*
 * Stores what a currency pack or bundle is made of and binds each field to a property name. The
 * setters keep what they are given, with no range check and no link between fields. Code that
 * works by property name reaches the same members as the typed accessors, through the table that
 * declareProperties fills in. The time window and the expression are kept here as plain data and
 * only judged when packIsVisible is asked.
 */
#pragma once

// The fields currency packs and bundles share (both are sold for real money and
// grant soft and hard currency), their visibility rule and their property table.

#include "base/core/expression/LXExpression.h"
#include "game/store/catalogue/LAppStoreObject.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/Color.h"

#include <optional>
#include <string>

class LStoreDataService;
class LStorePurchaseContext;

// The class declares no reflected class of its own, so its table takes effect only when a concrete
// class passes its builder to declareProperties. The members are private, so subclasses go through
// the accessors too.
class LStorePackFields : public LAppStoreObject {
public:
    const std::string& appStoreIdentifier() const override { return m_appStoreIdentifier; }
    void setAppStoreIdentifier(std::string identifier) { m_appStoreIdentifier = std::move(identifier); }
    int32_t appStoreTier() const override { return m_appStoreTier; }
    void setAppStoreTier(int32_t tier) { m_appStoreTier = tier; }
    int32_t softCurrency() const { return m_softCurrency; }
    void setSoftCurrency(int32_t amount) { m_softCurrency = amount; }
    int32_t hardCurrency() const { return m_hardCurrency; }
    void setHardCurrency(int32_t amount) { m_hardCurrency = amount; }
    const std::string& iconName() const { return m_iconName; }
    void setIconName(std::string name) { m_iconName = std::move(name); }
    const std::string& badgeStyle() const { return m_badgeStyle; }
    void setBadgeStyle(std::string style) { m_badgeStyle = std::move(style); }
    uint32_t badgeColor() const { return m_badgeColor; }
    void setBadgeColor(uint32_t color) { m_badgeColor = color; }
    uint32_t badgeTextColor() const { return m_badgeTextColor; }
    void setBadgeTextColor(uint32_t color) { m_badgeTextColor = color; }
    platform::Color badgeUIColor() const;
    platform::Color badgeTextUIColor() const;
    int32_t sortIndex() const { return m_sortIndex; }
    void setSortIndex(int32_t index) { m_sortIndex = index; }
    // An empty optional means no date was given, which keeps it distinct from a real date at
    // second 0.
    std::optional<platform::Date> startTime() const { return m_startTime; }
    void setStartTime(std::optional<platform::Date> date) { m_startTime = date; }
    std::optional<platform::Date> endTime() const { return m_endTime; }
    void setEndTime(std::optional<platform::Date> date) { m_endTime = date; }
    // Returns a reference to the member, so a caller that must keep the expression across a later
    // set has to copy the Ref.
    const Ref<LXExpression>& visibleExpression() const { return m_visibleExpression; }
    void setVisibleExpression(Ref<LXExpression> expression) { m_visibleExpression = std::move(expression); }

    // The string table's "<kind>.<identifier>.badge_text"; none without that key.
    static std::optional<std::string> badgeTextForKind(const char* kind, const std::string& identifier);

    // Accessors are named through C, so a subclass that redeclares one gets its own version bound.
    // The strings are the data's field names: the store data check reads "softCurrency" and
    // "hardCurrency" by the same spelling, so renaming one here means changing the data and that
    // check as well.
    template <typename C> static void declareProperties(platform::ClassBuilder<C>& builder)
    {
        builder.property("appStoreIdentifier", &C::appStoreIdentifier, &C::setAppStoreIdentifier);
        builder.property("appStoreTier", &C::appStoreTier, &C::setAppStoreTier);
        builder.property("softCurrency", &C::softCurrency, &C::setSoftCurrency);
        builder.property("hardCurrency", &C::hardCurrency, &C::setHardCurrency);
        builder.property("iconName", &C::iconName, &C::setIconName);
        builder.property("badgeStyle", &C::badgeStyle, &C::setBadgeStyle);
        builder.property("badgeColor", &C::badgeColor, &C::setBadgeColor);
        builder.property("badgeTextColor", &C::badgeTextColor, &C::setBadgeTextColor);
        builder.property("sortIndex", &C::sortIndex, &C::setSortIndex);
        builder.property("startTime", &C::startTime, &C::setStartTime);
        builder.property("endTime", &C::endTime, &C::setEndTime);
        builder.property("visibleExpression", &C::visibleExpression, &C::setVisibleExpression);
    }

protected:
    // Inside the time window, then the visibility expression (false when it does not
    // evaluate) with the self object given, if any.
    bool packIsVisible(LStoreDataService& service, platform::Object* selfObject, const LStorePurchaseContext& context);

private:
    std::string m_appStoreIdentifier;
    int32_t m_appStoreTier = 0;
    // Stays 0 until a setter runs, so a pack whose data gives hard currency only reads as 0 soft
    // currency.
    int32_t m_softCurrency = 0;
    int32_t m_hardCurrency = 0;
    std::string m_iconName;
    std::string m_badgeStyle;
    // Unsigned because a packed colour may use the top bit: 0xFF000000 is 4278190080, above the
    // signed 32-bit limit of 2147483647.
    uint32_t m_badgeColor = 0;
    uint32_t m_badgeTextColor = 0;
    int32_t m_sortIndex = 0;
    std::optional<platform::Date> m_startTime;
    std::optional<platform::Date> m_endTime;
    Ref<LXExpression> m_visibleExpression;
};
