// qv-pets: the town's walkers over the sample town, headless in virtual time. Three pets
// (two at home, one just arrived and walking to its new house) and four Hoplins live for
// five minutes of the world's 10 Hz simulation; every change of a pet's goal tree is
// printed ("<seconds> <pet>: <root> > <step> > ..."), and PNGs are written of the pets'
// rigs mid-walk and of emote bubbles. The same seed gives the same trace and pictures.
//
//   $ qv-pets [--seed S] [--seconds N] [--output DIR] [--content DIR]

#include "../townworld/TownWorldSetup.h"

#include "SamplePack.h"

#include "core/LGameTimer.h"
#include "core/LZip.h"
#include "engine/director/CCDirectorIOS.h"
#include "engine/director/ES1Renderer.h"
#include "model/definitions/LGameDefinitionProxy.h"
#include "model/definitions/QVPetDef.h"
#include "model/saved/QVBuildingModel.h"
#include "model/saved/QVHousingModel.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"
#include "model/saved/QVTownModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "store/catalogue/LStore.h"
#include "town/QVIsoViewController.h"
#include "town/ai/QVGotoGoals.h"
#include "town/ai/QVPetGoals.h"
#include "town/objects/QVBuildingIsoObject.h"
#include "town/objects/QVPetIsoObject.h"
#include "town/states/QVIsoState.h"
#include "world/anim/LGAnimationCache.h"
#include "world/director/LGDirector.h"
#include "world/rig/LGRigModelGfxDef.h"
#include "world/rig/LRigAnimSetDef.h"
#include "world/scene/LGScene.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <map>

namespace {

constexpr const char* kPetsProgram = "qv-pets";

// The town screen of the probe: hands states to the world view.
class ProbeTown final : public platform::Object, public QVTownScreenProtocol {
public:
    explicit ProbeTown(QVIsoViewController& view)
        : m_view(view)
    {
    }
    void switchToIsoState(const Ref<QVIsoState>& state) override { m_view.setCurrentState(state); }
    QVIsoState* currentState() override { return m_view.uiState(); }
    void setDefaultState() override { }
    void switchToDefaultState() override { }
    void switchToDefaultState(CGPoint) override { }
    void clearMenusAndSetDefaultState(bool) override { }
    void leaveFocusStateForDefaultState() override { }
    void switchToSettingsState() override { }
    void switchToSimpleVCState(const Ref<LViewController>&) override { }
    void switchToStoreState_selectedItemIdentifier(const Ref<QVStoreCategoryDef>&, const std::string&) override { }
    void switchToAddMoneyState() override { }
    void switchToBusinessFocusState(QVBusinessModel&) override { }
    void switchToHousingFocusState(QVHousingModel&) override { }
    bool switchToBuildingFocusState(QVBuildingModel&) override { return false; }
    bool switchToPetFocusState(QVPetModel&) override { return false; }
    void switchToPetDreamsFocusState(QVPetModel*) override { }
    void switchToEditState() override { }
    void switchToGiftingState() override { }
    void runSpecialAlertView_onLayer(const Ref<LViewController>&, uint32_t) override { }
    void popAllSpecialAlertViews(uint32_t) override { }
    void setIsoModalMenuState(bool) override { }
    bool getIsoModalMenuState() override { return true; }
    QVIsoViewController* isoViewController() override { return &m_view; }
    void handleUserTapToMoveInPet(QVPetModel&) override { }

private:
    QVIsoViewController& m_view;
};

// One goal's line: its class, what it is about, its state.
std::string describeGoal(QVAIGoal& goal)
{
    std::string text(goal.goalClassName());
    if (auto* decision = dynamic_cast<QVPetDoBehaviorGoal*>(&goal); decision && !decision->lastNeed().empty())
        text += "(" + decision->lastNeed() + ")";
    else if (auto* walk = dynamic_cast<QVGotoPointGoal*>(&goal))
        text
            += platform::stringWithFormat("(to %.0f,%.0f)", double(walk->gridTarget().x), double(walk->gridTarget().y));
    else if (auto* idle = dynamic_cast<QVIdleGoal*>(&goal))
        text += platform::stringWithFormat("(%.0f s %s)", double(idle->idleTime()), goal.behavior().c_str());
    return text;
}

// The running chain of a brain, down to its deepest goal, without the straight legs of a
// walk (they change at every turn).
std::string describeTree(QVAIGoal& root)
{
    std::string text;
    for (QVAIGoal* goal = &root; goal; goal = goal->currentSubGoal()) {
        if (dynamic_cast<QVGotoLinearGoal*>(goal))
            break;
        if (!text.empty())
            text += " > ";
        text += describeGoal(*goal);
    }
    return text;
}

// What the town's walkers are drawn with beyond the town's own art: the pets' rigs and
// their graphics, and the frame animations (the loader's rig and animation steps).
bool loadWalkerArt(const std::string& contentDir, std::string& error)
{
    namespace fs = std::filesystem;
    auto inflated = [&](const fs::path& file) -> std::optional<std::vector<uint8_t>> {
        platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(file);
        if (!bytes)
            return error = file.filename().string() + ": " + bytes.error().localizedDescription(), std::nullopt;
        platform::Expected<std::vector<uint8_t>> data = NSData::inflate(std::span(bytes->data(), bytes->size()));
        if (!data)
            return error = file.filename().string() + ": " + data.error().localizedDescription(), std::nullopt;
        return std::move(*data);
    };
    std::optional<std::vector<uint8_t>> set = inflated(fs::path(contentDir) / "pets.rigAnimSet.gz");
    if (!set)
        return false;
    auto rigs = makeRef<LRigAnimSetDef>();
    if (platform::Expected<void> built = rigs->initWithData(std::move(*set)); !built)
        return error = "pets.rigAnimSet.gz: " + built.error().localizedDescription(), false;
    LGameDefinition::registerDefinition(rigs);
    std::optional<std::vector<uint8_t>> gfx = inflated(fs::path(contentDir) / "pets_gfx_info.json.gz");
    if (!gfx)
        return false;
    LGRigModelGfxDef::rigModelGfxDeserializeFromData(*gfx);
    std::optional<std::vector<uint8_t>> animations
        = inflated(fs::path(contentDir) / "art" / "frame_animations.json.gz");
    if (!animations)
        return false;
    platform::Expected<platform::Value> list
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(animations->data()), animations->size()));
    if (!list)
        return error = "frame_animations.json.gz: " + list.error().localizedDescription(), false;
    LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(*list);
    return true;
}

// Makes three pets live in the sample town: two moved in, the third just arrived.
void settlePets()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    Ref<QVTownModel> town = QVTownModel::localTown();
    std::vector<Ref<QVBuildingModel>> houses;
    for (const Ref<QVBuildingModel>& building : town->buildings())
        if (dynamicRefCast<QVHousingModel>(building) && !building->isUnderConstruction())
            houses.push_back(building);
    const char* kinds[] = { "pet_pip", "pet_mo", "pet_kiki" };
    for (size_t i = 0; i < 3 && i < houses.size(); ++i) {
        Ref<QVPetModel> pet = stable->petForPetDefIdentifier(kinds[i]);
        if (!pet)
            pet = stable->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", kinds[i]));
        if (!pet || pet->wasAssignedToHome())
            continue;
        if (i < 2)
            pet->setupInitialGamePet(*houses[i]);
        else
            pet->assignToHouse(houses[i]->buildingId());
    }
}

int run(const std::string& contentDir, double seconds, const std::vector<double>& pngTimes, const std::string& outDir)
{
    platform::ManualClock clock(1000);
    platform::Clock::ScopedOverride virtualTime(clock);
    platform::RunLoop& loop = platform::RunLoop::main();
    if (std::error_code error; !std::filesystem::create_directories(outDir, error) && error)
        return platform::CommandLine::fail(kPetsProgram, outDir + ": " + error.message());
    LGDirector* director = LGDirector::lorvexDirector();
    if (!director->openGLView()) {
        CCDirector::setSharedDirector(nullptr);
        return platform::CommandLine::fail(kPetsProgram, "no OpenGL ES 1 view could be made (see the log)");
    }
    director->enableRetinaDisplay(true);
    std::string error;
    if (!townworld::loadContent(contentDir, error) || !loadWalkerArt(contentDir, error))
        return platform::CommandLine::fail(kPetsProgram, error);
    Ref<QVSaveGame> game = townworld::sampleTown();
    settlePets();
    LGameTimer::sharedTimer()->startTimer();

    int status = 0;
    {
        auto view = makeRef<QVIsoViewController>();
        auto town = makeRef<ProbeTown>(*view);
        QVTownScreenProtocol::setCurrent(town.get());
        const platform::Rect screen = platform::Screen::mainScreen().landscapeBounds();
        view->setViewFrame(screen);
        auto window = platform::Window::windowWithFrame(screen);
        window->makeKeyAndVisible();
        window->setRootViewController(view.get());
        view->addPetModelsToGrid();
        // The four townsfolk of a new town (the sample's buildings would bring more).
        view->removeHoplinsFromGrid(int32_t(view->hoplins().size()));
        LGWorld& world = *view->world();
        LGScene& scene = *world.scene();

        std::vector<Ref<QVPetIsoObject>> pets;
        for (const Ref<LGObject>& object : world.objects())
            if (auto pet = dynamicRefCast<QVPetIsoObject>(object))
                pets.push_back(pet);
        std::printf("qv-pets: seed %llu, a %.0f x %.0f town, %zu pets, %zu Hoplins, %.0f s\n",
            static_cast<unsigned long long>(platform::Random::currentSeed()), double(world.dimensions().width),
            double(world.dimensions().height), pets.size(), view->hoplins().size(), seconds);

        // Frames are drawn only when a picture is taken: five minutes at 60 frames would be slow.
        director->stopAnimation();
        world.startSimulation();
        std::map<QVPetIsoObject*, std::string> lastTree;
        size_t nextPNG = 0;
        const double start = clock.now();
        const int ticks = int(seconds * 10 + 0.5);
        for (int tick = 1; tick <= ticks && status == 0; ++tick) {
            const double time = tick / 10.0;
            // A picture is taken at the end of this tick: the director draws during it,
            // centred on the first pet that walks (or the first pet).
            const bool picture = nextPNG < pngTimes.size() && time + 1e-9 >= pngTimes[nextPNG];
            if (picture) {
                QVPetIsoObject* subject = pets.empty() ? nullptr : pets.front().get();
                for (const Ref<QVPetIsoObject>& pet : pets)
                    if (auto* root = dynamic_cast<QVAIGoal*>(pet->brain());
                        root && dynamic_cast<QVGotoLinearGoal*>(root->getBottomSubGoal())) {
                        subject = pet.get();
                        break;
                    }
                if (subject) {
                    scene.scrollLayer()->setZoomScale_center(
                        scene.scrollLayer()->maximumZoomScale(), subject->worldPosition());
                    scene.scrollToCenterAtGridPoint(subject->gridLocation());
                }
                director->startAnimation();
            }
            loop.runUntilDate(start + time + 1e-6);
            if (picture)
                director->stopAnimation();
            for (const Ref<QVPetIsoObject>& pet : pets) {
                auto* root = dynamic_cast<QVAIGoal*>(pet->brain());
                if (!root)
                    continue;
                std::string tree = describeTree(*root);
                std::string& last = lastTree[pet.get()];
                if (tree == last)
                    continue;
                last = tree;
                Ref<QVPetDef> def = pet->pet() ? pet->pet()->petDef() : Ref<QVPetDef>();
                std::printf("%6.1f %s at %.0f,%.0f state %d: %s\n", time,
                    def ? def->definitionIdentifier().c_str() : "?", double(pet->gridLocation().x),
                    double(pet->gridLocation().y), pet->petState(), tree.c_str());
            }
            while (nextPNG < pngTimes.size() && time + 1e-9 >= pngTimes[nextPNG]) {
                const std::string path
                    = outDir + "/" + platform::stringWithFormat("qv-pets-%.1f.png", pngTimes[nextPNG]);
                auto image = director->readFrame();
                auto written = image ? image->writePNG(path) : platform::Expected<void>(image.error());
                if (!written) {
                    status = platform::CommandLine::fail(kPetsProgram, path + ": " + written.error().description());
                    break;
                }
                std::printf(
                    "frame %.1f s: %s (%u x %u)\n", pngTimes[nextPNG], path.c_str(), image->width, image->height);
                ++nextPNG;
            }
        }
        world.stopSimulation();
        window->setRootViewController(nullptr);
        view->dispose();
        QVTownScreenProtocol::clearCurrent(town.get());
    }
    QVSaveGame::setLocalSaveGame(nullptr);
    LGameTimer::resetSharedTimer();
    LStore::purgeSharedStore();
    director->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    loop.reset();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "The town's pets and Hoplins living for a while: their goal trees and pictures", kPetsProgram };
    platform::CommandLine::addStandardFlags(app);
    std::string output = ".";
    std::string contentDir;
    std::vector<double> pngTimes { 3.0, 20.0, 60.0 };
    uint64_t seed = 1;
    double seconds = 300;
    app.add_option("--output", output, "Folder for the PNGs");
    app.add_option("--content", contentDir, "A packed content folder (default: the sample content, packed first)");
    app.add_option("--png-at", pngTimes, "Seconds of the frames written as PNGs");
    app.add_option("--seconds", seconds, "Virtual seconds to run (default 300)");
    app.add_option("--seed", seed, "The random source's seed (default 1)");
    if (auto exit = platform::CommandLine::parse(app, argc, argv))
        return *exit;
    platform::Random::seed(seed);
    std::sort(pngTimes.begin(), pngTimes.end());
    const bool packed = contentDir.empty();
    if (packed && (contentDir = samplepack::packSampleContent(kPetsProgram)).empty())
        return platform::CommandLine::fail(kPetsProgram, "could not pack the sample content (give --content DIR)");
    const int status = run(contentDir, seconds, pngTimes, output);
    if (packed)
        std::filesystem::remove_all(contentDir);
    return status;
}
