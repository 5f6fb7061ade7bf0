#pragma once

// A pack of soft and hard currency sold for real money. Its visibility expression
// sees only the context, not the pack.

#include "game/store/catalogue/LStoreElement.h"
#include "game/store/catalogue/LStorePackFields.h"

class QVPlayerModel;

class LStoreCurrencyPack : public LStoreElement, public LStorePackFields {
    QV_DECLARE_CLASS(LStoreCurrencyPack)
public:
    const std::string& identifier() const override { return LStoreElement::identifier(); }
    bool isVisibleWithContext(const LStorePurchaseContext& context);
    // The string table's "currency_pack.<identifier>.badge_text".
    std::optional<std::string> badgeText() const { return badgeTextForKind("currency_pack", identifier()); }
    // What the pack grants this player: the soft currency times the player's purchase
    // rate (single precision, truncated), the hard currency as it is.
    int32_t softCurrencyForQVPlayer(const QVPlayerModel& player) const;
    int32_t hardCurrencyForQVPlayer(const QVPlayerModel& player) const;
};
