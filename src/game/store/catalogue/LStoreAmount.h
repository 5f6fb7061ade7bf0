#pragma once

// An amount of one currency: a price, an unlock price. Amounts are 32-bit; balances
// are 64-bit, and every comparison and subtraction against a balance widens the
// amount with its sign first. An amount also stands in expressions as its value
// ("self.price > 100").

#include "base/core/LArchiveLoadable.h"
#include "base/core/expression/LXExpressionNode.h"
#include "game/store/catalogue/LStoreCurrency.h"

#include <cstdint>
#include <string>

class LStoreAmount : public LXExpressionNode, public LArchiveLoadable {
    QV_DECLARE_CLASS(LStoreAmount)
public:
    LStoreAmount() = default;
    LStoreAmount(int32_t value, Ref<LStoreCurrency> currency)
        : m_value(value)
        , m_currency(std::move(currency))
    {
    }
    static Ref<LStoreAmount> initWithValue_currency(int32_t value, Ref<LStoreCurrency> currency)
    {
        return makeRef<LStoreAmount>(value, std::move(currency));
    }
    // One shared zero amount per currency identifier (none: the amount of no
    // currency), made on first request and kept for the process.
    static Ref<LStoreAmount> zeroAmountWithCurrency(const Ref<LStoreCurrency>& currency);
    Ref<LStoreAmount> copy() const { return makeRef<LStoreAmount>(m_value, m_currency); }
    // "1 coin", "12000 coins": the number without separators, the currency's name from the
    // string table, singular only for 1.
    static std::string currencyString_isSoft(int32_t value, bool soft);

    int32_t amountValue() const { return m_value; }
    void setAmountValue(int32_t value) { m_value = value; }
    // None when the amount named a currency that was not registered.
    const Ref<LStoreCurrency>& currency() const { return m_currency; }
    void setCurrency(Ref<LStoreCurrency> currency) { m_currency = std::move(currency); }
    // The currency's identifier; empty without a currency.
    std::string currencyIdentifier() const { return m_currency ? m_currency->identifier() : std::string(); }

    // Equal values and equal currency identifiers.
    bool isEqualToAmount(const LStoreAmount& other) const;

    // As an expression node: the value; a float stored is truncated toward zero.
    platform::Value value() override { return platform::Value(m_value); }
    bool boolValue() override { return m_value != 0; }
    int32_t integerValue() override { return m_value; }
    float floatValue() override { return static_cast<float>(m_value); }
    std::optional<std::string> stringValue() override;
    void setIntegerValue(int32_t value) { m_value = value; }
    void setFloatValue(float value) { m_value = LXIntegerFromFloat(value); }

    // "250 (soft_currency)"
    std::string description() const override;
    void appendDescriptionToString(std::string& text) const override;

    // Loads {"value": 50, "currency": "soft_currency"}; the currency may also be a
    // whole currency record, which is registered. Anything but a dictionary is refused.
    bool initWithArchiveInfo(const platform::Value& info) override;

private:
    int32_t m_value = 0;
    Ref<LStoreCurrency> m_currency;
};
