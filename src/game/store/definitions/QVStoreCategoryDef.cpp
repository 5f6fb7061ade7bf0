/*
 * Reads a store tab's record and links the "housing" tab to the live catalogue. Loading only
 * records identifiers and proxies; the page badge is checked later in validate, and the houses are
 * looked up in the shared store on each call. The three housing helpers build on one another,
 * starting from getAllDefaultHousingStoreItems.
 */
#include "game/store/definitions/QVStoreCategoryDef.h"

#include "base/core/LLogMacro.h"
#include "base/core/NSArrayGameUtilities.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/LogGroups.h"

QV_DEFINE_DEFINITION(QVStoreCategoryDef, QVGameDef)

Ref<QVPagingDisplayDef> QVPagingDisplayDef::initFromDictionary(const platform::Value& pageBadge)
{
    Ref<QVPagingDisplayDef> paging = makeRef<QVPagingDisplayDef>();
    // Only a proxy is made here, so the badge need not be loaded before the category that names
    // it.
    paging->m_badgeDef = QVStoreBadgeDef::proxyWithIdentifier(pageBadge["badge_def"].stringValue());
    paging->m_offset = { float(pageBadge["offset_x"].intValue()), float(pageBadge["offset_y"].intValue()) };
    return paging;
}

bool QVStoreCategoryDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // A bad entry is logged and left out while the rest keep their order, so one mistake does not
    // cost the whole tab.
    for (const platform::Value& category : record["store_categories"].arrayItems()) {
        if (category.isString())
            m_categories.push_back(category.stringValue());
        else
            LLOG_ERROR(
                LogGroup::Store, "%@ store_categories: %@ is not an identifier; skipped", description(), category);
    }
    m_displayDef = QVCategoryDisplayDef::initFromDictionary_owner_prefix(record["display"], this, "display");
    m_displayItemTitles = record["display_item_titles"].boolValue();
    // Anything but an object leaves the paging display null, and callers of pagingDisplayDef must
    // test for that.
    if (record["page_badge"].isDictionary())
        m_pagingDisplayDef = QVPagingDisplayDef::initFromDictionary(record["page_badge"]);
    return true;
}

void QVStoreCategoryDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    if (m_pagingDisplayDef && !m_pagingDisplayDef->badgeDef().hasValidGameDefinition())
        m_pagingDisplayDef->badgeDef().proxy()->validate_context(errors, description() + " page_badge.badge_def");
}

std::optional<std::string> QVStoreCategoryDef::noStoreItemsBlurb() const
{
    if (!hasLocalizedStringForKey("no_store_items_text"))
        return std::nullopt;
    return localizedStringWithKey("no_store_items_text");
}

std::vector<Ref<LStoreObject>> QVStoreCategoryDef::getAllDefaultHousingStoreItems()
{
    Ref<LStore> store = LStore::sharedStore();
    LDefinitionProxy<QVStoreCategoryDef> houses = housing();
    // The order matters: the proxy must be valid before it is followed, and the list must not be
    // empty before front() is called below.
    if (!store || !houses.hasValidGameDefinition() || houses->categories().empty())
        return {};
    // Only the first identifier counts; with categories "a" and "b", objects in "b" are never
    // default houses.
    Ref<LStoreCategory> category = store->categoryForIdentifier(houses->categories().front());
    if (!category) {
        LLOG_ERROR(LogGroup::Store, "No catalogue category '%@' of default houses", houses->categories().front());
        return {};
    }
    return category->storeObjects();
}

std::vector<Ref<platform::Object>> QVStoreCategoryDef::getAllDefaultHousingDefs()
{
    std::vector<Ref<platform::Object>> houses;
    for (const Ref<LStoreObject>& object : getAllDefaultHousingStoreItems()) {
        auto* item = dynamic_cast<LStoreItem*>(object.get());
        // Objects that are not items, or that make no game item, are skipped. The result may be
        // shorter than the store list, so positions in the two do not correspond.
        if (Ref<platform::Object> made = item ? item->createGameItem() : nullptr)
            houses.push_back(std::move(made));
    }
    return houses;
}

Ref<LStoreObject> QVStoreCategoryDef::pickRandomHouse()
{
    // Draws from the store objects, not the made game items, so the pick may be one that
    // getAllDefaultHousingDefs leaves out.
    return NSArray::randomObject(getAllDefaultHousingStoreItems());
}
