/*
 * Checks the weighted tables from which random drops are drawn, and how they follow what the
 * player owns. Definitions carrying a drop_weight fill one table per definition type and weight
 * name when they are loaded. A draw maps a roll onto the running total of the weights. For pets
 * the draw uses a second set of weights, in which owned or held pets count as 0. Events from the
 * stable and the inventory change that set, so the order in which games are made current, events
 * sent and rolls drawn matters throughout.
 */
#include "game/model/saved/ModelTestFixture.h"

#include "base/core/LPersistableObjectLoader.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVDropWeightSystem.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVRewardServices.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// The store's answer for the inventory event: the event's object names a pet.
class DropWeightsPetStoreObject : public platform::Object {
public:
    explicit DropWeightsPetStoreObject(std::string identifier)
        : identifier(std::move(identifier))
    {
    }
    std::string identifier;
};

// Turns the object carried by an inventory event into the definition it stands for, so the weight
// tables can tell which pet the event concerns. Objects of another class give null.
class DropWeightsRewardServices : public QVRewardServices {
public:
    Ref<LGameDefinitionProtocol> gameDefinitionOfStoreObject(platform::Object& storeObject) override
    {
        auto* pet = dynamic_cast<DropWeightsPetStoreObject*>(&storeObject);
        return pet ? LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", pet->identifier) : nullptr;
    }
};

class Definitions_DropWeights : public ModelTestFixture {
protected:
    // The loaded lists are cleared before loading as well as in the destructor, so entries from
    // another test cannot change the totals. The standard definitions come first because a default
    // saved game is built on top of them in these tests.
    Definitions_DropWeights()
    {
        QVDefinitions::resetLoadedLists();
        loadStandardDefinitions();
        loadDefinitions(R"([
          {"def_type": "PetDef", "def_identifier": "pet_x", "drop_weight": {"pet_drop": 1}},
          {"def_type": "PetDef", "def_identifier": "pet_y", "drop_weight": {"pet_drop": 0}},
          {"def_type": "PetDef", "def_identifier": "pet_z", "drop_weight": {"pet_drop": 3}},
          {"def_type": "HousingDef", "def_identifier": "hut", "drop_weight": {"pet_drop": 2}}])");
        platform::Services::set<QVRewardServices>(makeRef<DropWeightsRewardServices>());
    }
    ~Definitions_DropWeights() override { QVDefinitions::resetLoadedLists(); }

    // The entry may be null when no weight of that name was loaded, which is why some tests assert
    // on it before dereferencing.
    static Ref<QVDropWeightEntry> pets() { return QVDropWeightSystem::entryForType_weightType("PetDef", "pet_drop"); }
    // Draws once for each roll from 0 up to, but not including, rolls. A table that yields nothing
    // shows up as "none", so the list keeps one element per roll.
    static std::vector<std::string> drawsForRolls(QVDropWeightEntry& table, uint32_t rolls)
    {
        std::vector<std::string> drawn;
        for (uint32_t roll = 0; roll < rolls; ++roll)
            drawn.push_back(table.weightedChoiceForRoll(roll).value_or("none"));
        return drawn;
    }
    // The game is made the local one before it is finalized, because the weights in use follow the
    // game currently played.
    static Ref<QVSaveGame> newGame()
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
        return game;
    }
    static Ref<QVPetModel> adopt(QVSaveGame& game, const char* identifier)
    {
        return game.stable()->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", identifier));
    }
};

} // namespace

TEST_F(Definitions_DropWeights, RollsPickByWeightInTableOrderPerDefinitionType)
{
    ASSERT_TRUE(pets());
    EXPECT_EQ(pets()->identifiers(), (std::vector<std::string> { "pet_x", "pet_y", "pet_z" }));
    EXPECT_EQ(pets()->recordedWeights(), (std::vector<int32_t> { 1, 0, 3 })) << "weight 0 recorded, never drawn";
    // The total is 4 and the roll is taken modulo that total. Roll 0 falls to pet_x, rolls 1 to 3
    // to pet_z, and roll 4 wraps round to pet_x. With weight 0, pet_y covers no roll at all.
    EXPECT_EQ(drawsForRolls(*pets(), 5), (std::vector<std::string> { "pet_x", "pet_z", "pet_z", "pet_z", "pet_x" }));
    Ref<QVDropWeightEntry> houses = QVDropWeightSystem::entryForType_weightType("HousingDef", "pet_drop");
    ASSERT_TRUE(houses);
    EXPECT_EQ(drawsForRolls(*houses, 2), (std::vector<std::string> { "hut", "hut" })) << "a table per type";

    Ref<LGameDefinitionProxy> drawn = QVDropWeightSystem::randomProxy_type("PetDef", "pet_drop");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->definitionType(), "PetDef");
    // An unknown weight name, or a type with no entries under a known name, gives null instead of
    // some other table's item.
    EXPECT_FALSE(QVDropWeightSystem::randomProxy_type("PetDef", "no_such_weight"));
    EXPECT_FALSE(QVDropWeightSystem::randomProxy_type("BusinessDef", "pet_drop"));
}

// Pets are unique: one the player has, or holds unplaced, is not dropped again, and
// comes back once it is gone. Houses are not unique.
TEST_F(Definitions_DropWeights, PetsThePlayerHasOrHoldsAreNotDrawn)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> x = adopt(*game, "pet_x");
    ASSERT_TRUE(x);
    EXPECT_EQ(pets()->weightInUse("pet_x"), 0);
    // Owning pet_x takes its 1 out of the total of 4, so the remaining rolls 0 to 2 all land on
    // pet_z.
    EXPECT_EQ(pets()->totalInUse(), 3);
    EXPECT_EQ(drawsForRolls(*pets(), 3), (std::vector<std::string> { "pet_z", "pet_z", "pet_z" }));

    // A copy of pet_z held in the inventory.
    platform::Expected<platform::Value> record
        = platform::parseJSON(R"({"__class__": "QVPlayerInventoryModel", "objects": {"pet_z": 1}})");
    ASSERT_TRUE(record.hasValue());
    Ref<QVPlayerInventoryModel> holding
        = LPersistableObjectLoader::load(*record).value().objectAs<QVPlayerInventoryModel>();
    ASSERT_TRUE(holding);
    game->setGameModel_forKey(holding, "inventory");
    // The event names pet_z, and the fixture's reward services translate it into the matching
    // definition. Its 3 then leaves the total, bringing it from 3 to 0.
    QVGameNotifications::notifyInventoryCountChanged(makeRef<DropWeightsPetStoreObject>("pet_z"));
    EXPECT_EQ(pets()->totalInUse(), 0);
    EXPECT_FALSE(QVDropWeightSystem::randomProxy_type("PetDef", "pet_drop")) << "every pet is owned";

    // Emptying the inventory and repeating the event gives pet_z its 3 back, and destroying the
    // pet in the stable gives pet_x its 1, which makes 4 again.
    game->setGameModel_forKey(QVPlayerInventoryModel::createDefaultInventory(), "inventory");
    QVGameNotifications::notifyInventoryCountChanged(makeRef<DropWeightsPetStoreObject>("pet_z"));
    game->stable()->destroyPet(*x);
    EXPECT_EQ(pets()->totalInUse(), 4) << "both back";

    Ref<QVDropWeightEntry> houses = QVDropWeightSystem::entryForType_weightType("HousingDef", "pet_drop");
    // For a type that is not unique, a draw uses the recorded weights directly and leaves no
    // separate set in use behind.
    houses->weightedChoiceForRoll(0);
    EXPECT_FALSE(houses->hasActiveWeights());
}

// Weights made before a saved game was loaded follow the loaded stable.
TEST_F(Definitions_DropWeights, AStableRecountedAfterALoadRenewsTheWeights)
{
    Ref<QVSaveGame> first = newGame();
    // The first draw creates the weights in use. Nothing is owned yet, so roll 0 still gives
    // pet_x.
    EXPECT_EQ(pets()->weightedChoiceForRoll(0), "pet_x");
    ASSERT_TRUE(pets()->hasActiveWeights());

    Ref<QVSaveGame> loaded = QVSaveGame::createDefaultSaveGameForPlayer(43);
    ASSERT_TRUE(adopt(*loaded, "pet_x")) << "told while the first game is in use";
    // The pet was adopted in a game that is not the local one, so the weights of the running game
    // must stay as they are.
    EXPECT_EQ(pets()->weightInUse("pet_x"), 1);
    QVSaveGame::setLocalSaveGame(loaded);
    // Recounting the stable discards the weights in use. They have to be checked before the next
    // draw, since that draw builds them again, now with pet_x at 0 and roll 0 falling to pet_z.
    loaded->stable()->generatePetCounts();
    EXPECT_FALSE(pets()->hasActiveWeights()) << "made again at the next draw";
    EXPECT_EQ(pets()->weightedChoiceForRoll(0), "pet_z");
    EXPECT_EQ(pets()->weightInUse("pet_x"), 0);
}

// The total must fit a signed 32-bit number, at most 2147483647. After pet_big it is 4 +
// 2147483000 = 2147483004, leaving room for 643, so pet_over is refused. The weight of pet_wrapped
// is 2^32 + 1; cut to 32 bits it would be 1 and seem to fit, so it has to be judged at full width.
TEST_F(Definitions_DropWeights, WeightsThatWouldCarryATableTotalPast32BitsAreLeftOut)
{
    // pet_x 1, pet_y 0 and pet_z 3 are in the table already.
    loadDefinitions(R"([
      {"def_type": "PetDef", "def_identifier": "pet_big", "drop_weight": {"pet_drop": 2147483000}},
      {"def_type": "PetDef", "def_identifier": "pet_over", "drop_weight": {"pet_drop": 2000000000}},
      {"def_type": "PetDef", "def_identifier": "pet_wrapped", "drop_weight": {"pet_drop": 4294967297}}])");
    ASSERT_TRUE(pets());
    EXPECT_EQ(pets()->identifiers(), (std::vector<std::string> { "pet_x", "pet_y", "pet_z", "pet_big" }));
    EXPECT_EQ(pets()->recordedTotal(), 2147483004);
    // The largest roll leaves 4294967295 - 2 * 2147483004 = 1287, which lies in pet_big's range
    // starting at 4. Read as a signed number the roll would be negative.
    EXPECT_EQ(pets()->weightedChoiceForRoll(4294967295u), std::optional<std::string>("pet_big"));
    // The roll lies two past the total and so counts as 2, inside pet_z's range of 1 to 3.
    EXPECT_EQ(pets()->weightedChoiceForRoll(2147483004u + 2u), std::optional<std::string>("pet_z"));
}
