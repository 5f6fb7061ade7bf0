/*
 * Keeps currencies in one registry shared by the whole process and apart from any catalogue.
 * Setting an identifier enters the currency there through didSetIdentifier, and loading
 * "isDefault" fills the default slot; currencyWithName and defaultCurrency read the same registry
 * back.
 */
#include "game/store/catalogue/LStoreCurrency.h"

#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/SharedSlot.h"

#include <map>

QV_DEFINE_CLASS(LStoreCurrency, LStoreElement, builder)
{
    builder.property("iconName", &LStoreCurrency::iconName, &LStoreCurrency::setIconName);
    builder.property("rounding", &LStoreCurrency::rounding, &LStoreCurrency::setRounding);
    builder.property("isDefault", &LStoreCurrency::isDefault, &LStoreCurrency::setIsDefault);
}

namespace {

// The currencies by identifier and the default currency: they outlive every
// catalogue, as the amounts that name them may.
struct StoreCurrencyRegistry {
    std::map<std::string, Ref<LStoreCurrency>, std::less<>> byIdentifier;
    // Held by its own reference, so replacing the entry in byIdentifier does not change the
    // default.
    Ref<LStoreCurrency> defaultCurrency;

    static StoreCurrencyRegistry& shared()
    {
        static platform::SharedSlot<StoreCurrencyRegistry> registry;
        return registry.value();
    }
};

} // namespace

Ref<LStoreCurrency> LStoreCurrency::currencyWithName(const std::string& identifier)
{
    const auto& byIdentifier = StoreCurrencyRegistry::shared().byIdentifier;
    auto found = byIdentifier.find(identifier);
    return found == byIdentifier.end() ? Ref<LStoreCurrency>() : found->second;
}

Ref<LStoreCurrency> LStoreCurrency::defaultCurrency()
{
    return StoreCurrencyRegistry::shared().defaultCurrency;
}

bool LStoreCurrency::isDefault() const
{
    // The object itself is compared, not its identifier: a second currency loaded under the same
    // identifier is not the default unless its own flag was set.
    return StoreCurrencyRegistry::shared().defaultCurrency.get() == this;
}

void LStoreCurrency::setIsDefault(bool)
{
    StoreCurrencyRegistry::shared().defaultCurrency = Ref<LStoreCurrency>(*this);
}

void LStoreCurrency::didSetIdentifier()
{
    // A later currency with the same identifier takes over the entry, while amounts that already
    // hold the earlier object keep it.
    StoreCurrencyRegistry::shared().byIdentifier.insert_or_assign(identifier(), Ref<LStoreCurrency>(*this));
}

std::optional<std::string> LStoreCurrency::localizedName() const
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    std::string key = platform::stringWithFormat("currency.%@.name", identifier());
    // The key is tested first so that a missing name comes back as none and the caller can tell.
    if (!strings || !strings->hasKey(key))
        return std::nullopt;
    return strings->stringForKey(key);
}
