/*
 * Checks how reward definitions become amounts, loot pieces and payments. The usual path is to
 * load definitions from JSON, generate a reward from one of them with a context dictionary, and
 * then read its amounts, its display lines or its pieces. Tests that pay a player or read the
 * player in an expression first make a saved game and set it as the local one. Loading a
 * definition again under the same name replaces the earlier one, which several tests rely on to
 * vary a case.
 */
#include "game/model/saved/ModelTestFixture.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/rewards/LCustomReward.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "game/store/rewards/LRewardNodeDef.h"
#include "game/store/rewards/LUIReward.h"
#include "game/store/rewards/QVDelightRewardDef.h"
#include "game/store/services/QVStoreRewardServices.h"

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Counts how often each node of this test class applied, by its "identifier".
std::map<std::string, int>& rewardsTestApplications()
{
    // The map lives as long as the process, so counts would run on from test to test if the
    // fixture did not clear it.
    static std::map<std::string, int> applied;
    return applied;
}

// A node that leaves the reward untouched and only records that it was applied, so a test can see
// which nodes of a tree fired.
class RewardsTestCountingNode : public LRewardNodeDef {
public:
    // This string has to match the "type" written in the JSON below. The static form and the
    // virtual one share it, so the two cannot drift apart.
    static const std::string& staticNodeType()
    {
        static const std::string type = "RewardsTestCountingNode";
        return type;
    }
    std::string nodeType() const override { return staticNodeType(); }
    void applyReward_withContext(LReward&, const platform::Value&) override
    {
        // The entry appears with the first application. A node that did not fire has no key at
        // all, not a key with 0, and the test of chances compares the whole map on that basis.
        ++rewardsTestApplications()[properties()["identifier"].stringValue()];
    }
};

class Store_Rewards : public ModelTestFixture {
protected:
    Store_Rewards()
    {
        QVStoreRewardServices::registerServices();
        LRewardNodeDef::registerRewardNodeClass<RewardsTestCountingNode>();
        rewardsTestApplications().clear();
        // The default record names the icons and the fallback that other tests expect. reward_all
        // has every kind of amount, split into 2, 3 and 1 pieces, and reward_fifth computes its
        // amount from the reward it is added to.
        loadDefinitions(R"([
          {"def_type": "LRewardDefaultDef", "def_identifier": "default", "xp_icon": "Loot_XP",
           "soft_currency_icon": "Loot_Coin", "hard_currency_icon": "Loot_Gem", "fallback_reward_def": "reward_fallback"},
          {"def_type": "LRewardDef", "def_identifier": "reward_fallback", "xp": {"value": 1}},
          {"def_type": "LRewardDef", "def_identifier": "reward_soft_100", "soft_currency": {"value": 100}},
          {"def_type": "LRewardDef", "def_identifier": "reward_soft_20", "soft_currency": {"value": 20}},
          {"def_type": "LRewardDef", "def_identifier": "reward_fifth", "soft_currency": {"value": 1,
           "value_expression": "reward.softCurrency / 5"}},
          {"def_type": "LRewardDef", "def_identifier": "reward_all", "xp": {"value": 7, "units": 2},
           "soft_currency": {"value": 100, "units": 3}, "hard_currency": {"value": 2}}
        ])");
    }
    // A definition that is not found is recorded as a failure and gives null, so the message names
    // the identifier before a caller uses the result.
    static Ref<LReward> generate(const char* identifier, const platform::Value& context = platform::Value::dictionary())
    {
        Ref<LRewardDef> definition = LRewardDef::definition(identifier);
        EXPECT_TRUE(definition) << identifier;
        return definition ? definition->generateNewQVRewardWithContext(context) : nullptr;
    }
    // Collects the amounts of one kind in the order of the loot. A kind without pieces gives an
    // empty list.
    static std::vector<uint32_t> pieces(const LReward& reward, const char* kind)
    {
        std::vector<uint32_t> amounts;
        platform::Value loot = reward.getIsoLootObjects();
        for (const platform::Value& piece : loot.arrayItems())
            if (piece["kind"].stringValue() == kind)
                amounts.push_back(piece["amount"].unsignedIntValue());
        return amounts;
    }
};

} // namespace

// Amounts and pieces from a value record, with expressions over the caller's
// context and the record's own number.
TEST_F(Store_Rewards, ValueRecordsGiveAmountsAndPiecesInTheirContext)
{
    struct Case {
        const char* record;
        uint32_t xp;
        std::vector<uint32_t> pieces;
    };
    // Pieces are the whole quotient, and the last one takes the rest: 50 in 4 gives 12, 12, 12 and
    // 14. An amount of 0 has no pieces whatever its units, a negative result becomes 0, and an
    // expression that cannot be read leaves the plain value. In the last case the missing units
    // read as 0, so 0 + 4 gives 4 pieces of 9: 2, 2, 2 and 3.
    const Case cases[] = {
        { R"({"value": 50})", 50, { 50 } },
        { R"({"value": 50, "units": 4})", 50, { 12, 12, 12, 14 } },
        { R"({"value": 100, "units": 3})", 100, { 33, 33, 34 } },
        { R"({"value": 0, "units": 5})", 0, {} },
        { R"({"value": 50, "value_expression": "value / 4"})", 13, { 13 } }, // 12.5 rounds away from zero
        { R"({"value": 50, "value_expression": "0 - 3"})", 0, {} },
        { R"({"value": 50, "value_expression": "(("})", 50, { 50 } },
        { R"({"value": 5, "value_expression": "level_up_to_level * value"})", 20, { 20 } },
        { R"({"value": 9, "units_expression": "units + level_up_to_level"})", 9, { 2, 2, 2, 3 } },
    };
    for (const Case& c : cases) {
        // Each round loads its record under the same name, so "case" means the record of the
        // current round.
        loadDefinitions(
            std::string(R"([{"def_type": "LRewardDef", "def_identifier": "case", "xp": )") + c.record + "}]");
        // Every case gets level 4 in its context; records that do not mention it are unaffected.
        Ref<LReward> reward = generate("case", platform::Value::dictionary({ { "level_up_to_level", 4 } }));
        ASSERT_TRUE(reward);
        EXPECT_EQ(reward->xp(), c.xp) << c.record;
        EXPECT_EQ(pieces(*reward, "xp"), c.pieces) << c.record;
        EXPECT_EQ(reward->softCurrency(), 0u) << "no record, no amount";
        // A kind without a record has 0 units, while a record that gives no units still counts as
        // one piece.
        EXPECT_EQ(reward->unitsForType(LReward::kSoftCurrency), 0u);
    }
}

// The game's context holds the saved game's models: expressions read the player.
TEST_F(Store_Rewards, TheGameContextHoldsTheSavedGamesModels)
{
    loadStandardDefinitions();
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    // The expression below finds its player through the local saved game, so this has to come
    // before the reward is generated.
    QVSaveGame::setLocalSaveGame(game);
    game->player()->setSoftCash(640);
    loadDefinitions(R"([{"def_type": "LRewardDef", "def_identifier": "tenth", "hard_currency": {"value": 1,
        "value_expression": "player.softCash / 10 + value"}}])");
    // 640 / 10 + 1 = 65. The caller passes an empty context, so the player comes from the game's
    // own entries.
    EXPECT_EQ(generate("tenth")->hardCurrency(), 65u);
    platform::Value context = LRewardDef::gameContext(platform::Value::dictionary({ { "pet", "pip" } }));
    for (const char* key : { "player", "stable", "town", "inventory", "trainStation", "appStore" })
        EXPECT_TRUE(context[key].isObject()) << key;
    EXPECT_EQ(context["pet"].stringValue(), "pip") << "the caller's entries stay";
}

TEST_F(Store_Rewards, ABonusDefinitionAddsIntoTheRewardAndShowsAsTheBonusPart)
{
    Ref<LReward> reward = generate("reward_soft_100");
    Ref<QVRewardServices> services = platform::Services::get<QVRewardServices>();
    // The final argument marks the amount as a bonus. The given reward is changed in place, and no
    // new one is made.
    services->addReward(*LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", "reward_soft_20"), *reward,
        platform::Value::dictionary(), true);
    EXPECT_EQ(reward->softCurrency(), 120u);
    // The total of 120 includes the bonus, which is also kept apart as 20. The display line
    // subtracts it again to show "100 (+20)".
    EXPECT_EQ(reward->bonusValueForType(LReward::kSoftCurrency), 20u);
    EXPECT_EQ(reward->unitsForType(LReward::kSoftCurrency), 1u) << "no units given: still one piece";
    EXPECT_EQ(services->softCurrency(*reward), 120);
    std::vector<Ref<LUIReward>> lines = reward->uiRewards();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->text(), "100 (+20)");
    EXPECT_EQ(generate("reward_soft_20")->uiRewards()[0]->text(), "20");

    // A bonus reads the reward it adds to.
    services->addReward(*LRewardDef::definition("reward_fifth"), *reward, platform::Value::dictionary(), true);
    // The expression sees the reward as it stands, first bonus included: 120 / 5 = 24, so the
    // total becomes 144 and the bonus 20 + 24 = 44.
    EXPECT_EQ(reward->softCurrency(), 144u);
    EXPECT_EQ(reward->uiRewards()[0]->text(), "100 (+44)");
}

TEST_F(Store_Rewards, DisplayLinesAreTheKindsWithAnAmountInKindOrder)
{
    Ref<LReward> all = generate("reward_all");
    std::vector<Ref<LUIReward>> lines = all->uiRewards();
    // The order is experience, soft, hard. These are kinds 0 to 2, so the 3 and -1 asked for below
    // lie just outside and give an empty icon and 0 instead of failing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->icon(), "Loot_XP");
    EXPECT_EQ(lines[0]->value(), 7u);
    EXPECT_EQ(lines[1]->icon(), "Loot_Coin");
    EXPECT_EQ(lines[1]->value(), 100u);
    EXPECT_EQ(lines[2]->icon(), "Loot_Gem");
    EXPECT_EQ(lines[2]->value(), 2u);
    EXPECT_EQ(all->iconForType(3), "");
    EXPECT_EQ(all->valueForType(-1), 0u);

    std::vector<Ref<LUIReward>> softOnly = generate("reward_soft_100")->uiRewards();
    ASSERT_EQ(softOnly.size(), 1u);
    // Kinds without an amount are left out, so a line's index is not its kind: the coin stands
    // first here and second above.
    EXPECT_EQ(softOnly[0]->icon(), "Loot_Coin");
    // Each amount is written with its bonus in brackets and its number of pieces after the slash.
    // The hard amount gives no units and shows 1.
    EXPECT_EQ(all->description(), "LReward: 7 (+0)/2 xp, 100 (+0)/3 soft, 2 (+0)/1 hard, []");
}

TEST_F(Store_Rewards, GrantingPaysThePlayerEachPieceOnce)
{
    loadStandardDefinitions();
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    QVPlayerModel& player = *game->player();
    // The balances are read before granting, so the checks measure only what the reward paid.
    int64_t soft = player.softCash();
    int64_t hard = player.hardCash();
    int64_t xp = player.xp();

    platform::Value loot = platform::Services::get<QVRewardServices>()->grantImmediateReward(*generate("reward_all"));
    // The 6 pieces are 2 of experience, 3 soft and 1 hard. Each is paid once, so the soft pieces
    // 33, 33 and 34 add up to exactly 100.
    EXPECT_EQ(loot.size(), 2u + 3u + 1u);
    EXPECT_EQ(player.softCash(), soft + 100);
    EXPECT_EQ(player.hardCash(), hard + 2);
    EXPECT_EQ(player.xp(), xp + 7);
    EXPECT_EQ(player.level(), 0) << "7 experience is short of the next level";
    // Pieces of a plain amount name the reward definition as their source. Index 5 is the last
    // piece, the hard one.
    EXPECT_EQ(loot[0]["source"].stringValue(), "reward_all");
    EXPECT_EQ(loot[5]["sprite"].stringValue(), "Loot_Gem");
}

TEST_F(Store_Rewards, PayingAPlayerAtTheTopOfTheRangeSaturatesInsteadOfWrapping)
{
    loadStandardDefinitions();
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    QVPlayerModel& player = *game->player();
    constexpr int64_t top = std::numeric_limits<int64_t>::max();
    // Each balance has less room than the reward pays: 50 for 100, 1 for 2, and 3 for 7. The soft
    // cash fits its first piece of 33 and reaches the limit with the second, so the limit has to
    // hold for every piece and not only for the sum.
    player.setSoftCash(top - 50);
    player.setHardCash(top - 1);
    player.setXp(top - 3);
    platform::Services::get<QVRewardServices>()->grantImmediateReward(*generate("reward_all"));
    EXPECT_EQ(player.softCash(), top);
    EXPECT_EQ(player.hardCash(), top);
    EXPECT_EQ(player.xp(), top);
    // A single piece credited directly, with an amount too large for a signed 32-bit number. The
    // balance is already at the limit and has to stay there.
    LReward::creditLootPiece(platform::Value::dictionary({ { "kind", "soft_currency" }, { "amount", 4000000000u } }));
    EXPECT_EQ(player.softCash(), top);
}

TEST_F(Store_Rewards, NodesFireByChanceAndOnlyFiredNodesRollTheirChildren)
{
    // The first node gives no chance and so does not fire, and its child is not rolled although it
    // has chance 100. The unknown type under "always" is left out without disturbing the child
    // beside it.
    loadDefinitions(R"([{"def_type": "LRewardDef", "def_identifier": "nodes", "reward_node_defs": [
        {"type": "RewardsTestCountingNode", "identifier": "never", "child_node_defs": [
            {"type": "RewardsTestCountingNode", "identifier": "never_child", "chance": 100}]},
        {"type": "RewardsTestCountingNode", "identifier": "always", "chance": 100, "child_node_defs": [
            {"type": "RewardsTestCountingNode", "identifier": "always_child", "chance": 100},
            {"type": "NoSuchNode", "chance": 100}]},
        {"type": "RewardsTestCountingNode", "identifier": "zero", "chance": 0}]}])");
    // One round could come out right by luck; twenty rounds also show that chance 100 fires every
    // time.
    for (int round = 0; round < 20; ++round)
        generate("nodes");
    std::map<std::string, int> expected { { "always", 20 }, { "always_child", 20 } };
    // Comparing the whole map also proves that "never", "never_child" and "zero" were not applied
    // once, since they would have added keys.
    EXPECT_EQ(rewardsTestApplications(), expected);
}

TEST_F(Store_Rewards, AMissingRewardResolvesToTheFallback)
{
    Ref<QVRewardServices> services = platform::Services::get<QVRewardServices>();
    // The reference itself exists although no definition has this name; what it stands for is
    // settled when it is used.
    Ref<platform::Object> missing = LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", "gone");
    // A missing reward still counts as valid while a fallback is configured. The same question
    // about a missing pet is answered with false.
    EXPECT_TRUE(services->isValidRewardDef(missing));
    Ref<LReward> reward = dynamicRefCast<LReward>(services->generateNewReward(*missing, platform::Value::dictionary()));
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->masterIdentifier(), "reward_fallback");
    EXPECT_FALSE(services->isValidRewardDef(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "gone")));

    // Loads the default record again without a fallback, so this part has to stay last. Now the
    // plain lookup gives null and the proxy throws.
    loadDefinitions(R"([{"def_type": "LRewardDefaultDef", "def_identifier": "default"}])");
    EXPECT_FALSE(LRewardDef::definition("gone"));
    EXPECT_THROW(LRewardDef::proxyWithIdentifier("gone"), std::exception) << "NIL REWARD DEF!";
}

TEST_F(Store_Rewards, DelightAmountsPickRewardsByQuarter)
{
    loadDefinitions(R"([
      {"def_type": "LRewardDef", "def_identifier": "d1"}, {"def_type": "LRewardDef", "def_identifier": "d2"},
      {"def_type": "LRewardDef", "def_identifier": "d3"}, {"def_type": "LRewardDef", "def_identifier": "d4"},
      {"def_type": "DelightRewardDef", "def_identifier": "four", "rewards": ["d1", "d2", "d3", "d4"]},
      {"def_type": "DelightRewardDef", "def_identifier": "two", "rewards": ["d1", "d2"]}])");
    struct Case {
        float amount;
        const char* four;
        const char* two;
    };
    // The results fit rounding to a whole number and then counting full steps of 25: 24.5 becomes
    // 25 and earns the first reward, 24.4 earns none, and 74.5 becomes 75 and earns the third.
    // Beyond the end of the list the last reward stays, so 500 gives d4, and the list of two gives
    // d2 from 60 on. The steps do not stretch to the length of the list.
    const Case cases[] = { { 24.4f, nullptr, nullptr }, { 24.5f, "d1", "d1" }, { 60, "d2", "d2" },
        { 74.5f, "d3", "d2" }, { 99.5f, "d4", "d2" }, { 500, "d4", "d2" }, { -3, nullptr, nullptr } };
    Ref<QVDelightRewardDef> four = QVDelightRewardDef::definition("four");
    Ref<QVDelightRewardDef> two = QVDelightRewardDef::definition("two");
    ASSERT_TRUE(four && two);
    for (const Case& c : cases) {
        Ref<LRewardDef> a = four->getRewardForDelightAmount(c.amount);
        Ref<LRewardDef> b = two->getRewardForDelightAmount(c.amount);
        // Null is turned into "none" on both sides, so a case without a reward is compared like
        // the others and reads clearly when it fails.
        EXPECT_EQ(a ? a->definitionIdentifier() : "none", c.four ? c.four : "none") << c.amount;
        EXPECT_EQ(b ? b->definitionIdentifier() : "none", c.two ? c.two : "none") << c.amount;
    }
}

// Reward definitions come from a download: damaged ones are refused, not fatal.
TEST_F(Store_Rewards, DamagedRewardDefinitionsAreRefused)
{
    struct Case {
        const char* fields;
        bool loads;
    };
    // The cases with false each spoil one field, and the whole definition is refused: a wrong
    // type, a negative amount, a fraction, or 4294967296, which is one more than 32 bits hold.
    // Faulty entries inside the node list cost only themselves, and a description of the wrong
    // type does not stop the load.
    const Case cases[] = {
        { R"("xp": "50")", false },
        { R"("xp": {"value": -1})", false },
        { R"("xp": {"value": 4294967296})", false },
        { R"("soft_currency": {"value": 1.5})", false },
        { R"("hard_currency": {"units": "3"})", false },
        { R"("xp": {"value_expression": 12})", false },
        { R"("reward_node_defs": {"type": "RewardsTestCountingNode"})", false },
        { R"("xp": {"value": 4294967295}, "reward_node_defs": [7, {"type": "Unknown"},
            {"type": "RewardsTestCountingNode", "chance": "often"}])",
            true },
        { R"("description": 5)", true },
    };
    for (const Case& c : cases) {
        // Cleared in each round, so a "damaged" definition from an earlier case cannot be found in
        // place of one that was refused.
        LGameDefinition::clearDefinitions();
        loadDefinitions(std::string(R"([{"def_type": "LRewardDef", "def_identifier": "damaged", )") + c.fields + "}]");
        Ref<LRewardDef> loaded = LRewardDef::definitionOf<LRewardDef>("damaged");
        EXPECT_EQ(static_cast<bool>(loaded), c.loads) << c.fields;
        if (loaded) {
            EXPECT_TRUE(loaded->rewardNodeDefs().empty()) << "nodes that cannot be made are left out";
        }
    }
    loadDefinitions(R"([{"def_type": "LRewardDef", "def_identifier": "most", "xp": {"value": 4294967295},
        "reward_node_defs": []}])");
    Ref<LReward> reward = generate("most");
    // Adds the largest amount a second time to a reward that already holds it. Plain 32-bit
    // addition would wrap to 4294967294.
    LRewardDef::definition("most")->generateReward_withContext_bonus(*reward, platform::Value::dictionary(), false);
    EXPECT_EQ(reward->xp(), 4294967295u) << "amounts stop at the 32-bit range instead of wrapping";
}
