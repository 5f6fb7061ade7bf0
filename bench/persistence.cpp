// Saved-game persistence on a tree of 10,000 persisted objects (a town of
// buildings with their timed tasks, expansion plots by name, a stable of pets
// with their dreams) in nested arrays and dictionaries:
//   Archive   LPersistableObjectArchiver::persist of the object graph
//   Load      LPersistableObjectLoader::load of the archive tree
// against the JSON work the save file does with the same tree:
//   JSONWrite toJSON of the archive tree
//   JSONParse parseJSON of that text
// Prints each, then (Archive + Load) / (JSONWrite + JSONParse).
//
// malloc is told to keep the memory that a dropped tree frees: otherwise each
// run of a benchmark gets its pages back from the kernel one fault at a time,
// which on this kind of (virtualised) machine costs JSONParse ten times its
// parsing work and hides the comparison.

#include "base/core/LPersistableObject.h"
#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/LPersistableObjectLoader.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using platform::Value;

namespace {

// Builds one repeatable save tree, then times turning it into an archive and back, and the archive
// into text and back. The shared inputs are function-local statics that pull each other in:
// archiveText calls archiveTree, which calls saveGame, so the loader knows the model classes
// before a benchmark runs. The models describe themselves through matching persist and
// initUsingLoader pairs. RatioReporter gathers times by function name during the run, and main
// divides them afterwards. The counter below rises in the BenchModel constructor and never falls,
// so main works with a difference.
int g_persistedObjects = 0;

// The shape of a saved-game model: a few numbers and texts, maybe a child.
template <typename Self> class BenchModel : public platform::Object, public LPersistableObject {
public:
    static LPersistablePatchTable patchers() { return { nullptr, nullptr, nullptr }; }
    static uint32_t versionToPersist() { return 3; }
    // Runs for loaded objects as well as built ones, so the count keeps growing while Load runs.
    // main therefore reads it before the benchmarks start.
    BenchModel() { ++g_persistedObjects; }
};

class BenchTask : public BenchModel<BenchTask> {
    QV_PERSISTABLE_CLASS(BenchTask)
public:
    static std::string classNameToPersist() { return "BenchTask"; }
    double startTime = 0;
    double duration = 0;
    int32_t state = 0;

    // The keys written here are the ones initUsingLoader reads. Renaming one means changing both
    // methods, as nothing at compile time ties them together.
    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setNumber_forKey(startTime, "start_time");
        archiver.setNumber_forKey(duration, "duration");
        archiver.setNumber_forKey(state, "state");
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        startTime = loader.numberForKey("start_time").doubleValue();
        duration = loader.numberForKey("duration").doubleValue();
        state = loader.numberForKey("state").intValue();
    }
};

class BenchBuilding : public BenchModel<BenchBuilding> {
    QV_PERSISTABLE_CLASS(BenchBuilding)
public:
    static std::string classNameToPersist() { return "BenchBuilding"; }
    // 64 bits wide, so it is read back with longLongValue where the 32-bit fields use intValue.
    int64_t identifier = 0;
    std::string definition;
    int32_t x = 0, y = 0, level = 1;
    bool flipped = false;
    Ref<BenchTask> task;
    Value stats; // plain values

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setNumber_forKey(identifier, "id");
        archiver.setString_forKey(definition, "def_id");
        archiver.setNumber_forKey(x, "x");
        archiver.setNumber_forKey(y, "y");
        archiver.setNumber_forKey(level, "level");
        // A bool travels as a number here and comes back through boolValue in initUsingLoader.
        archiver.setNumber_forKey(flipped, "flipped");
        // Passes false for required, unlike the two-argument call that BenchSaveGame uses for its
        // town. In this benchmark makeSaveGame gives each building a task, so the field is filled
        // throughout.
        archiver.setObject_forKey_required(task, "task", false);
        archiver.setDictionary_forKey(stats, "stats");
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        identifier = loader.numberForKey("id").longLongValue();
        definition = loader.stringForKey("def_id").stringValue();
        x = loader.numberForKey("x").intValue();
        y = loader.numberForKey("y").intValue();
        level = loader.numberForKey("level").intValue();
        flipped = loader.numberForKey("flipped").boolValue();
        // The template argument names the class the field holds, so the result can be assigned
        // straight to the typed Ref.
        task = loader.objectForKey<BenchTask>("task");
        // Kept as a dictionary Value, with no conversion of its entries into fields.
        stats = loader.dictionaryForKey("stats");
    }
};

class BenchPlot : public BenchModel<BenchPlot> {
    QV_PERSISTABLE_CLASS(BenchPlot)
public:
    static std::string classNameToPersist() { return "BenchPlot"; }
    int32_t column = 0, row = 0;
    bool purchased = false;

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setNumber_forKey(column, "column");
        archiver.setNumber_forKey(row, "row");
        archiver.setNumber_forKey(purchased, "purchased");
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        column = loader.numberForKey("column").intValue();
        row = loader.numberForKey("row").intValue();
        purchased = loader.numberForKey("purchased").boolValue();
    }
};

class BenchDream : public BenchModel<BenchDream> {
    QV_PERSISTABLE_CLASS(BenchDream)
public:
    static std::string classNameToPersist() { return "BenchDream"; }
    std::string definition;
    int32_t state = 0;
    double expires = 0;

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setString_forKey(definition, "def_id");
        archiver.setNumber_forKey(state, "state");
        archiver.setNumber_forKey(expires, "expires");
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        definition = loader.stringForKey("def_id").stringValue();
        state = loader.numberForKey("state").intValue();
        expires = loader.numberForKey("expires").doubleValue();
    }
};

class BenchPet : public BenchModel<BenchPet> {
    QV_PERSISTABLE_CLASS(BenchPet)
public:
    static std::string classNameToPersist() { return "BenchPet"; }
    std::string name;
    std::string definition;
    float happiness = 0;
    int64_t homeIdentifier = 0;
    std::vector<Ref<BenchDream>> dreams;

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setString_forKey(name, "name");
        archiver.setString_forKey(definition, "def_id");
        archiver.setNumber_forKey(happiness, "happiness");
        archiver.setNumber_forKey(homeIdentifier, "home_id");
        archiver.setArray_forKey(dreams, "dreams");
    }
    // Appends to dreams without clearing it, so it expects a newly made pet. Running it twice on
    // the same object would leave four dreams instead of two.
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        name = loader.stringForKey("name").stringValue();
        definition = loader.stringForKey("def_id").stringValue();
        happiness = loader.numberForKey("happiness").floatValue();
        homeIdentifier = loader.numberForKey("home_id").longLongValue();
        // Naming the array keeps it alive for the whole loop. A temporary in the middle of the
        // range expression would, before C++23, be destroyed ahead of the first pass.
        const Value dreamsArray = loader.arrayForKey("dreams");
        for (const Value& dream : dreamsArray.arrayItems())
            dreams.push_back(dream.objectAs<BenchDream>());
    }
};

class BenchTown : public BenchModel<BenchTown> {
    QV_PERSISTABLE_CLASS(BenchTown)
public:
    static std::string classNameToPersist() { return "BenchTown"; }
    std::vector<Ref<BenchBuilding>> buildings;
    // Starts as a default Value and is filled by set() in makeSaveGame, one key per plot.
    Value plots; // "plot_<n>" -> BenchPlot
    Value pets; // "pet_<n>" -> BenchPet

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setArray_forKey(buildings, "buildings");
        archiver.setDictionary_forKey(plots, "plots");
        archiver.setDictionary_forKey(pets, "pets");
    }
    // The two kinds of container are restored differently. Buildings are unpacked one by one into
    // typed Refs, while plots and pets stay the dictionaries that the loader returns. Like the
    // dreams of a pet, buildings are appended, so the town must start empty.
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        const Value buildingsArray = loader.arrayForKey("buildings");
        for (const Value& building : buildingsArray.arrayItems())
            buildings.push_back(building.objectAs<BenchBuilding>());
        plots = loader.dictionaryForKey("plots");
        pets = loader.dictionaryForKey("pets");
    }
};

class BenchSaveGame : public BenchModel<BenchSaveGame> {
    QV_PERSISTABLE_CLASS(BenchSaveGame)
public:
    static std::string classNameToPersist() { return "BenchSaveGame"; }
    Ref<BenchTown> town;
    Value flags;

    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setObject_forKey(town, "town");
        archiver.setDictionary_forKey(flags, "flags");
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        town = loader.objectForKey<BenchTown>("town");
        flags = loader.dictionaryForKey("flags");
    }
};

constexpr int kBuildings = 2000; // each with a task: 4,000 objects
constexpr int kPets = 1500; // each with two dreams: 4,500 objects
constexpr int kPlots = 1498; // with the town and the save game: 10,000 in all

// Derives each value from the loop index, without random numbers or the clock, so each run
// measures the same tree. Building 100, for example, gets identifier 1000100, definition
// "house_20", x 3, y 1, level 1, flipped false, task state 1, 300 visits and 1105 coins. The
// remainders make short texts repeat, as a real town repeats its house types.
Ref<BenchSaveGame> makeSaveGame()
{
    Ref<BenchSaveGame> game = makeRef<BenchSaveGame>();
    game->town = makeRef<BenchTown>();
    for (int i = 0; i < kBuildings; ++i) {
        Ref<BenchBuilding> building = makeRef<BenchBuilding>();
        building->identifier = 1000000 + i;
        building->definition = "house_" + std::to_string(i % 40);
        // Lays the buildings out in rows of 97, so no two share a cell. The last one, i = 1999,
        // lands at x 59, y 20.
        building->x = i % 97;
        building->y = i / 97;
        building->level = 1 + i % 5;
        building->flipped = i % 3 == 0;
        building->task = makeRef<BenchTask>();
        // Steps of a quarter keep the value exact in a double while giving the JSON fractional
        // digits to write and parse: building 1 starts at 1340000017.25.
        building->task->startTime = 1.34e9 + i * 17.25;
        building->task->duration = 3600 + i % 60;
        building->task->state = i % 3;
        building->stats = Value::dictionary({ { "visits", i * 3 }, { "coins", i * 11 + 5 } });
        game->town->buildings.push_back(building);
    }
    for (int i = 0; i < kPlots; ++i) {
        Ref<BenchPlot> plot = makeRef<BenchPlot>();
        // Rows of 40 plots: plot 1497, the last, is at column 17, row 37.
        plot->column = i % 40;
        plot->row = i / 40;
        plot->purchased = i % 4 == 0;
        // The index makes the key unique. A repeated key would replace an earlier plot and break
        // the total of 10,000 objects in the tree.
        game->town->plots.set("plot_" + std::to_string(i), Value(plot));
    }
    for (int i = 0; i < kPets; ++i) {
        Ref<BenchPet> pet = makeRef<BenchPet>();
        pet->name = "Pet " + std::to_string(i);
        pet->definition = "pet_" + std::to_string(i % 90);
        // Runs from 0 to 0.99 and starts again at each hundredth pet. The cast comes before the
        // division, which would otherwise be done in integers and give 0.
        pet->happiness = float(i % 100) / 100.0f;
        // Uses the same base as the building identifiers, so the home exists in the tree. With
        // fewer pets than buildings the remainder changes nothing: pet i lives in building i.
        pet->homeIdentifier = 1000000 + i % kBuildings;
        for (int d = 0; d < 2; ++d) {
            Ref<BenchDream> dream = makeRef<BenchDream>();
            // The two dreams take neighbouring definitions, wrapping at 70: pet 69 gets "dream_69"
            // and "dream_0".
            dream->definition = "dream_" + std::to_string((i + d) % 70);
            dream->state = d;
            dream->expires = 1.35e9 + i * 60.5;
            pet->dreams.push_back(dream);
        }
        game->town->pets.set("pet_" + std::to_string(i), Value(pet));
    }
    game->flags = Value::dictionary({ { "tutorial_done", true }, { "rated", false }, { "version", "1.4.2" } });
    return game;
}

// The static is initialised on the first call, and later calls return the same graph. Registration
// sits inside that initialiser so it happens once and before an archive can exist. A new model
// class in the tree needs its own line here.
const Ref<BenchSaveGame>& saveGame()
{
    static const Ref<BenchSaveGame> game = [] {
        LPersistableObjectLoader::registerLoadableClass<BenchTask>();
        LPersistableObjectLoader::registerLoadableClass<BenchBuilding>();
        LPersistableObjectLoader::registerLoadableClass<BenchPlot>();
        LPersistableObjectLoader::registerLoadableClass<BenchDream>();
        LPersistableObjectLoader::registerLoadableClass<BenchPet>();
        LPersistableObjectLoader::registerLoadableClass<BenchTown>();
        LPersistableObjectLoader::registerLoadableClass<BenchSaveGame>();
        return makeSaveGame();
    }();
    return game;
}

// Both Load and JSONWrite read this one tree, so the two sides of the comparison handle the same
// data. It is returned as const because a change made by one benchmark would alter the input of
// the next.
const Value& archiveTree()
{
    static const Value tree = LPersistableObjectArchiver::persist(Value(saveGame()));
    return tree;
}

const std::string& archiveText()
{
    static const std::string text = platform::toJSON(archiveTree());
    return text;
}

void Archive(benchmark::State& state)
{
    // Wrapped outside the loop, so building the graph on first use is not timed.
    const Value root(saveGame());
    for (auto _ : state) {
        Value tree = LPersistableObjectArchiver::persist(root);
        // Makes the compiler treat the result as used, so it cannot drop the work that produced
        // it.
        benchmark::DoNotOptimize(tree);
        // Dropping the tree is not part of writing it.
        state.PauseTiming();
        // Without this assignment the tree would be destroyed at the closing brace, after timing
        // has resumed, and its release would count as archiving time.
        tree = Value();
        state.ResumeTiming();
    }
}

void Load(benchmark::State& state)
{
    const Value& tree = archiveTree();
    for (auto _ : state) {
        platform::Expected<Value> game = LPersistableObjectLoader::load(tree);
        if (!game)
            state.SkipWithError(game.error().localizedDescription().c_str());
        benchmark::DoNotOptimize(game);
        // Dropping the objects is not part of loading them.
        state.PauseTiming();
        // Replaces the loaded graph with an empty Value while the clock is stopped, for the same
        // reason as in Archive.
        game = Value();
        state.ResumeTiming();
    }
}

// The string is created and released inside the timed part, so its memory handling belongs to the
// measured cost. There is no pause here, unlike in the other three benchmarks.
void JSONWrite(benchmark::State& state)
{
    const Value& tree = archiveTree();
    for (auto _ : state) {
        std::string text = platform::toJSON(tree);
        benchmark::DoNotOptimize(text);
    }
    // archiveText comes from the same tree, so its size equals the length written per iteration.
    // Multiplying by the iterations gives the total from which the library works out a throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archiveText().size()));
}

void JSONParse(benchmark::State& state)
{
    // Fetched before the loop, so that archiving and writing the text stay out of the parsing
    // time.
    const std::string& text = archiveText();
    for (auto _ : state) {
        platform::Expected<Value> tree = platform::parseJSON(text);
        if (!tree)
            state.SkipWithError(tree.error().localizedDescription().c_str());
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        tree = Value();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The four function names are also the lookup keys in main. Renaming one without changing main
// makes its time read as 0 and drops its ratio line, without an error.
BENCHMARK(Archive)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));
BENCHMARK(JSONWrite)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));
BENCHMARK(JSONParse)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

// Keeps each benchmark's time per iteration so the ratios can be printed.
class RatioReporter : public qvbench::CheckedReporter {
public:
    // Runs are stored under the bare function name, without suffixes such as the minimum time,
    // which lets main look them up as "Archive". A later entry overwrites an earlier one, so with
    // repetitions the median, reported after the single runs, is what remains. The base class is
    // still called, so the normal report is kept.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The adjusted time is per iteration and in the benchmark's own unit. All four use
            // milliseconds, which is what allows main to add and divide them; changing one unit
            // would distort the ratios.
            if (run.run_type == Run::RT_Iteration || median)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        CheckedReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Memory at the top of the heap is handed back to the kernel only once more than 1 GiB is free
    // there. This and the next call come before the tree is built so that they cover its
    // allocations too.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Grows the heap with 64 MiB of extra room each time, so fewer requests reach the kernel.
    mallopt(M_TOP_PAD, 64 << 20);
    // Taken just before the graph is built. The difference printed below should be 4,000 + 4,500 +
    // 1,498 + 2 = 10,000.
    int made = g_persistedObjects;
    saveGame();
    // Asking for the text here also builds the archive and the JSON, so the shared inputs are
    // ready before a benchmark starts. The size is divided by 2^20 bytes.
    std::printf("saved game: %d persisted objects, %.2f MB of JSON\n", g_persistedObjects - made,
        double(archiveText().size()) / (1 << 20));
    RatioReporter reporter;
    qvbench::runBenchmarks(&reporter);
    // Gives 0 for a benchmark that did not run, for example because a filter left it out. Using
    // find rather than operator[] avoids adding an empty entry.
    auto time = [&](const char* name) {
        auto found = reporter.times.find(name);
        return found == reporter.times.end() ? 0.0 : found->second;
    };
    // Sums the times before dividing, so the slower half weighs more than it would in an average
    // of the two ratios. With 10 + 30 ms against 5 + 20 ms the result is 1.60x.
    double persistence = time("Archive") + time("Load");
    double json = time("JSONWrite") + time("JSONParse");
    // Needs both times above 0, which skips the line for a filtered run and rules out a division
    // by zero.
    if (time("Archive") > 0 && time("JSONWrite") > 0)
        std::printf("Archive / JSONWrite                       %.2fx\n", time("Archive") / time("JSONWrite"));
    if (time("Load") > 0 && time("JSONParse") > 0)
        std::printf("Load / JSONParse                          %.2fx\n", time("Load") / time("JSONParse"));
    if (persistence > 0 && json > 0)
        std::printf("(Archive + Load) / (JSONWrite + JSONParse) %.2fx (target: at most 2x)\n", persistence / json);
    benchmark::Shutdown();
    return qvbench::exitStatus();
}
