// qv-town: the town probe.
//
//   qv-town [--content DIR]
//
// DIR is a packed content folder (what quillvale-content writes); without one the
// sample content is packed into a temporary folder first. The probe starts as the game
// does: the definitions, the store data ("StoreResources.json.gz") as the shared
// catalogue, the store's and the rewards' answers to the models. It makes a new game for
// player 42 and plays it from the store: buys and places a bakery and gives it the
// starting pet, collects the bakery's construction reward, pays for and upgrades the
// pet's house to its dream house, collects both dreams, buys a second pet and its house,
// plants a tree, collects the bakery's goods until the expansion clearing (open at the
// level the rewards brought) is affordable, buys and clears it and collects its reward,
// plants the tree that reward put in the inventory, pays for the second pet's courier
// mission by train and collects it and its vacation dream when it is back; the player
// checks in at a place and the check-ins regenerate; pip gets a check-in at that place,
// waits while busy and leaves through the check-in hole; all in virtual time. Every
// reward (a level reached pays its level-up reward) is printed with its display lines
// and what it paid, every purchase with its price. Then it saves the game under the data root ($QUILLVALE_HOME), loads
// it back, checks that the loaded game saves to the same tree, and lets pip's check-in run out in the loaded game.
// After each step it prints the town grid, the player's level, purses and inventory, the check-ins and each pet's
// state. Exits 0 on success, 1 on a failure, 2 on wrong usage.

#include "base/core/LGameTimer.h"
#include "base/core/LSynchronizedDate.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVLevelEntryDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/events/QVRewardServices.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVIncrementalDreamModel.h"
#include "game/model/saved/QVLandmarkModel.h"
#include "game/model/saved/QVPetCheckIn.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlaceProtocol.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVRoadModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVTownDecorationModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTownServices.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/rewards/LCustomReward.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LUIReward.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include "SamplePack.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "qv-town: %s\n", message.c_str());
    return 1;
}

// The place the player checks in at: a fake place (negative id) without a category.
class ProbeCheckinPlace final : public QVPlaceProtocol {
public:
    int64_t poiID() const override { return -7; }
    std::string name() const override { return "Harbour Cafe"; }
    double latitude() const override { return 47.25; }
    double longitude() const override { return -1.5; }
    Ref<LGameDefinitionProtocol> categoryDef() const override { return {}; }
};

// A pet's body in the town, as far as check-ins see it: busy (any behaviour other
// than the ordinary one) or not, and where it leaves and comes back.
class ProbePetBody final : public platform::Object, public QVPetModelDelegate {
public:
    explicit ProbePetBody(std::string name)
        : m_name(std::move(name))
    {
    }
    static constexpr int32_t kOrdinaryBehaviour = 13;
    static constexpr int32_t kBusyBehaviour = 5;
    int32_t state = kOrdinaryBehaviour;

    void snapPetAway() override { }
    void updateVisuals() override { }
    int32_t petState() override { return state; }
    void petIsBeingDestroyed() override { }
    void sendPetAway_timeout(QVLandmarkModel& landmark, double seconds) override
    {
        std::printf("  %s walks off through %s (gives up after %.0f s)\n", m_name.c_str(),
            landmark.buildingDefReference()->definitionIdentifier().c_str(), seconds);
    }
    void bringPetBack(QVLandmarkModel& landmark) override
    {
        std::printf("  %s comes back through %s\n", m_name.c_str(),
            landmark.buildingDefReference()->definitionIdentifier().c_str());
    }

private:
    std::string m_name;
};

double probeNow()
{
    return LSynchronizedDate::sharedDate().timeIntervalSince1970();
}

long long wholeSeconds(double seconds)
{
    return std::llround(seconds);
}

char townCellMark(const QVBuildingModel& building)
{
    if (auto* plot = dynamic_cast<const QVTownExpansion*>(&building))
        return plot->visibleExpansion() ? '+' : '~';
    char mark = '?';
    if (dynamic_cast<const QVHousingModel*>(&building))
        mark = 'h';
    else if (dynamic_cast<const QVBusinessModel*>(&building))
        mark = 'b';
    else if (dynamic_cast<const QVRoadModel*>(&building))
        mark = 'r';
    else if (dynamic_cast<const QVTownDecorationModel*>(&building))
        mark = 't';
    else if (dynamic_cast<const QVLandmarkModel*>(&building))
        mark = 'l';
    // Upper case while a task runs on it.
    return building.activeTask() ? char(mark - 'a' + 'A') : mark;
}

void printTown(QVTownModel& town)
{
    int width = std::max(town.gridWidth(), 1);
    int height = std::max(town.gridHeight(), 1);
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    auto mark = [&](int x, int y, char c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            rows[size_t(y)][size_t(x)] = c;
    };
    for (const Ref<QVBuildingModel>& building : town.buildings()) {
        int x = int(building->gridLocation().x);
        int y = int(building->gridLocation().y);
        if (auto plot = dynamicRefCast<QVTownExpansion>(building)) {
            for (int dy = 0; dy < plot->size(); ++dy)
                for (int dx = 0; dx < plot->size(); ++dx)
                    mark(x + dx, y + dy, townCellMark(*plot));
        }
    }
    for (const Ref<QVBuildingModel>& building : town.buildings()) {
        if (!dynamicRefCast<QVTownExpansion>(building))
            mark(int(building->gridLocation().x), int(building->gridLocation().y), townCellMark(*building));
    }
    std::printf("  town %lld: %zu buildings, next id %lld, %d plots (%d cleared)\n",
        static_cast<long long>(town.townId()), town.buildings().size(), static_cast<long long>(town.nextBuildingId()),
        town.numberOfExistingExpansions(), town.numberOfClearedExpansions());
    for (const std::string& row : rows)
        std::printf("    %s\n", row.c_str());
}

const char* dreamStateName(const QVDreamModel& dream)
{
    switch (dream.dreamState()) {
    case QVDreamModel::kActive:
        return "active";
    case QVDreamModel::kAwaitingCollection:
        return "awaiting collection";
    default:
        return "collected";
    }
}

const char* petCheckinStatusName(int32_t status)
{
    switch (status) {
    case QVPetCheckIn::kScheduled:
        return "scheduled";
    case QVPetCheckIn::kAtPlace:
        return "at the place";
    case QVPetCheckIn::kExpired:
        return "expired";
    default:
        return "none";
    }
}

// The player's stock, the stable's counts by status and whom notification type 0 names.
void printCheckins(QVSaveGame& game)
{
    const Ref<QVPlayerCheckIn>& checkIns = game.player()->checkinData();
    if (checkIns->checkinsFull())
        std::printf("  player check-ins: %d left, full\n", checkIns->numberOfAvailableCheckIns());
    else
        std::printf("  player check-ins: %d left, next in %lld s\n", checkIns->numberOfAvailableCheckIns(),
            wholeSeconds(checkIns->timetoNextCheckIn()));
    QVPetStableModel& stable = *game.stable();
    platform::Value notifications = stable.getLocalNotificationData();
    std::string key = std::to_string(QVPetStableModel::kPetCheckinNotification);
    Ref<QVPetModel> named = notifications.contains(key) ? notifications.get(key).objectAs<QVPetModel>() : nullptr;
    std::printf("  pet check-ins: %d scheduled, %d at a place, %d expired; notification 0: %s\n",
        int(stable.numPetsForCheckinStatus(QVPetCheckIn::kScheduled)),
        int(stable.numPetsForCheckinStatus(QVPetCheckIn::kAtPlace)),
        int(stable.numPetsForCheckinStatus(QVPetCheckIn::kExpired)),
        named ? named->definitionIdentifier().c_str() : "none");
}

void printPets(QVPetStableModel& stable)
{
    for (const Ref<QVPetModel>& pet : stable.pets()) {
        std::printf("  pet %s #%lld: home %lld, business %lld, move-in %d, check-in %s\n",
            pet->definitionIdentifier().c_str(), static_cast<long long>(pet->petId()),
            static_cast<long long>(pet->homeBuildingId()), static_cast<long long>(pet->businessBuildingId()),
            pet->moveInState(), petCheckinStatusName(pet->petCheckinStatus()));
        for (const Ref<QVDreamModel>& dream : pet->getAllDreams()) {
            std::string progress;
            if (auto* steps = dynamic_cast<QVIncrementalDreamModel*>(dream.get()))
                progress = " " + std::to_string(steps->progress()) + "/" + std::to_string(steps->numRequired());
            std::printf("    dream %s: %s%s\n", dream->dreamId().c_str(), dreamStateName(*dream), progress.c_str());
        }
        if (const Ref<QVPetCourierMission>& trip = pet->courierMission()) {
            std::string state = trip->readyForCompletion()
                ? std::string("ready to collect")
                : std::to_string(static_cast<long long>(trip->remainingTime())) + " s left";
            std::printf("    trip %s (%s) on train %lld: %s\n",
                trip->missionDefReference() ? trip->missionDefReference()->definitionIdentifier().c_str() : "?",
                trip->taskDefReference() ? trip->taskDefReference()->definitionIdentifier().c_str() : "?",
                static_cast<long long>(trip->trainId()), state.c_str());
        }
        if (const Ref<QVPetCheckIn>& checkin = pet->petCheckin()) {
            std::string when = "over";
            if (checkin->checkinStatus() == QVPetCheckIn::kScheduled)
                when = "starts in " + std::to_string(wholeSeconds(checkin->timeUntilCheckinStarts())) + " s";
            else if (checkin->checkinStatus() == QVPetCheckIn::kAtPlace)
                when = "back in " + std::to_string(wholeSeconds(checkin->timeUntilCheckinExpires())) + " s";
            const Ref<QVCheckinPlace>& place = checkin->checkinPlace();
            std::printf("    check-in at %s (#%lld): %s\n", place->placeName().c_str(),
                static_cast<long long>(place->poiId()), when.c_str());
        }
    }
}

// The player's level, purses and inventory (store objects held and locks opened).
void printPlayer(QVSaveGame& game)
{
    QVPlayerModel& player = *game.player();
    std::string held;
    for (const auto& [identifier, count] : game.inventory()->storeObjects())
        held += " " + identifier + " x" + std::to_string(count);
    std::string locks;
    for (const std::string& lock : game.inventory()->storeLocks())
        locks += " " + lock;
    std::printf("  player: level %lld, xp %lld, coins %lld, gems %lld; inventory:%s; locks:%s\n",
        static_cast<long long>(QVSaveGame::simplePetsDataSource().get("player_level").longLongValue()),
        static_cast<long long>(player.xp()), static_cast<long long>(player.softCash()),
        static_cast<long long>(player.hardCash()), held.empty() ? " none" : held.c_str(),
        locks.empty() ? " none" : locks.c_str());
}

// A reward's display lines as the reward screen lists them ("20 Loot_Coin"), the
// lines of its store items included.
std::string rewardLines(const LReward& reward)
{
    std::vector<Ref<LUIReward>> lines = reward.uiRewards();
    for (const Ref<LCustomReward>& custom : reward.customRewards()) {
        if (LCustomRewardDelegate* delegate = custom->delegate()) {
            for (Ref<LUIReward>& line : delegate->generateUIRewards(*custom))
                lines.push_back(std::move(line));
        }
    }
    std::string text;
    for (const Ref<LUIReward>& line : lines)
        text += (text.empty() ? "" : ", ") + line->text() + " " + line->icon();
    return text.empty() ? "nothing" : text;
}

// What granting paid, piece by piece ("xp 10, soft_currency 20, store_item pet_kiki").
std::string paidPieces(const platform::Value& pieces)
{
    std::string text;
    for (const platform::Value& piece : pieces.arrayItems()) {
        std::string kind = piece.get("kind").stringValue();
        std::string what = kind == "store_item" ? piece.get("store_item_id").stringValue()
                                                : std::to_string(piece.get("amount").longLongValue());
        text += (text.empty() ? "" : ", ") + kind + " " + what;
    }
    return text.empty() ? "nothing" : text;
}

// The reward screen of the game: a reward posted for a collected task is shown and
// granted at once.
Ref<platform::Object> grantPostedRewards()
{
    return platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kGrantReward, nullptr, [](platform::Notification& notification) {
            Ref<QVGrantRewardNotificationData> data
                = dynamicRefCast<QVGrantRewardNotificationData>(notification.object());
            if (!data || !data->hasReward())
                return;
            data->generateReward();
            Ref<LReward> reward = dynamicRefCast<LReward>(data->reward());
            if (!reward)
                return;
            std::printf("  reward %s: %s\n", reward->masterIdentifier().c_str(), rewardLines(*reward).c_str());
            std::printf("    paid: %s\n", paidPieces(data->grantImmediateReward()).c_str());
        });
}

// The levels reached and not yet celebrated: the level-up screen waits until the
// screens before it are gone, here until the step is printed.
std::vector<int64_t>& queuedLevelUps()
{
    static std::vector<int64_t> levels;
    return levels;
}

Ref<platform::Object> queueLevelUps()
{
    return platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kLevelUp, nullptr, [](platform::Notification& notification) {
            queuedLevelUps().push_back(notification.userInfo().get("level").longLongValue());
        });
}

// The level-up screen: the reward of the level reached, with "level_up_to_level" the
// level shown (the level index + 1), shown and its loot credited.
void showQueuedLevelUps()
{
    std::vector<int64_t> levels = std::exchange(queuedLevelUps(), {});
    for (int64_t level : levels) {
        Ref<QVLevelEntryDef> entry = QVLevelCurveDef::getLevelEntryForLevel(uint32_t(level));
        Ref<LGameDefinitionProxy> rewardDef = entry ? entry->levelUpReward() : nullptr;
        Ref<LReward> reward = rewardDef
            ? dynamicRefCast<LReward>(platform::Services::get<QVRewardServices>()->generateNewReward(
                *rewardDef, platform::Value::dictionary({ { "level_up_to_level", level + 1 } })))
            : nullptr;
        std::printf("  level %lld reached\n", static_cast<long long>(level + 1));
        if (!reward)
            continue;
        std::printf("  reward %s: %s\n", reward->masterIdentifier().c_str(), rewardLines(*reward).c_str());
        std::printf("    paid: %s\n", paidPieces(reward->grantImmediateReward()).c_str());
    }
}

// Collects a dream as the pet book does, showing its reward and what it paid.
void collectDreamShowingReward(QVDreamModel& dream)
{
    Ref<LReward> reward = dynamicRefCast<LReward>(dream.collectionReward());
    if (reward)
        std::printf("  dream %s reward %s: %s\n", dream.dreamId().c_str(), reward->masterIdentifier().c_str(),
            rewardLines(*reward).c_str());
    QVPlayerModel& player = *QVSaveGame::localSaveGame()->player();
    int64_t xp = player.xp(), coins = player.softCash(), gems = player.hardCash();
    dream.collectDream();
    std::printf("    collected: xp +%lld, coins +%lld, gems +%lld\n", static_cast<long long>(player.xp() - xp),
        static_cast<long long>(player.softCash() - coins), static_cast<long long>(player.hardCash() - gems));
}

// Buys a store object as the store screen does: refused while locked or unaffordable;
// an object the inventory holds is taken from it instead of paid for.
bool buyFromStore(QVSaveGame& game, const std::string& identifier)
{
    Ref<LStoreObject> object = LStore::sharedStore()->storeObjectForIdentifier(identifier);
    if (!object) {
        std::printf("  the store sells no %s\n", identifier.c_str());
        return false;
    }
    LStorePurchaseContext context(QVSaveGame::simplePetsDataSource());
    if (!object->isUnlockedWithContext(context)) {
        Ref<LStoreLock> lock = object->lock();
        std::printf("  %s is locked (%s)\n", identifier.c_str(), lock ? lock->identifier().c_str() : "?");
        return false;
    }
    QVPlayerModel& player = *game.player();
    int64_t coins = player.softCash(), gems = player.hardCash();
    uint64_t held = game.inventory()->countForStoreObject(identifier);
    Ref<LStoreAmount> price = object->price();
    if (held == 0 && !object->canPurchaseWithContext(context)) {
        std::printf("  %s costs %d %s: not enough\n", identifier.c_str(), price->amountValue(),
            price->currencyIdentifier().c_str());
        return false;
    }
    object->purchaseWithContext(context);
    if (held > 0)
        std::printf("  %s taken from the inventory (%llu left)\n", identifier.c_str(),
            static_cast<unsigned long long>(game.inventory()->countForStoreObject(identifier)));
    else
        std::printf("  bought %s for %d %s (coins %lld -> %lld, gems %lld -> %lld)\n", identifier.c_str(),
            price->amountValue(), price->currencyIdentifier().c_str(), static_cast<long long>(coins),
            static_cast<long long>(player.softCash()), static_cast<long long>(gems),
            static_cast<long long>(player.hardCash()));
    return true;
}

void printStep(const char* title, QVSaveGame& game)
{
    showQueuedLevelUps();
    std::printf("== %s\n", title);
    printTown(*game.town());
    printPlayer(game);
    printCheckins(game);
    printPets(*game.stable());
}

Ref<QVBuildingModel> placeBuilding(QVTownModel& town, const char* type, const char* identifier, float x, float y)
{
    Ref<QVBuildingModel> building
        = QVBuildingModel::createForBuildingDef(LGameDefinitionProxy::proxyForType_andIdentifier(type, identifier));
    if (!building)
        return {};
    building->setGridLocation(x, y);
    // The store's buy-back price, as placing a bought building sets it.
    building->setSoftCurrencySellPrice(
        QVTownServices::shared()->sellPriceForBuildingDef(*building->buildingDefReference()));
    town.addBuildingToCity(*building);
    return building;
}

// What the steps of the played town share: the game, the run loop, pip's stand-in
// body and the pets and business that later steps use again.
struct TownPlay {
    QVSaveGame& game;
    QVTownModel& town;
    QVPetStableModel& stable;
    platform::RunLoop& loop;
    ProbePetBody& pipBody;
    Ref<QVPetModel> pip;
    Ref<QVBusinessModel> bakery;
    Ref<QVPetModel> mo;
};

// The bakery bought, built and collected; pip runs it.
bool buildBakery(TownPlay& play)
{
    QVSaveGame& game = play.game;
    QVTownModel& town = play.town;
    platform::RunLoop& loop = play.loop;
    Ref<QVPetModel>& pip = play.pip;
    Ref<QVBusinessModel>& bakery = play.bakery;
    if (!buyFromStore(game, "biz_bakery"))
        return fail("the bakery could not be bought"), false;
    bakery = dynamicRefCast<QVBusinessModel>(placeBuilding(town, "BusinessDef", "biz_bakery", 3, 12));
    if (!bakery)
        return fail("no bakery"), false;
    bakery->startConstructionTask();
    std::printf("  the bakery sells back for %d coins\n", bakery->softCurrencySellPrice());
    printStep("a bakery placed and being built", game);
    loop.runFor(60);
    printStep("the bakery built: its reward waits to be collected", game);
    if (!bakery->activeTask() || !bakery->activeTask()->readyForCompletion())
        return fail("the bakery's construction does not wait to be collected"), false;
    bakery->completeTask();
    bakery->assignOwner(pip);
    printStep("the bakery collected, pip runs it", game);
    return true;
}

// pip's house upgraded to its dream house, and pip's dreams collected.
bool upgradePipsHouse(TownPlay& play)
{
    QVSaveGame& game = play.game;
    QVTownModel& town = play.town;
    platform::RunLoop& loop = play.loop;
    Ref<QVPetModel>& pip = play.pip;
    Ref<QVHousingModel> house = town.getHouseForPetId(pip->petId());
    if (!house || !house->canUpgradeToDreamHouse())
        return fail("pip's house cannot be upgraded"), false;
    if (!buyFromStore(game, house->getDreamHouseUpgradeCostItem()))
        return fail("pip's dream house could not be paid"), false;
    house->upgradeToDreamHouse();
    printStep("pip's house upgrading to its dream house", game);
    loop.runFor(70);
    for (const Ref<QVDreamModel>& dream : pip->getAllDreams())
        collectDreamShowingReward(*dream);
    printStep("pip's dreams collected", game);
    return true;
}

// mo bought, its house built, mo moved in.
bool moveMoIn(TownPlay& play)
{
    QVSaveGame& game = play.game;
    QVTownModel& town = play.town;
    QVPetStableModel& stable = play.stable;
    platform::RunLoop& loop = play.loop;
    Ref<QVPetModel>& mo = play.mo;
    if (!buyFromStore(game, "pet_mo") || !buyFromStore(game, "house_cottage"))
        return fail("mo could not be bought"), false;
    mo = stable.addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_mo"));
    Ref<QVHousingModel> moHouse
        = dynamicRefCast<QVHousingModel>(placeBuilding(town, "HousingDef", "house_cottage", 6, 14));
    if (!mo || !moHouse)
        return fail("mo could not be placed"), false;
    moHouse->setOwner(mo->petId());
    moHouse->startConstructionTask();
    loop.runFor(30);
    mo->informMoveInComplete();
    printStep("mo bought, its house built, mo moved in", game);
    return true;
}

// A tree planted and an expansion plot cleared, paid by the bakery's goods; the
// clearing's reward tree planted.
bool clearPlot(TownPlay& play)
{
    QVSaveGame& game = play.game;
    QVTownModel& town = play.town;
    platform::RunLoop& loop = play.loop;
    Ref<QVBusinessModel>& bakery = play.bakery;
    if (!buyFromStore(game, "deco_tree"))
        return fail("the tree could not be bought"), false;
    Ref<QVBuildingModel> tree = placeBuilding(town, "TownDecorationDef", "deco_tree", 16, 6);
    if (tree)
        tree->startConstructionTask();
    loop.runFor(5);
    Ref<QVTownExpansion> plot;
    for (const Ref<QVTownExpansion>& candidate : town.getAllBuildingsOfClass<QVTownExpansion>()) {
        if (candidate->isForSale()) {
            plot = candidate;
            break;
        }
    }
    if (!plot)
        return fail("no expansion plot for sale"), false;
    std::string clearing = plot->getUpgradeStoreObjectIdentifier();
    Ref<LStoreObject> clearingObject = LStore::sharedStore()->storeObjectForIdentifier(clearing);
    Ref<LStoreLock> clearingLock = clearingObject ? clearingObject->lock() : nullptr;
    std::printf("  the next clearing %s costs %d coins, lock %s %s\n", clearing.c_str(),
        QVTownServices::shared()->upgradeCostForStoreObject(clearing),
        clearingLock ? clearingLock->identifier().c_str() : "none", plot->canUpgrade() ? "open" : "shut");
    // Its lock opens at a player level the rewards so far have reached.
    if (!plot->canUpgrade())
        return fail("the clearing is still locked"), false;
    // The clearing costs more than the player has: the bakery earns it, its goods
    // collected by the player's tap whenever they are ready.
    for (int round = 0;
         clearingObject && game.player()->softCash() < clearingObject->price()->amountValue() && round < 10; ++round) {
        if (bakery->activeTask())
            loop.runFor(std::max(bakery->activeTask()->remainingTime(), 0.0) + 1);
        if (!bakery->isProductTaskReadyForPlayerCollect())
            return fail("the bakery's goods do not wait to be collected"), false;
        bakery->completeTask();
    }
    printStep("the bakery's goods collected until the clearing is affordable", game);
    if (!buyFromStore(game, clearing))
        return fail("the clearing could not be bought"), false;
    plot->beginUpgrade();
    printStep("a tree planted, an expansion plot being cleared", game);
    loop.runFor(70);
    printStep("the plot cleared: its reward waits to be collected", game);
    plot->completeTask();
    printStep("the plot collected", game);
    // The clearing's reward left a tree in the inventory: planted, it is taken from there.
    if (!buyFromStore(game, "deco_tree"))
        return fail("the second tree could not be had"), false;
    Ref<QVBuildingModel> secondTree = placeBuilding(town, "TownDecorationDef", "deco_tree", 17, 6);
    if (secondTree)
        secondTree->startConstructionTask();
    loop.runFor(5);
    printStep("the rewarded tree planted", game);
    return true;
}

// mo on a courier trip to the beach and back, its vacation dream collected.
bool sendMoOnTrip(TownPlay& play)
{
    QVSaveGame& game = play.game;
    platform::RunLoop& loop = play.loop;
    Ref<QVPetModel>& mo = play.mo;
    // The train of the first free track; the station has one once a level-up added a track.
    Ref<QVTrackModel> track = game.trainStation()->firstAvailableTrack();
    int64_t train = track ? track->trainId() : game.trainStation()->addTrainForDefId("train_steam");
    mo->scheduleCourierMission_forTrain_scheduler(
        LGameDefinitionProxy::proxyForType_andIdentifier("CourierMissionDef", "mission_beach"), train, true);
    if (!mo->courierMission())
        return fail("mo did not leave on its trip"), false;
    // The ticket is the price of the distance bucket the trip fell in.
    Ref<QVTaskDef> bucket = mo->courierMission()->taskDef();
    if (!bucket || !buyFromStore(game, bucket->costItemId()))
        return fail("mo's trip could not be paid"), false;
    printStep("mo sent on a trip to the beach", game);
    loop.runFor(125);
    printStep("mo's trip over", game);
    if (!mo->travelTaskReadyForCompletion())
        return fail("mo's trip did not end"), false;
    mo->completeCourierMission();
    for (const Ref<QVDreamModel>& dream : mo->getVacationDreams())
        collectDreamShowingReward(*dream);
    printStep("mo back from the beach, its vacation dream collected", game);
    return true;
}

// The player checks in at a place; the stock regenerates one per interval and stops at the cap.
bool spendPlayerCheckins(TownPlay& play)
{
    QVSaveGame& game = play.game;
    platform::RunLoop& loop = play.loop;
    QVPlayerModel& player = *game.player();
    const Ref<QVPlayerCheckIn>& checkIns = player.checkinData();
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    if (!tuning)
        return fail("the content has no check-in tuning"), false;
    ProbeCheckinPlace cafe;
    player.addCheckinPlaceToHistory(cafe);
    player.decrementAvailableCheckins();
    printStep("the player checks in at the harbour cafe", game);
    if (checkIns->numberOfAvailableCheckIns() != tuning->playerCheckInCap() - 1)
        return fail("the check-in was not spent"), false;
    loop.runFor(checkIns->timeToFullCheckins() + tuning->playerCheckInRegenInterval());
    printStep("two intervals later the check-ins are full again", game);
    if (checkIns->numberOfAvailableCheckIns() != tuning->playerCheckInCap())
        return fail("the check-ins did not regenerate to the cap"), false;
    return true;
}

// pip gets a check-in at a place the player checked in at; busy when it should start,
// it waits a minute, then leaves through the check-in hole.
bool sendPipToCafe(TownPlay& play)
{
    QVSaveGame& game = play.game;
    const Ref<QVPlayerCheckIn>& checkIns = game.player()->checkinData();
    platform::RunLoop& loop = play.loop;
    ProbePetBody& pipBody = play.pipBody;
    Ref<QVPetModel>& pip = play.pip;
    std::vector<Ref<QVCheckinPlace>> visited = checkIns->getCheckinPlaceSetFromHistory();
    if (visited.empty())
        return fail("the check-in history is empty"), false;
    pipBody.state = ProbePetBody::kBusyBehaviour;
    pip->setModelDelegate(&pipBody);
    pip->setPetCheckin(QVPetCheckIn::createForCheckin_time(visited.front(), probeNow() + 30));
    printStep("pip gets a check-in at the harbour cafe in 30 s", game);
    loop.runFor(31);
    printStep("pip busy when it should start: its check-in waits a minute", game);
    if (pip->petCheckinStatus() != QVPetCheckIn::kScheduled)
        return fail("pip's check-in was not postponed"), false;
    pipBody.state = ProbePetBody::kOrdinaryBehaviour;
    loop.runFor(60);
    printStep("pip at the harbour cafe", game);
    if (pip->petCheckinStatus() != QVPetCheckIn::kAtPlace)
        return fail("pip did not reach the harbour cafe"), false;
    return true;
}

// The game as a player would play it; false (with a message) when a step fails.
bool playTown(QVSaveGame& game, platform::RunLoop& loop, ProbePetBody& pipBody)
{
    TownPlay play { game, *game.town(), *game.stable(), loop, pipBody, {}, {}, {} };
    printStep("a new game", game);
    play.pip = play.stable.petForPetDefIdentifier("pet_pip");
    if (!play.pip)
        return fail("the new game has no starting pet"), false;
    return buildBakery(play) && upgradePipsHouse(play) && moveMoIn(play) && clearPlot(play) && sendMoOnTrip(play)
        && spendPlayerCheckins(play) && sendPipToCafe(play);
}

// In the loaded game pip's stay goes on; its end brings pip back and drops the check-in.
bool finishPipCheckin(QVSaveGame& game, platform::RunLoop& loop)
{
    Ref<QVPetModel> pip = game.stable()->petForPetDefIdentifier("pet_pip");
    if (!pip || pip->petCheckinStatus() != QVPetCheckIn::kAtPlace)
        return fail("pip's check-in did not survive loading"), false;
    Ref<ProbePetBody> body = makeRef<ProbePetBody>("pip");
    pip->setModelDelegate(body.get());
    int expiredPosts = 0;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    Ref<platform::Object> token = centre.addObserverForName_object_usingBlock(
        QVGameEvent::kPetCheckinsExpired, nullptr, [&expiredPosts](platform::Notification& notification) {
            ++expiredPosts;
            std::printf("  posted %s\n", notification.name().c_str());
        });
    loop.runFor(pip->petCheckin()->timeUntilCheckinExpires() + 1);
    centre.removeObserver(*token);
    printStep("pip's check-in over, pip back in town", game);
    if (pip->petCheckin() || expiredPosts != 1)
        return fail("pip's check-in did not end once"), false;
    return true;
}

// Start-up as the game does it: the definition classes (the store's and the rewards'
// too), the definitions, then the store data as the shared catalogue with the game's
// data service, and the store's answers to the models; false (with a message) when the
// content does not load.
bool startGame(const std::string& contentDir, bool packed)
{
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    platform::Expected<LGameDefinition::LoadSummary> loaded
        = LGameDefinition::loadDefinitionsFromFile((fs::path(contentDir) / "GameplayResources.json.gz").string());
    platform::Expected<platform::Value> storeData = QVContentFile::readJSON(
        (fs::path(contentDir) / "StoreResources.json.gz").string(), platform::Value::Type::Array);
    if (packed)
        fs::remove_all(contentDir);
    if (!loaded)
        return fail("definitions: " + loaded.error().localizedDescription()), false;
    if (!storeData)
        return fail("store data: " + storeData.error().localizedDescription()), false;
    LStore::registerStoreClasses();
    Ref<LStore> store = LStore::initSingletonWithData(*storeData);
    std::printf("store: %zu store objects\n", store->allStoreObjects().size());
    QVStoreCatalogueServices::registerServices();
    QVSaveGameClasses::registerAll();
    QVStoreTownServices::registerShared();
    return true;
}

// Saves the played game, loads it back and says whether the saved tree came back the
// same, then lets pip's check-in end in the loaded game; false (with a message) when a
// step fails.
bool saveAndReload(Ref<QVSaveGame> game, platform::RunLoop& loop, bool& same)
{
    if (!game->serializeToDisk(QVSaveGame::kSaveFileName))
        return fail("the game was not saved"), false;
    platform::Value saved = game->archive();
    QVSaveGame::setLocalSaveGame(nullptr);
    // The played game goes, its timers with it: only the loaded one runs on.
    game = nullptr;
    Ref<QVSaveGame> restored = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    if (!restored)
        return fail("the save file does not load"), false;
    QVSaveGame::setLocalSaveGame(restored);
    restored->finalizeSaveGame(false);
    printStep("saved and loaded back", *restored);
    same = restored->archive() == saved;
    std::printf("round trip: %s\n", same ? "identical tree" : "TREES DIFFER");
    return finishPipCheckin(*restored, loop);
}

} // namespace

int main(int argc, char** argv)
{
    std::string contentDir;
    CLI::App app("Plays a new town of the sample pack in virtual time, saves and loads it, and prints the town and its "
                 "pets at each step.",
        "qv-town");
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--content", contentDir, "a packed content folder (default: the sample content, packed first)");
    uint64_t seed = 1;
    app.add_option("--seed", seed, "the random source's seed (default 1: every run plays the same town)");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    platform::Random::seed(seed);
    bool packed = contentDir.empty();
    if (packed && (contentDir = samplepack::packSampleContent("qv-town")).empty())
        return fail("could not pack the sample content (give --content DIR)");

    platform::ManualClock clock;
    platform::Clock::ScopedOverride useClock(clock);
    if (!startGame(contentDir, packed))
        return 1;
    Ref<platform::Object> rewardScreen = grantPostedRewards();
    Ref<platform::Object> levelUpScreen = queueLevelUps();

    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(true);
    LGameTimer::sharedTimer()->startTimer();
    platform::RunLoop& loop = platform::RunLoop::main();
    Ref<ProbePetBody> pipBody = makeRef<ProbePetBody>("pip");
    if (!playTown(*game, loop, *pipBody))
        return 1;

    bool same = false;
    bool finished = saveAndReload(std::move(game), loop, same);
    QVSaveGame::setLocalSaveGame(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(*rewardScreen);
    platform::NotificationCenter::defaultCenter().removeObserver(*levelUpScreen);
    LGameTimer::resetSharedTimer();
    LStore::purgeSharedStore();
    return same && finished ? 0 : 1;
}
