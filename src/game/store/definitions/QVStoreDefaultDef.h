#pragma once

// The store's defaults ("StoreDefaultDef" "default"): the store screen's categories
// in display order, and the share of a price paid back when the player sells what
// was bought.

#include "game/model/definitions/QVGameDef.h"
#include "game/store/definitions/QVStoreCategoryDef.h"

#include <cstdint>
#include <string_view>
#include <vector>

class LStoreObject;

class QVStoreDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVStoreDefaultDef, "StoreDefaultDef")
public:
    static LDefinitionProxy<QVStoreDefaultDef> getDefault() { return proxyWithIdentifier("default"); }
    // The first category of the default's list; empty when the list is (or there is no default).
    static LDefinitionProxy<QVStoreCategoryDef> firstCategory();

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // The categories of the list that resolve, in order (one that does not is logged).
    std::vector<Ref<QVStoreCategoryDef>> categoryList() const;
    const std::vector<LDefinitionProxy<QVStoreCategoryDef>>& categoryReferences() const { return m_categoryList; }
    float sellSoftRate() const { return m_sellSoftRate; }
    float sellHardRate() const { return m_sellHardRate; }

    // What the object, or an item of that price, sells back for: nothing when it was bought with real
    // money, else the value times the rate of its currency (soft, or hard for any other
    // currency) in single precision, truncated toward zero.
    int32_t generateSellPrice(LStoreObject& object) const;
    int32_t sellPriceForValue_currency_directPurchase(
        int32_t value, std::string_view currencyIdentifier, bool directPurchase) const;

private:
    std::vector<LDefinitionProxy<QVStoreCategoryDef>> m_categoryList;
    float m_sellSoftRate = 0;
    float m_sellHardRate = 0;
};
