/*
 * Loads the shop catalogue from an array of records and answers lookups on it. Filing goes by
 * kind: each kind has its own add method, which puts the element into a map, a list or a group.
 * Elements with an App Store identifier can also go into one map shared by all kinds, and the
 * typed App Store lookups narrow its entries by a cast. A load registers the classes first, then
 * makes the elements, sorts packs and bundles, and posts its notification last. Loading belongs on
 * the main thread.
 */
#include "game/store/catalogue/LStore.h"

#include "base/core/CoreClasses.h"
#include "base/core/LLogMacro.h"
#include "base/core/LTrace.h"
#include "game/store/catalogue/LStoreBundle.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreCurrency.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>

namespace {

// The single place that holds the shared store: creation, access and purge all go through this
// reference.
Ref<LStore>& sharedStoreSlot()
{
    static platform::SharedSlot<Ref<LStore>> slot;
    return slot.value();
}

template <typename T>
Ref<T> storeMapLookup(const std::map<std::string, Ref<T>, std::less<>>& map, const std::string& key)
{
    // Uses find because operator[] would add an empty entry for an unknown key; a miss gives an
    // empty reference.
    auto found = map.find(key);
    return found == map.end() ? Ref<T>() : found->second;
}

// The values come out in key order, not in the order they were filed.
template <typename T> std::vector<Ref<T>> storeMapValues(const std::map<std::string, Ref<T>, std::less<>>& map)
{
    std::vector<Ref<T>> values;
    values.reserve(map.size());
    for (const auto& [key, value] : map)
        values.push_back(value);
    return values;
}

template <typename T> void storeSortBySortIndex(std::vector<Ref<T>>& elements)
{
    // Stable, so elements with equal indexes keep their load order: a(2), b(1), c(1) becomes b, c,
    // a.
    std::stable_sort(elements.begin(), elements.end(),
        [](const Ref<T>& a, const Ref<T>& b) { return a->sortIndex() < b->sortIndex(); });
}

} // namespace

// Runs at every load, so the registration has to bear being repeated.
void LStore::registerStoreClasses()
{
    registerCoreClasses();
    platform::registerClasses<LStoreElement, LStoreCurrency, LStoreAmount, LStoreGroup, LStoreCategory, LStoreObject,
        LStoreItem, LStoreLock, LStorePromotionEffect, LStorePromotion, LStoreCurrencyPack, LStoreBundle>();
}

LStore::LStore(Ref<LStoreDataService> service)
    : m_dataService(service ? std::move(service) : makeRef<LStoreDataService>())
    , m_storeObjects(makeRef<LStoreGroup>())
    , m_featuredObjects(makeRef<LStoreGroup>())
{
    m_storeObjects->setStore(this);
    m_featuredObjects->setStore(this);
    // Set before anything can be filed as featured. The comparison must stay strict: with <= two
    // equal indexes would each come before the other, which is not a valid sort order.
    m_featuredObjects->setSortComparator(
        [](const LStoreObject& a, const LStoreObject& b) { return a.featuredIndex() < b.featuredIndex(); });
}

LStore::~LStore() = default;

// Makes a store of its own that sharedStore() does not return; its load still posts the
// notification, with this store as the object.
Ref<LStore> LStore::initWithStoreData_dataService(const platform::Value& storeData, Ref<LStoreDataService> service)
{
    Ref<LStore> store = makeRef<LStore>(std::move(service));
    store->loadStoreData(storeData);
    return store;
}

void LStore::loadStoreData(const platform::Value& storeData)
{
    QV_ASSERT_MAIN_THREAD();
    registerStoreClasses();
    // Data that is not an array is only logged: the sorting and the notification below still
    // happen, so observers hear of an empty load too.
    if (!storeData.isArray())
        LTrace(
            "LStore: the store data is %s, not an array; nothing loads", platform::Value::typeName(storeData.type()));
    size_t refused = 0;
    for (const platform::Value& record : storeData.arrayItems()) {
        // The returned reference is only tested and then let go, so an element lives on through
        // the references taken when it was filed. A refused record does not stop the ones after
        // it.
        if (!LStoreElement::elementWithStore_archiveDictionary(*this, record))
            ++refused;
    }
    if (refused)
        LTrace("LStore: %zu of %zu store records refused", refused, storeData.arrayItems().size());
    // Packs and bundles are appended as they are filed, so they can be put in order only after the
    // last record.
    storeSortBySortIndex(m_currencyPacks);
    storeSortBySortIndex(m_bundles);
    // Comes after the sort, so observers read the lists in their final order.
    platform::NotificationCenter::defaultCenter().postNotificationName_object_userInfo(
        kLStoreDataDidLoadNotification, Ref<platform::Object>(*this), {});
}

// ---- The shared catalogue -----------------------------------------------------------------

Ref<LStore> LStore::sharedStore()
{
    // Empty before the singleton is made and again after a purge.
    return sharedStoreSlot();
}

Ref<LStore> LStore::initSingletonWithData_dataService(const platform::Value& storeData, Ref<LStoreDataService> service)
{
    LLOG_DEBUG(LogGroup::Store, "LStore: initSingletonWithData");
    // A second store may be made only after purgeSharedStore() has emptied the slot.
    QV_ASSERT(!sharedStoreSlot(), "store must only be allocated once in app");
    // Shared before it loads, so that whatever the load notification reaches finds it.
    sharedStoreSlot() = makeRef<LStore>(std::move(service));
    sharedStoreSlot()->loadStoreData(storeData);
    return sharedStoreSlot();
}

void LStore::purgeSharedStore()
{
    LLOG_DEBUG(LogGroup::Store, "LStore: purgeSharedStore");
    // Lets go of the slot's reference only; a caller that still holds the store keeps it alive.
    sharedStoreSlot() = {};
}

// ---- Filing -------------------------------------------------------------------------------

void LStore::addElement_forClassKey(LStoreElement& element, const std::string& kind)
{
    using Adder = void (*)(LStore&, LStoreElement&);
    // The casts in this table are unchecked, so a kind must be paired with the class its elements
    // really have. A new kind needs a row here as well as its class in registerStoreClasses().
    static const std::map<std::string, Adder, std::less<>> adders = {
        { "currency", [](LStore& s, LStoreElement& e) { s.addCurrency(static_cast<LStoreCurrency&>(e)); } },
        { "lock", [](LStore& s, LStoreElement& e) { s.addLock(static_cast<LStoreLock&>(e)); } },
        { "item", [](LStore& s, LStoreElement& e) { s.addItem(static_cast<LStoreObject&>(e)); } },
        { "category", [](LStore& s, LStoreElement& e) { s.addCategory(static_cast<LStoreCategory&>(e)); } },
        { "promotion", [](LStore& s, LStoreElement& e) { s.addPromotion(static_cast<LStorePromotion&>(e)); } },
        { "currencyPack", [](LStore& s, LStoreElement& e) { s.addCurrencyPack(static_cast<LStoreCurrencyPack&>(e)); } },
        { "bundle", [](LStore& s, LStoreElement& e) { s.addBundle(static_cast<LStoreBundle&>(e)); } },
    };
    auto adder = adders.find(kind);
    // Guards two things: the dereference below needs a found kind, and the table's static_cast
    // needs the element's class to be the one belonging to that kind.
    QV_ASSERT(adder != adders.end() && LStoreElement::storeClassForKey(kind) == element.objectClass(),
        "no store adder for %@ of kind %@", element, kind);
    adder->second(*this, element);
}

void LStore::addCurrency(LStoreCurrency& currency)
{
    // A later currency with the same identifier replaces the earlier one.
    m_currencies.insert_or_assign(currency.identifier(), Ref<LStoreCurrency>(currency));
}

void LStore::addLock(LStoreLock& lock)
{
    m_locks.insert_or_assign(lock.identifier(), Ref<LStoreLock>(lock));
    addAppStoreObject(lock);
}

void LStore::addItem(LStoreObject& item)
{
    if (m_storeObjects->storeObjectForIdentifier(item.identifier()))
        LTrace("LStore: a second store item \"%@\" is ignored", item.identifier());
    m_storeObjects->addStoreObject(item);
}

void LStore::addCategory(LStoreCategory& category)
{
    m_categories.insert_or_assign(category.identifier(), Ref<LStoreCategory>(category));
}

void LStore::addPromotion(LStorePromotion& promotion)
{
    Ref<LStorePromotion> held(promotion);
    // The list keeps every promotion in filing order, while the identifier map keeps the last one.
    // With two promotions called "sale", both stay in the list and promotionWithIdentifier("sale")
    // gives the second.
    m_promotions.push_back(held);
    m_promotionsByIdentifier.insert_or_assign(promotion.identifier(), held);
    // Promotions without a badge stay out of the badge map, so a badge lookup cannot return them.
    if (!promotion.badge().empty())
        m_promotionsByBadge[promotion.badge()].push_back(held);
}

void LStore::addCurrencyPack(LStoreCurrencyPack& pack)
{
    // Goes to the end whatever its sort index; only the sort at the end of a load moves it into
    // place.
    m_currencyPacks.push_back(Ref<LStoreCurrencyPack>(pack));
    addAppStoreObject(pack);
}

void LStore::addBundle(LStoreBundle& bundle)
{
    m_bundles.push_back(Ref<LStoreBundle>(bundle));
    addAppStoreObject(bundle);
}

void LStore::addFeaturedObject(LStoreObject& object)
{
    m_featuredObjects->addStoreObject(object);
}

void LStore::addAppStoreObject(LStoreElement& element)
{
    // LAppStoreObject is not derived from LStoreElement, so this is a cast across to another base.
    // It gives null for an element that is not sold for real money, and such an element is
    // skipped.
    auto* sold = dynamic_cast<LAppStoreObject*>(&element);
    if (!sold || sold->appStoreIdentifier().empty())
        return;
    // The map is shared by all kinds, so the last element filed under an App Store identifier
    // takes it, even from an element of another kind.
    m_appStoreObjects.insert_or_assign(sold->appStoreIdentifier(), Ref<LStoreElement>(element));
}

// ---- Lookups ------------------------------------------------------------------------------

std::vector<Ref<LStoreCurrency>> LStore::currencies() const
{
    return storeMapValues(m_currencies);
}

Ref<LStoreCurrency> LStore::currencyForIdentifier(const std::string& identifier) const
{
    return storeMapLookup(m_currencies, identifier);
}

std::vector<Ref<LStoreLock>> LStore::locks() const
{
    return storeMapValues(m_locks);
}

Ref<LStoreLock> LStore::lockForIdentifier(const std::string& identifier) const
{
    return storeMapLookup(m_locks, identifier);
}

const std::vector<Ref<LStoreObject>>& LStore::allStoreObjects() const
{
    // Hands out a reference to the list, not a copy, so do not file items while walking through
    // it.
    return m_storeObjects->storeObjects();
}

Ref<LStoreObject> LStore::storeObjectForIdentifier(const std::string& identifier) const
{
    return m_storeObjects->storeObjectForIdentifier(identifier);
}

const std::vector<Ref<LStoreObject>>& LStore::featuredStoreObjects() const
{
    return m_featuredObjects->storeObjects();
}

Ref<LStoreCategory> LStore::categoryForIdentifier(const std::string& identifier) const
{
    return storeMapLookup(m_categories, identifier);
}

Ref<LStorePromotion> LStore::promotionWithIdentifier(const std::string& identifier) const
{
    return storeMapLookup(m_promotionsByIdentifier, identifier);
}

std::vector<Ref<LStorePromotion>> LStore::promotionsWithBadge(const std::string& badge) const
{
    auto found = m_promotionsByBadge.find(badge);
    // Returns a copy, so the caller's list is unaffected by later filing; an unknown badge gives
    // an empty one.
    return found == m_promotionsByBadge.end() ? std::vector<Ref<LStorePromotion>>() : found->second;
}

std::vector<Ref<LStoreObject>> LStore::storeObjectsWithActivePromotionBadge(const std::string& badge) const
{
    std::vector<Ref<LStoreObject>> objects;
    for (const Ref<LStorePromotion>& promotion : promotionsWithBadge(badge)) {
        const std::vector<Ref<LStoreObject>>& members = promotion->storeObjects();
        // Objects are joined promotion by promotion without removing repeats: active promotions
        // with members x, y and y, z give x, y, y, z. A promotion without members is never asked
        // whether it is active.
        if (!members.empty() && promotion->isActive())
            objects.insert(objects.end(), members.begin(), members.end());
    }
    return objects;
}

std::vector<std::string> LStore::appStoreIdentifiers() const
{
    std::vector<std::string> identifiers;
    identifiers.reserve(m_appStoreObjects.size());
    // Map keys, so each identifier appears once and in sorted order.
    for (const auto& [identifier, element] : m_appStoreObjects)
        identifiers.push_back(identifier);
    return identifiers;
}

Ref<LStoreElement> LStore::objectForAppStoreIdentifier(const std::string& identifier) const
{
    return storeMapLookup(m_appStoreObjects, identifier);
}

Ref<LStoreLock> LStore::lockForAppStoreIdentifier(const std::string& identifier) const
{
    // The cast makes an identifier of another kind look like an unknown one: asking here for a
    // currency pack's identifier gives an empty reference. The three lookups below work the same
    // way.
    return dynamicRefCast<LStoreLock>(objectForAppStoreIdentifier(identifier));
}

Ref<LStoreObject> LStore::storeObjectForAppStoreIdentifier(const std::string& identifier) const
{
    return dynamicRefCast<LStoreObject>(objectForAppStoreIdentifier(identifier));
}

Ref<LStoreCurrencyPack> LStore::currencyPackForAppStoreIdentifier(const std::string& identifier) const
{
    return dynamicRefCast<LStoreCurrencyPack>(objectForAppStoreIdentifier(identifier));
}

Ref<LStoreBundle> LStore::bundleForAppStoreIdentifier(const std::string& identifier) const
{
    return dynamicRefCast<LStoreBundle>(objectForAppStoreIdentifier(identifier));
}

const std::vector<Ref<LStoreObject>>& LStore::storeObjectsPassingExpression(LXExpression& expression)
{
    // The key is the expression's text, so two expression objects with the same text share one
    // result and the objects are tested only for the first.
    auto cached = m_expressionCache.find(expression.expressionString());
    if (cached != m_expressionCache.end())
        return cached->second;
    std::vector<Ref<LStoreObject>> passing;
    for (const Ref<LStoreObject>& object : allStoreObjects()) {
        // False is passed as the default, so an object counts only on a true answer.
        if (expression.boolValueWithDefault_dataSource(false, LXDataSource(*object)))
            passing.push_back(object);
    }
    // An empty result is stored as well, which spares a second pass. Callers get a reference into
    // the cache, so its container must not move stored values when another expression is added.
    return m_expressionCache.emplace(expression.expressionString(), std::move(passing)).first->second;
}
