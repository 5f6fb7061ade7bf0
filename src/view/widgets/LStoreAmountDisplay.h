#pragma once

// How amounts of the two currencies show: their icons, colours and texts, the
// badge references of promotions and currency packs, and a pack's display text.
// Nothing here keeps state.

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <string>

class LStoreCurrencyPack;
class LStorePromotion;
class QVPlayerModel;

namespace LStoreAmountDisplay {

inline constexpr const char* kSoftCurrencyIdentifier = "soft_currency";

Ref<platform::Image> currencyImage_useHdOnIPad(bool soft, bool useHdOnIPad);
Ref<platform::Image> miniCurrencyImage(bool soft);
bool isSoft(const LStoreAmount& amount);
platform::Color currencyColor(const LStoreAmount& amount);
Ref<platform::Image> miniCurrencyImage(const LStoreAmount& amount);
Ref<platform::Image> currencyImage(const LStoreAmount& amount);
// "1 coin", "12000 coins": the number without separators, the name singular only for 1.
std::string currencyString_isSoft(int32_t value, bool soft);
std::string currencyString(const LStoreAmount& amount);

} // namespace LStoreAmountDisplay

namespace LStorePackDisplay {

// A lazy reference to the badge a "DefType:identifier" style names (callers ask
// hasValidGameDefinition before drawing); none when the style has no ":".
Ref<LGameDefinitionProxy> badgeDefForStyle(const std::string& badgeStyle);
Ref<LGameDefinitionProxy> badgeDef(const LStorePromotion& promotion);
Ref<LGameDefinitionProxy> badgeDef(const LStoreCurrencyPack& pack);
// "+1,200": the hard currency the pack gives the player, grouped; its soft currency when
// it gives no hard currency.
std::string displayString(const LStoreCurrencyPack& pack, const QVPlayerModel& player);

} // namespace LStorePackDisplay
