/*
 * Checks the store services that other game code obtains through the service registry. They take
 * no catalogue or player as arguments: prices come from the shared LStore, while locks and the
 * pets data come from the local save game. Both tests therefore start without that global state,
 * expect an empty answer, then set it up and ask the same service object again.
 */
#include "StoreTestSupport.h"

#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "platform/foundation/Services.h"

namespace {

// The promotion is active with no window or criteria: 120 * 2 / 3 gives 80. The expansion has no
// promotion and keeps its 9.
constexpr std::string_view kServicesRecords = R"([
  {"class": "currency", "identifier": "soft_currency", "is_default": 1},
  {"class": "currency", "identifier": "hard_currency"},
  {"class": "item", "identifier": "cottage", "price": {"value": 120, "currency": "soft_currency"}},
  {"class": "item", "identifier": "expansion_2", "price": {"value": 9, "currency": "hard_currency"}},
  {"class": "promotion", "identifier": "third_off", "item_ids": ["cottage"],
   "effect": {"key": "price", "expression": "price * 2 / 3"}}
])";

// Records the lock in the inventory in whichever form the inventory keeps its locks.
template <typename Inventory> void servicesOpenLock(Inventory& inventory, const std::string& lock)
{
    // The choice is made at compile time. Because the inventory's type is a template parameter,
    // the branch not taken is not instantiated, so it may call functions the type doesn't have.
    if constexpr (requires { inventory.addStoreLock(lock); })
        inventory.addStoreLock(lock);
    else
        inventory.keptRecord().set("locks", platform::Value::array({ platform::Value(lock) }));
}

} // namespace

class StoreServices : public StoreFixture {
protected:
    StoreServices() { QVStoreCatalogueServices::registerServices(); }
    // Runs before the base fixture's destructor and drops the global save game, so the next test
    // starts with none.
    ~StoreServices() override { QVSaveGame::setLocalSaveGame(nullptr); }
};

TEST_F(StoreServices, PricesComeFromTheSharedCatalogueWithPromotions)
{
    auto services = platform::Services::get<QVStoreServices>();
    EXPECT_FALSE(services->priceForStoreObject("cottage")); // no catalogue yet

    platform::Expected<platform::Value> records = platform::parseJSON(kServicesRecords);
    ASSERT_TRUE(records.hasValue());
    // The fixture's load() is not used here, since the service can only find the shared catalogue.
    LStore::initSingletonWithData_dataService(*records, m_service);
    std::optional<QVStorePrice> cottage = services->priceForStoreObject("cottage");
    ASSERT_TRUE(cottage);
    EXPECT_EQ(cottage->value, 80);
    EXPECT_EQ(cottage->currency, "soft_currency");
    std::optional<QVStorePrice> expansion = services->priceForStoreObject("expansion_2");
    ASSERT_TRUE(expansion);
    EXPECT_EQ(expansion->value, 9);
    EXPECT_EQ(expansion->currency, "hard_currency");
    EXPECT_FALSE(services->priceForStoreObject("no_such_object"));

    // One shared catalogue; after a purge there is none.
    EXPECT_THROW(LStore::initSingletonWithData_dataService(*records, m_service), platform::AssertionFailedException);
    LStore::purgeSharedStore();
    EXPECT_FALSE(services->priceForStoreObject("cottage"));
}

TEST_F(StoreServices, LocksAndPetsDataSourceComeFromTheLocalSaveGame)
{
    auto services = platform::Services::get<QVStoreServices>();
    EXPECT_FALSE(services->hasStoreLock("pet_lock")); // no saved game

    Ref<QVSaveGame> game = QVSaveGame::initWithPlayerId(7);
    Ref<QVPlayerModel> player = makeRef<QVPlayerModel>();
    player->setLevel(4);
    game->setGameModel_forKey(player, "player");
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::createDefaultInventory();
    game->setGameModel_forKey(inventory, "inventory");
    QVSaveGame::setLocalSaveGame(game);
    EXPECT_FALSE(services->hasStoreLock("pet_lock"));
    servicesOpenLock(*inventory, "pet_lock");
    EXPECT_TRUE(services->hasStoreLock("pet_lock"));
    EXPECT_FALSE(services->hasStoreLock("other_lock"));

    EXPECT_EQ(services->simplePetsDataSource(), QVSaveGame::simplePetsDataSource());
    // The level was set to 4 above and is given out as player_level 5, one higher.
    EXPECT_EQ(services->simplePetsDataSource()["player_level"].intValue(), 5);
}
