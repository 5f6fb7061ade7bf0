// The game's data service of the store catalogue: balances from the player, locks and
// owned copies from the inventory, the classes that make game items, purchases
// recorded; the shared catalogue; currency packs' amounts for the player.

#include "../model/saved/ModelTestFixture.h"

#include "base/core/LAnalytics.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVCheckInDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreDataService.h"
#include "platform/foundation/Assert.h"
#include "platform/services/OutsideAnalytics.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A small catalogue: a featured house under a promotion, a pet behind a lock that can
// be bought open, a pet sold for real money and a pack.
constexpr const char* kDataServiceCatalogue = R"([
  {"class": "currency", "identifier": "soft_currency", "isDefault": 1},
  {"class": "currency", "identifier": "hard_currency"},
  {"class": "lock", "identifier": "lock_buyable", "unlockProperty": "player_level", "unlockValue": 9,
   "unlockPrice": {"value": 20, "currency": "hard_currency"}},
  {"class": "category", "identifier": "housing"},
  {"class": "item", "identifier": "house_cottage", "categoryName": "housing", "featuredIndex": 1,
   "price": {"value": 50, "currency": "soft_currency"}},
  {"class": "item", "identifier": "pet_mo", "categoryName": "pet", "lockId": "lock_buyable",
   "price": {"value": 200, "currency": "soft_currency"}},
  {"class": "item", "identifier": "pet_kiki", "categoryName": "pet", "appStoreIdentifier": "org.example.pet.kiki",
   "price": {"value": 3, "currency": "hard_currency"}},
  {"class": "item", "identifier": "hurry_small", "categoryName": "hurry",
   "price": {"value": 1, "currency": "hard_currency"}},
  {"class": "promotion", "identifier": "promo_houses", "itemIds": ["house_cottage"],
   "effect": {"key": "price", "expression": "price - 10"}},
  {"class": "currency_pack", "identifier": "pack_soft", "softCurrency": 1000, "hardCurrency": 3},
  {"class": "item", "identifier": "checkin_pack_3", "categoryName": "checkin", "amount_awarded": 3,
   "price": {"value": 5, "currency": "hard_currency"}},
  {"class": "item", "identifier": "checkin_boost", "categoryName": "check_in_boost", "reward": "reward_boost",
   "price": {"value": 3, "currency": "hard_currency"}}
])";

// Builds the whole chain a purchase runs through: definitions, a local save game, the registered
// services and the shared catalogue made last. The tests change the player or the inventory and
// look at the result through the service or a store object.
class Store_DataService : public ModelTestFixture {
protected:
    Store_DataService()
    {
        LStore::registerStoreClasses();
        QVStoreDefinitions::definitionSetup();
        // Events recorded by an earlier test would otherwise be counted among this one's.
        LAnalytics::resetSharedAnalytics();
        platform::OutsideAnalytics::reset();
        Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
        std::filesystem::create_directories(analytics->cacheDirectory());
        loadStandardDefinitions();
        // The event list names GameTx with Buy, the pair that gameTxEvents() looks for. Both sell
        // rates are one half, which keeps the sell prices below easy to work out.
        loadDefinitions(R"([
          {"def_type": "AnalyticsEventDef", "def_identifier": "event_whitelist",
           "event": [{"category": "GameTx", "action": "Buy"}]},
          {"def_type": "HousingDef", "def_identifier": "house_cottage"},
          {"def_type": "PetDef", "def_identifier": "pet_mo"},
          {"def_type": "StoreDefaultDef", "def_identifier": "default", "sell_soft_rate": 0.5, "sell_hard_rate": 0.5}])");
        m_game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        // The player and inventory lookups in the tests go to the local game, so it is set before
        // the catalogue and its service come into use.
        QVSaveGame::setLocalSaveGame(m_game);
        // Registered before the catalogue is made, which is expected to carry the game's own data
        // service from the start.
        QVStoreCatalogueServices::registerServices();
        platform::Expected<platform::Value> records = platform::parseJSON(kDataServiceCatalogue);
        EXPECT_TRUE(records.hasValue());
        // Records that fail to parse are already a test failure, and a null value is passed on
        // instead of reading a missing result.
        m_store = LStore::initSingletonWithData(records ? *records : platform::Value());
    }
    ~Store_DataService() override
    {
        // The catalogue must go after each test, because making one while another exists fails an
        // assertion and the next fixture could not be built.
        LStore::purgeSharedStore();
        LAnalytics::resetSharedAnalytics();
        platform::OutsideAnalytics::reset();
        // Some tests set their own strings, which are shared by the process and would change the
        // titles other tests see.
        LStringTable::setSharedStrings({});
    }

    LStoreDataService& service() { return m_store->dataService(); }
    Ref<LStoreObject> object(const char* identifier) { return m_store->storeObjectForIdentifier(identifier); }
    static std::vector<platform::OutsideAnalytics::Parameters> gameTxEvents()
    {
        std::vector<platform::OutsideAnalytics::Parameters> events;
        for (const platform::OutsideAnalytics::Event& event : platform::OutsideAnalytics::recentEvents()) {
            // Other events may be recorded along the way, and they are left out so that the tests
            // can count and index the purchases alone.
            if (event.name == "GameTx.Buy")
                events.push_back(event.parameters);
        }
        return events;
    }

    Ref<QVSaveGame> m_game;
    Ref<LStore> m_store;
};

} // namespace

TEST_F(Store_DataService, TheSharedCatalogueIsMadeOnceWithTheGamesDataService)
{
    EXPECT_EQ(LStore::sharedStore(), m_store);
    EXPECT_TRUE(dynamic_cast<QVStoreDataService*>(&m_store->dataService()));
    // A second catalogue is refused, not swapped in, even when it would be empty.
    EXPECT_THROW(LStore::initSingletonWithData(platform::Value::array()), platform::AssertionFailedException);
    // Only the shared pointer is given up here, as the fixture still holds its own reference. The
    // destructor purges once more, so purging with nothing there has to be harmless.
    LStore::purgeSharedStore();
    EXPECT_FALSE(LStore::sharedStore());
}

TEST_F(Store_DataService, CategoriesMakeTheirDefinitionsClasses)
{
    // A null class marks a category that sells something other than a definition. The empty name
    // belongs with these.
    const std::map<std::string, const platform::Class*> expected = {
        { "housing", QVHousingDef::staticClass() },
        { "business", QVBusinessDef::staticClass() },
        { "pet", QVPetDef::staticClass() },
        { "town_decoration", QVTownDecorationDef::staticClass() },
        { "road", QVRoadDef::staticClass() },
        { "hurry", nullptr },
        { "expansion", nullptr },
        { "", nullptr },
    };
    for (const auto& [category, cls] : expected)
        EXPECT_EQ(service().classForCategoryName(category), cls) << category;
    // The catalogue makes the registered definition of the item's identifier.
    auto house = dynamicRefCast<LStoreItem>(object("house_cottage"));
    ASSERT_TRUE(house);
    // The item made is the registered definition itself, not a copy, so the two references are
    // compared directly.
    EXPECT_EQ(house->createGameItem(), Ref<platform::Object>(QVHousingDef::definition("house_cottage")));
    // The hurry category has no class, so there is nothing to make and the answer is null.
    EXPECT_FALSE(dynamicRefCast<LStoreItem>(object("hurry_small"))->createGameItem());
}

TEST_F(Store_DataService, CheckInItemsMakeAPackOfCheckInsAndABoostRewardHolder)
{
    // The title is a pattern: the item's amount_awarded of 3 replaces {amount} and gives "3
    // Check-ins". The strings are set before the title is asked for.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(
        platform::Value::dictionary({ { "store.checkInItemTitle", "{amount} Check-ins" } })));
    Ref<QVCheckInDef> pack
        = dynamicRefCast<QVCheckInDef>(dynamicRefCast<LStoreItem>(object("checkin_pack_3"))->createGameItem());
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->identifier(), "checkin_pack_3");
    EXPECT_EQ(pack->amountToAward(), 3);
    EXPECT_EQ(pack->storeDisplayName(), "3 Check-ins");

    // The boost item becomes a holder for a reward definition, found by the identifier in the
    // item's "reward" field.
    Ref<QVCheckInRewardDef> boost
        = dynamicRefCast<QVCheckInRewardDef>(dynamicRefCast<LStoreItem>(object("checkin_boost"))->createGameItem());
    ASSERT_TRUE(boost);
    ASSERT_TRUE(boost->rewardDef());
    EXPECT_EQ(boost->rewardDef()->definitionIdentifier(), "reward_boost");
}

TEST_F(Store_DataService, TheBoostedCheckInsItemIsAStoreItemOfItsCategory)
{
    // The item is asked for through the loaded check-in defaults, so a record of them has to
    // exist, even one with no fields of its own.
    loadDefinitions(R"([{"def_type": "CheckinDefaultDef", "def_identifier": "default"}])");
    struct Case {
        const char* catalogue;
        const char* picked; // empty: none
    };
    const Case cases[] = {
        { R"([{"class": "category", "identifier": "check_in_boost"},
              {"class": "item", "identifier": "boost_a", "categoryName": "check_in_boost"}])",
            "boost_a" },
        // A member that is not a store item is content gone wrong: none is picked.
        { R"([{"class": "category", "identifier": "check_in_boost"},
              {"class": "bundle", "identifier": "boost_bundle", "categoryName": "check_in_boost"}])",
            "" },
        { R"([{"class": "category", "identifier": "check_in_boost"}])", "" },
        { R"([])", "" },
    };
    for (const Case& row : cases) {
        // The fixture's catalogue has to be purged before each row's own can be made. From here on
        // m_store is the old catalogue, so the item is looked for through the definition and not
        // through m_store.
        LStore::purgeSharedStore();
        platform::Expected<platform::Value> records = platform::parseJSON(row.catalogue);
        ASSERT_TRUE(records) << row.catalogue;
        LStore::initSingletonWithData(*records);
        Ref<LStoreItem> item
            = dynamicRefCast<LStoreItem>(QVCheckinDefaultDef::loadedDefault()->checkInBoostStoreItem());
        // An empty string stands for no item, which works because no row has an item with an empty
        // identifier.
        EXPECT_EQ(item ? item->identifier() : std::string(), row.picked) << row.catalogue;
    }
}

TEST_F(Store_DataService, BalancesAreThePlayersTwoPurses)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    player->setSoftCash(500);
    player->setHardCash(10);
    // Marked clean after the setup, so that the dirty flag checked further down can only come from
    // the service's own write.
    player->markClean();
    EXPECT_EQ(service().balanceForCurrency("soft_currency"), 500);
    EXPECT_EQ(service().balanceForCurrency("hard_currency"), 10);
    // A currency that is neither purse reads as zero, and so does the empty name.
    EXPECT_EQ(service().balanceForCurrency("gems"), 0);
    EXPECT_EQ(service().balanceForCurrency(""), 0);

    // Five thousand million does not fit in 32 bits, where it would come back as 705032704, so
    // this also shows that the balance stays 64 bits wide all the way.
    service().setBalance_forCurrency(5000000000LL, "soft_currency");
    EXPECT_EQ(player->softCash(), 5000000000LL);
    EXPECT_TRUE(player->isDirty());
    // Writing to an unknown currency changes nothing. The hard purse is checked as well, since an
    // unknown name must not be taken to mean that one.
    service().setBalance_forCurrency(7, "gems");
    EXPECT_EQ(service().balanceForCurrency("gems"), 0);
    EXPECT_EQ(player->hardCash(), 10);
}

TEST_F(Store_DataService, OwnedCopiesPayForAPurchase)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    Ref<LStoreObject> house = object("house_cottage");
    EXPECT_EQ(service().countForPurchasedObject(*house), 0u);
    // With no copy owned there is nothing to use up, and the service says so with false.
    EXPECT_FALSE(service().purchaseInventoryObject(*house));

    // The same identifier added twice counts as two copies, not one.
    inventory->addStoreObject("house_cottage");
    inventory->addStoreObject("house_cottage");
    EXPECT_EQ(service().countForPurchasedObject(*house), 2u);
    EXPECT_TRUE(service().hasInventoryObject(*house));

    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // With an empty purse the house could not be paid for in cash, so a successful purchase proves
    // that an owned copy was used. One of the two copies is then left.
    player->setSoftCash(0);
    EXPECT_TRUE(house->purchaseWithContext(LStorePurchaseContext()));
    EXPECT_EQ(player->softCash(), 0);
    EXPECT_EQ(inventory->countForStoreObject("house_cottage"), 1u);
}

TEST_F(Store_DataService, ALockBoughtOpenIsRecordedWhereTheContextSays)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    Ref<LStoreObject> pet = object("pet_mo");
    // Enough for two unlocks at 20 each: the first leaves 30, which still covers the second.
    player->setHardCash(50);

    std::vector<std::string> recordedByContext;
    LStorePurchaseContext context(QVSaveGame::simplePetsDataSource());
    // With this callback set, the bought lock is handed to the context instead of the inventory.
    // The list is captured by reference and so is declared before the context that uses it.
    context.addStoreLock = [&](const std::string& lock) { recordedByContext.push_back(lock); };
    EXPECT_TRUE(pet->purchaseUnlockWithContext(context));
    EXPECT_EQ(recordedByContext, std::vector<std::string> { "lock_buyable" });
    // The lock is paid for but not in the inventory, which is also why the pet can be unlocked by
    // purchase a second time below.
    EXPECT_FALSE(inventory->hasStoreLock("lock_buyable"));
    EXPECT_EQ(player->hardCash(), 30);

    // This context has no callback of its own, so the lock is recorded in the player's inventory,
    // where the service then finds it.
    EXPECT_TRUE(pet->purchaseUnlockWithContext(LStorePurchaseContext(QVSaveGame::simplePetsDataSource())));
    EXPECT_TRUE(inventory->hasStoreLock("lock_buyable"));
    EXPECT_TRUE(service().hasLock("lock_buyable"));
    // Open through the recorded lock: nothing here raises the player's level to the 9 that the
    // lock asks for.
    EXPECT_TRUE(pet->isUnlockedWithContext(LStorePurchaseContext(QVSaveGame::simplePetsDataSource())));
}

TEST_F(Store_DataService, WhatWasBoughtWithRealMoneySellsForNothing)
{
    LDefinitionProxy<QVStoreDefaultDef> defaults = QVStoreDefaultDef::getDefault();
    // The app store identifier marks this pet as sold for real money, so its price of 3 hard
    // currency does not count. At the rate of one half it would otherwise bring 1.
    EXPECT_EQ(defaults->generateSellPrice(*object("pet_kiki")), 0);
    // An ordinary soft price: 200 at the rate of 0.5 gives 100.
    EXPECT_EQ(defaults->generateSellPrice(*object("pet_mo")), 100);
    // The promotion's expression takes 10 off the price of 50, and half of the remaining 40 is 20.
    // Selling at half the full price would give 25, more than is due for a house bought at a
    // discount.
    EXPECT_EQ(defaults->generateSellPrice(*object("house_cottage")), 20) << "at its promoted price, 40";
}

TEST_F(Store_DataService, PurchasesAreReportedToAnalytics)
{
    // The event carries the promotion's display name, not its identifier, so the name must be in
    // the string table before the purchase.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(
        platform::Value::dictionary({ { "promotion.promo_houses.display_name", "House Week" } })));
    QVPlayerModel::localPlayer()->setSoftCash(500);
    // A real purchase, which reports its success by itself. The two failures after it are reported
    // by calling the service directly, and the order of the three calls is the order of the events
    // checked below.
    ASSERT_TRUE(object("house_cottage")->purchaseWithContext(LStorePurchaseContext()));
    service().purchaseFailedFor_storeObject_error_context(
        *object("hurry_small"), platform::Error("test", 1), LStorePurchaseContext());
    service().unlockPurchaseFailedFor_storeObject_error_context(
        *object("pet_mo"), platform::Error("test", 1), LStorePurchaseContext());

    std::vector<platform::OutsideAnalytics::Parameters> events = gameTxEvents();
    // An assertion that stops the test, since the checks that follow index the events and would
    // run past the end if one were missing.
    ASSERT_EQ(events.size(), 3u);
    // A featured object under a promotion: its price now, the promotion's name, source "1".
    EXPECT_EQ(events[0].at("name"), "house_cottage");
    // The price the player paid, 50 less the promotion's 10, and not the catalogue's price.
    EXPECT_EQ(events[0].at("value"), "40");
    EXPECT_EQ(events[0].at("status"), "Success");
    EXPECT_EQ(events[0].at("type"), "House Week");
    EXPECT_EQ(events[0].at("ident"), "soft_currency");
    EXPECT_EQ(events[0].at("source"), "1");

    EXPECT_EQ(events[1].at("name"), "hurry_small");
    EXPECT_EQ(events[1].at("status"), "Fail");
    // Without a promotion the type is still sent, as an empty string. The item has no featured
    // index either, so its source is "0".
    EXPECT_EQ(events[1].at("type"), "");
    EXPECT_EQ(events[1].at("ident"), "hard_currency");
    EXPECT_EQ(events[1].at("source"), "0");

    // A lock that could not be bought open: named by the lock, at its unlock price.
    EXPECT_EQ(events[2].at("name"), "lock_buyable");
    // The 20 hard currency of the lock's unlockPrice, not the 200 soft currency that the pet
    // itself costs.
    EXPECT_EQ(events[2].at("value"), "20");
    EXPECT_EQ(events[2].at("status"), "Fail");
    EXPECT_EQ(events[2].at("ident"), "hard_currency");
    EXPECT_EQ(events[2].at("source"), "0");
}

// A pack's soft currency grows with the level's purchase rate (never below 1); its
// hard currency does not.
TEST_F(Store_DataService, APacksSoftCurrencyFollowsThePlayersPurchaseRate)
{
    // Clears what the fixture loaded, so the level curve below is the only one the rate can come
    // from.
    LGameDefinition::clearDefinitions();
    loadDefinitions(R"([{"def_type": "LevelCurveDef", "def_identifier": "default_level_curve", "level_entries": [
        {"xp_required": 0, "user_level": 1, "soft_currency_purchase_rate": 1.5},
        {"xp_required": 10, "user_level": 2, "soft_currency_purchase_rate": 0.5},
        {"xp_required": 20, "user_level": 3, "soft_currency_purchase_rate": 1.333}]}])");
    Ref<LStoreCurrencyPack> pack = m_store->currencyPacks().at(0);
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // Level 0 takes the first entry, so 1000 at 1.5 gives 1500. Level 1 has a rate of 0.5, which
    // is raised to 1 and gives 1000. Level 2 gives 1333. Level 7 lies beyond the list and gets the
    // plain 1000.
    const struct {
        int32_t level;
        int32_t soft;
    } cases[] = { { 0, 1500 }, { 1, 1000 }, { 2, 1333 }, { 7, 1000 } };
    for (const auto& c : cases) {
        player->setLevel(c.level);
        EXPECT_EQ(pack->softCurrencyForQVPlayer(*player), c.soft) << "level " << c.level;
        // Checked at each level, so that a rate applied to the hard currency by mistake would
        // show.
        EXPECT_EQ(pack->hardCurrencyForQVPlayer(*player), 3);
    }
}
