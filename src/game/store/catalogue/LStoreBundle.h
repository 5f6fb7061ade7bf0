#pragma once

// A bundle of store objects and currency sold for real money. Its visibility
// expression sees the bundle as "self".

#include "game/store/catalogue/LStoreGroup.h"
#include "game/store/catalogue/LStorePackFields.h"

class LStoreBundle : public LStoreGroup, public LStorePackFields {
    QV_DECLARE_CLASS(LStoreBundle)
public:
    const std::string& identifier() const override { return LStoreElement::identifier(); }
    bool isVisibleWithContext(const LStorePurchaseContext& context);
    // The string table's "bundle.<identifier>.badge_text".
    std::optional<std::string> badgeText() const { return badgeTextForKind("bundle", identifier()); }
};
