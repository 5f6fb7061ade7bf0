#pragma once

// A category of the store screen ("StoreCategoryDef"): the catalogue categories it
// lists, its display block and page badge, and the text of an empty page. The
// "housing" category's first catalogue category holds the default houses, the ones a
// newly arrived pet moves into.

#include "game/model/definitions/QVCategoryDisplayDef.h"
#include "game/model/definitions/QVGameDef.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "platform/foundation/Geometry.h"

#include <optional>
#include <string>
#include <vector>

// The page badge of a store category: which badge, drawn where.
class QVPagingDisplayDef final : public platform::Object {
public:
    // From the category's "page_badge" object.
    static Ref<QVPagingDisplayDef> initFromDictionary(const platform::Value& pageBadge);

    const LDefinitionProxy<QVStoreBadgeDef>& badgeDef() const { return m_badgeDef; }
    const platform::Point& offset() const { return m_offset; }

private:
    LDefinitionProxy<QVStoreBadgeDef> m_badgeDef;
    platform::Point m_offset;
};

class LStoreObject;

class QVStoreCategoryDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVStoreCategoryDef, "StoreCategoryDef")
public:
    // The categories the game opens by name.
    static LDefinitionProxy<QVStoreCategoryDef> pets() { return proxyWithIdentifier("pet"); }
    static LDefinitionProxy<QVStoreCategoryDef> housing() { return proxyWithIdentifier("housing"); }
    static LDefinitionProxy<QVStoreCategoryDef> businesses() { return proxyWithIdentifier("business"); }
    static LDefinitionProxy<QVStoreCategoryDef> currencyPacks() { return proxyWithIdentifier("currency_pack"); }
    static LDefinitionProxy<QVStoreCategoryDef> townDecorations() { return proxyWithIdentifier("town_decoration"); }
    static LDefinitionProxy<QVStoreCategoryDef> trains() { return proxyWithIdentifier("train"); }

    // The default houses: the store objects of the catalogue category first named by
    // "housing" (none without a catalogue), the game items they make, and one of them
    // chosen at random (none when there are none).
    static std::vector<Ref<LStoreObject>> getAllDefaultHousingStoreItems();
    static std::vector<Ref<platform::Object>> getAllDefaultHousingDefs();
    static Ref<LStoreObject> pickRandomHouse();

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // Identifiers of the catalogue categories this screen category lists, in order.
    const std::vector<std::string>& categories() const { return m_categories; }
    const Ref<QVCategoryDisplayDef>& displayDef() const { return m_displayDef; }
    bool displayItemTitles() const { return m_displayItemTitles; }
    // None when the record has no "page_badge".
    const Ref<QVPagingDisplayDef>& pagingDisplayDef() const { return m_pagingDisplayDef; }
    // The localized "no_store_items_text" field when the string table has it.
    std::optional<std::string> noStoreItemsBlurb() const;

private:
    std::vector<std::string> m_categories;
    Ref<QVCategoryDisplayDef> m_displayDef;
    bool m_displayItemTitles = false;
    Ref<QVPagingDisplayDef> m_pagingDisplayDef;
};
