// qv-checkin: the check-in screen, the city picker and a direct message over the sample
// town, headless on the world director, against a local game server (QUILLVALE_SERVER_URL,
// else a quillvale-server with test control that the probe starts itself). A run script
// drives it in real time: "png NAME" writes the frame as NAME.png, "end" stops, and
// "do STEP" runs one of the steps below (the built-in script runs them all):
//
//   open           the location fix fails and the player taps the check-in portal: the
//                  screen searches, gives up on the location and shows the city picker
//   type TEXT      the picker's filter gets TEXT
//   pick           the first city shown is chosen: the search runs around it and the
//                  nearby places show
//   checkin        the check-in button: the portal's animation (PNGs of its steps), the
//                  screen closes, the reward falls as loot around the portal and one
//                  check-in is spent
//   spend-all      the player has no check-ins left and gems for a boost
//   reopen         the portal again: the places found a moment ago show at once
//   alert-ok       OK on the alert showing
//   boost          the boosted check-in: paid with gems, the same animation and loot
//   message        the promotion of the welcome message ends in 62 seconds; the town's
//                  start-up shows the message with its countdown
//   wait SECONDS   nothing for that long (the countdown ticks)
//   end-sale       the promotion ends now: the countdown says so and the button says OK
//
// It prints what each step did.
//
//   $ qv-checkin [--output DIR] [--content DIR] [--script FILE]

#include "GameServerProcess.h"
#include "ScreenProbe.h"
#include "TownScriptPlayer.h"
#include "TownWorldSetup.h"

#include "base/core/LGameTimer.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/definitions/LDirectMessageDef.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/social/places/LLocationManager.h"
#include "game/social/places/QVLocalSearchServices.h"
#include "game/social/places/QVPlaceManager.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/DeviceQueue.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/panels/checkin/QVCheckinScreens.h"
#include "screens/panels/checkin/QVCheckinViewController.h"
#include "screens/panels/location/QVCityPickerVC.h"
#include "screens/panels/messages/LDirectMessageVC.h"
#include "screens/panels/social/QVSocialStartupPopupServices.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVStartupPopupServices.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/states/QVIsoStateOverlays.h"
#include "screens/town/states/QVIsoStateStartup.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/support/CCArray.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVUIKitAnimation.h"
#include "view/world/director/LGDirector.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/scene/LGScene.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <signal.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "qv-checkin";

constexpr const char* kScript = R"(# check-in, city picker and a direct message over the town
0.5 png town
0.6 do open
1.0 png searching
3.0 png city-picker
3.1 do type lon
3.5 png city-picker-filtered
3.6 do pick
6.0 png nearby-places
6.1 do checkin
9.5 png checkin-loot
9.6 do spend-all
9.7 do reopen
10.6 png places-again
10.7 do checkin
11.5 png no-checkins-left
11.6 do alert-ok
12.3 do boost
17.5 png boost-loot
17.6 do message
18.6 png direct-message
18.7 do wait 3
21.7 png direct-message-later
21.8 do end-sale
23.0 png direct-message-expired
23.5 end
)";

// The screens' side of the place search: the city picked by hand kept for this run, the
// picker pushed over the asking screen.
class ProbeLocalSearchServices final : public QVLocalSearchServices {
public:
    std::optional<QVLocationCoordinate2D> lastManualLocation() override { return m_stored; }
    void setManualLocation(QVLocationCoordinate2D coordinate) override
    {
        m_stored = coordinate;
        std::printf("   manual location %.4f, %.4f kept\n", coordinate.latitude, coordinate.longitude);
    }
    void showCityPicker(platform::Object* parent, QVCityPickerVCDelegate& delegate) override
    {
        std::printf("   the city picker shows\n");
        QVCheckinScreens::showCityPicker(parent, delegate);
    }

private:
    std::optional<QVLocationCoordinate2D> m_stored;
};

// Platform alerts are printed and answered with their first button.
class ProbeAlerts final : public QVAlertPresenterServices {
public:
    void showAlert(const Alert& alert, std::function<void(int)> clicked) override
    {
        std::printf("   alert: %s / %s\n", alert.title.value_or("").c_str(), alert.message.c_str());
        if (clicked)
            platform::RunLoop::main().scheduleOnce(0.5, [clicked] { clicked(0); });
    }
};

// The check-in screen waits on the game server in real time: the probe runs on the real clock
// and lets each step settle before the script goes on.
class Probe final : public toolsupport::TownScriptPlayer {
public:
    Probe(LGDirector& director, platform::Window& window, QVTownViewController& town, std::string outDir)
        : TownScriptPlayer(kProgram, director, window, town, std::move(outDir))
    {
    }

private:
    double scriptTime() const override { return seconds() - m_shift; }

    // Runs the loop (the director draws on it) up to `time` of the script, and on until the
    // last step has settled (a server's answer, an animation's end); what that took moves
    // the rest of the script later.
    void advanceTo(double time) override
    {
        platform::RunLoop& loop = platform::RunLoop::main();
        loop.runUntilDate(m_start + m_shift + time);
        if (!m_settled)
            return;
        const double waitFrom = seconds();
        if (!loop.runUntil(m_settled, loop.now() + kSettleSeconds))
            say("never settled: " + m_settling);
        m_shift += seconds() - waitFrom;
        m_settled = nullptr;
    }
    void settleWhen(std::string what, std::function<bool()> settled)
    {
        m_settling = std::move(what);
        m_settled = std::move(settled);
    }

    void step(const std::string& text, size_t line) override
    {
        const std::string name = text.substr(0, text.find(' '));
        const std::string argument = text.find(' ') == std::string::npos ? "" : text.substr(text.find(' ') + 1);
        static const std::map<std::string, void (Probe::*)(const std::string&)> table { { "open", &Probe::open },
            { "type", &Probe::type }, { "pick", &Probe::pick }, { "checkin", &Probe::checkin },
            { "spend-all", &Probe::spendAll }, { "reopen", &Probe::reopen }, { "alert-ok", &Probe::alertOk },
            { "boost", &Probe::boost }, { "message", &Probe::message }, { "wait", &Probe::wait },
            { "end-sale", &Probe::endSale } };
        auto found = table.find(name);
        if (found == table.end()) {
            failNoStep(name, line);
            return;
        }
        (this->*found->second)(argument);
    }

    QVCheckinViewController* checkinScreen() { return menuScreen<QVCheckinViewController>(); }
    std::string checkins()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        return platform::stringWithFormat("check-ins left %d, gems %lld, coins %lld, loot lying %zu",
            player->checkinData()->numberOfAvailableCheckIns(), (long long)player->hardCash(),
            (long long)player->softCash(), m_town.isoViewController()->lootLayer()->loot().size());
    }
    void reportPlaces(const char* when)
    {
        QVCheckinViewController* screen = checkinScreen();
        if (!screen)
            return say(std::string(when) + ": no check-in screen");
        std::string names;
        for (const Ref<QVPlace>& place : screen->nearbyPlaces())
            names += (names.empty() ? "" : ", ") + place->name();
        say(platform::stringWithFormat("%@: %zu places (%@), searching text %@", when, screen->nearbyPlaces().size(),
            names, screen->hideLoading() ? "hidden" : "shown"));
    }
    void later(double delay, std::function<void()> action) override
    {
        platform::RunLoop::main().scheduleOnce(delay, std::move(action));
    }
    // Writes NAME.png `delay` seconds after `ready` first holds (checked every frame or so).
    void pngWhen(std::function<bool()> ready, std::string name, double delay, int tries = 200)
    {
        later(0.02, [this, ready = std::move(ready), name = std::move(name), delay, tries]() mutable {
            if (ready())
                later(delay, [this, name] { png(name); });
            else if (tries > 0)
                pngWhen(std::move(ready), std::move(name), delay, tries - 1);
            else
                say("never ready for " + name);
        });
    }
    void pngAnimation(const std::string& prefix)
    {
        auto step = [this](int32_t wanted) {
            return [this, wanted] {
                QVCheckinViewController* screen = checkinScreen();
                return screen && screen->animationStep() == wanted;
            };
        };
        pngWhen(step(0), prefix + "-animation", 0.3);
        pngWhen(step(1), prefix + "-shake", 0.15);
        pngWhen(step(2), prefix + "-leaving", 0.3);
    }

    static std::string nameOf(LViewController* menu)
    {
        if (!menu)
            return "none";
        if (dynamic_cast<QVCityPickerVC*>(menu))
            return "the city picker";
        if (dynamic_cast<QVCheckinViewController*>(menu))
            return "the check-in screen";
        if (dynamic_cast<QVAlertViewVC*>(menu))
            return "an alert";
        if (dynamic_cast<LDirectMessageVC*>(menu))
            return "a direct message";
        return "another menu";
    }

    void open(const std::string&)
    {
        say("the location fix fails; tap the check-in portal (" + checkins() + ")");
        Ref<platform::DeviceQueue> device = platform::DeviceQueue::shared();
        auto failure = platform::RunScript::parse(
            platform::stringWithFormat("%.3f location-fail\n", device->secondsSinceLaunch()), "fix.run");
        device->schedule(*failure);
        LLocationManager::theLocationManager()->startActiveTracking();
        // The player taps the portal where it shows: the town is centred on it, so that the
        // reward falling around it shows once the screen closes.
        LDefinitionProxy<QVTownDefaultDef> defaults = QVTownDefaultDef::getDefault();
        if (defaults.proxy()->hasValidGameDefinition() && defaults->checkinHoleDef())
            if (Ref<QVBuildingModel> portal = QVTownModel::localTown()->getLandmark(*defaults->checkinHoleDef()))
                if (LGWorld* world = m_town.isoViewController()->world())
                    world->scene()->scrollToCenterAtGridPoint(portal->gridLocation());
        m_town.switchToIsoState(makeRef<QVIsoStateCheckIn>());
        settleWhen("the city picker with its list", [this] {
            auto* picker = dynamic_cast<QVCityPickerVC*>(topMenu());
            if (!picker || !picker->listLoaded())
                return false;
            say(platform::stringWithFormat("location state %d; top menu %@",
                LLocationManager::theLocationManager()->connectionState(), nameOf(topMenu())));
            return true;
        });
    }
    void type(const std::string& text)
    {
        auto* picker = dynamic_cast<QVCityPickerVC*>(topMenu());
        if (!picker)
            return say("no city picker");
        picker->filterForText(text);
        std::string names;
        for (const platform::Value& city : picker->shownCities())
            names += (names.empty() ? "" : ", ") + city["name"].stringValue();
        say(platform::stringWithFormat("type \"%@\": %@ of %zu cities", text, names, picker->cities().size()));
    }
    void pick(const std::string&)
    {
        auto* picker = dynamic_cast<QVCityPickerVC*>(topMenu());
        if (!picker || picker->shownCities().empty())
            return say("no city to pick");
        say("pick " + picker->shownCities().front()["name"].stringValue());
        picker->chooseCityAtIndex(0);
        settleWhen("the nearby places", [this] {
            QVCheckinViewController* screen = checkinScreen();
            if (!screen || !screen->hideLoading() || screen->nearbyPlaces().empty())
                return false;
            reportPlaces("nearby");
            return true;
        });
    }
    void checkin(const std::string&)
    {
        QVCheckinViewController* screen = checkinScreen();
        if (!screen)
            return say("no check-in screen");
        Ref<QVPlace> place = screen->centeredPlace();
        say("check in at " + (place ? place->name() : std::string("no place")) + " (" + checkins() + ")");
        const bool left = QVPlayerModel::localPlayer()->checkinData()->numberOfAvailableCheckIns() > 0;
        screen->controlsView()->checkinFrame->buttonClicked();
        if (!left) {
            settleWhen("the alert", [this] {
                if (!dynamic_cast<QVAlertViewVC*>(topMenu()))
                    return false;
                say("top menu " + nameOf(topMenu()));
                return true;
            });
            return;
        }
        pngAnimation("checkin");
        settleWhen("the check-in's end", [this] { return closedWithLoot("after: "); });
    }
    // The check-in screen closed and the reward fell and landed around the portal in the
    // town: says so once.
    bool closedWithLoot(const std::string& what)
    {
        if (checkinScreen())
            return false;
        LLootLayer& loot = *m_town.isoViewController()->lootLayer();
        size_t bouncing = 0;
        if (CCArray* drops = loot.batchNode()->children())
            for (uint32_t i = 0; i < drops->count(); ++i)
                if (auto* drop = dynamic_cast<CCNode*>(drops->objectAtIndex(i)))
                    bouncing += drop->numberOfRunningActions() > 0;
        if (loot.loot().empty() || bouncing)
            return false;
        say(what + checkins() + "; the drops have landed");
        return true;
    }
    void spendAll(const std::string&)
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        while (player->checkinData()->numberOfAvailableCheckIns() > 0)
            player->checkinData()->decrementAvailableCheckins();
        if (player->hardCash() < 10)
            player->modifyHardCash(10);
        say("every check-in spent (" + checkins() + ")");
    }
    void reopen(const std::string&)
    {
        say("tap the check-in portal again");
        m_town.switchToIsoState(makeRef<QVIsoStateCheckIn>());
        settleWhen("the check-in screen", [this] {
            QVCheckinViewController* screen = checkinScreen();
            if (!screen || screen->nearbyPlaces().empty())
                return false;
            reportPlaces("shown at once");
            return true;
        });
    }
    void alertOk(const std::string&)
    {
        auto* alert = dynamic_cast<QVAlertViewVC*>(topMenu());
        if (!alert)
            return say("no alert");
        say("OK on the alert");
        alert->okClicked();
    }
    void boost(const std::string&)
    {
        QVCheckinViewController* screen = checkinScreen();
        if (!screen)
            return say("no check-in screen");
        say("boosted check-in (" + checkins() + ")");
        screen->controlsView()->boostedFrame->buttonClicked();
        pngAnimation("boost");
        settleWhen("the boost's end", [this] { return closedWithLoot("after the boost: "); });
    }
    void message(const std::string&)
    {
        // The sale ends in 62 seconds, so the countdown passes every threshold.
        if (Ref<LStorePromotion> sale = LStore::sharedStore()->promotionWithIdentifier("spring_sale"))
            sale->setEndTime(
                platform::Date { LStore::sharedStore()->dataService().currentTime().secondsSince1970 + 62 });
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        player->startTutorialForKey(QVPlayerModel::kIntroTutorialId);
        player->completeCurrentTutorial();
        for (const QVDirectMessageInfo& info : QVStartupPopupServices::shared()->directMessages())
            say(platform::stringWithFormat("message %@: enabled %@, from %.0f to %.0f, visible when \"%@\"",
                info.identifier, info.enabled ? "yes" : "no", info.startDate ? info.startDate->secondsSince1970 : 0.0,
                info.expirationDate ? info.expirationDate->secondsSince1970 : 0.0, info.visibilityExpression));
        say(platform::stringWithFormat("the town starts again with the intro tutorial done (%@)",
            QVTownTutorialServices::shared()->tutorialComplete(QVPlayerModel::kIntroTutorialId) ? "yes" : "no"));
        m_town.switchToIsoState(makeRef<QVIsoStateStartup>());
        settleWhen("the direct message", [this] {
            if (!dynamic_cast<LDirectMessageVC*>(topMenu()))
                return false;
            reportMessage();
            return true;
        });
    }
    void reportMessage()
    {
        auto* screen = dynamic_cast<LDirectMessageVC*>(topMenu());
        if (!screen)
            return say("no direct message");
        say(platform::stringWithFormat("direct message %@: \"%@\" button \"%@\"",
            screen->dmDef()->definitionIdentifier(), screen->countdownLabel ? screen->countdownLabel->text() : "",
            screen->buttonFrame ? screen->buttonFrame->text() : ""));
    }
    void wait(const std::string& text)
    {
        const double duration = std::atof(text.c_str());
        say(platform::stringWithFormat("wait %.0f s", duration));
        const double until = seconds() + duration;
        settleWhen("the wait", [this, until] {
            if (seconds() < until)
                return false;
            reportMessage();
            return true;
        });
    }

    void endSale(const std::string&)
    {
        if (Ref<LStorePromotion> sale = LStore::sharedStore()->promotionWithIdentifier("spring_sale"))
            sale->setEndTime(LStore::sharedStore()->dataService().currentTime());
        say("the spring sale ends");
        // The countdown ticks once a second on the game timer; on a loaded machine a slow
        // frame can hold that tick back past the second, so wait for the label to change
        // (the first tick after the end shows it), and report what it shows after 5 s at most.
        auto* screen = dynamic_cast<LDirectMessageVC*>(topMenu());
        const std::string before = screen && screen->countdownLabel ? screen->countdownLabel->text() : "";
        const double until = seconds() + 5;
        settleWhen("the countdown's next tick", [this, before, until] {
            auto* shown = dynamic_cast<LDirectMessageVC*>(topMenu());
            const std::string now = shown && shown->countdownLabel ? shown->countdownLabel->text() : "";
            if (now == before && seconds() < until)
                return false;
            reportMessage();
            return true;
        });
    }

    static constexpr double kSettleSeconds = 30;
    double m_shift = 0;
    std::function<bool()> m_settled;
    std::string m_settling;
};

int runHeadless(const toolsupport::ProbeOptions& options)
{
    // In real time. The engine's labels draw their text with the game's fonts (the loot's rising texts).
    const toolsupport::ScreenProbeStart start { .script = kScript,
        .scriptName = "checkin.run",
        .realTime = true,
        .server = toolsupport::ScreenProbeStart::Server::Plain,
        .engineFonts = true };
    return toolsupport::runScreenProbe(kProgram, options, start, [&](const toolsupport::ScreenProbeStage& stage) {
        // The portal's frame animations, as the loading screen caches them.
        Ref<LResourceCache> cache = LResourceCache::sharedCache();
        if (std::optional<std::string> path = cache->pathForCachedResource("art/uikit_animations.json.gz"))
            if (auto infos = QVContentFile::readJSON(*path, platform::Value::Type::Array))
                QVUIKitAnimationCache::cache().addAnimationsFromInfoArray(*infos);
        townworld::sampleTown();
        QVCheckinScreens::registerScreens();
        QVSocialStartupPopupServices::registerServices();
        LLocationManager::registerServices();
        platform::Services::set<QVLocalSearchServices>(makeRef<ProbeLocalSearchServices>());
        platform::Services::set<QVAlertPresenterServices>(makeRef<ProbeAlerts>());
        // The start-up popups other than the direct message stay away.
        return townworld::playOverTown(kProgram, { .gameTimer = true, .traceIndent = "   " },
            [&](platform::Window& window, QVTownViewController& town) {
                std::printf(
                    "qv-checkin: %zu frame animations cached\n", QVUIKitAnimationCache::cache().animations().size());
                const int played = Probe(stage.director, window, town, options.output).run(stage.script);
                std::printf("== the device record (location)\n");
                for (const platform::Value& line : platform::DeviceQueue::readRecord()) {
                    if (line["service"].stringValue() != "location")
                        continue;
                    platform::Value shown = line;
                    shown.remove("t");
                    std::printf("  %s\n", platform::toJSON(shown).c_str());
                }
                return played;
            });
    });
}

} // namespace

int main(int argc, char** argv)
{
    toolsupport::ProbeCommandLine commandLine(
        kProgram, "The check-in screen, the city picker and a direct message over the town");
    commandLine.addScript();
    return commandLine.run(argc, argv, runHeadless);
}
