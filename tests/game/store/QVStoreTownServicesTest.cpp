// The store's answers to the town's models, with the real catalogue of the sample
// store data: sell prices, the default houses, expansion clearings, the partner pet's
// lock and pets put back in the inventory.

#include "StoreGameFixture.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"

#include <string>
#include <vector>

namespace {

// Lookups shared by the tests below. They read the game's shared objects and keep nothing
// themselves, so a test that asks about the town first calls newStoreGame().
class Store_TownServices : public StoreGameFixture {
protected:
    // Gives a reference by type and name. The name need not belong to a loaded definition: the
    // sell price test passes "no_such_house" through here and still gets an object it can hand on.
    static Ref<LGameDefinitionProtocol> townDef(const char* type, const char* identifier)
    {
        return LGameDefinitionProxy::proxyForType_andIdentifier(type, identifier);
    }
    // Walks the local town and returns the first building made from the given definition, or null
    // when there is none. Callers check for null with ASSERT_TRUE before they read a price.
    static Ref<QVBuildingModel> townBuildingOf(const std::string& identifier)
    {
        for (const Ref<QVBuildingModel>& building : QVTownModel::localTown()->buildings()) {
            // The reference is tested first, so a building without a definition is passed over
            // instead of being dereferenced.
            if (building->buildingDefReference()
                && building->buildingDefReference()->definitionIdentifier() == identifier)
                return building;
        }
        return nullptr;
    }
};

} // namespace

// A new town's buildings and its starting pet's house carry the store's sell prices.
TEST_F(Store_TownServices, ANewTownIsPricedByTheStoreAndItsPetGetsADefaultHouse)
{
    newStoreGame();
    // The starting pet is the stable's first, and its house is found through the pet's id, not
    // through a place in the building list.
    Ref<QVPetModel> pip = QVPetStableModel::localPetStable()->pets().at(0);
    Ref<QVHousingModel> house = QVTownModel::localTown()->getHouseForPetId(pip->petId());
    ASSERT_TRUE(house);
    EXPECT_EQ(house->buildingDefReference()->definitionIdentifier(), "house_cottage");
    EXPECT_EQ(house->softCurrencySellPrice(), 50) << "100 soft at the soft rate 0.5";
    EXPECT_TRUE(house->isStandardHouse());

    ASSERT_TRUE(townBuildingOf("deco_tree"));
    EXPECT_EQ(townBuildingOf("deco_tree")->softCurrencySellPrice(), 10) << "20 soft at 0.5";
    ASSERT_TRUE(townBuildingOf("road_dirt"));
    EXPECT_EQ(townBuildingOf("road_dirt")->softCurrencySellPrice(), 2) << "5 soft at 0.5, truncated";
    ASSERT_TRUE(townBuildingOf("landmark_airport"));
    EXPECT_EQ(townBuildingOf("landmark_airport")->softCurrencySellPrice(), 0) << "not sold in the store";

    Ref<QVTownServices> services = QVTownServices::shared();
    EXPECT_TRUE(services->isDefaultHousingDef(*townDef("HousingDef", "house_cottage")));
    EXPECT_FALSE(services->isDefaultHousingDef(*townDef("HousingDef", "house_pip_dream")));
    std::vector<std::string> defaults;
    // The list holds plain objects. Casting to a reference throws std::bad_cast for an entry of
    // another type, so a wrong entry fails the test instead of being skipped.
    for (const Ref<platform::Object>& made : QVStoreCategoryDef::getAllDefaultHousingDefs())
        defaults.push_back(dynamic_cast<LGameDefinitionProtocol&>(*made).definitionIdentifier());
    EXPECT_EQ(defaults, std::vector<std::string> { "house_cottage" });
    ASSERT_TRUE(services->pickRandomHouse());
    // An exact name can be expected of a random pick because the sample data has one default
    // house. A second default would make this line fail on some runs.
    EXPECT_EQ(services->pickRandomHouse()->definitionIdentifier(), "house_cottage");
}

TEST_F(Store_TownServices, AHouseBoughtPlacedAndSoldPaysItsSellPrice)
{
    newStoreGame();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // The checks compare with this balance, so they do not depend on how much soft cash a new game
    // starts with.
    int64_t start = player->softCash();

    auto item = dynamicRefCast<LStoreItem>(LStore::sharedStore()->storeObjectForIdentifier("house_cottage"));
    ASSERT_TRUE(item);
    // The purchase itself takes the 100 soft and hands back the definition that was bought. Making
    // the building, pricing it and placing it are the steps that follow here.
    Ref<LGameDefinition> bought = dynamicRefCast<LGameDefinition>(
        item->purchaseWithContext(LStorePurchaseContext(QVSaveGame::simplePetsDataSource())));
    ASSERT_TRUE(bought);
    EXPECT_EQ(player->softCash(), start - 100);

    Ref<QVBuildingModel> house = QVBuildingModel::createForBuildingDef(bought);
    // The price is stored on the building. The sale further down pays this stored number and does
    // not ask the store again.
    house->setSoftCurrencySellPrice(QVTownServices::shared()->sellPriceForBuildingDef(*bought));
    house->setGridLocation(4, 4);
    QVTownModel::localTown()->addBuildingToCity(*house);

    // Selling, as the edit mode does it.
    house->cleanupOnSale();
    // The payment is a step of its own, separate from the removal. The house cost 100 and pays 100
    // x 0.5 = 50, so the round trip leaves the player 50 short of the start.
    player->modifySoftCash(house->softCurrencySellPrice());
    QVTownModel::localTown()->removeBuildingFromCity(*house);
    EXPECT_EQ(player->softCash(), start - 100 + 50);
    // The local reference still holds the house after the town has let it go, so its id can be
    // read for the lookup.
    EXPECT_FALSE(QVTownModel::localTown()->buildingForId(house->buildingId()));
}

// The sell rule on the sample catalogue's objects: soft and hard prices at their
// rates, promotions included, truncated.
TEST_F(Store_TownServices, SellPricesFollowTheCurrentPriceAndItsCurrency)
{
    // The fountain shows that the current price counts: 6 x 0.25 = 1.5 gives 1, while the full
    // price of 8 would give 2. For pet_mo, 15 x 0.25 = 3.75 gives 3, which rounding to nearest
    // would turn into 4.
    const struct {
        const char* identifier;
        int32_t expected;
    } cases[] = {
        { "biz_bakery", 150 }, // 300 soft at 0.5
        { "pet_mo", 3 }, // 15 hard at 0.25, truncated
        { "deco_fountain", 1 }, // 8 hard, 6 in the sale, at 0.25
        { "cost_dream_house", 25 }, // 50 soft at 0.5
    };
    // The clock is set before a price is read, because the fountain's result depends on the sale
    // running at that moment.
    LSynchronizedDate::sharedDate().synchronizeWithTimestamp(1800000000); // 2027: the sale is on
    LDefinitionProxy<QVStoreDefaultDef> defaults = QVStoreDefaultDef::getDefault();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        Ref<LStoreObject> object = LStore::sharedStore()->storeObjectForIdentifier(c.identifier);
        // A missing object ends the whole test here, not just this round; the trace above names
        // the case that was reached.
        ASSERT_TRUE(object);
        EXPECT_EQ(defaults->generateSellPrice(*object), c.expected);
    }
    // The same rule reached from a building definition instead of a store object. A definition the
    // catalogue does not know is worth 0 and raises no error.
    EXPECT_EQ(QVTownServices::shared()->sellPriceForBuildingDef(*townDef("BusinessDef", "biz_bakery")), 150);
    EXPECT_EQ(QVTownServices::shared()->sellPriceForBuildingDef(*townDef("HousingDef", "no_such_house")), 0);
}

TEST_F(Store_TownServices, ExpansionClearingsArePricedAndLockedByTheStore)
{
    newStoreGame();
    Ref<QVTownServices> services = QVTownServices::shared();
    EXPECT_EQ(services->upgradeCostForStoreObject("clear_expansion_1"), 500);
    EXPECT_EQ(services->upgradeCostForStoreObject("clear_expansion_2"), 1500);
    // An unknown clearing costs 0, so the cost alone does not tell a free object from a missing
    // one.
    EXPECT_EQ(services->upgradeCostForStoreObject("no_such_clearing"), 0);

    // Locked until the player shows level 2.
    EXPECT_FALSE(services->isStoreObjectUnlocked("clear_expansion_1"));
    // The model counts levels from zero: 1 here is the level 2 that the player sees. The second
    // clearing asks for more and stays locked.
    QVPlayerModel::localPlayer()->setLevel(1);
    EXPECT_TRUE(services->isStoreObjectUnlocked("clear_expansion_1"));
    EXPECT_FALSE(services->isStoreObjectUnlocked("clear_expansion_2"));
    // A name the catalogue lacks counts as locked, unlike a known object without a lock, which
    // counts as open.
    EXPECT_FALSE(services->isStoreObjectUnlocked("no_such_clearing"));
    EXPECT_TRUE(services->isStoreObjectUnlocked("house_cottage")) << "no lock";
}

TEST_F(Store_TownServices, APartnerPetsLockIsOpenedInTheInventory)
{
    newStoreGame();
    Ref<QVTownServices> services = QVTownServices::shared();
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    EXPECT_FALSE(services->isStoreObjectUnlocked("pet_kiki"));

    // The result says whether the object has a lock, not whether this call changed anything, so
    // the repeated call below is true as well.
    EXPECT_TRUE(services->unlockStoreObjectLock("pet_kiki"));
    // The inventory keeps the lock under the lock's own name, "level_3", and not under the pet's.
    EXPECT_TRUE(inventory->hasStoreLock("level_3"));
    EXPECT_TRUE(services->isStoreObjectUnlocked("pet_kiki")) << "the opened lock holds at level 1";
    EXPECT_TRUE(services->unlockStoreObjectLock("pet_kiki")) << "already open: still a lock";
    // Opening the lock twice leaves one entry: the second call adds no duplicate.
    EXPECT_EQ(inventory->storeLocks().size(), 1u);

    EXPECT_FALSE(services->unlockStoreObjectLock("pet_mo")) << "no lock";
    EXPECT_FALSE(services->unlockStoreObjectLock("no_such_pet"));
}

// A pet sent away goes back into the inventory, from where it is placed again free.
TEST_F(Store_TownServices, APetSentAwayIsOwnedAgainAndPlacedFree)
{
    newStoreGame();
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    Ref<QVPetModel> mo = stable->addNewPet(townDef("PetDef", "pet_mo"));
    ASSERT_TRUE(mo);
    // Mo was added straight to the stable, without a purchase, and still comes back as one owned
    // copy: what counts is that the store sells the pet.
    stable->destroyPet(*mo);
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    EXPECT_EQ(inventory->countForStoreObject("pet_mo"), 1u);

    // The starting pet is not sold in the store: it is not kept.
    stable->destroyPet(*stable->pets().at(0));
    EXPECT_EQ(inventory->countForStoreObject("pet_pip"), 0u);

    // Mo costs 15 gems; the player has fewer, and the owned copy pays.
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    player->setHardCash(2);
    Ref<LStoreObject> item = LStore::sharedStore()->storeObjectForIdentifier("pet_mo");
    EXPECT_TRUE(item->purchaseWithContext(LStorePurchaseContext(QVSaveGame::simplePetsDataSource())));
    // With 2 gems against a price of 15, the purchase can only succeed through the owned copy. The
    // gems stay as they were and the count falls from 1 to 0.
    EXPECT_EQ(player->hardCash(), 2);
    EXPECT_EQ(inventory->countForStoreObject("pet_mo"), 0u);
}
