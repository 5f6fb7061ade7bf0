#pragma once

// The store catalogue: everything the game sells (currencies, locks, store items,
// categories, promotions, currency packs and bundles), built in one pass from the
// store data ("StoreResources.json.gz", one JSON array of records) and then read.
// It knows nothing of the player: balances, opened locks, owned copies, the time and
// the reports of purchases go through the data service it is made with.
//
//   Ref<LStore> store = LStore::initWithStoreData_dataService(records, makeRef<MyDataService>());
//   Ref<LStoreObject> house = store->storeObjectForIdentifier("cottage");
//   Ref<LStoreAmount> now = house->price(); // any active promotion applied
//
// Main thread only.

#include "base/core/expression/LXDataSource.h"
#include "base/core/expression/LXExpression.h"
#include "game/store/catalogue/LStoreDataService.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <map>
#include <string>
#include <vector>

class LStoreBundle;
class LStoreCategory;
class LStoreCurrency;
class LStoreCurrencyPack;
class LStoreElement;
class LStoreGroup;
class LStoreLock;
class LStoreObject;
class LStorePromotion;

// Posted with the catalogue as object when its store data has loaded.
inline constexpr const char* kLStoreDataDidLoadNotification = "LStoreDataDidLoadNotification";

class LStore : public platform::Object {
public:
    // Registers the element classes (and the core classes their records use) so that
    // records can name them. Call once at start-up; calling again is harmless.
    static void registerStoreClasses();

    // Creation and loading
    // A catalogue of the records (an array; anything else loads nothing).
    static Ref<LStore> initWithStoreData_dataService(const platform::Value& storeData, Ref<LStoreDataService> service);
    // Loads the records in order: a record that is not a dictionary, has no text
    // "class" of the seven kinds or no text "identifier" is refused with a log line
    // naming it, and the rest load. Posts kLStoreDataDidLoadNotification at the end.
    void loadStoreData(const platform::Value& storeData);

    // The shared catalogue of the running game: none before the store data has
    // loaded. Making a second one while one exists is an assertion.
    static Ref<LStore> sharedStore();
    static Ref<LStore> initSingletonWithData_dataService(
        const platform::Value& storeData, Ref<LStoreDataService> service);
    // The game's shared catalogue, with the game's data service (QVStoreDataService).
    static Ref<LStore> initSingletonWithData(const platform::Value& storeData);
    static void purgeSharedStore();

    // Filing (each adder files one element of its kind)
    void addElement_forClassKey(LStoreElement& element, const std::string& kind);
    void addCurrency(LStoreCurrency& currency);
    void addLock(LStoreLock& lock);
    void addItem(LStoreObject& item);
    void addCategory(LStoreCategory& category);
    void addPromotion(LStorePromotion& promotion);
    void addCurrencyPack(LStoreCurrencyPack& pack);
    void addBundle(LStoreBundle& bundle);
    void addFeaturedObject(LStoreObject& object);
    // Files the element under its product identifier when it has one (a later one replaces).
    void addAppStoreObject(LStoreElement& element);

    // Lookups (none when nothing matches)
    std::vector<Ref<LStoreCurrency>> currencies() const;
    Ref<LStoreCurrency> currencyForIdentifier(const std::string& identifier) const;
    std::vector<Ref<LStoreLock>> locks() const;
    Ref<LStoreLock> lockForIdentifier(const std::string& identifier) const;
    // Every store item by sort index.
    const std::vector<Ref<LStoreObject>>& allStoreObjects() const;
    Ref<LStoreObject> storeObjectForIdentifier(const std::string& identifier) const;
    // By featured index.
    const std::vector<Ref<LStoreObject>>& featuredStoreObjects() const;
    Ref<LStoreCategory> categoryForIdentifier(const std::string& identifier) const;
    const std::vector<Ref<LStorePromotion>>& promotions() const { return m_promotions; }
    Ref<LStorePromotion> promotionWithIdentifier(const std::string& identifier) const;
    std::vector<Ref<LStorePromotion>> promotionsWithBadge(const std::string& badge) const;
    // The members of every active promotion with that badge that has members, in
    // promotion order (duplicates kept); empty when no promotion qualifies.
    std::vector<Ref<LStoreObject>> storeObjectsWithActivePromotionBadge(const std::string& badge) const;
    const std::vector<Ref<LStoreCurrencyPack>>& currencyPacks() const { return m_currencyPacks; }
    const std::vector<Ref<LStoreBundle>>& bundles() const { return m_bundles; }
    std::vector<std::string> appStoreIdentifiers() const;
    Ref<LStoreElement> objectForAppStoreIdentifier(const std::string& identifier) const;
    Ref<LStoreLock> lockForAppStoreIdentifier(const std::string& identifier) const;
    Ref<LStoreObject> storeObjectForAppStoreIdentifier(const std::string& identifier) const;
    Ref<LStoreCurrencyPack> currencyPackForAppStoreIdentifier(const std::string& identifier) const;
    Ref<LStoreBundle> bundleForAppStoreIdentifier(const std::string& identifier) const;
    // The store objects, in catalogue order, for which the expression is true (each
    // object the data source); cached per expression text for the catalogue's life.
    const std::vector<Ref<LStoreObject>>& storeObjectsPassingExpression(LXExpression& expression);

    LStoreDataService& dataService() const { return *m_dataService; }
    const LXDataSource& promotionContext() const { return m_promotionContext; }
    void setPromotionContext(LXDataSource context) { m_promotionContext = std::move(context); }

    // Use initWithStoreData_dataService; public for makeRef.
    explicit LStore(Ref<LStoreDataService> service);
    ~LStore() override;

private:
    Ref<LStoreDataService> m_dataService;
    std::map<std::string, Ref<LStoreCurrency>, std::less<>> m_currencies;
    std::map<std::string, Ref<LStoreLock>, std::less<>> m_locks;
    Ref<LStoreGroup> m_storeObjects;
    Ref<LStoreGroup> m_featuredObjects;
    std::map<std::string, Ref<LStoreCategory>, std::less<>> m_categories;
    std::vector<Ref<LStorePromotion>> m_promotions;
    std::map<std::string, Ref<LStorePromotion>, std::less<>> m_promotionsByIdentifier;
    std::map<std::string, std::vector<Ref<LStorePromotion>>, std::less<>> m_promotionsByBadge;
    std::vector<Ref<LStoreCurrencyPack>> m_currencyPacks;
    std::vector<Ref<LStoreBundle>> m_bundles;
    std::map<std::string, Ref<LStoreElement>, std::less<>> m_appStoreObjects;
    std::map<std::string, std::vector<Ref<LStoreObject>>, std::less<>> m_expressionCache;
    LXDataSource m_promotionContext;
};
