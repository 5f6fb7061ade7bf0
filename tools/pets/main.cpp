// qv-pets: the town's walkers over the sample town, headless in virtual time. Three pets
// (two at home, one just arrived and walking to its new house) and four Hoplins live for
// five minutes of the world's 10 Hz simulation; every change of a pet's goal tree is
// printed ("<seconds> <pet>: <root> > <step> > ..."), and PNGs are written of the pets'
// rigs mid-walk. Scenes are played on the way, each printed as it starts: two pets talk
// (their emote chain in the trace, a PNG of the bubbles), a pet goes home, a crowd
// gathers at the house being built and dances when it opens (a PNG), and the player taps
// a pet (pet control), taps away, taps it again when it wants something (pet delight: a
// PNG of its sun bubble and the arrow over the nearest wanted target) and taps that
// target: the pet walks there, dances and its reward drops as loot (a PNG). The same
// seed gives the same trace and pictures.
//
//   $ qv-pets [--seed S] [--seconds N] [--output DIR] [--content DIR]

#include "FramePNG.h"
#include "ScreenProbe.h"
#include "TownWorldSetup.h"
#include "WorldViewTown.h"

#include "SamplePack.h"

#include "base/core/LGameTimer.h"
#include "base/core/LZip.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVCrowdGoals.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVPetDoBehaviorGoal.h"
#include "screens/town/ai/QVPetGoHomeGoal.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/loot/QVIsoRewardObject.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/director/LGDirector.h"
#include "view/world/rig/LGRigModelGfxDef.h"
#include "view/world/rig/LRigAnimSetDef.h"
#include "view/world/scene/LGScene.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

namespace {

constexpr const char* kPetsProgram = "qv-pets";

// What the trace calls a town state.
const char* stateName(const QVIsoState* state)
{
    if (dynamic_cast<const QVIsoStatePetControl*>(state))
        return "pet control";
    if (dynamic_cast<const QVIsoStatePetDelight*>(state))
        return "pet delight";
    if (dynamic_cast<const QVIsoStateDefault*>(state))
        return "default";
    return state ? "other" : "none";
}

// The town screen of the probe: hands states to the world view and prints each switch.
class ProbeTown final : public townworld::WorldViewTown {
public:
    void switchToIsoState(const Ref<QVIsoState>& state) override
    {
        std::printf("%6.1f town state: %s\n", now, stateName(state.get()));
        WorldViewTown::switchToIsoState(state);
    }

    // A reward granted in the town drops as loot where it was earned.
    void grantReward(platform::Notification& note)
    {
        auto* data = dynamic_cast<QVGrantRewardNotificationData*>(note.object().get());
        LLootLayer* layer = view().lootLayer();
        LGWorld* world = view().world();
        if (!data || !data->hasReward() || !layer || !world)
            return;
        std::vector<Ref<LLootLayerProtocol>> items = QVIsoRewardObject::lootObjectsFromPieces(data->isoLootObjects());
        const CGPoint at = data->hasLocation() ? data->gridLocation() : CGPointMake(15, 15);
        std::printf("%6.1f reward dropped as loot at %.0f,%.0f: %zu pieces%s\n", now, double(at.x), double(at.y),
            items.size(), data->stagger() ? ", staggered" : "");
        ++rewardsDropped;
        layer->dropLoot_aroundPoint_stagger(items, world->worldPointFromGridPoint(at), data->stagger());
    }

    double now = 0;
    int rewardsDropped = 0;

protected:
    void enterDefaultState() override { switchToIsoState(makeRef<QVIsoStateDefault>()); }
};

// What the trace calls a town object.
std::string nameOf(const QVIsoObject* object)
{
    if (auto* pet = dynamic_cast<const QVPetIsoObject*>(object)) {
        Ref<QVPetDef> def = pet->pet() ? pet->pet()->petDef() : Ref<QVPetDef>();
        return def ? def->definitionIdentifier() : "pet";
    }
    if (auto* building = dynamic_cast<const QVBuildingIsoObject*>(object)) {
        Ref<QVBuildingDef> def = building->building() ? building->building()->buildingDef() : Ref<QVBuildingDef>();
        if (def)
            return def->definitionIdentifier();
    }
    return object ? object->objectName() : "nothing";
}

// One goal's line: its class, what it is about, its state.
std::string describeGoal(QVAIGoal& goal)
{
    std::string text(goal.goalClassName());
    if (auto* decision = dynamic_cast<QVPetDoBehaviorGoal*>(&goal); decision && !decision->lastNeed().empty())
        text += "(" + decision->lastNeed() + ")";
    else if (auto* walk = dynamic_cast<QVGotoPointGoal*>(&goal))
        text
            += platform::stringWithFormat("(to %.0f,%.0f)", double(walk->gridTarget().x), double(walk->gridTarget().y));
    else if (auto* part = dynamic_cast<QVConversationPartGoal*>(&goal))
        text += platform::stringWithFormat("(%.0f s %s)", double(part->idleTime()),
            part->emote() ? part->emote().definitionIdentifier().c_str() : "listens");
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
    std::string error;
    LGDirector* director = townworld::openTownDirector(contentDir, true, error);
    if (!director)
        return platform::CommandLine::fail(kPetsProgram, error);
    QVTownBrains::registerServices();
    Ref<QVSaveGame> game = townworld::sampleTown();
    settlePets();
    LGameTimer::sharedTimer()->startTimer();

    int status = 0;
    {
        auto town = makeRef<ProbeTown>();
        town->show();
        QVIsoViewController* view = &town->view();
        // The four townsfolk of a new town (the sample's buildings would bring more).
        view->removeHoplinsFromGrid(int32_t(view->hoplins().size()));
        LGWorld& world = *view->world();
        LGScene& worldScene = *world.scene();

        std::vector<Ref<QVPetIsoObject>> pets;
        for (const Ref<LGObject>& object : world.objects())
            if (auto pet = dynamicRefCast<QVPetIsoObject>(object))
                pets.push_back(pet);
        std::printf("qv-pets: seed %llu, a %.0f x %.0f town, %zu pets, %zu Hoplins, %.0f s\n",
            static_cast<unsigned long long>(platform::Random::currentSeed()), double(world.dimensions().width),
            double(world.dimensions().height), pets.size(), view->hoplins().size(), seconds);
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *town, &ProbeTown::grantReward, QVGameEvent::kGrantReward, nullptr);
        town->switchToDefaultState();

        // Pictures: at the asked times centred on a walking pet, and the scenes' own.
        struct Picture {
            double time;
            std::string name;
            Ref<QVIsoObject> subject; // none: the first pet that walks
            Ref<QVIsoObject> alsoShown; // the picture is centred between the two
        };
        std::vector<Picture> pictures;
        for (double at : pngTimes)
            pictures.push_back({ at, platform::stringWithFormat("qv-pets-%.1f.png", at), {}, {} });
        auto picture = [&](double at, std::string name, QVIsoObject* subject, QVIsoObject* alsoShown = nullptr) {
            pictures.push_back({ at, std::move(name), Ref<QVIsoObject>(subject), Ref<QVIsoObject>(alsoShown) });
        };
        auto scene = [&](const char* what) { std::printf("%6.1f scene: %s\n", town->now, what); };
        auto visible = [](QVPetIsoObject& pet) {
            const int32_t state = pet.petState();
            return state != int32_t(QVPetState::Away) && state != int32_t(QVPetState::Leaving)
                && state != int32_t(QVPetState::MovingIn);
        };
        auto tap = [&](QVIsoObject* object) {
            QVIsoState* state = town->currentState();
            std::printf("%6.1f tap on %s in %s: %s\n", town->now, nameOf(object).c_str(), stateName(state),
                state && state->handleTapOnIsoObject(object) ? "taken" : "not taken");
        };
        Ref<QVPetIsoObject> actor; // the pet the player plays with
        Ref<QVPetIsoObject> partner; // the pet it talks to
        Ref<QVHousingIsoObject> openingHouse;
        bool talkPictured = false;
        bool delightShown = false;

        // The scenes, in time order.
        struct Scene {
            double time;
            std::function<void()> play;
        };
        std::vector<Scene> scenes = {
            { 1,
                [&] {
                    // The house being built gathers its crowd when it is almost done: the
                    // sample's is, at once. Else one is called in here.
                    for (const Ref<LGObject>& object : world.objects()) {
                        auto house = dynamicRefCast<QVHousingIsoObject>(object);
                        auto* root = house ? dynamic_cast<QVAIGoal*>(house->brain()) : nullptr;
                        if (root && root->subGoalOfClass<QVCrowdObjectGoal>())
                            openingHouse = house;
                    }
                    if (!openingHouse) {
                        for (const Ref<LGObject>& object : world.objects())
                            if (auto house = dynamicRefCast<QVHousingIsoObject>(object);
                                !openingHouse && house && house->house() && house->house()->isUnderConstruction())
                                openingHouse = house;
                        if (!openingHouse)
                            return scene("no house being built for a crowd");
                        platform::Services::get<QVTownBrainServices>()->startCrowd(*openingHouse);
                    }
                    scene(("grand opening: a crowd gathers at " + nameOf(openingHouse.get())).c_str());
                    picture(9.5, "qv-pets-crowd.png", openingHouse.get());
                } },
            { 10,
                [&] {
                    if (!openingHouse)
                        return;
                    scene("grand opening: the house opens, the crowd dances and goes");
                    platform::Services::get<QVTownBrainServices>()->celebrateAndDisperse(*openingHouse);
                } },
            { 19.9,
                [&] {
                    // Two pets in the town talk, the first walking up to the second; the
                    // second starts a fresh decision first, so it is free to be asked.
                    std::vector<QVPetIsoObject*> free;
                    for (const Ref<QVPetIsoObject>& pet : pets)
                        if (visible(*pet))
                            free.push_back(pet.get());
                    if (free.size() < 2)
                        return scene("no two pets to talk");
                    actor = Ref<QVPetIsoObject>(free[0]);
                    partner = Ref<QVPetIsoObject>(free[1]);
                    partner->rootGoal()->reset();
                } },
            { 20,
                [&] {
                    if (!actor || !partner)
                        return;
                    scene(("conversation: " + nameOf(actor.get()) + " talks to " + nameOf(partner.get())).c_str());
                    auto talk = makeRef<QVPetInteractWithPetGoal>(actor, partner, true);
                    actor->rootGoal()->resetWithGoal(talk);
                } },
            { 40,
                [&] {
                    for (const Ref<QVPetIsoObject>& pet : pets) {
                        if (pet != actor && visible(*pet)) {
                            scene(("home visit: " + nameOf(pet.get()) + " goes home").c_str());
                            pet->rootGoal()->resetWithGoal(makeRef<QVPetGoHomeGoal>(false));
                            return;
                        }
                    }
                } },
            { 90,
                [&] {
                    if (!actor || !visible(*actor))
                        return scene("no pet to play with");
                    scene(("the player plays with " + nameOf(actor.get())).c_str());
                    // It stands about, free, when the player taps it.
                    actor->rootGoal()->resetWithGoal(QVIdleGoal::create_behavior(4.0, QVBehaviorAnimType::IdleHappy));
                } },
            { 91, [&] { tap(actor.get()); } },
            {
                93,
                [&] {
                    // A tap on open ground closes the pet's menu.
                    QVIsoState* state = town->currentState();
                    if (!state)
                        return;
                    platform::TapGestureRecognizer gesture;
                    state->updateLastWorldTouchPoint(world.worldPointFromGridPoint(CGPointMake(1, 28)));
                    std::printf("%6.1f tap on open ground in %s: %s\n", town->now, stateName(state),
                        state->tapDetected(gesture) ? "taken" : "not taken");
                },
            },
            { 95,
                [&] {
                    if (!actor)
                        return;
                    scene((nameOf(actor.get()) + " wants to be shown something").c_str());
                    auto want = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { makeRef<QVPetDelightGoal>() });
                    actor->rootGoal()->resetWithGoal(want);
                } },
            { 97, [&] { tap(actor.get()); } },
            { 99,
                [&] {
                    auto* delight = dynamic_cast<QVIsoStatePetDelight*>(town->currentState());
                    if (!delight)
                        return;
                    QVIsoObject* target = delight->delightTarget();
                    std::printf("%6.1f the arrow points at %s at %.0f,%.0f\n", town->now, nameOf(target).c_str(),
                        target ? double(target->gridLocation().x) : -1.0,
                        target ? double(target->gridLocation().y) : -1.0);
                    picture(town->now, "qv-pets-delight.png", actor.get(), target);
                } },
            { 100,
                [&] {
                    auto* delight = dynamic_cast<QVIsoStatePetDelight*>(town->currentState());
                    if (delight && delight->delightTarget()) {
                        delightShown = true;
                        tap(delight->delightTarget());
                    }
                } },
        };
        size_t nextScene = 0;
        int rewardsSeen = 0;

        // Frames are drawn only when a picture is taken: five minutes at 60 frames would be slow.
        director->stopAnimation();
        world.startSimulation();
        std::map<QVPetIsoObject*, std::string> lastTree;
        const double start = clock.now();
        const int ticks = int(seconds * 10 + 0.5);
        for (int tick = 1; tick <= ticks && status == 0; ++tick) {
            const double time = tick / 10.0;
            town->now = time;
            while (nextScene < scenes.size() && time + 1e-9 >= scenes[nextScene].time)
                scenes[nextScene++].play();
            // The delight's reward as it drops, the pet dancing.
            if (town->rewardsDropped != rewardsSeen) {
                rewardsSeen = town->rewardsDropped;
                if (delightShown) {
                    delightShown = false;
                    picture(time + 1.5, "qv-pets-reward.png", actor.get());
                }
            }
            // The bubbles of the first emote said in the conversation.
            if (!talkPictured && actor) {
                auto* root = dynamic_cast<QVAIGoal*>(actor->brain());
                auto* part = root ? dynamic_cast<QVConversationPartGoal*>(root->getBottomSubGoal()) : nullptr;
                if (part && part->lootTarget() && part->lootTarget()->bubble()) {
                    talkPictured = true;
                    picture(time + 0.5, "qv-pets-talk.png", actor.get(), partner.get());
                }
            }
            // A picture is taken at the end of this tick: the director draws during it,
            // centred on its subject (or the first pet that walks, or the first pet).
            const Picture* due = nullptr;
            for (const Picture& candidate : pictures)
                if (time + 1e-9 >= candidate.time && (!due || candidate.time < due->time))
                    due = &candidate;
            if (due) {
                QVIsoObject* subject = due->subject.get();
                CGPoint centre = subject ? subject->gridLocation() : CGPointZero;
                if (subject && due->alsoShown) {
                    const CGPoint other = due->alsoShown->gridLocation();
                    centre = CGPointMake((centre.x + other.x) / 2, (centre.y + other.y) / 2);
                }
                for (const Ref<QVPetIsoObject>& pet : pets)
                    if (auto* root = dynamic_cast<QVAIGoal*>(pet->brain());
                        !subject && root && dynamic_cast<QVGotoLinearGoal*>(root->getBottomSubGoal()))
                        subject = pet.get();
                if (!subject && !pets.empty())
                    subject = pets.front().get();
                if (subject && !due->subject)
                    centre = subject->gridLocation();
                if (subject) {
                    worldScene.scrollLayer()->setZoomScale_center(
                        worldScene.scrollLayer()->maximumZoomScale(), subject->worldPosition());
                    worldScene.scrollToCenterAtGridPoint(centre);
                }
                director->startAnimation();
            }
            loop.runUntilDate(start + time + 1e-6);
            if (due)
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
                std::printf("%6.1f %s at %.0f,%.0f state %d: %s\n", time, nameOf(pet.get()).c_str(),
                    double(pet->gridLocation().x), double(pet->gridLocation().y), pet->petState(), tree.c_str());
            }
            if (due) {
                const std::string path = outDir + "/" + due->name;
                auto image = director->readFrame();
                auto written = toolsupport::writeFramePNG(image, path);
                if (!written) {
                    status = platform::CommandLine::fail(kPetsProgram, path + ": " + written.error().description());
                    break;
                }
                std::printf("frame %.1f s: %s (%u x %u)\n", time, path.c_str(), image->width, image->height);
                pictures.erase(pictures.begin() + (due - pictures.data()));
            }
        }
        platform::NotificationCenter::defaultCenter().removeObserver(*town);
        town->dismiss();
    }
    townworld::forgetTown();
    townworld::closeTownDirector(*director);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    toolsupport::ProbeCommandLine commandLine(
        kPetsProgram, "The town's pets and Hoplins living for a while: their goal trees and pictures");
    commandLine.addPictureTimes({ 3.0, 20.0, 60.0 });
    commandLine.addSeed(1);
    double seconds = 300;
    commandLine.app().add_option("--seconds", seconds, "Virtual seconds to run (default 300)");
    return commandLine.run(argc, argv, [&](const toolsupport::ProbeOptions& options) {
        platform::Random::seed(options.seed);
        std::vector<double> pngTimes = options.pictureTimes;
        std::sort(pngTimes.begin(), pngTimes.end());
        return run(options.content, seconds, pngTimes, options.output);
    });
}
