/*
 * Reads the store defaults from their record and answers from them which categories the store has
 * and what a sale pays back. initWithDictionary files the categories as proxies without checking
 * that they resolve, so an unknown identifier shows up later: validate reports it as an error,
 * while categoryList logs it and leaves it out. generateSellPrice takes a store object's price and
 * hands it to sellPriceForValue_currency_directPurchase, which applies the rate.
 */
#include "game/store/definitions/QVStoreDefaultDef.h"

#include "base/core/LLogMacro.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreObject.h"
#include "platform/foundation/LogGroups.h"

#include <cmath>
#include <limits>

QV_DEFINE_DEFINITION(QVStoreDefaultDef, QVGameDef)

LDefinitionProxy<QVStoreCategoryDef> QVStoreDefaultDef::firstCategory()
{
    LDefinitionProxy<QVStoreDefaultDef> defaults = getDefault();
    // The proxy has to resolve before it is dereferenced, and front() needs a non-empty list. The
    // category returned may itself not resolve, which is left to the caller to check.
    if (!defaults.hasValidGameDefinition() || defaults->m_categoryList.empty())
        return {};
    return defaults->m_categoryList.front();
}

bool QVStoreDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    for (const platform::Value& category : record["category_list"].arrayItems()) {
        if (category.isString())
            m_categoryList.push_back(QVStoreCategoryDef::proxyWithIdentifier(category.stringValue()));
        else
            LLOG_ERROR(LogGroup::Store, "%@ category_list: %@ is not an identifier; skipped", description(), category);
    }
    m_sellSoftRate = record["sell_soft_rate"].floatValue();
    m_sellHardRate = record["sell_hard_rate"].floatValue();
    return true;
}

void QVStoreDefaultDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    for (const LDefinitionProxy<QVStoreCategoryDef>& category : m_categoryList) {
        if (!category.hasValidGameDefinition())
            category.proxy()->validate_context(errors, description() + " category_list");
    }
}

std::vector<Ref<QVStoreCategoryDef>> QVStoreDefaultDef::categoryList() const
{
    std::vector<Ref<QVStoreCategoryDef>> categories;
    for (const LDefinitionProxy<QVStoreCategoryDef>& category : m_categoryList) {
        if (category.hasValidGameDefinition())
            categories.push_back(category.get());
        else
            LLOG_ERROR(LogGroup::Store, "Store category '%@' of the store defaults is missing",
                category.definitionIdentifier());
    }
    return categories;
}

int32_t QVStoreDefaultDef::generateSellPrice(LStoreObject& object) const
{
    if (object.isDirectPurchase())
        return 0;
    Ref<LStoreAmount> price = object.price();
    // Direct purchases have already returned above, before a price is asked for, hence the false.
    return sellPriceForValue_currency_directPurchase(price->amountValue(), price->currencyIdentifier(), false);
}

int32_t QVStoreDefaultDef::sellPriceForValue_currency_directPurchase(
    int32_t value, std::string_view currencyIdentifier, bool directPurchase) const
{
    if (directPurchase)
        return 0;
    float rate = currencyIdentifier == "soft_currency" ? m_sellSoftRate : m_sellHardRate;
    // With a rate of 0.25, a value of 15 gives 3.75, which the last line cuts to 3. Above 16777216
    // a float cannot hold every integer, so a large value may be rounded before it is multiplied.
    float price = float(value) * rate;
    // Rates come from the definitions file: a product outside 32 bits is held at the
    // bound instead of being converted out of range.
    if (std::isnan(price))
        return 0;
    // The bound is 2 to the power 31 because 2147483647 has no exact float form. NaN has to be
    // caught before this, since it fails both comparisons and would reach the conversion.
    if (price >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (price <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(price);
}
