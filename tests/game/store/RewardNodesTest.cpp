/*
 * Checks the two kinds of reward node that give out store items: one draws a pet by weight from a
 * drop table, the other names a fixed item. The fixture sets up services, definitions, a small
 * catalogue and a new game, and each generated reward is then rolled against what the player owns
 * at that moment. The tests change the stable and the inventory between rolls to see which pets
 * drop out. They also follow a reward through its display line, its granting, and an archive and
 * restore.
 */
#include "StoreTestSupport.h"
#include "game/model/saved/ModelTestFixture.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/store/rewards/LCustomReward.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "game/store/rewards/LUIReward.h"
#include "game/store/rewards/QVRewardNodeDef.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"

#include <string>
#include <vector>

namespace {

// The catalogue's pet items make pet definitions, as the game's data service does.
class RewardNodesDataService : public StoreTestDataService {
public:
    // Answers for the "pet" category alone; other names go on to the base service.
    const platform::Class* classForCategoryName(const std::string& name) override
    {
        return name == "pet" ? QVPetDef::staticClass() : StoreTestDataService::classForCategoryName(name);
    }
};

// Pets pet_x (weight 1) and pet_z (weight 3) in the drop table "pet_drop", each sold
// by the catalogue, and pet_w sold but in no table; a new game in use.
class Store_RewardNodes : public ModelTestFixture {
protected:
    // Built from the ground up: services and store classes first, then definitions, then the
    // catalogue, and last the game, which is created with all of these in place.
    Store_RewardNodes()
    {
        QVStoreRewardServices::registerServices();
        QVDefinitions::resetLoadedLists();
        LStore::registerStoreClasses();
        QVStoreCatalogueServices::registerServices();
        loadStandardDefinitions();
        // Every node here has chance 100, so whether a node fires is not left to luck. An empty
        // result then means that the node found nothing to give.
        loadDefinitions(R"([
          {"def_type": "LRewardDefaultDef", "def_identifier": "default", "xp_icon": "Loot_XP"},
          {"def_type": "PetDef", "def_identifier": "pet_x", "drop_weight": {"pet_drop": 1}},
          {"def_type": "PetDef", "def_identifier": "pet_z", "drop_weight": {"pet_drop": 3}},
          {"def_type": "PetDef", "def_identifier": "pet_w"},
          {"def_type": "PetDef", "def_identifier": "pet_unsold", "drop_weight": {"unsold_drop": 1}},
          {"def_type": "LRewardDef", "def_identifier": "drop_unsold", "reward_node_defs": [
            {"type": "QVWeightedGameDefRewardNodeDef", "chance": 100, "game_def_type": "PetDef",
             "game_def_weight_type": "unsold_drop"}]},
          {"def_type": "LRewardDef", "def_identifier": "drop", "xp": {"value": 5}, "reward_node_defs": [
            {"type": "QVWeightedGameDefRewardNodeDef", "chance": 100, "icon": "Loot_Pet", "identifier": "pet_drop_node",
             "game_def_type": "PetDef", "game_def_weight_type": "pet_drop"}]},
          {"def_type": "LRewardDef", "def_identifier": "gift_w", "reward_node_defs": [
            {"type": "QVStoreItemRewardNodeDef", "chance": 100, "icon": "Loot_Gift", "identifier": "gift_node",
             "store_item_id": "pet_w"}]},
          {"def_type": "LRewardDef", "def_identifier": "gift_missing", "reward_node_defs": [
            {"type": "QVStoreItemRewardNodeDef", "chance": 100, "store_item_id": "no_such_item"}]}])");
        // The item names equal the names of the pet definitions. pet_unsold is left out on
        // purpose: it can be drawn from its table but has no item to grant.
        platform::Expected<platform::Value> store = platform::parseJSON(R"([
          {"class": "currency", "identifier": "hard_currency"},
          {"class": "category", "identifier": "pet"},
          {"class": "item", "identifier": "pet_x", "category_name": "pet", "price": {"value": 5, "currency": "hard_currency"}},
          {"class": "item", "identifier": "pet_z", "category_name": "pet", "price": {"value": 5, "currency": "hard_currency"}},
          {"class": "item", "identifier": "pet_w", "category_name": "pet", "price": {"value": 5, "currency": "hard_currency"}}])");
        LStore::initSingletonWithData_dataService(*store, makeRef<RewardNodesDataService>());
        game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
    }
    // The store and the definition lists are shared by the whole process, so they are dropped here
    // for the next test.
    ~Store_RewardNodes() override
    {
        LStore::purgeSharedStore();
        QVDefinitions::resetLoadedLists();
    }
    // Rolls the definition afresh on each call, so the same name can give another result once the
    // player owns more.
    static Ref<LReward> generate(const char* identifier)
    {
        return LRewardDef::definition(identifier)->generateNewQVRewardWithContext(platform::Value::dictionary());
    }
    // Puts a pet into the stable without a purchase. A failed ASSERT leaves only this helper; the
    // calling test goes on with its next line.
    void adopt(const char* identifier)
    {
        ASSERT_TRUE(game->stable()->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", identifier)));
    }

    Ref<QVSaveGame> game;
};

} // namespace

// A weighted node grants the store item of a pet drawn from its table; pets the
// player has are not drawn, and with every pet owned it adds nothing.
TEST_F(Store_RewardNodes, AWeightedNodeGrantsAPetItemTheStableDoesNotHave)
{
    // With pet_x owned, pet_z is the only candidate left. If pet_x could still be drawn, at weight
    // 1 against 3, ten rounds would miss it with a chance of 0.75 to the tenth, about 6 in 100.
    adopt("pet_x");
    for (int round = 0; round < 10; ++round) {
        Ref<LReward> reward = generate("drop");
        ASSERT_EQ(reward->customRewards().size(), 1u);
        const LCustomReward& custom = *reward->customRewards()[0];
        EXPECT_EQ(custom.type(), "QVWeightedGameDefRewardNodeDef");
        EXPECT_EQ(QVRewardNodeDef::identifierOfStoreItem(*custom.properties()["storeItem"].objectValue()), "pet_z");
    }
    Ref<LReward> reward = generate("drop");
    std::vector<Ref<LUIReward>> lines = reward->uiRewards();
    EXPECT_EQ(lines.size(), 1u) << "custom rewards give no line of the reward";
    // The one line above is the 5 experience. The pet's line has to be asked of the custom
    // reward's delegate, and it takes its icon from the node.
    std::vector<Ref<LUIReward>> petLine
        = reward->customRewards()[0]->delegate()->generateUIRewards(*reward->customRewards()[0]);
    ASSERT_EQ(petLine.size(), 1u);
    EXPECT_EQ(petLine[0]->text(), "1");
    EXPECT_EQ(petLine[0]->icon(), "Loot_Pet");

    // Granting pays the player and puts the pet item in the inventory, which the drop
    // table hears of.
    int64_t xp = game->player()->xp();
    platform::Value loot = reward->grantImmediateReward();
    // The experience comes first as a single piece, the pet second. The pet piece names the node
    // as its source, not the reward definition.
    ASSERT_EQ(loot.size(), 2u);
    EXPECT_EQ(loot[1]["store_item_id"].stringValue(), "pet_z");
    EXPECT_EQ(loot[1]["source"].stringValue(), "pet_drop_node");
    EXPECT_EQ(game->player()->xp(), xp + 5);
    // The granted pet waits in the inventory and is not yet in the stable. Holding the item is
    // enough to keep it out of the next draw.
    EXPECT_EQ(game->inventory()->countForStoreObject("pet_z"), 1u);
    EXPECT_TRUE(generate("drop")->customRewards().empty()) << "pet_x owned, pet_z held: nothing left";

    // Placed from the inventory, pet_z leaves it and lives in the stable: still not drawn.
    game->inventory()->removeStoreObject("pet_z");
    adopt("pet_z");
    // The inventory no longer holds pet_z, so it is the stable alone that keeps it out now.
    EXPECT_TRUE(generate("drop")->customRewards().empty()) << "every pet of the table is owned";
    // pet_unsold is not owned, so it can be drawn; the node adds nothing because no store item
    // answers to that name.
    EXPECT_TRUE(generate("drop_unsold")->customRewards().empty()) << "a drawn pet the catalogue does not sell";
}

TEST_F(Store_RewardNodes, AStoreItemNodeSkipsAPetThePlayerHasAndItemsTheCatalogueLacks)
{
    Ref<LReward> gift = generate("gift_w");
    ASSERT_EQ(gift->customRewards().size(), 1u);
    platform::Value loot = gift->getIsoLootObjects();
    // This definition carries no amounts, so the gift is the only piece, and its sprite is the
    // node's icon.
    ASSERT_EQ(loot.size(), 1u);
    EXPECT_EQ(loot[0]["store_item_id"].stringValue(), "pet_w");
    EXPECT_EQ(loot[0]["sprite"].stringValue(), "Loot_Gift");

    // Kept across a restart, it still names its item.
    Ref<LReward> restored = LReward::restoreFromArchive(gift->archive());
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->customRewards().size(), 1u);
    // The restored reward is asked for its loot again, which shows that the item survives the
    // archive and not just the number of custom rewards.
    EXPECT_EQ(restored->getIsoLootObjects()[0]["store_item_id"].stringValue(), "pet_w");

    adopt("pet_w");
    // In both cases a reward is still made. It has no custom rewards, so callers need not expect
    // null when a node finds nothing to give.
    EXPECT_TRUE(generate("gift_w")->customRewards().empty());
    EXPECT_TRUE(generate("gift_missing")->customRewards().empty());
}
