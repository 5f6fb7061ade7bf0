// qv-townworld: the town's world view over the sample town, headless on the world
// director in virtual time at 60 frames a second. The world is the town grid with its
// parallax backdrop; the saved town's buildings, streets, Hoplins and pets are put on it.
// A touch script pans the view and taps a house, a road and the post office; each tap
// goes to the town state, which prints what it was handed (pets before buildings, roads
// never). Frames at the chosen times are written as PNGs ("qv-townworld-<seconds>.png").
//
//   $ qv-townworld [--output DIR] [--content DIR] [--png-at T ...] [--seed S]

#include "FramePNG.h"
#include "ScreenProbe.h"
#include "TownWorldSetup.h"
#include "WorldViewTown.h"

#include "SamplePack.h"

#include "base/core/LGameTimer.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/objects/QVRoadIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/director/LGDirector.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/scene/LGRenderWorldLayer.h"
#include "view/world/scene/LGScene.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Plays a fixed touch session against the sample town on a clock moved by hand, and reports what
// each tap reached. The run function opens the director, shows the town with a probe state
// installed, then steps frame by frame: scripted touches go to the window, the run loop advances
// to the frame's time, and pictures that are due are written. The tap script is only built partway
// through, because its window points depend on where the pan left the view. Teardown mirrors
// setup: state, town view, town data, then director.
constexpr const char* kTownWorldProgram = "qv-townworld";

// An object without a model or definition prints "?" in place of its identifier, so the report
// never dereferences a null.
std::string describe(QVBuildingIsoObject& building)
{
    QVBuildingModel* model = building.building();
    Ref<QVBuildingDef> definition = model ? model->buildingDef() : Ref<QVBuildingDef>();
    return platform::stringWithFormat("%@ at %.0f,%.0f",
        definition ? definition->definitionIdentifier() : std::string("?"), double(building.gridLocation().x),
        double(building.gridLocation().y));
}

// The town state of the probe: says what every tap was handed.
class ProbeState final : public QVIsoState {
public:
    void onEnterState() override { std::printf("state browse enter\n"); }
    void onExitState() override { std::printf("state browse exit\n"); }
    // The base class runs first and its result is passed on unchanged; "nothing" is printed only
    // when it returns false. The handlers below print their own line through say(), whose true
    // result marks the tap as handled.
    bool tapDetected(platform::GestureRecognizer& recognizer) override
    {
        const bool handled = QVIsoState::tapDetected(recognizer);
        if (!handled)
            std::printf(
                "tap at cell %.0f,%.0f: nothing\n", double(lastTouchGridPoint().x), double(lastTouchGridPoint().y));
        return handled;
    }
    bool handleTapOnPet(QVPetIsoObject&) override { return say("pet"); }
    bool handleTapOnLandmark(QVBuildingIsoObject& landmark) override { return say("landmark " + describe(landmark)); }
    bool handleCityExpansionClicked(QVBuildingIsoObject& plot) override
    {
        return say("expansion plot " + describe(plot));
    }
    bool handleTapOnStandardBuilding(QVBuildingIsoObject& building) override
    {
        return say("building " + describe(building));
    }
    bool handleTapOnHoplin(QVHoplinIsoObject&) override { return say("Hoplin"); }
    // Replaces the base update and only sums the time passed in, so the closing report can show
    // how long the state was ticked.
    void update(float seconds) override { m_ticked += seconds; }
    float ticked() const { return m_ticked; }

private:
    bool say(const std::string& what)
    {
        std::printf("tap at cell %.0f,%.0f: %s\n", double(lastTouchGridPoint().x), double(lastTouchGridPoint().y),
            what.c_str());
        return true;
    }
    float m_ticked = 0;
};

// Both the identifier and the exact cell must match, since several buildings can share a
// definition. Returns null when nothing matches; the result is a plain pointer that the world's
// object list keeps alive, so it must not outlive that object.
QVBuildingIsoObject* findBuilding(QVIsoViewController& view, const char* identifier, CGPoint cell)
{
    for (const Ref<LGObject>& object : view.world()->objects()) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        if (building && building->gridLocation() == cell && building->building() && building->building()->buildingDef()
            && building->building()->buildingDef()->definitionIdentifier() == identifier)
            return building;
    }
    return nullptr;
}

// A press and a release at the same point, 0.05 s apart and rounded to whole points. Time 2.0 at
// (100.4, 50.6) gives "2.00 down 1 100 51" and "2.05 up 1 100 51". Each line ends in a newline, so
// the results can be joined into one script.
std::string tapLine(double time, CGPoint window)
{
    return platform::stringWithFormat("%.2f down 1 %.0f %.0f\n%.2f up 1 %.0f %.0f\n", time, double(window.x),
        double(window.y), time + 0.05, double(window.x), double(window.y));
}

int run(const std::string& contentDir, std::vector<double> pngTimes, const std::string& outDir)
{
    platform::ManualClock clock(1000);
    // Stays in force until run returns. It is declared after the clock, so it is destroyed first
    // and never refers to a dead clock.
    platform::Clock::ScopedOverride virtualTime(clock);
    platform::RunLoop& loop = platform::RunLoop::main();
    // create_directories also returns false when the folder already exists, so only a set error
    // code counts as failure.
    if (std::error_code error; !std::filesystem::create_directories(outDir, error) && error)
        return platform::CommandLine::fail(kTownWorldProgram, outDir + ": " + error.message());
    std::string error;
    LGDirector* director = townworld::openTownDirector(contentDir, true, error);
    if (!director)
        return platform::CommandLine::fail(kTownWorldProgram, error);
    Ref<QVSaveGame> game = townworld::sampleTown();
    LGameTimer::sharedTimer()->startTimer();

    // The block below limits the life of the town view and the probe state: their local references
    // are gone before the town is forgotten and the director closed.
    int status = 0;
    {
        auto town = makeRef<townworld::WorldViewTown>();
        town->show();
        QVIsoViewController* view = &town->view();
        platform::Window* window = &town->window();
        auto state = makeRef<ProbeState>();
        town->switchToIsoState(state);

        LGWorld& world = *view->world();
        LGScene& scene = *world.scene();
        size_t buildings = 0, roads = 0, pets = 0;
        for (const Ref<LGObject>& object : world.objects()) {
            // The three casts are tested independently, and each adds 0 or 1. An object that
            // passes two of them counts in both, which is why the report puts road pieces in
            // brackets inside the building total.
            buildings += dynamic_cast<QVBuildingIsoObject*>(object.get()) != nullptr;
            roads += dynamic_cast<QVRoadIsoObject*>(object.get()) != nullptr;
            pets += dynamic_cast<QVPetIsoObject*>(object.get()) != nullptr;
        }
        std::printf("qv-townworld: a %.0f x %.0f town, %zu buildings (%zu road pieces), %zu Hoplins, %zu pets, "
                    "zoom %.2f to %.2f\n",
            double(world.dimensions().width), double(world.dimensions().height), buildings, roads,
            view->hoplins().size(), pets, double(scene.scrollLayer()->minimumZoomScale()),
            double(scene.scrollLayer()->maximumZoomScale()));
        // Centre the view on the middle of the town, then pan it a little and tap three things
        // where they are on screen once the pan is over.
        scene.scrollToCenterAtGridPoint(CGPointMake(10, 10));
        // Slightly longer than one frame at 60 a second (0.0167 s), and spent before the start
        // time is taken, so it does not shift the script's times.
        loop.runUntilDate(clock.now() + 0.02);
        // Times count from the start taken below. The finger travels 60 points left and 30 up by
        // 0.80, then rests until its release at 1.20.
        auto pan = platform::TouchScript::parse("0.50 down 1 300 200\n0.60 move 1 280 190\n0.70 move 1 260 180\n"
                                                "0.80 move 1 240 170\n1.10 move 1 240 170\n1.20 up 1 240 170\n",
            "townworld-pan.touches");
        if (!pan)
            return platform::CommandLine::fail(kTownWorldProgram, pan.error().description());
        // An entry is null when the town lacks that building; the uses below check for it.
        QVBuildingIsoObject* const targets[] = { findBuilding(*view, "house_pip_dream", CGPointMake(7, 6)),
            findBuilding(*view, "road_dirt", CGPointMake(4, 8)),
            findBuilding(*view, "landmark_post_office", CGPointMake(4, 4)) };
        // The house's picture in points: the same on every device, since each screen loads the
        // art of its own scale.
        if (const QVBuildingIsoObject* house = targets[0]; house && house->node())
            std::printf("qv-townworld: house_pip_dream drawn %.0f x %.0f points\n",
                double(house->node()->contentSize().width), double(house->node()->contentSize().height));
        // Empty until the tap script is built, which also ensures that it is built only once.
        std::optional<platform::TouchScript> taps;

        const double start = clock.now();
        const double end = 4.0;
        toolsupport::TimedFrames frames(kTownWorldProgram, outDir, "qv-townworld", std::move(pngTimes));
        for (int frame = 0; status == 0; ++frame) {
            // Derived from the frame number rather than summed, so rounding does not build up.
            // Frame 240 is exactly 4.0 and still runs, giving 241 frames unless a picture fails
            // first.
            const double time = frame / 60.0;
            if (time > end)
                break;
            pan->playUntil(time, *window);
            // The pan's last touch is at 1.20 and the first tap at 2.0, so 1.5 (frame 90) lies
            // between them. Converting the world positions earlier would give window points that
            // the pan then makes stale.
            if (!taps && time >= 1.5) {
                std::string lines;
                double at = 2.0;
                for (QVBuildingIsoObject* target : targets) {
                    if (target)
                        lines += tapLine(at, world.windowPointForWorldPoint(target->worldPosition()));
                    // Advances even for a missing target, so the others keep their times: house
                    // 2.0, road 2.5, post office 3.0.
                    at += 0.5;
                }
                auto parsed = platform::TouchScript::parse(lines, "townworld-taps.touches");
                if (!parsed)
                    return platform::CommandLine::fail(kTownWorldProgram, parsed.error().description());
                taps = std::move(*parsed);
            }
            if (taps)
                taps->playUntil(time, *window);
            // Touches have been delivered by now, so this frame can respond to them. The extra
            // microsecond keeps rounding in the sum from leaving the deadline just short of the
            // frame's time.
            loop.runUntilDate(start + time + 1e-6);
            // Runs after the loop has reached this time, so a picture shows the current frame. A
            // nonzero status ends the for loop, and teardown still follows.
            status = frames.writeDue(time, [director] { return director->readFrame(); });
        }
        LGBatchPool* pool = scene.renderLayer()->objectBatchNode();
        std::printf("qv-townworld: %.1f s of state ticks; last frame %u world sprites in %u batches\n",
            double(state->ticked()), pool ? pool->nodeCount() : 0, pool ? pool->batchCount() : 0);
        // The probe state is taken off while the town is still shown, the reverse of the order in
        // which they were set up.
        town->switchToIsoState({});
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
        kTownWorldProgram, "The town's world view over the sample town: streets, houses, walkers, backdrop and taps");
    // These times fall before the pan begins at 0.50, between its end at 1.20 and the first tap at
    // 2.00, and after the last tap's release at 3.05.
    commandLine.addPictureTimes({ 0.40, 1.90, 3.90 });
    commandLine.addSeed(1);
    return commandLine.run(argc, argv, [](const toolsupport::ProbeOptions& options) {
        // Seeded before run builds the town, so random draws made from there on repeat for the
        // same seed.
        platform::Random::seed(options.seed);
        return run(options.content, options.pictureTimes, options.output);
    });
}
