// qv-town: the town probe.
//
//   qv-town [--content DIR]
//
// DIR is a packed content folder (what quillvale-content writes); without one the
// sample content is packed into a temporary folder first. The probe makes a new game
// for player 42, places a bakery and gives it the starting pet, upgrades the pet's
// house to its dream house, collects both dreams, buys a second pet and moves it into
// a new house, plants a tree and clears an expansion plot, sends the second pet on a
// courier mission by train, collects it when it is back and its vacation dream, all in
// virtual time; then it saves the game under the data root ($QUILLVALE_HOME), loads it
// back and checks that the loaded game saves to the same tree. After each step it prints the town grid
// and each pet's state. Exits 0 on success, 1 on a failure, 2 on wrong usage.

#include "core/LGameTimer.h"
#include "model/definitions/LGameDefinition.h"
#include "model/definitions/LGameDefinitionProxy.h"
#include "model/definitions/LStringTable.h"
#include "model/definitions/QVDefinitions.h"
#include "model/definitions/QVTownDefaultDef.h"
#include "model/saved/QVBusinessModel.h"
#include "model/saved/QVDreamModel.h"
#include "model/saved/QVHousingModel.h"
#include "model/saved/QVPetCourierMission.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"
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
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include <CLI/CLI.hpp>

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

void printPets(QVPetStableModel& stable)
{
    for (const Ref<QVPetModel>& pet : stable.pets()) {
        std::printf("  pet %s #%lld: home %lld, business %lld, move-in %d\n", pet->definitionIdentifier().c_str(),
            static_cast<long long>(pet->petId()), static_cast<long long>(pet->homeBuildingId()),
            static_cast<long long>(pet->businessBuildingId()), pet->moveInState());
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
    }
}

void printStep(const char* title, QVSaveGame& game)
{
    std::printf("== %s\n", title);
    printTown(*game.town());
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
bool playTown(QVSaveGame& game, platform::RunLoop& loop)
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
    if (!playTown(*game, loop))
        return 1;

    if (!game->serializeToDisk(QVSaveGame::kSaveFileName))
        return fail("the game was not saved");
    platform::Value saved = game->archive();
    QVSaveGame::setLocalSaveGame(nullptr);
    Ref<QVSaveGame> restored = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    if (!restored)
        return fail("the save file does not load");
    QVSaveGame::setLocalSaveGame(restored);
    restored->finalizeSaveGame(false);
    printStep("saved and loaded back", *restored);
    bool same = restored->archive() == saved;
    std::printf("round trip: %s\n", same ? "identical tree" : "TREES DIFFER");
    QVSaveGame::setLocalSaveGame(nullptr);
    LGameTimer::resetSharedTimer();
    return same ? 0 : 1;
}
