// The saved game of a big player: a town of 500 buildings (a fifth with a running
// construction task) and a stable of 50 pets living in its houses, in the game's own
// town, building, house, business and pet models. What the
// game does with the save file against the plain JSON work on the same tree:
//   Save        QVSaveGame::archiveJSON (archive the models, write the JSON text)
//   JSONWrite   toJSON of the archive tree alone
//   Load        parse the text and rebuild the models (what deserializeFromDisk does
//               after reading the file)
//   JSONParse   parseJSON of the text alone
//   SaveToDisk  serializeToDisk: Save plus the atomic file replacement (fsync, rename)
// Prints each, then Save / JSONWrite and Load / JSONParse.

#include "core/LLocalFileManager.h"
#include "core/LPersistableObjectLoader.h"
#include "model/definitions/LGameDefinition.h"
#include "model/definitions/LGameDefinitionProxy.h"
#include "model/definitions/QVDefinitions.h"
#include "model/definitions/QVTaskDef.h"
#include "model/saved/QVBusinessModel.h"
#include "model/saved/QVHousingModel.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"
#include "model/saved/QVRoadModel.h"
#include "model/saved/QVSaveGame.h"
#include "model/saved/QVSaveGameClasses.h"
#include "model/saved/QVTaskModel.h"
#include "model/saved/QVTownDecorationModel.h"
#include "model/saved/QVTownModel.h"
#include "platform/foundation/Value.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <string>

using platform::Value;

namespace {

constexpr int kBuildings = 500;
constexpr int kPets = 50;

Ref<QVBuildingModel> makeBuilding(int index, const char* defType, const char* defId)
{
    Ref<QVBuildingModel> building
        = QVBuildingModel::createForBuildingDef(LGameDefinitionProxy::proxyForType_andIdentifier(defType, defId));
    building->setGridOrientation(index % 4);
    building->setGridLocation(float(index % 30) + 0.5f, float(index / 30) + 0.25f);
    building->setSoftCurrencySellPrice(25 + index % 7);
    return building;
}

Ref<QVSaveGame> bigSaveGame()
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    static const char* const kinds[][2] = { { "HousingDef", "house_cottage" }, { "BusinessDef", "biz_bakery" },
        { "TownDecorationDef", "deco_tree" }, { "RoadDef", "road_dirt" } };
    Ref<LGameDefinition> task = QVTaskDef::definition("build_bench");
    for (int i = 0; i < kBuildings; ++i) {
        Ref<QVBuildingModel> building = makeBuilding(i, kinds[i % 4][0], kinds[i % 4][1]);
        game->town()->addBuildingToCity(*building);
        if (i % 5 == 0)
            building->internalStartTask(task);
    }
    // Pets of distinct kinds (one pet per kind), each living in one of the houses.
    std::vector<Ref<QVHousingModel>> houses = game->town()->getAllBuildingsOfClass<QVHousingModel>();
    for (int i = 0; i < kPets; ++i) {
        Ref<QVPetModel> pet = game->stable()->addNewPet(
            LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_bench_" + std::to_string(i)));
        Ref<QVHousingModel>& house = houses[size_t(i) % houses.size()];
        pet->setupInitialGamePet(*house);
        house->setOwner(pet->petId());
        pet->delightEventOccurred();
    }
    QVSaveGame::setLocalSaveGame(nullptr);
    return game;
}

QVSaveGame& saveGame()
{
    static Ref<QVSaveGame> game = bigSaveGame();
    return *game;
}

const Value& archiveTree()
{
    static Value tree = saveGame().archive();
    return tree;
}

const std::string& archiveText()
{
    static std::string text = platform::toJSON(archiveTree());
    return text;
}

void Save(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text = saveGame().archiveJSON();
        if (text.empty() || text.front() != '{')
            state.SkipWithError("the saved game was not archived");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archiveText().size()));
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

void JSONWrite(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::toJSON(archiveTree()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archiveText().size()));
}
BENCHMARK(JSONWrite)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

void Load(benchmark::State& state)
{
    for (auto _ : state) {
        platform::Expected<Value> parsed = platform::parseJSON(archiveText());
        platform::Expected<Value> loaded = LPersistableObjectLoader::load(*parsed);
        if (!loaded || !loaded->objectAs<QVSaveGame>())
            state.SkipWithError("the saved game does not load");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archiveText().size()));
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

void JSONParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::parseJSON(archiveText()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archiveText().size()));
}
BENCHMARK(JSONParse)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

void SaveToDisk(benchmark::State& state)
{
    for (auto _ : state) {
        if (!saveGame().serializeToDisk(QVSaveGame::kSaveFileName))
            state.SkipWithError("the saved game was not written");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archiveText().size()));
}
BENCHMARK(SaveToDisk)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

class RatioReporter : public qvbench::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        CheckedReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void setUpGame()
{
    QVDefinitions::definitionSetup();
    QVSaveGameClasses::registerAll();
    platform::Expected<Value> records = platform::parseJSON(R"([
      {"def_type": "PlayerDefaultDef", "def_identifier": "default", "initial_soft_currency": 500},
      {"def_type": "GameplayDefaultDef", "def_identifier": "default", "delight_decay_per_minute": 1},
      {"def_type": "TaskDef", "def_identifier": "build_bench", "build_time_seconds": 3600},
      {"def_type": "HousingDef", "def_identifier": "house_cottage"},
      {"def_type": "BusinessDef", "def_identifier": "biz_bakery"},
      {"def_type": "TownDecorationDef", "def_identifier": "deco_tree"},
      {"def_type": "RoadDef", "def_identifier": "road_dirt"}])");
    LGameDefinition::loadDefinitions(*records);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Kept off the user's own data: the save file goes to a private data root.
    std::string root = (std::filesystem::temp_directory_path() / "qv-bench-savegame-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        return 1;
    ::setenv("QUILLVALE_HOME", root.c_str(), 1);
    // Dropped trees keep their memory, so no run pays the kernel for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    setUpGame();
    std::printf("saved game: %d buildings (%d with a task), %d pets, %.2f MB of JSON\n", kBuildings, kBuildings / 5,
        kPets, double(archiveText().size()) / (1 << 20));
    RatioReporter reporter;
    qvbench::runBenchmarks(&reporter);
    auto time = [&](const char* name) {
        auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second;
    };
    if (time("Save") > 0 && time("JSONWrite") > 0)
        std::printf("Save / JSONWrite   %.2fx\n", time("Save") / time("JSONWrite"));
    if (time("Load") > 0 && time("JSONParse") > 0)
        std::printf("Load / JSONParse   %.2fx\n", time("Load") / time("JSONParse"));
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return qvbench::exitStatus();
}
