/*
 * Loads, compares and prints amounts of a currency. A record goes through initWithArchiveInfo,
 * which finds the currency in the registry by name or builds it from a nested record, so a
 * currency must be loaded before an amount names it. Zero amounts come from one table kept for the
 * process, and the text with a currency name is put together from string table entries.
 */
#include "game/store/catalogue/LStoreAmount.h"

#include "base/core/KeyValueLoading.h"
#include "base/core/LTrace.h"
#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Format.h"

#include <map>

QV_DEFINE_CLASS(LStoreAmount, LXExpressionNode, builder)
{
    builder.property("value", &LStoreAmount::amountValue, &LStoreAmount::setAmountValue);
    builder.property("currency", &LStoreAmount::currency, &LStoreAmount::setCurrency);
}

Ref<LStoreAmount> LStoreAmount::zeroAmountWithCurrency(const Ref<LStoreCurrency>& currency)
{
    // Callers with the same currency identifier get the same object, so a setter used on it would
    // change that zero for everyone; take copy() before changing one.
    static auto* zeros = new std::map<std::string, Ref<LStoreAmount>, std::less<>>;
    std::string key = currency ? currency->identifier() : std::string();
    auto found = zeros->find(key);
    if (found == zeros->end())
        found = zeros->emplace(key, makeRef<LStoreAmount>(0, currency)).first;
    return found->second;
}

bool LStoreAmount::isEqualToAmount(const LStoreAmount& other) const
{
    // Currencies are compared by identifier, not by object, so two amounts without a currency
    // match when their values do.
    return m_value == other.m_value && currencyIdentifier() == other.currencyIdentifier();
}

std::optional<std::string> LStoreAmount::stringValue()
{
    // The cast makes the argument match %ld, since int32_t need not be a long.
    return platform::stringWithFormat("%ld", static_cast<long>(m_value));
}

std::string LStoreAmount::description() const
{
    return platform::stringWithFormat("%ld (%@)", static_cast<long>(m_value), currencyIdentifier());
}

void LStoreAmount::appendDescriptionToString(std::string& text) const
{
    text += description();
}

bool LStoreAmount::initWithArchiveInfo(const platform::Value& info)
{
    if (!info.isDictionary()) {
        LTrace("LStoreAmount: an amount is %s, not an object", platform::Value::typeName(info.type()));
        return false;
    }
    m_value = info["value"].intValue();
    const platform::Value& currency = info["currency"];
    if (currency.isString()) {
        // Only a currency loaded before may be named.
        m_currency = LStoreCurrency::currencyWithName(currency.stringValue());
        // An unknown name does not refuse the record: the value is kept, the currency is none and
        // the load still returns true.
        if (!m_currency)
            LTrace("LStoreAmount: no currency \"%@\" is loaded yet; the amount has none", currency.stringValue());
    } else if (currency.isDictionary()) {
        // Setting the identifier is what registers the nested currency, so a record without one is
        // not built at all.
        if (!currency["identifier"].isString() || currency["identifier"].stringValue().empty())
            LTrace("LStoreAmount: a currency without an identifier; the amount has none");
        else
            m_currency = NSObject::objectWithArchiveInfo<LStoreCurrency>(currency);
    } else {
        m_currency = {};
    }
    return true;
}

std::string LStoreAmount::currencyString_isSoft(int32_t value, bool soft)
{
    // Only exactly 1 is singular: 1 soft gives "amount.soft.singular", while 0 and -1 take the
    // plural key.
    std::string nameKey = std::string(soft ? "amount.soft." : "amount.hard.") + (value == 1 ? "singular" : "plural");
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings->stringForKey_replacements("amount.formatted",
        { { "amount", platform::Value(std::to_string(value)) },
            { "suffix", platform::Value(strings->stringForKey(nameKey)) } });
}
