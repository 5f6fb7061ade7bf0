/*
 * Plays short episodes of a town through its saved models: a new town, a pet moving in,
 * businesses, a plot cleared, dreams and products. Each test begins with newGame, and those that
 * wait for a task start the shared timer and then let time pass with runFor. Results are read from
 * the models, from the order of posted events, and from services and log reporters that record
 * what reached them. Those recorders hang on shared objects, so each test takes its own out, or
 * puts a plain one in its place, before it ends.
 */
#include "TownModelsFixture.h"

#include "support/LogLines.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LLogger.h"

#include "game/model/analytics/QVStableFiguresServices.h"
#include "game/model/analytics/QVTownFiguresServices.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVTownExpansion.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every game event of the given names, in order, as "name" or "name:subject".
class EventTrace {
public:
    // All names feed one list, so the order between different events can be compared, not only the
    // order within one name.
    explicit EventTrace(std::vector<std::string> names)
    {
        for (const std::string& name : names) {
            // The block holds this, so a trace must stay where it was built while it is
            // registered. It copies name, because the loop's string is gone once the constructor
            // returns.
            m_tokens.push_back(platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
                name, nullptr, [this, name](platform::Notification&) { events.push_back(name); }));
        }
    }
    ~EventTrace()
    {
        // Without this the center would still call blocks that write into a destroyed trace.
        for (const Ref<platform::Object>& token : m_tokens)
            platform::NotificationCenter::defaultCenter().removeObserver(*token);
    }
    int count(const std::string& name) const { return int(std::count(events.begin(), events.end(), name)); }
    std::vector<std::string> events;

private:
    // The handles the center gave out, kept because removal needs them.
    std::vector<Ref<platform::Object>> m_tokens;
};

class Model_TownModels : public TownModelsFixture { };

// "category/action/name/value" of every model analytics event.
class AnalyticsLines : public QVModelAnalyticsServices {
public:
    void recordAnalyticsEvent(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value) override
    {
        // A missing name or value becomes "-", so each part keeps its place in the line, as in
        // "BizOwnder/Change/biz_bakery/-".
        lines.push_back(category + "/" + action + "/" + name.value_or("-") + "/" + value.value_or("-"));
    }
    // The full form adds "/status".
    void recordAnalyticsEventFields(
        const std::string& category, const std::string& action, const QVAnalyticsEventFields& fields) override
    {
        // Five parts where the short form has four, so a compared line also shows which of the two
        // calls was made.
        lines.push_back(category + "/" + action + "/" + fields.name.value_or("-") + "/" + fields.value.value_or("-")
            + "/" + fields.status.value_or("-"));
    }
    std::vector<std::string> lines;
};

template <typename T> Ref<T> firstOf(QVTownModel& town)
{
    std::vector<Ref<T>> all = town.getAllBuildingsOfClass<T>();
    return all.empty() ? nullptr : all.front();
}

} // namespace

TEST_F(Model_TownModels, ANewTownIsLaidOutWithItsBuildingsPlotsAndStartingPet)
{
    Ref<QVSaveGame> game = newGame();
    QVTownModel& town = *game->town();
    EXPECT_EQ(town.townId(), 1000);
    // 6 default buildings, 5 plots, then the starting pet's house: ids 1 to 12.
    ASSERT_EQ(town.buildings().size(), 12u);
    EXPECT_EQ(town.buildings().front()->buildingId(), 1);
    EXPECT_EQ(town.nextBuildingId(), 13);
    EXPECT_EQ(town.gridWidth(), 30);
    EXPECT_EQ(town.numberOfExistingExpansions(), 5);
    EXPECT_EQ(town.buildings()[0]->gridOrientation(), QVBuildingModel::kOrientationRight) << "the airport faces right";
    EXPECT_EQ(town.buildings()[1]->gridOrientation(), QVBuildingModel::kOrientationLeft);
    // Every starting building stands on the land the player starts with: on a plot not yet
    // cleared, the plot (nearer the viewer) takes every tap on it, so the train station
    // there opened the plot's purchase instead of the trains.
    for (const Ref<QVBuildingModel>& building : town.buildings()) {
        Ref<QVBuildingDef> def = building->buildingDef();
        // Plots are what the others are checked against, and a building without a skin has no size
        // to check.
        if (dynamic_cast<QVTownExpansion*>(building.get()) || !def || !def->skinDef())
            continue;
        const platform::Point at = building->gridLocation();
        // The longer side is used both ways, so the check holds whichever way the building faces:
        // a 2 by 3 skin is tested as 3 by 3.
        const float side = float(std::max(def->skinDef()->isoWidth(), def->skinDef()->isoHeight()));
        for (const Ref<QVBuildingModel>& other : town.buildings()) {
            auto* plot = dynamic_cast<QVTownExpansion*>(other.get());
            if (!plot)
                continue;
            const platform::Point corner = plot->gridLocation();
            const float size = float(plot->size());
            // Strict comparisons let edges touch: a building at 2 with side 2 ends at 4, and
            // against a plot starting at 4 the test 4 < 4 fails, so there is no overlap.
            const bool overlaps
                = at.x < corner.x + size && corner.x < at.x + side && at.y < corner.y + size && corner.y < at.y + side;
            EXPECT_FALSE(overlaps) << def->definitionIdentifier() << " at " << at.x << "," << at.y
                                   << " stands on the plot at " << corner.x << "," << corner.y;
        }
    }

    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    ASSERT_TRUE(pip);
    Ref<QVHousingModel> house = town.getHouseForPetId(pip->petId());
    ASSERT_TRUE(house);
    EXPECT_EQ(pip->homeBuildingId(), house->buildingId());
    EXPECT_TRUE(pip->finishedMovingIn());
    EXPECT_EQ(house->gridOrientation(), QVBuildingModel::kOrientationLeft) << "starting houses turn the other way";
    // One dream of a house and one of a business; the partner pet is not counted as a dream.
    ASSERT_EQ(pip->totalDreamCount(), 2);
    EXPECT_EQ(game->stable()->petCounts().at("pet_pip"), 1);

    // The session figures count this town and stable.
    QVTownFiguresServices::BuildingCounts counts = platform::Services::get<QVTownFiguresServices>()->buildingCounts();
    EXPECT_EQ(counts.housing, 1);
    EXPECT_EQ(counts.decorations, 1);
    EXPECT_EQ(counts.businesses, 0);
    EXPECT_EQ(platform::Services::get<QVStableFiguresServices>()->petCount(), 1);
}

TEST_F(Model_TownModels, ABoughtPetMovesIntoTheHouseBuiltForIt)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    // Created after newGame, so the events of laying out the starting town are not in the list.
    EventTrace trace({ "qv_build_building", "qv_pet_acquired", "qv_building_added" });
    Ref<QVPetModel> mo = game->stable()->addNewPet(def("PetDef", "pet_mo"));
    ASSERT_TRUE(mo);
    EXPECT_FALSE(game->stable()->addNewPet(def("PetDef", "pet_mo"))) << "one pet per definition";
    Ref<QVHousingModel> house = dynamicRefCast<QVHousingModel>(place("HousingDef", "house_cottage", 2, 2));
    // The owner is set before construction starts, because the task is chosen by it: with mo as
    // owner the house gets build_pet_house.
    house->setOwner(mo->petId());
    house->startConstructionTask();
    ASSERT_TRUE(house->activeTask());
    EXPECT_EQ(house->activeTask()->taskDefReference()->definitionIdentifier(), "build_pet_house")
        << "the pet's own construction task";
    EXPECT_TRUE(mo->houseBeingBuilt());
    EXPECT_EQ(house->currentSpriteKey(), house->buildingDef()->getSpriteKey(true));

    runFor(25); // the task pays nothing in the sample pack: it completes by itself
    EXPECT_FALSE(house->activeTask());
    // A finished house does not finish the move-in. The pet stays in this state, and the house
    // keeps its surprise skin, until informMoveInComplete is called.
    EXPECT_EQ(mo->moveInState(), QVPetModel::kMovingIn);
    EXPECT_EQ(mo->homeBuildingId(), house->buildingId());
    ASSERT_TRUE(house->skinOverride()) << "the surprise skin until the pet is in";
    mo->informMoveInComplete();
    EXPECT_FALSE(house->skinOverride());
    EXPECT_TRUE(mo->finishedMovingIn());
    EXPECT_TRUE(mo->petDefStats()->hasGrantedMoveInReward());
    // Comparing the whole list checks that each event came once. The pet counts as acquired only
    // after its house, although addNewPet was called first.
    EXPECT_EQ(trace.events, (std::vector<std::string> { "qv_building_added", "qv_build_building", "qv_pet_acquired" }));
}

// A saved town may have lost the house a pet is moving into: the move-in completes with
// a log line instead of stopping the game.
TEST_F(Model_TownModels, APetWhoseHouseIsGoneStillFinishesMovingIn)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> mo = game->stable()->addNewPet(def("PetDef", "pet_mo"));
    ASSERT_TRUE(mo);
    // No house was placed for mo, which gives the same state as a save that lost it.
    ASSERT_FALSE(mo->getHomeBuilding());
    testsupport::LogLines log;
    // Removed by the same name below, before log goes out of scope. No ASSERT stands in between,
    // since a failing one would return early and leave the reporter registered.
    LLogger::sharedLogger().addReporter_withName(log, "move-in-test");
    mo->informMoveInComplete();
    LLogger::sharedLogger().removeReporterNamed("move-in-test");
    EXPECT_TRUE(mo->finishedMovingIn());
    // The reward is marked as granted even with no house, so the missing building does not hold
    // back the rest of the move-in.
    EXPECT_TRUE(mo->petDefStats()->hasGrantedMoveInReward());
    EXPECT_TRUE(log.mentions("moved in, but its house is not in the town"));
}

TEST_F(Model_TownModels, ABusinessProducesOnlyWithAnOwnerAndAPetRunsOneBusiness)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    Ref<QVBusinessModel> first = dynamicRefCast<QVBusinessModel>(place("BusinessDef", "biz_bakery", 2, 2));
    // Its construction is never started, so unlike the first it can take an owner at once.
    Ref<QVBusinessModel> second = dynamicRefCast<QVBusinessModel>(place("BusinessDef", "biz_bakery", 6, 2));
    first->startConstructionTask();
    EXPECT_EQ(first->isoAccessoryToDisplay(), QVBuildingModel::kAccessoryInProgress);
    // An owner offered during construction is dropped, not remembered: after the build the bakery
    // still has none, and pip has to be assigned again.
    first->assignOwner(pip);
    EXPECT_FALSE(first->hasOwner()) << "no owner while it is being built";
    runFor(50);
    EXPECT_FALSE(first->activeTask()) << "built, and no product without an owner";
    EXPECT_EQ(first->isoAccessoryToDisplay(), QVBuildingModel::kAccessoryNoOwner);

    first->assignOwner(pip);
    EXPECT_EQ(pip->businessBuildingId(), first->buildingId());
    ASSERT_TRUE(first->activeTask());
    EXPECT_EQ(first->activeTask()->taskDefReference()->definitionIdentifier(), "product_bakery");
    // Dream types are single bits, so a type also serves as a mask: 1 is the house dream, 2 the
    // business dream, 128 the delight dream.
    ASSERT_EQ(pip->getDreamsForMask(2).size(), 1u);
    EXPECT_TRUE(pip->getDreamsForMask(2).front()->awaitingCollection()) << "pip runs its dream business";

    Ref<AnalyticsLines> analytics = makeRef<AnalyticsLines>();
    // Installed only now, so pip's assignment to the first bakery is not among the lines.
    platform::Services::set<QVModelAnalyticsServices>(analytics);
    second->assignOwner(pip);
    second->assignOwner(pip);
    platform::Services::remove<QVModelAnalyticsServices>();
    EXPECT_EQ(analytics->lines,
        (std::vector<std::string> { "BizOwnder/Add/biz_bakery/pet_pip", "BizOwnder/Change/biz_bakery/-" }))
        << "the second gains pip, then the first loses it; assigning again records nothing";
    // The link is kept on both sides. Pip has room for one business id, so moving to the second
    // bakery must also clear the first one's owner and stop its product.
    EXPECT_FALSE(first->hasOwner());
    EXPECT_FALSE(first->activeTask()) << "the first business lost its running product";
    EXPECT_EQ(second->ownerId(), pip->petId());
    EXPECT_EQ(pip->businessBuildingId(), second->buildingId());
    EXPECT_EQ(first->isoAccessoryToDisplay(), QVBuildingModel::kAccessoryNoOwner);
}

// The neighbours a clearing reveals are found through the town's world (the town tests);
// without a town on screen there is none, and the plot's removal is all that happens.
TEST_F(Model_TownModels, ClearingAnExpansionPlotRemovesIt)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    QVTownModel& town = *game->town();
    Ref<QVTownExpansion> east;
    Ref<QVTownExpansion> corner;
    // The plots are picked by definition, so the test does not depend on their order in the town.
    for (const Ref<QVTownExpansion>& plot : town.getAllBuildingsOfClass<QVTownExpansion>()) {
        std::string identifier = plot->buildingDefReference()->definitionIdentifier();
        if (identifier == "exp_east_2")
            east = plot;
        if (identifier == "exp_corner")
            corner = plot;
    }
    ASSERT_TRUE(east && corner);
    EXPECT_TRUE(east->isForSale());
    // A plot can be in the town and still not be offered; the corner one starts out that way.
    EXPECT_FALSE(corner->visibleExpansion());
    EXPECT_EQ(east->getUpgradeStoreObjectIdentifier(), "clear_expansion_1");
    EventTrace trace({ "qv_expansion_cleared", "qv_building_removed" });

    // Starts the clearing directly, with no purchase, so no coins are involved.
    east->beginUpgrade();
    ASSERT_TRUE(east->activeTask());
    EXPECT_FALSE(east->isForSale());
    EXPECT_EQ(east->currentAttachmentPrefixes().front(), "Bulldozer");
    // A clearing under way already counts: with none started the first expansion_data entry
    // applies, with one running the second.
    EXPECT_EQ(east->getUpgradeStoreObjectIdentifier(), "clear_expansion_2") << "the next plot costs the next clearing";
    runFor(65);
    // The plot leaves the town before the cleared event is posted, so whoever handles that event
    // no longer finds it there.
    EXPECT_EQ(trace.events, (std::vector<std::string> { "qv_building_removed", "qv_expansion_cleared" }));
    // One of the five starting plots is gone: 5 - 1 = 4 are left and 1 is counted as cleared.
    EXPECT_EQ(town.numberOfExistingExpansions(), 4);
    EXPECT_EQ(town.numberOfClearedExpansions(), 1);
    EXPECT_FALSE(corner->visibleExpansion()) << "no world to find the cleared plot's neighbours in";
}

TEST_F(Model_TownModels, ADreamProgressesToCollectedAndPaysTheRewardItShowedOnce)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    Ref<QVHousingModel> house = game->town()->getHouseForPetId(pip->petId());
    // Mask 1 selects the dream of a house, which the upgrade below fulfils.
    Ref<QVDreamModel> dream = pip->getDreamsForMask(1).front();
    ASSERT_TRUE(dream->isActive());
    ASSERT_TRUE(house->canUpgradeToDreamHouse());
    house->upgradeToDreamHouse();
    EXPECT_FALSE(house->canUpgradeToDreamHouse()) << "not while its task runs";
    EXPECT_FALSE(pip->hasDreamHouse()) << "not while it is being built";
    runFor(65);
    EXPECT_TRUE(pip->hasDreamHouse());
    // Nobody tells the dream about the house: the finished upgrade alone moves it from active to
    // awaiting collection.
    ASSERT_TRUE(dream->awaitingCollection());

    Ref<platform::Object> shown = dream->displayReward();
    ASSERT_TRUE(shown);
    // The first call generates the reward and the dream keeps it, so the player is paid what the
    // picture promised.
    EXPECT_EQ(dream->displayReward(), shown) << "shown again, not generated again";
    Ref<platform::Object> paid = dream->collectDream();
    EXPECT_EQ(paid, shown) << "the reward paid is the one shown";
    // One entry, with the number of the reward shown: nothing was granted at display time, and no
    // second reward was generated for the payment.
    EXPECT_EQ(rewards->granted, (std::vector<int> { static_cast<NumberedReward&>(*shown).number }));
    EXPECT_TRUE(dream->isComplete());
    // A second collection returns null and grants nothing, so callers must expect an empty result.
    EXPECT_FALSE(dream->collectDream()) << "collected once";

    // Selling the house sends pip away; placed again in a new dream house, the dream
    // does not pay a second time.
    house->cleanupOnSale();
    game->town()->removeBuildingFromCity(*house);
    EXPECT_FALSE(game->stable()->petForPetDefIdentifier("pet_pip"));
    // Pip goes back to the inventory under its own identifier, so the player can place it again.
    EXPECT_EQ(services->inventory, (std::vector<std::string> { "pet_pip" }));
    EXPECT_TRUE(dream->isComplete()) << "a paid dream stays paid";
    // Allowed because the earlier pip has left the stable; while a pet is there, a second of its
    // definition is refused.
    Ref<QVPetModel> again = game->stable()->addNewPet(def("PetDef", "pet_pip"));
    Ref<QVHousingModel> rebuilt = dynamicRefCast<QVHousingModel>(place("HousingDef", "house_pip_dream", 3, 3));
    rebuilt->setOwner(again->petId());
    rebuilt->startConstructionTask();
    runFor(65);
    again->informMoveInComplete();
    // This dream was never collected on the new pip, so its state comes from what was kept of the
    // earlier one.
    EXPECT_TRUE(again->getDreamsForMask(1).front()->isComplete());
    // Still the single grant from before the sale: moving into a dream house again adds none.
    EXPECT_EQ(rewards->granted.size(), 1u);
}

// The hammer sounds when a construction starts; a product starting is silent. (No sound
// file is in the test's resource cache: the request for it shows in the log.)
TEST_F(Model_TownModels, AConstructionStartingSoundsTheHammerAndAProductDoesNot)
{
    // Reset before and after, so neither an earlier test's sounds nor this one's carry over.
    LAudioSystem::resetSharedSystem();
    testsupport::LogLines log;
    LLogger::sharedLogger().addReporter_withName(log, "hammer-test");
    Ref<QVSaveGame> game = newGame();
    startTimer();
    Ref<QVBusinessModel> bakery = dynamicRefCast<QVBusinessModel>(place("BusinessDef", "biz_bakery", 2, 2));
    // Drops what starting the game and placing the bakery logged, so the check below covers the
    // product alone.
    log.lines.clear();
    bakery->assignOwner(game->stable()->petForPetDefIdentifier("pet_pip"));
    EXPECT_TRUE(bakery->activeTask()) << "a product started";
    // Checked before the house starts building: the lines pile up, and the hammer's request would
    // hide a wrong one from the product.
    EXPECT_FALSE(log.mentions("audio/Hammer.caf"));

    Ref<QVHousingModel> house = dynamicRefCast<QVHousingModel>(place("HousingDef", "house_cottage", 6, 2));
    house->startConstructionTask();
    EXPECT_TRUE(house->isUnderConstruction());
    EXPECT_TRUE(log.mentions("audio/Hammer.caf"));
    LLogger::sharedLogger().removeReporterNamed("hammer-test");
    LAudioSystem::resetSharedSystem();
}

// The pet book's picture of a dream: the definition's, and for a delight dream (whose
// definition has none) the pet's head icon, asked without an error.
TEST_F(Model_TownModels, ADelightDreamShowsThePetsHeadIcon)
{
    struct NamedAssets final : QVImageGeneratorServices {
        Ref<platform::Image> assetImageNamed(const std::string& name) override
        {
            // Keeps each name in order, so a repeated request would show as a second entry.
            asked.push_back(name);
            // One opaque white pixel of four bytes: enough for the dream to get a picture,
            // whatever name it asks for.
            return makeRef<platform::Image>(1, 1, std::vector<uint8_t>(4, 255));
        }
        std::vector<std::string> asked;
    };
    auto assets = makeRef<NamedAssets>();
    // In place before newGame, so the single name expected below also shows that starting the game
    // and adding the pet ask for no picture.
    platform::Services::set<QVImageGeneratorServices>(assets);
    testsupport::LogLines log;
    LLogger::sharedLogger().addReporter_withName(log, "dream-picture-test");
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> kiki = game->stable()->addNewPet(def("PetDef", "pet_kiki"));
    std::vector<Ref<QVDreamModel>> delight = kiki ? kiki->getDreamsForMask(128) : std::vector<Ref<QVDreamModel>> {};
    // EXPECT with a guard, not ASSERT: an early return would leave the reporter and the recording
    // service in place for later tests.
    EXPECT_EQ(delight.size(), 1u);
    if (!delight.empty())
        EXPECT_TRUE(delight.front()->dreamGoalImage());
    EXPECT_EQ(assets->asked, (std::vector<std::string> { "head_kiki" }));
    EXPECT_FALSE(log.mentions("dreamGoalImage"));
    LLogger::sharedLogger().removeReporterNamed("dream-picture-test");
    // A plain service is put back rather than none, so later code that looks it up still finds
    // one.
    platform::Services::set<QVImageGeneratorServices>(makeRef<QVImageGeneratorServices>());
}

// A delight names the pet's wish; a pet's fulfilled dreams name its partner pet.
TEST_F(Model_TownModels, DelightAndFulfilledDreamsRecordTheWishAndThePartner)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    Ref<AnalyticsLines> analytics = makeRef<AnalyticsLines>();
    platform::Services::set<QVModelAnalyticsServices>(analytics);
    // Set before the delight occurs, because the event reports the wish current at that moment:
    // house_cottage is the value in its line.
    pip->setCurrentDelightTarget(LGameDefinition::definition_withType("house_cottage", "HousingDef"));
    pip->delightEventOccurred();
    for (const Ref<QVDreamModel>& dream : pip->getAllDreams())
        dream->setDreamState(QVDreamModel::kComplete);
    pip->unlockDreamReward();
    platform::Services::remove<QVModelAnalyticsServices>();
    // Mo is not in the stable here, so the partner is named from pip's definition and need not be
    // owned.
    EXPECT_EQ(analytics->lines,
        (std::vector<std::string> { "Pet/DelightOccur/pet_pip/house_cottage", "Dream/Fulfilled/pet_pip/-/pet_mo" }));
}

// The pet book's groups of dreams and the partner pet: pip dreams of a house and a
// business and of mo as a partner; mo's other dreams leave out its vacation.
TEST_F(Model_TownModels, DreamGroupsAndThePartnerPet)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    ASSERT_TRUE(pip->dreamHouseDreamModel());
    EXPECT_EQ(pip->dreamHouseDreamModel()->dreamType(), 1u);
    ASSERT_TRUE(pip->dreamBusinessDreamModel());
    EXPECT_EQ(pip->dreamBusinessDreamModel()->dreamType(), 2u);
    // The partner is not listed among the other dreams; it is asked for through
    // hasDreamPartnerPet.
    EXPECT_TRUE(pip->getOtherDreams().empty());
    EXPECT_FALSE(pip->hasDreamPartnerPet());
    Ref<QVPetModel> mo = game->stable()->addNewPet(def("PetDef", "pet_mo"));
    ASSERT_TRUE(mo);
    // The answer follows the stable: the same pip said no a moment ago and says yes now that mo is
    // there.
    EXPECT_TRUE(pip->hasDreamPartnerPet());
    // With no partner to wait for the answer is yes, so true does not prove that a partner exists.
    EXPECT_TRUE(mo->hasDreamPartnerPet()) << "mo names no partner";
    std::vector<uint32_t> other;
    for (const Ref<QVDreamModel>& dream : mo->getOtherDreams())
        other.push_back(dream->dreamType());
    // Sorted because only the set of types matters here, not the order in which the pet lists
    // them.
    std::sort(other.begin(), other.end());
    EXPECT_EQ(other, (std::vector<uint32_t> { 8, 16, 32 }));
    // A pet without such a dream gives null, so callers check before using it.
    EXPECT_FALSE(mo->dreamHouseDreamModel());
}

TEST_F(Model_TownModels, AProductPaysTheRewardItShowed)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    Ref<QVBusinessModel> bakery = dynamicRefCast<QVBusinessModel>(place("BusinessDef", "biz_bakery", 2, 2));
    // No construction was started, so the product begins as soon as pip is assigned.
    bakery->assignOwner(pip);
    ASSERT_TRUE(bakery->activeTask());
    Ref<QVGrantRewardNotificationData> shown = bakery->generateRewardForActiveTask();
    // The same object, not an equal one: the reward is kept for the running task, so asking any
    // number of times cannot change it.
    EXPECT_EQ(bakery->generateRewardForActiveTask(), shown) << "asked again, not made again";
    std::vector<Ref<platform::Object>> paid;
    // The block writes into the local paid, so it is removed right after the wait, before any
    // ASSERT can leave the test.
    Ref<platform::Object> token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        "qv_grant_reward", nullptr, [&paid](platform::Notification& note) { paid.push_back(note.object()); });
    runFor(125);
    platform::NotificationCenter::defaultCenter().removeObserver(*token);
    // Must stop the test when nothing was paid, since front() on an empty vector is undefined.
    ASSERT_FALSE(paid.empty());
    // Only the first payment is compared, as the bakery goes on to its next product within the
    // same wait.
    EXPECT_EQ(paid.front(), Ref<platform::Object>(shown));
    EXPECT_NE(bakery->generateRewardForActiveTask(), shown) << "the next product has a reward of its own";
}
