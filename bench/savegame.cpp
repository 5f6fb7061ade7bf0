// The saved game of a big player: a town of 500 buildings (a fifth with a running
// construction task) and a stable of 50 pets living in its houses, in the game's own
// town, building, house, business and pet models; and one eight times that size
// (4,000 buildings, 400 pets), to show whether the cost grows with the data. What the
// game does with the save file against the plain JSON work on the same tree:
//   Save        QVSaveGame::archiveJSON (archive the models, write the JSON text)
//   JSONWrite   toJSON of the archive tree alone
//   Load        parse the text and rebuild the models (what QVSaveGame::fromJSON does
//               after reading the file: the tree is a JSONDocument's)
//   JSONParse   parseJSON of the text alone
//   SaveToDisk  serializeToDisk: Save plus the atomic file replacement (fsync, rename)
// Prints each, then Save / JSONWrite and Load / JSONParse for each size.
//
// Load / JSONParse, release build, two cores (taskset -c 0,1), 11 runs each in turns with
// the build before, load average 23-35 on 8 cores (all busy): noisy, min / median / max.
//   before (the tree freed node by node)   500: wall 1.00 / 1.43 / 3.71, CPU 1.04 / 1.60 / 2.40
//                                         4000: wall 1.15 / 1.55 / 2.29, CPU 1.11 / 1.59 / 1.81
//   after (the tree a JSONDocument's)      500: wall 0.77 / 1.07 / 2.05, CPU 1.07 / 1.20 / 1.74
//                                         4000: wall 0.36 / 1.46 / 2.23, CPU 0.68 / 1.41 / 1.84

#include "base/core/LLocalFileManager.h"
#include "base/core/LPersistableObjectLoader.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVRoadModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownDecorationModel.h"
#include "game/model/saved/QVTownModel.h"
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

Ref<QVBuildingModel> makeBuilding(int index, const char* defType, const char* defId)
{
    Ref<QVBuildingModel> building
        = QVBuildingModel::createForBuildingDef(LGameDefinitionProxy::proxyForType_andIdentifier(defType, defId));
    building->setGridOrientation(index % 4);
    building->setGridLocation(float(index % 30) + 0.5f, float(index / 30) + 0.25f);
    building->setSoftCurrencySellPrice(25 + index % 7);
    return building;
}

Ref<QVSaveGame> bigSaveGame(int buildings, int pets)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    static const char* const kinds[][2] = { { "HousingDef", "house_cottage" }, { "BusinessDef", "biz_bakery" },
        { "TownDecorationDef", "deco_tree" }, { "RoadDef", "road_dirt" } };
    Ref<LGameDefinition> task = QVTaskDef::definition("build_bench");
    for (int i = 0; i < buildings; ++i) {
        Ref<QVBuildingModel> building = makeBuilding(i, kinds[i % 4][0], kinds[i % 4][1]);
        game->town()->addBuildingToCity(*building);
        if (i % 5 == 0)
            building->internalStartTask(task);
    }
    // Pets of distinct kinds (one pet per kind), each living in one of the houses.
    std::vector<Ref<QVHousingModel>> houses = game->town()->getAllBuildingsOfClass<QVHousingModel>();
    for (int i = 0; i < pets; ++i) {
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

struct Fixture {
    Ref<QVSaveGame> game;
    Value tree; // game->archive()
    std::string text; // toJSON(tree)
};

constexpr std::pair<int64_t, int64_t> kSizes[] = { { 500, 50 }, { 4000, 400 } };

// One saved game per size (buildings, pets), made on first use.
Fixture& fixture(std::pair<int64_t, int64_t> key)
{
    static std::map<std::pair<int64_t, int64_t>, Fixture> made;
    auto found = made.find(key);
    if (found == made.end()) {
        Fixture f;
        f.game = bigSaveGame(int(key.first), int(key.second));
        f.tree = f.game->archive();
        f.text = platform::toJSON(f.tree);
        found = made.emplace(key, std::move(f)).first;
    }
    return found->second;
}

Fixture& fixture(const benchmark::State& state)
{
    return fixture({ state.range(0), state.range(1) });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "buildings", "pets" });
    for (auto [buildings, pets] : kSizes)
        b->Args({ buildings, pets });
    b->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0))->MinWarmUpTime(qvbench::minTime(0.2));
}

void Save(benchmark::State& state)
{
    Fixture& f = fixture(state);
    for (auto _ : state) {
        std::string text = f.game->archiveJSON();
        if (text.empty() || text.front() != '{')
            state.SkipWithError("the saved game was not archived");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(Save)->Apply(sizes);

void JSONWrite(benchmark::State& state)
{
    Fixture& f = fixture(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::toJSON(f.tree));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(JSONWrite)->Apply(sizes);

void Load(benchmark::State& state)
{
    Fixture& f = fixture(state);
    for (auto _ : state) {
        platform::Expected<platform::JSONDocument> parsed = platform::parseJSONDocument(f.text);
        platform::Expected<Value> loaded = LPersistableObjectLoader::load(parsed->root());
        if (!loaded || !loaded->objectAs<QVSaveGame>())
            state.SkipWithError("the saved game does not load");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(Load)->Apply(sizes);

void JSONParse(benchmark::State& state)
{
    Fixture& f = fixture(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::parseJSON(f.text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(JSONParse)->Apply(sizes);

void SaveToDisk(benchmark::State& state)
{
    Fixture& f = fixture(state);
    for (auto _ : state) {
        if (!f.game->serializeToDisk(QVSaveGame::kSaveFileName))
            state.SkipWithError("the saved game was not written");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(SaveToDisk)->Apply(sizes);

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
    // Dropped trees keep their memory, so no run pays the kernel for fresh pages: big
    // blocks (the parser's) come from the heap too, not from maps made and dropped per
    // run (setting the trim threshold alone leaves those at 128 KB, and what the kernel
    // then charges depends on the heap the runs before left, not on the code timed).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    setUpGame();
    // Made before any run, so that none times (or profiles) the making.
    for (auto size : kSizes) {
        Fixture& f = fixture(size);
        std::printf("saved game: %lld buildings (%lld with a task), %lld pets, %.2f MB of JSON\n",
            static_cast<long long>(size.first), static_cast<long long>(size.first / 5),
            static_cast<long long>(size.second), double(f.text.size()) / (1 << 20));
    }
    qvbench::TimesReporter reporter;
    qvbench::runBenchmarks(&reporter);
    auto time = [&](const std::string& name) { return reporter.time(name); };
    for (const char* size : { "buildings:500/pets:50", "buildings:4000/pets:400" }) {
        std::string suffix = std::string("/") + size;
        if (time("Save" + suffix) > 0 && time("JSONWrite" + suffix) > 0)
            std::printf("%-24s Save / JSONWrite   %.2fx\n", size, time("Save" + suffix) / time("JSONWrite" + suffix));
        if (time("Load" + suffix) > 0 && time("JSONParse" + suffix) > 0)
            std::printf("%-24s Load / JSONParse   %.2fx\n", size, time("Load" + suffix) / time("JSONParse" + suffix));
    }
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return qvbench::exitStatus();
}
