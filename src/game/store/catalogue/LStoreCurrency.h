#pragma once

// A currency of the store. Every currency whose identifier is set is entered in a
// registry that outlives catalogues (amounts name currencies by identifier), and
// the currency loaded last with "isDefault" is the default currency: the currency of
// a store object that has no price.

#include "game/store/catalogue/LStoreElement.h"

#include <optional>
#include <string>

class LStoreCurrency : public LStoreElement {
    QV_DECLARE_CLASS(LStoreCurrency)
public:
    // The registered currency of an identifier; none when none is registered.
    static Ref<LStoreCurrency> currencyWithName(const std::string& identifier);
    static Ref<LStoreCurrency> defaultCurrency();
    bool isDefault() const;
    // Setting the flag, whatever its value, makes this the default currency.
    void setIsDefault(bool);

    int32_t rounding() const { return m_rounding; }
    void setRounding(int32_t rounding) { m_rounding = rounding; }
    const std::string& iconName() const { return m_iconName; }
    void setIconName(std::string name) { m_iconName = std::move(name); }

    // The string table's "currency.<identifier>.name"; none when the table has no such key.
    std::optional<std::string> localizedName() const;

protected:
    void didSetIdentifier() override;

private:
    int32_t m_rounding = 0;
    std::string m_iconName;
};
