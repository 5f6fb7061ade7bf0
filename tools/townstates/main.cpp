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

#include "ScreenProbe.h"
#include "TownScriptPlayer.h"
#include "TownWorldSetup.h"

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

using toolsupport::describe;
using toolsupport::identifierOf;

class Probe final : public toolsupport::TownScriptPlayer {
public:
    Probe(LGDirector& director, platform::Window& window, QVTownViewController& town, std::string outDir)
        : TownScriptPlayer(kProgram, director, window, town, std::move(outDir), 70)
    {
    }

private:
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
    // Off the HUD and clear of the screen on top.
    bool reachesTown(CGPoint at) override { return TownScriptPlayer::reachesTown(at) && !coveredByScreen(at); }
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

    void step(const std::string& name, size_t line) override { playStep(steps(), name, line); }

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
        if (tapBuilding("check-in portal", "landmark_checkin"))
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
        if (tapBuilding("house", "house_cottage"))
            showScreen();
    }
    void tapBusiness()
    {
        if (tapBuilding("business", "biz_"))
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
        wishForCottage(*pet->pet());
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

    Ref<QVIsoStatePetDelight> m_delight;
};

int runHeadless(const toolsupport::ProbeOptions& options)
{
    return toolsupport::runScreenProbe(kProgram, options, { .script = kScript, .scriptName = "townstates.run" },
        [&](const toolsupport::ScreenProbeStage& stage) {
            // The pets' choices repeat from run to run.
            platform::Random::seed(options.seed);
            townworld::sampleTown();
            // The game's timer steps the town's state ten times a second, as after loading.
            return townworld::playOverTown(kProgram, { .pets = true, .gameTimer = true },
                [&](platform::Window& window, QVTownViewController& town) {
                    return Probe(stage.director, window, town, options.output).run(stage.script);
                });
        });
}

} // namespace

int main(int argc, char** argv)
{
    toolsupport::ProbeCommandLine commandLine(
        kProgram, "The town's overlay and focus states: store, check-in, focuses and a pet's delight");
    commandLine.addScript();
    commandLine.addSeed(kDefaultSeed);
    return commandLine.run(argc, argv, runHeadless);
}
