#pragma once

// A promotion over its member store objects: while active (inside its time window
// and meeting its activation criteria against the catalogue's promotion context) it
// changes their price by its effect. Promotions with one badge text are shown together.

#include "base/core/expression/LXExpression.h"
#include "game/store/catalogue/LStoreGroup.h"
#include "platform/graphics/Color.h"

#include <optional>
#include <string>

class LStoreObject;

// What a promotion changes: the value named by the key ("price" is the only one that
// has an effect), computed by the expression from the variable of the same name.
class LStorePromotionEffect : public platform::Object {
    QV_DECLARE_CLASS(LStorePromotionEffect)
public:
    const std::string& key() const { return m_key; }
    void setKey(std::string key) { m_key = std::move(key); }
    const Ref<LXExpression>& expression() const { return m_expression; }
    void setExpression(Ref<LXExpression> expression) { m_expression = std::move(expression); }

private:
    std::string m_key;
    Ref<LXExpression> m_expression;
};

class LStorePromotion : public LStoreGroup {
    QV_DECLARE_CLASS(LStorePromotion)
public:
    bool isActive();
    // Active and the object is a member.
    bool appliesToStoreObject(LStoreObject& object);
    // Has an end time and the current time is past it.
    bool isExpired();

    std::optional<platform::Date> startTime() const { return m_startTime; }
    void setStartTime(std::optional<platform::Date> date) { m_startTime = date; }
    std::optional<platform::Date> endTime() const { return m_endTime; }
    void setEndTime(std::optional<platform::Date> date) { m_endTime = date; }
    const std::string& badge() const { return m_badge; }
    void setBadge(std::string badge) { m_badge = std::move(badge); }
    const std::string& badgeStyle() const { return m_badgeStyle; }
    void setBadgeStyle(std::string style) { m_badgeStyle = std::move(style); }
    uint32_t badgeColor() const { return m_badgeColor; }
    void setBadgeColor(uint32_t color) { m_badgeColor = color; }
    uint32_t badgeTextColor() const { return m_badgeTextColor; }
    void setBadgeTextColor(uint32_t color) { m_badgeTextColor = color; }
    platform::Color badgeUIColor() const;
    platform::Color badgeTextUIColor() const;
    const Ref<LXExpression>& activationCriteria() const { return m_activationCriteria; }
    void setActivationCriteria(Ref<LXExpression> criteria) { m_activationCriteria = std::move(criteria); }
    const Ref<LStorePromotionEffect>& effect() const { return m_effect; }
    void setEffect(Ref<LStorePromotionEffect> effect) { m_effect = std::move(effect); }

private:
    platform::Date currentTime() const;

    std::optional<platform::Date> m_startTime;
    std::optional<platform::Date> m_endTime;
    std::string m_badge;
    std::string m_badgeStyle;
    uint32_t m_badgeColor = 0;
    uint32_t m_badgeTextColor = 0;
    Ref<LXExpression> m_activationCriteria;
    Ref<LStorePromotionEffect> m_effect;
};
