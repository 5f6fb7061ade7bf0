// qv-townstates: the town's overlay and focus states on the sample town, headless on the
// world director in virtual time at 60 frames a second. A run script drives it: its
// touch lines go to the window, "png NAME" writes the frame as NAME.png, "end" stops,
// and "do STEP" runs one of the steps below (the built-in script runs them in order):
//
//   checkin        a finger taps the check-in portal: the check-in screen (a placeholder)
//   close          the screen on top presses its close call: back to the default state
//   store          the HUD's store button: the store screen (a placeholder)
//   tap-house      a finger taps a house: its focus, the HUD's tool bars and pet book hidden
//   tap-business   a finger taps a business: its focus (or the owner picker)
//   owner          the owner picker chooses the town's first pet: the business's focus
//   tap-plot       a finger taps an expansion plot: its popup
//   tap-ground     a finger taps open ground: a focus returns to the default state
//   tap-pet        a finger taps a pet: pet control with its menu
//   delight        the pet wants a cottage: the pet delight state with its popup
//   arrow          where the arrow stands now (none before the delay, then the nearest cottage)
//   tap-target     a finger taps the cottage under the arrow: the pet is sent there
//
// It prints each state's exit and entry, the HUD mask and pause changes, and what each
// step did.
//
//   $ qv-townstates [--output DIR] [--content DIR] [--script FILE]

#include "ScriptPlayer.h"
#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "base/core/LGameTimer.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "screens/town/states/QVPetFocusGoals.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {

constexpr const char* kProgram = "qv-townstates";
// A seed whose pet is free to be tapped when the script taps it.
constexpr uint64_t kDefaultSeed = 2;

constexpr const char* kScript = R"(# the town's overlay and focus states
0.5 png town
0.6 do checkin
1.0 png checkin
1.1 do close
1.4 do store
1.8 png store
1.9 do close
2.2 do tap-house
2.6 png house-focus
2.7 do tap-ground
3.1 png house-left
3.2 do tap-business
3.6 png owner-picker
3.7 do owner
4.0 png business-focus
4.1 do tap-ground
4.4 do tap-plot
4.8 png plot
4.9 do close
5.2 do tap-pet
5.6 png pet-control
5.7 do tap-ground
6.0 do delight
6.5 png delight-half-second
6.55 do arrow
7.15 do arrow
7.2 png delight-arrow
7.3 do tap-target
7.7 png pet-sent
7.8 end
)";

// The calls that close a screen, the first one a placeholder has is pressed.
constexpr const char* kCloseCalls[] = { "closeClicked", "exitStore_forCategory", "switchToDefaultState",
    "requestCloseVC", "popAllMenusAndSetDefaultState", "teardownApplyGiftsVC" };

std::string identifierOf(QVBuildingIsoObject& building)
{
    QVBuildingModel* model = building.building();
    Ref<QVBuildingDef> definition = model ? model->buildingDef() : Ref<QVBuildingDef>();
    return definition ? definition->definitionIdentifier() : std::string("?");
}

std::string describe(QVIsoObject& object)
{
    std::string name = "an object";
    if (auto* building = dynamic_cast<QVBuildingIsoObject*>(&object))
        name = identifierOf(*building);
    else if (auto* pet = dynamic_cast<QVPetIsoObject*>(&object))
        name = pet->pet() && pet->pet()->petDef() ? pet->pet()->petDef()->definitionIdentifier() : "a pet";
    return platform::stringWithFormat(
        "%@ at %.0f,%.0f", name, double(object.gridLocation().x), double(object.gridLocation().y));
}

class Probe final : public toolsupport::ScriptPlayer {
public:
    Probe(LGDirector& director, platform::Window& window, QVTownViewController& town, std::string outDir)
        : ScriptPlayer(kProgram, director, window, std::move(outDir))
        , m_town(town)
    {
    }

private:
    void tapAt(CGPoint point)
    {
        later(0, [this, point] { touch("down", 1, point); });
        later(0.05, [this, point] { touch("up", 1, point); });
    }

    LGWorld& world() { return *m_town.isoViewController()->world(); }
    QVIsoState* state() { return m_town.currentState(); }

    // A window point well inside the window (off the HUD's corners) where a touch lands on
    // an object the test accepts, the nearest the middle first, found the way touches
    // are picked (window point, world point, the object hit there).
    bool windowPointOn(const std::function<bool(QVIsoObject&)>& accept, CGPoint& point, QVIsoObject*& found)
    {
        QVIsoViewController& view = *m_town.isoViewController();
        const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
        for (float radius = 0; radius < w / 2; radius += 6) {
            for (float angle = 0; angle<6.283f; angle += radius> 0 ? 6 / radius : 7) {
                CGPoint at = CGPointMake(w / 2 + radius * std::cos(angle), h / 2 + radius * std::sin(angle));
                if (at.x < 80 || at.x > w - 80 || at.y < 90 || at.y > h - 70 || coveredByScreen(at))
                    continue;
                // What a tap there picks in the current state.
                QVIsoState* current = state();
                if (!current)
                    return false;
                current->updateLastWorldTouchPoint(view.worldPointForWindowPoint(at));
                QVIsoObject* object = current->isoObjectForLastTouchPt();
                if (object && accept(*object)) {
                    point = at;
                    found = object;
                    return true;
                }
            }
        }
        return false;
    }
    // Whether the card of the screen on top covers the window point.
    bool coveredByScreen(CGPoint at)
    {
        QVPlaceholderScreenViewController* screen = topPlaceholder();
        if (!screen || !screen->isViewLoaded())
            return false;
        for (const Ref<platform::View>& card : screen->view()->subviews())
            if (card->frame().containsPoint(platform::Point { at.x, at.y }))
                return true;
        return false;
    }
    // The town scrolled so that the first object the test accepts stands in the middle,
    // or below or above it when the screen on top covers the middle.
    void centerOn(const std::function<bool(QVIsoObject&)>& accept, float shift)
    {
        for (const Ref<LGObject>& object : world().objects()) {
            auto* candidate = dynamic_cast<QVIsoObject*>(object.get());
            if (candidate && accept(*candidate)) {
                const CGPoint at = candidate->worldPosition();
                world().scene()->scrollLayer()->centerContentAtPoint(CGPointMake(at.x, at.y + shift));
                return;
            }
        }
    }
    bool tapObject(const char* what, const std::function<bool(QVIsoObject&)>& accept)
    {
        CGPoint at;
        QVIsoObject* object = nullptr;
        for (float shift : { 0.0f, 110.0f, -110.0f }) {
            if (windowPointOn(accept, at, object))
                break;
            centerOn(accept, shift);
        }
        if (!object) {
            say(std::string("no ") + what + " to tap");
            return false;
        }
        say(platform::stringWithFormat("tap %@ (window %.0f,%.0f)", describe(*object), double(at.x), double(at.y)));
        tapAt(at);
        return true;
    }
    static bool buildingWithPrefix(QVIsoObject& object, const char* prefix)
    {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(&object);
        return building && !dynamic_cast<QVExpansionBuildingIsoObject*>(building)
            && identifierOf(*building).starts_with(prefix);
    }
    QVPlaceholderScreenViewController* topPlaceholder()
    {
        const auto& stack = m_town.townMenuVCs()[0]->menuStackVcArray();
        return stack.empty() ? nullptr : dynamic_cast<QVPlaceholderScreenViewController*>(stack.back().get());
    }
    void showScreen()
    {
        later(0.2, [this] {
            QVPlaceholderScreenViewController* screen = topPlaceholder();
            say(screen ? "showing " + screen->screenName() : std::string("no screen showing"));
        });
    }

    void step(const std::string& name, size_t line) override
    {
        auto found = steps().find(name);
        if (found == steps().end()) {
            failNoStep(name, line);
            return;
        }
        (this->*(found->second))();
    }

    using Step = void (Probe::*)();
    static const std::map<std::string, Step>& steps()
    {
        static const std::map<std::string, Step> table { { "checkin", &Probe::checkin }, { "close", &Probe::close },
            { "store", &Probe::store }, { "tap-house", &Probe::tapHouse }, { "tap-business", &Probe::tapBusiness },
            { "owner", &Probe::owner }, { "tap-plot", &Probe::tapPlot }, { "tap-ground", &Probe::tapGround },
            { "tap-pet", &Probe::tapPet }, { "delight", &Probe::delight }, { "arrow", &Probe::arrow },
            { "tap-target", &Probe::tapTarget } };
        return table;
    }

    void checkin()
    {
        if (tapObject(
                "check-in portal", [](QVIsoObject& object) { return buildingWithPrefix(object, "landmark_checkin"); }))
            showScreen();
    }
    void close()
    {
        QVPlaceholderScreenViewController* screen = topPlaceholder();
        if (!screen)
            return say("no screen to close");
        for (const char* call : kCloseCalls) {
            const auto& calls = screen->calls();
            if (std::find(calls.begin(), calls.end(), call) == calls.end())
                continue;
            say("press " + screen->screenName() + " " + call);
            screen->press(call);
            return;
        }
        say(screen->screenName() + " has no close call");
    }
    void store()
    {
        say("press the HUD's store button");
        m_town.buildClicked();
        showScreen();
    }
    void tapHouse()
    {
        if (tapObject("house", [](QVIsoObject& object) { return buildingWithPrefix(object, "house_cottage"); }))
            showScreen();
    }
    void tapBusiness()
    {
        if (tapObject("business", [](QVIsoObject& object) { return buildingWithPrefix(object, "biz_"); }))
            showScreen();
    }
    void owner()
    {
        QVPlaceholderScreenViewController* screen = topPlaceholder();
        QVPetIsoObject* pet = firstPet();
        if (!screen || screen->screenName() != "QVAssignBusinessOwnerViewController" || !pet)
            return say("no owner picker showing");
        say("press " + screen->screenName() + " setNewBusinessOwner with " + describe(*pet));
        screen->press("setNewBusinessOwner", platform::Value(Ref<platform::Object>(pet->pet())));
        showScreen();
    }
    void tapPlot()
    {
        if (tapObject("expansion plot",
                [](QVIsoObject& object) { return dynamic_cast<QVExpansionBuildingIsoObject*>(&object) != nullptr; }))
            showScreen();
        else
            say("no expansion plot in view");
    }
    void tapGround()
    {
        // A point, clear of the screen's card and the HUD, where a touch picks no object
        // (picked the way touches are: an object's box alone does not take it).
        QVIsoViewController& view = *m_town.isoViewController();
        QVIsoState* current = state();
        if (!current)
            return say("no state");
        const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
        for (float y = h * 0.3f; y < h * 0.8f; y += 7) {
            for (float x = w * 0.2f; x < w * 0.8f; x += 7) {
                CGPoint at = CGPointMake(x, y);
                if (coveredByScreen(at))
                    continue;
                current->updateLastWorldTouchPoint(view.worldPointForWindowPoint(at));
                if (current->isoObjectForLastTouchPt())
                    continue;
                say(platform::stringWithFormat("tap open ground (window %.0f,%.0f)", double(at.x), double(at.y)));
                tapAt(at);
                return;
            }
        }
        say("no open ground in view");
    }
    QVPetIsoObject* firstPet()
    {
        for (const Ref<LGObject>& object : world().objects())
            if (auto* pet = dynamic_cast<QVPetIsoObject*>(object.get()); pet && pet->pet())
                return pet;
        return nullptr;
    }
    void tapPet()
    {
        if (tapObject("pet", [](QVIsoObject& object) { return dynamic_cast<QVPetIsoObject*>(&object) != nullptr; }))
            showScreen();
    }
    void delight()
    {
        QVPetIsoObject* pet = firstPet();
        if (!pet)
            return say("no pet in the town");
        // The pet wants to be shown a cottage.
        Ref<LGameDefinition> wish;
        for (const Ref<LGObject>& object : world().objects())
            if (auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
                !wish && building && identifierOf(*building) == "house_cottage")
                wish = dynamicRefCast<LGameDefinition>(building->getDelightTargetDef());
        pet->pet()->setCurrentDelightTarget(wish);
        say("pet " + describe(*pet) + " wants a cottage");
        m_delight = makeRef<QVIsoStatePetDelight>(*pet);
        m_town.switchToIsoState(m_delight);
        say(platform::stringWithFormat("arrow delay %.2f s", double(m_delight->delightArrowDelayTime())));
        showScreen();
    }
    void arrow()
    {
        if (!m_delight)
            return;
        QVIsoObject* target = m_delight->delightTarget();
        // The target in view below the delight popup.
        if (target) {
            Ref<QVIsoObject> shown(target);
            centerOn([shown](QVIsoObject& object) { return &object == shown.get(); }, 150);
        }
        say(target
                ? "arrow over " + describe(*target) + (target->arrow() && target->arrow()->parent() ? "" : " (hidden)")
                : std::string("no arrow yet"));
    }
    void tapTarget()
    {
        QVIsoObject* target = m_delight ? m_delight->delightTarget() : nullptr;
        if (!target)
            return say("no target under an arrow");
        Ref<QVPetIsoObject> pet(&m_delight->petIsoObject());
        Ref<QVIsoObject> picked(target);
        if (!tapObject("target", [picked](QVIsoObject& object) { return &object == picked.get(); }))
            return;
        later(0.2, [this, pet, picked] {
            auto* building = dynamic_cast<QVBuildingIsoObject*>(picked.get());
            platform::Color3B tint = building && building->node() ? building->node()->color() : platform::Color3B {};
            QVIsoObject* destination = QVPetFocusGoals::delightDestination(*pet);
            say(platform::stringWithFormat("target tinted %u,%u,%u; the pet's destination: %@", unsigned(tint.r),
                unsigned(tint.g), unsigned(tint.b),
                destination ? describe(*destination) : std::string("none (the pet has no delight goal yet)")));
        });
    }

    QVTownViewController& m_town;
    Ref<QVIsoStatePetDelight> m_delight;
};

int runHeadless(const std::string& contentDir, const std::string& scriptPath, const std::string& outDir, uint64_t seed)
{
    auto script = scriptPath.empty() ? platform::RunScript::parse(kScript, "townstates.run", { "do" })
                                     : platform::RunScript::readFile(scriptPath, { "do" });
    if (!script)
        return platform::CommandLine::fail(kProgram, script.error().localizedDescription());
    if (std::error_code error; !std::filesystem::create_directories(outDir, error) && error)
        return platform::CommandLine::fail(kProgram, outDir + ": " + error.message());

    platform::ManualClock clock(1000);
    platform::Clock::ScopedOverride virtualTime(clock);
    std::string error;
    LGDirector* director = townworld::openTownDirector(contentDir, false, error);
    if (!director)
        return platform::CommandLine::fail(kProgram, error);
    townworld::useUIAssets(kProgram, contentDir);
    // Every start-up popup is off: the survey has run, no ads, absence, gifts or message.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);
    // The pets' choices repeat from run to run.
    platform::Random::seed(seed);
    townworld::sampleTown();
    QVTownViewController::setTrace([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    int status = 0;
    {
        platform::RunLoop::ReleaseScope releaseHere;
        auto [window, town] = townworld::showTown(true);
        std::printf("qv-townstates: the sample town, %zu buildings, window %.0f x %.0f\n",
            QVTownModel::localTown()->buildings().size(), double(window->bounds().size.width),
            double(window->bounds().size.height));
        // The game's timer steps the town's state ten times a second, as after loading.
        LGameTimer::sharedTimer()->startTimer();
        Probe probe(*director, *window, *town, outDir);
        status = probe.run(*script);
        LGameTimer::sharedTimer()->stopTimer();
        townworld::dismissTown({ window, town });
    }
    QVTownViewController::setTrace({});
    townworld::closeTownDirector(*director);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "The town's overlay and focus states: store, check-in, focuses and a pet's delight", kProgram };
    platform::CommandLine::addStandardFlags(app);
    std::string output = ".";
    std::string content;
    std::string script;
    uint64_t seed = kDefaultSeed;
    app.add_option("--seed", seed, "The seed of the game's random source");
    app.add_option("--output", output, "Folder for the PNGs");
    app.add_option("--content", content, "A packed content folder (default: the sample content, packed now)");
    app.add_option("--script", script, "A run script to play instead of the built-in one");
    if (auto exit = platform::CommandLine::parse(app, argc, argv))
        return *exit;
    samplepack::ProbeContent packed;
    if (!packed.prepare(kProgram, content))
        return platform::CommandLine::fail(kProgram, "the sample content could not be packed");
    return runHeadless(content, script, output, seed);
}
