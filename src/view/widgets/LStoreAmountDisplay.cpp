/*
 * Turns store amounts, promotions and currency packs into what the screen shows. The functions
 * taking an amount first reduce it to a soft-or-hard flag through isSoft, then pick the icon,
 * colour or text from that flag. The badge functions split a style string into a type and an
 * identifier and wrap them in a definition proxy.
 */
#include "view/widgets/LStoreAmountDisplay.h"

#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStorePromotion.h"

namespace LStoreAmountDisplay {

Ref<platform::Image> currencyImage_useHdOnIPad(bool soft, bool useHdOnIPad)
{
    return UIImage::assetImageNamed_useHdOnIPad(soft ? "Icon_SoftCurrency" : "Icon_HardCurrency", useHdOnIPad);
}

Ref<platform::Image> miniCurrencyImage(bool soft)
{
    return UIImage::assetImageNamed(soft ? "Icon_SoftCurrencyMini" : "Icon_HardCurrencyMini");
}

// Only an exact match counts as soft; an amount with any other identifier is shown as hard
// currency.
bool isSoft(const LStoreAmount& amount)
{
    return amount.currencyIdentifier() == kSoftCurrencyIdentifier;
}

platform::Color currencyColor(const LStoreAmount& amount)
{
    return QVColorDefaultDef::uiColor(isSoft(amount) ? "softPurchasableColor" : "hardPurchasableColor");
}

Ref<platform::Image> miniCurrencyImage(const LStoreAmount& amount)
{
    return miniCurrencyImage(isSoft(amount));
}

Ref<platform::Image> currencyImage(const LStoreAmount& amount)
{
    return currencyImage_useHdOnIPad(isSoft(amount), false);
}

std::string currencyString_isSoft(int32_t value, bool soft)
{
    return LStoreAmount::currencyString_isSoft(value, soft);
}

std::string currencyString(const LStoreAmount& amount)
{
    return currencyString_isSoft(amount.amountValue(), isSoft(amount));
}

} // namespace LStoreAmountDisplay

namespace LStorePackDisplay {

// For "A:b:c" the type is "A" and the identifier "b". Without a colon the result is a null
// reference, so callers check for that before using the proxy.
Ref<LGameDefinitionProxy> badgeDefForStyle(const std::string& badgeStyle)
{
    size_t colon = badgeStyle.find(':');
    if (colon == std::string::npos)
        return {};
    std::string identifier = badgeStyle.substr(colon + 1);
    // Only the first two parts name the definition.
    if (size_t more = identifier.find(':'); more != std::string::npos)
        identifier.resize(more);
    return LGameDefinitionProxy::proxyForType_andIdentifier(badgeStyle.substr(0, colon), identifier);
}

Ref<LGameDefinitionProxy> badgeDef(const LStorePromotion& promotion)
{
    return badgeDefForStyle(promotion.badgeStyle());
}

Ref<LGameDefinitionProxy> badgeDef(const LStoreCurrencyPack& pack)
{
    return badgeDefForStyle(pack.badgeStyle());
}

std::string displayString(const LStoreCurrencyPack& pack, const QVPlayerModel& player)
{
    int32_t amount = pack.hardCurrencyForQVPlayer(player);
    // A pack giving 0 hard and 500 soft currency shows "+500"; one giving both shows only the hard
    // amount.
    if (amount <= 0)
        amount = pack.softCurrencyForQVPlayer(player);
    return "+" + QVGameUtilities::formattedStringForNumber(platform::Value(amount));
}

} // namespace LStorePackDisplay
