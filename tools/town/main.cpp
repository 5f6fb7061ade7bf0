// qv-town: the town probe.
//
//   qv-town [--content DIR]
//
// DIR is a packed content folder (what quillvale-content writes); without one the
// sample content is packed into a temporary folder first. The probe makes a new game
// for player 42, places a bakery and gives it the starting pet, upgrades the pet's
// house to its dream house, collects both dreams, buys a second pet and moves it into
// a new house, plants a tree and clears an expansion plot, sends the second pet on a
// courier mission by train, collects it when it is back and its vacation dream; the
// player checks in at a place and the check-ins regenerate; pip gets a check-in at that
// place, waits while busy and leaves through the check-in hole; all in virtual time.
// Then it saves the game under the data root ($QUILLVALE_HOME), loads it back, checks
// that the loaded game saves to the same tree, and lets pip's check-in run out in the
// loaded game. After each step it prints the town grid, the check-ins and each pet's
// state. Exits 0 on success, 1 on a failure, 2 on wrong usage.

#include "core/LGameTimer.h"
#include "core/LSynchronizedDate.h"
#include "model/definitions/LGameDefinition.h"
#include "model/definitions/LGameDefinitionProxy.h"
#include "model/definitions/LStringTable.h"
#include "model/definitions/QVCheckinDefaultDef.h"
#include "model/definitions/QVDefinitions.h"
#include "model/definitions/QVTownDefaultDef.h"
#include "model/events/QVGameNotifications.h"
#include "model/saved/QVBusinessModel.h"
#include "model/saved/QVCheckinPlace.h"
#include "model/saved/QVDreamModel.h"
#include "model/saved/QVHousingModel.h"
#include "model/saved/QVLandmarkModel.h"
#include "model/saved/QVPetCheckIn.h"
#include "model/saved/QVPetCourierMission.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"
#include "model/saved/QVPlaceProtocol.h"
#include "model/saved/QVPlayerCheckIn.h"
#include "model/saved/QVPlayerModel.h"
#include "model/saved/QVRoadModel.h"
#include "model/saved/QVSaveGame.h"
#include "model/saved/QVSaveGameClasses.h"
#include "model/saved/QVTownDecorationModel.h"
#include "model/saved/QVTownExpansion.h"
#include "model/saved/QVTownModel.h"
#include "model/saved/QVTownServices.h"
#include "model/saved/QVTrainStationModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "store/QVStoreRewardServices.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "qv-town: %s\n", message.c_str());
    return 1;
}

// Packs the repository's sample content into a new temporary folder.
std::string packSampleContent()
{
#ifdef QV_CONTENT_TOOL
    std::string folder = (fs::temp_directory_path() / "qv-town-content-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return {};
    std::string command = std::string("'") + QV_CONTENT_TOOL + "' --out '" + folder + "' > /dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return folder;
#else
    return {};
#endif
}

// The store as the probe sees it: the cottage is the default house.
class ProbeTownServices : public QVTownServices {
public:
    Ref<LGameDefinition> pickRandomHouse() override
    {
        return LGameDefinition::definition_withType("house_cottage", "HousingDef");
    }
    bool isDefaultHousingDef(const LGameDefinitionProtocol& def) override
    {
        return def.definitionIdentifier() == "house_cottage";
    }
    void addStoreObjectToInventory(const std::string& identifier) override
    {
        std::printf("  inventory: + %s\n", identifier.c_str());
    }
};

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

void printStep(const char* title, QVSaveGame& game)
{
    std::printf("== %s\n", title);
    printTown(*game.town());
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
    town.addBuildingToCity(*building);
    return building;
}

// The game as a player would play it; false (with a message) when a step fails.
bool playTown(QVSaveGame& game, platform::RunLoop& loop, ProbePetBody& pipBody)
{
    QVTownModel& town = *game.town();
    QVPetStableModel& stable = *game.stable();
    printStep("a new game", game);
    Ref<QVPetModel> pip = stable.petForPetDefIdentifier("pet_pip");
    if (!pip)
        return fail("the new game has no starting pet"), false;

    Ref<QVBusinessModel> bakery
        = dynamicRefCast<QVBusinessModel>(placeBuilding(town, "BusinessDef", "biz_bakery", 3, 12));
    if (!bakery)
        return fail("no bakery"), false;
    bakery->startConstructionTask();
    printStep("a bakery placed and being built", game);
    loop.runFor(60);
    bakery->assignOwner(pip);
    printStep("the bakery built, pip runs it", game);

    Ref<QVHousingModel> house = town.getHouseForPetId(pip->petId());
    if (!house || !house->canUpgradeToDreamHouse())
        return fail("pip's house cannot be upgraded"), false;
    house->upgradeToDreamHouse();
    printStep("pip's house upgrading to its dream house", game);
    loop.runFor(70);
    for (const Ref<QVDreamModel>& dream : pip->getAllDreams())
        dream->collectDream();
    printStep("pip's dreams collected", game);

    Ref<QVPetModel> mo = stable.addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_mo"));
    Ref<QVHousingModel> moHouse
        = dynamicRefCast<QVHousingModel>(placeBuilding(town, "HousingDef", "house_cottage", 6, 14));
    if (!mo || !moHouse)
        return fail("mo could not be bought"), false;
    moHouse->setOwner(mo->petId());
    moHouse->startConstructionTask();
    loop.runFor(30);
    mo->informMoveInComplete();
    printStep("mo bought, its house built, mo moved in", game);

    Ref<QVBuildingModel> tree = placeBuilding(town, "TownDecorationDef", "deco_tree", 16, 6);
    if (tree)
        tree->startConstructionTask();
    loop.runFor(5);
    for (const Ref<QVTownExpansion>& plot : town.getAllBuildingsOfClass<QVTownExpansion>()) {
        if (plot->isForSale() && plot->canUpgrade()) {
            plot->beginUpgrade();
            break;
        }
    }
    printStep("a tree planted, an expansion plot being cleared", game);
    loop.runFor(70);
    printStep("the plot cleared", game);

    int64_t train = game.trainStation()->addTrainForDefId("train_steam");
    mo->scheduleCourierMission_forTrain_scheduler(
        LGameDefinitionProxy::proxyForType_andIdentifier("CourierMissionDef", "mission_beach"), train, true);
    if (!mo->courierMission())
        return fail("mo did not leave on its trip"), false;
    printStep("mo sent on a trip to the beach", game);
    loop.runFor(125);
    printStep("mo's trip over", game);
    if (!mo->travelTaskReadyForCompletion())
        return fail("mo's trip did not end"), false;
    mo->completeCourierMission();
    for (const Ref<QVDreamModel>& dream : mo->getVacationDreams())
        dream->collectDream();
    printStep("mo back from the beach, its vacation dream collected", game);

    // The player checks in at a place; the stock regenerates one per interval and stops at the cap.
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

    // pip gets a check-in at a place the player checked in at; busy when it should start,
    // it waits a minute, then leaves through the check-in hole.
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

} // namespace

int main(int argc, char** argv)
{
    std::string contentDir;
    CLI::App app("Plays a new town of the sample pack in virtual time, saves and loads it, and prints the town and its "
                 "pets at each step.",
        "qv-town");
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--content", contentDir, "a packed content folder (default: the sample content, packed first)");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    bool packed = contentDir.empty();
    if (packed && (contentDir = packSampleContent()).empty())
        return fail("could not pack the sample content (give --content DIR)");

    platform::ManualClock clock;
    platform::Clock::ScopedOverride useClock(clock);
    QVDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    platform::Expected<LGameDefinition::LoadSummary> loaded
        = LGameDefinition::loadDefinitionsFromFile((fs::path(contentDir) / "GameplayResources.json.gz").string());
    if (packed)
        fs::remove_all(contentDir);
    if (!loaded)
        return fail("definitions: " + loaded.error().localizedDescription());
    QVSaveGameClasses::registerAll();
    platform::Services::set<QVTownServices>(makeRef<ProbeTownServices>());

    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(true);
    LGameTimer::sharedTimer()->startTimer();
    platform::RunLoop& loop = platform::RunLoop::main();
    Ref<ProbePetBody> pipBody = makeRef<ProbePetBody>("pip");
    if (!playTown(*game, loop, *pipBody))
        return 1;

    if (!game->serializeToDisk(QVSaveGame::kSaveFileName))
        return fail("the game was not saved");
    platform::Value saved = game->archive();
    QVSaveGame::setLocalSaveGame(nullptr);
    // The played game goes, its timers with it: only the loaded one runs on.
    game = nullptr;
    Ref<QVSaveGame> restored = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    if (!restored)
        return fail("the save file does not load");
    QVSaveGame::setLocalSaveGame(restored);
    restored->finalizeSaveGame(false);
    printStep("saved and loaded back", *restored);
    bool same = restored->archive() == saved;
    std::printf("round trip: %s\n", same ? "identical tree" : "TREES DIFFER");
    bool finished = finishPipCheckin(*restored, loop);
    QVSaveGame::setLocalSaveGame(nullptr);
    LGameTimer::resetSharedTimer();
    return same && finished ? 0 : 1;
}
