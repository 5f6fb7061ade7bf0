// The town's walkers thinking: 50 pets and 100 Hoplins in the sample pack's 30 x 30 town
// (its streets, houses, businesses and trees), each pet on its dressed rig with its own
// brain deciding, wandering, talking, going home and idling, each Hoplin idling and
// walking to free cells. One iteration is one step of the world's 10 Hz simulation: every
// walker's brain, its moves and its animation player, nothing drawn.
//
// Figure: the simulation's cost per tick (target under 1 ms).

#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "base/core/LGameTimer.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/world/director/LGDirector.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kBrainBenchPets = 50;
constexpr int kBrainBenchHoplins = 100;
constexpr double kBrainBenchTickBudget = 0.001;

struct BrainBench {
    LGDirector* director = nullptr;
    Ref<QVIsoViewController> view;
    std::vector<Ref<QVPetIsoObject>> pets;
};

std::unique_ptr<BrainBench> s_brainBench;

BrainBench& brainBench()
{
    if (s_brainBench)
        return *s_brainBench;
    s_brainBench = std::make_unique<BrainBench>();
    BrainBench& made = *s_brainBench;
    platform::Random::seed(7);
    made.director = LGDirector::lorvexDirector();
    // Headless directors draw only the frames that are read; a benchmark draws each one.
    made.director->setDrawsOnlyFramesRead(false);
    if (!made.director->openGLView()) {
        qvbench::fail("no GL view");
        std::exit(qvbench::exitStatus());
    }
    const std::string content = samplepack::packSampleContent("qv_bench_pet_brains");
    std::string error;
    if (content.empty() || !townworld::loadContent(content, error) || !townworld::loadWalkerArt(content, error)) {
        qvbench::fail("the sample content does not load: " + error);
        std::exit(qvbench::exitStatus());
    }
    std::filesystem::remove_all(content);
    townworld::sampleTown();
    LGameTimer::sharedTimer()->startTimer();

    made.view = makeRef<QVIsoViewController>();
    (void)made.view->view();
    made.view->addHoplinsToGrid(kBrainBenchHoplins - int32_t(made.view->hoplins().size()));
    LGWorld& world = *made.view->world();
    world.stopSimulation(); // stepped by the benchmark itself
    const char* kinds[] = { "pet_pip", "pet_mo", "pet_kiki" };
    for (int i = 0; made.pets.size() < size_t(kBrainBenchPets) && i < 4000; ++i) {
        const CGPoint cell = CGPointMake(float(platform::Random::uniform(30)), float(platform::Random::uniform(30)));
        if (world.objectAtGridPoint_incFlags_excFlags(cell, 0, 0))
            continue;
        Ref<QVPetModel> pet = QVPetModel::initWithPetDef_petId(
            LGameDefinition::definition_withType(kinds[made.pets.size() % 3], "PetDef"),
            int64_t(5000 + made.pets.size()));
        Ref<QVPetIsoObject> body = QVPetIsoObject::gameObjectWithPet_justArrived(pet, false);
        world.addObject_atGridPoint(body, cell);
        made.pets.push_back(body);
    }
    // Ten seconds for the brains to reach their everyday mix of goals.
    for (int tick = 0; tick < 100; ++tick)
        world.update(0.1f);
    if (made.pets.size() != size_t(kBrainBenchPets) || made.view->hoplins().size() != size_t(kBrainBenchHoplins))
        qvbench::fail("the town does not hold every walker");
    return made;
}

void BM_PetBrainsTick(benchmark::State& state)
{
    BrainBench& bench = brainBench();
    LGWorld& world = *bench.view->world();
    double elapsed = 0;
    uint64_t walking = 0;
    for (auto _ : state) {
        const double start = platform::RealClock::instance().now();
        world.update(0.1f);
        elapsed += platform::RealClock::instance().now() - start;
        state.PauseTiming();
        for (const Ref<QVPetIsoObject>& pet : bench.pets)
            if (auto* root = dynamic_cast<QVAIGoal*>(pet->brain());
                root && dynamic_cast<QVGotoLinearGoal*>(root->getBottomSubGoal()))
                ++walking;
        state.ResumeTiming();
    }
    const double ticks = double(state.iterations());
    state.counters["ms_per_tick"] = 1000 * elapsed / ticks;
    std::printf("%d pets and %d Hoplins in a 30 x 30 town, one 10 Hz simulation tick: %.3f ms (%.0f pets walking "
                "on average; target under %.1f ms)\n",
        kBrainBenchPets, kBrainBenchHoplins, 1000 * elapsed / ticks, double(walking) / ticks,
        1000 * kBrainBenchTickBudget);
}
BENCHMARK(BM_PetBrainsTick)->Unit(benchmark::kMicrosecond)->MinTime(qvbench::minTime(2.0));

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    int status = qvbench::runBenchmarks();
    s_brainBench.reset();
    benchmark::Shutdown();
    return status;
}
