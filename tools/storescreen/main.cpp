// qv-storescreen: the reward and celebration screens over the sample town, headless on
// the world director in virtual time at 60 frames a second. A run script drives it: its
// touch lines go to the window, "png NAME" writes the frame as NAME.png, "end" stops,
// and "do STEP" runs one of the steps below (the built-in script runs them all):
//
//   grant          a grant-reward event drops its loot around a cell of the town
//   tap-loot       a finger taps the loot lying nearest the window's middle: every icon
//                  under it rises as a text with a coin burst and flies to its counter
//   auto-collect   the rest is collected as the edit mode would
//   levels         the player gains three levels at once; the default state shows the
//                  first of three level-up screens
//   level-ok       OK on the level-up screen showing: its loot drops, the next one shows
//   level-popup    the HUD's level display opens the level popup
//   close-popup    the popup's button closes it
//   dream          a pet's dreams are all fulfilled: its celebration shows
//   dream-ok       OK on it: the partner's lock opens, the loot drops
//
// It prints what each step did.
//
//   $ qv-storescreen [--output DIR] [--content DIR] [--script FILE]

#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "engine/director/CCDirectorIOS.h"
#include "engine/director/EAGLContext.h"
#include "engine/director/ES1Renderer.h"
#include "engine/support/CCArray.h"
#include "model/definitions/LGameDefinition.h"
#include "model/definitions/LStringTable.h"
#include "model/definitions/QVBuildingDef.h"
#include "model/definitions/QVLevelCurveDef.h"
#include "model/definitions/QVLevelEntryDef.h"
#include "model/definitions/QVPetDef.h"
#include "model/events/QVGameNotifications.h"
#include "model/events/QVGrantRewardNotificationData.h"
#include "model/saved/QVBuildingModel.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"
#include "model/saved/QVPlayerInventoryModel.h"
#include "model/saved/QVPlayerModel.h"
#include "model/saved/QVTownModel.h"
#include "network/resources/LResourceCache.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/WindowSurface.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/DesktopWindowInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/levels/QVLevelScreens.h"
#include "screens/levels/QVLevelUpViewController.h"
#include "screens/levels/QVPlayerLevelVC.h"
#include "store/catalogue/LStore.h"
#include "store/catalogue/LStoreItem.h"
#include "town/QVHostedScreenServices.h"
#include "town/QVIsoViewController.h"
#include "town/QVPlaceholderScreenViewController.h"
#include "town/QVTownViewController.h"
#include "town/loot/LLootLayer.h"
#include "town/objects/QVBuildingIsoObject.h"
#include "town/states/QVIsoStateEdit.h"
#include "town/states/QVIsoStateOverlays.h"
#include "travel/dreams/QVDreamCompleteViewController.h"
#include "world/director/LGDirector.h"
#include "world/scene/LGScene.h"

#include "model/analytics/QVNetPromoter.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {

constexpr const char* kProgram = "qv-storescreen";

constexpr const char* kScript = R"(# rewards, levels and dreams over the town
0.5 png town
0.6 do grant
0.75 png loot-bursting
1.6 png loot-lying
1.7 do tap-loot
1.85 png loot-collecting
2.15 png loot-flying
3.2 png loot-collected
3.3 do auto-collect
3.45 png loot-auto-collected
4.5 do levels
5.3 png levelup-1
5.4 do level-ok
6.4 png levelup-2
6.5 do level-ok
7.5 png levelup-3
7.6 do level-ok
8.0 png levelup-loot
9.0 do level-popup
9.8 png level-popup
9.9 do close-popup
10.5 do dream
11.3 png dream-complete
11.4 do dream-ok
11.8 png dream-loot
12.5 end
)";

class Probe {
public:
    Probe(platform::ManualClock& clock, LGDirector& director, platform::Window& window, QVTownViewController& town,
        std::string outDir)
        : m_clock(clock)
        , m_start(clock.now())
        , m_director(director)
        , m_window(window)
        , m_town(town)
        , m_outDir(std::move(outDir))
    {
    }

    int run(const platform::RunScript& script)
    {
        for (const platform::DeviceEvent& event : script.events()) {
            advanceTo(event.time);
            if (m_status)
                return m_status;
            switch (event.kind) {
            case platform::DeviceEvent::Kind::Touch:
                touch(event.verb, event.finger, CGPointMake(float(event.x), float(event.y)));
                break;
            case platform::DeviceEvent::Kind::Png:
                png(event.text);
                break;
            case platform::DeviceEvent::Kind::End:
                return m_status;
            case platform::DeviceEvent::Kind::Custom:
                step(event.text, event.line);
                break;
            default:
                return platform::CommandLine::fail(kProgram,
                    platform::stringWithFormat(
                        "run script line %zu: %@ is not played by this probe", event.line, event.verb));
            }
        }
        advanceTo(seconds() + 0.2);
        return m_status;
    }

private:
    double seconds() const { return m_clock.now() - m_start; }

    // Frames at 60 a second up to `time`, with the touches queued for them.
    void advanceTo(double time)
    {
        while (seconds() + 1e-9 < time && !m_status) {
            double next = std::min(time, seconds() + 1.0 / 60);
            while (!m_pending.empty() && m_pending.front().first <= next + 1e-9) {
                auto [at, action] = m_pending.front();
                m_pending.erase(m_pending.begin());
                platform::RunLoop::main().runUntilDate(m_start + at);
                action();
            }
            platform::RunLoop::main().runUntilDate(m_start + next + 1e-6);
        }
    }
    void later(double delay, std::function<void()> action)
    {
        double at = seconds() + delay;
        auto place = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.first > at; });
        m_pending.insert(place, { at, std::move(action) });
    }
    void touch(const std::string& verb, int finger, CGPoint point)
    {
        using platform::TouchPhase;
        TouchPhase phase = verb == "down" ? TouchPhase::Began
            : verb == "move"              ? TouchPhase::Moved
            : verb == "up"                ? TouchPhase::Ended
                                          : TouchPhase::Cancelled;
        m_window.handleFingers({ { finger, phase, platform::Point { point.x, point.y } } }, m_clock.now());
    }
    void queueTouch(double delay, const char* verb, CGPoint point)
    {
        later(delay, [this, verb, point] { touch(verb, 1, point); });
    }
    void png(const std::string& name)
    {
        const std::string path = m_outDir + "/" + name + ".png";
        auto image = m_director.readFrame();
        auto written = image ? image->writePNG(path) : platform::Expected<void>(image.error());
        if (!written) {
            m_status = platform::CommandLine::fail(kProgram, path + ": " + written.error().description());
            return;
        }
        std::printf("%.2f png %s (%u x %u)\n", seconds(), path.c_str(), image->width, image->height);
    }
    void say(const std::string& line) { std::printf("%.2f %s\n", seconds(), line.c_str()); }

    LGWorld& world() { return *m_town.isoViewController()->world(); }
    void step(const std::string& name, size_t line)
    {
        auto found = steps().find(name);
        if (found == steps().end()) {
            m_status = platform::CommandLine::fail(
                kProgram, platform::stringWithFormat("run script line %zu: no step %@", line, name));
            return;
        }
        (this->*found->second)();
    }
    using Step = void (Probe::*)();
    static const std::map<std::string, Step>& steps()
    {
        static const std::map<std::string, Step> table { { "grant", &Probe::grant }, { "tap-loot", &Probe::tapLoot },
            { "auto-collect", &Probe::autoCollect }, { "levels", &Probe::levels }, { "level-ok", &Probe::levelOk },
            { "level-popup", &Probe::levelPopup }, { "close-popup", &Probe::closePopup }, { "dream", &Probe::dream },
            { "dream-ok", &Probe::dreamOk } };
        return table;
    }

    LLootLayer& loot() { return *m_town.isoViewController()->lootLayer(); }
    std::string balances()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        return platform::stringWithFormat("coins %lld, carrots %lld, xp %lld, level %d", (long long)player->softCash(),
            (long long)player->hardCash(), (long long)player->xp(), player->level() + 1);
    }
    // The menu on top of the town's menu layers.
    LViewController* topMenu()
    {
        LViewController* top = nullptr;
        for (const Ref<QVTownMenuViewController>& layer : m_town.townMenuVCs())
            if (!layer->menuStackVcArray().empty())
                top = layer->menuStackVcArray().back().get();
        return top;
    }

    void grant()
    {
        Ref<LGameDefinition> reward = LGameDefinition::definition_withType("reward_move_in", "LRewardDef");
        if (!reward)
            return say("no reward definition");
        // The cell in the middle of the window, so that the burst is seen.
        const CGSize size = CGSizeMake(m_window.bounds().size.width, m_window.bounds().size.height);
        CGPoint cell = world().gridPointFromWorldPoint(
            m_town.isoViewController()->worldPointForWindowPoint(CGPointMake(size.width / 2, size.height / 2)));
        cell = CGPointMake(std::floor(cell.x), std::floor(cell.y));
        say(platform::stringWithFormat(
            "grant reward_move_in at %.0f,%.0f (%@)", double(cell.x), double(cell.y), balances()));
        Ref<QVGrantRewardNotificationData> data
            = QVGrantRewardNotificationData::createForDef_gridLocation(Ref<platform::Object>(reward), cell);
        data->setStagger(true);
        QVGameNotifications::notifyGrantReward(data);
        say(platform::stringWithFormat("loot lying: %zu", loot().loot().size()));
        if (CCArray* icons = loot().batchNode()->children(); icons && icons->count()) {
            auto* icon = static_cast<CCNode*>(icons->objectAtIndex(0));
            say(platform::stringWithFormat("icon %.0f x %.0f at %.0f,%.0f, scale %.2f",
                double(icon->contentSize().width), double(icon->contentSize().height), double(icon->position().x),
                double(icon->position().y), double(icon->scale())));
        }
    }
    void tapLoot()
    {
        // The window point nearest the middle whose town point lies on loot (as the town's
        // own touch handling converts it).
        const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
        CGPoint at = CGPointZero;
        bool found = false;
        for (float radius = 0; radius < w / 2 && !found; radius += 4) {
            for (float angle = 0; angle < 6.283f && !found; angle += radius > 0 ? 4 / radius : 7) {
                CGPoint p = CGPointMake(w / 2 + radius * std::cos(angle), h / 2 + radius * std::sin(angle));
                if (!loot().nodesForWorldPoint(m_town.isoViewController()->worldPointForWindowPoint(p)).empty()) {
                    at = p;
                    found = true;
                }
            }
        }
        if (!found)
            return say("no loot to tap");
        say(platform::stringWithFormat("tap loot at window %.0f,%.0f (%@)", double(at.x), double(at.y), balances()));
        queueTouch(0, "down", at);
        queueTouch(0.08, "up", at);
        later(0.2, [this] {
            say(platform::stringWithFormat("loot lying: %zu, eating touches: %@ (%@)", loot().loot().size(),
                loot().isEatingTouches() ? "yes" : "no", balances()));
        });
    }
    void autoCollect()
    {
        say(platform::stringWithFormat("collect the %zu items left", loot().loot().size()));
        loot().autoCollectAllLootItems();
        say("after: " + balances());
    }
    void levels()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        Ref<QVLevelCurveDef> curve = QVLevelCurveDef::defaultLevelCurve();
        const size_t target = size_t(player->level()) + 3;
        if (!curve || target >= curve->levels().size())
            return say("the level curve is too short");
        const int64_t need = curve->levels()[target]->xpRequired() - player->xp();
        say(platform::stringWithFormat("grant %lld xp (%@)", (long long)need, balances()));
        player->grantXP(int32_t(need));
        say("now " + balances());
        m_town.switchToDefaultState();
    }
    void levelOk()
    {
        auto* screen = dynamic_cast<QVLevelUpViewController*>(topMenu());
        if (!screen)
            return say("no level-up screen is showing");
        say(platform::stringWithFormat("OK on the level-up screen of level %u", screen->level() + 1));
        screen->okClicked();
        later(0.7, [this] {
            auto* next = dynamic_cast<QVLevelUpViewController*>(topMenu());
            say(next ? platform::stringWithFormat("next: level %u", next->level() + 1)
                     : std::string("no more level-up screens; loot lying: ") + std::to_string(loot().loot().size()));
        });
    }
    void levelPopup()
    {
        say("tap the level display");
        m_town.levelInfoClicked();
        later(0.1,
            [this] { say(dynamic_cast<QVPlayerLevelVC*>(topMenu()) ? "the level popup shows" : "no level popup"); });
    }
    void closePopup()
    {
        auto* popup = dynamic_cast<QVPlayerLevelVC*>(topMenu());
        if (!popup)
            return say("no level popup");
        say("press the popup's button");
        popup->buttonClicked();
    }
    void dream()
    {
        Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
        std::vector<Ref<QVPetModel>> pets = stable ? stable->pets() : std::vector<Ref<QVPetModel>> {};
        Ref<QVPetModel> pet;
        for (const Ref<QVPetModel>& candidate : pets)
            if (candidate->petDef() && candidate->petDef()->dreamPartnerPet())
                pet = candidate;
        if (!pet && !pets.empty())
            pet = pets.front();
        if (!pet)
            return say("no pet");
        m_pet = pet;
        say("all dreams of " + pet->name() + " fulfilled");
        QVGameNotifications::notifyPetAllDreamsCompleted(pet);
        later(0.1, [this] {
            say(dynamic_cast<QVDreamCompleteViewController*>(topMenu()) ? "the dream-complete screen shows"
                                                                        : "no dream-complete screen");
        });
    }
    void dreamOk()
    {
        auto* screen = dynamic_cast<QVDreamCompleteViewController*>(topMenu());
        if (!screen)
            return say("no dream-complete screen");
        say("OK on the dream-complete screen (" + balances() + ")");
        screen->okClicked();
        Ref<QVPetDef> partner = m_pet && m_pet->petDef() ? m_pet->petDef()->dreamPartnerPet() : Ref<QVPetDef>();
        say(platform::stringWithFormat("loot lying: %zu; partner %@", loot().loot().size(),
            partner ? partner->definitionIdentifier() : std::string("none")));
    }

    platform::ManualClock& m_clock;
    double m_start;
    LGDirector& m_director;
    platform::Window& m_window;
    QVTownViewController& m_town;
    std::string m_outDir;
    int m_status = 0;
    std::vector<std::pair<double, std::function<void()>>> m_pending;
    Ref<QVPetModel> m_pet;
};

// The pack's UI assets (the HUD's and edit mode's pictures) where the game's resource
// cache would have them.
void useUIAssets(const std::string& contentDir)
{
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    cache->addResourcesFromBundle(contentDir);
    cache->updateCacheContents();
    // The HUD's texts (tool bar labels, the add-money button) from the pack's string table.
    platform::Expected<platform::Value> strings = LStringTable::readStringsFile(contentDir + "/strings_EN.json.gz");
    if (strings)
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    else
        std::fprintf(stderr, "%s: strings: %s\n", kProgram, strings.error().localizedDescription().c_str());
}

int runHeadless(const std::string& contentDir, const std::string& scriptPath, const std::string& outDir)
{
    auto script = scriptPath.empty() ? platform::RunScript::parse(kScript, "storescreen.run", { "do" })
                                     : platform::RunScript::readFile(scriptPath, { "do" });
    if (!script)
        return platform::CommandLine::fail(kProgram, script.error().localizedDescription());
    if (std::error_code error; !std::filesystem::create_directories(outDir, error) && error)
        return platform::CommandLine::fail(kProgram, outDir + ": " + error.message());

    platform::ManualClock clock(1000);
    platform::Clock::ScopedOverride virtualTime(clock);
    LGDirector* director = LGDirector::lorvexDirector();
    if (!director->openGLView()) {
        CCDirector::setSharedDirector(nullptr);
        return platform::CommandLine::fail(kProgram, "no OpenGL ES 1 view could be made (see the log)");
    }
    // The phone's screen: the pack's HD art at its own size. Textures are sized by what
    // the GL context allows, so the content loads once it exists.
    director->enableRetinaDisplay(true);
    std::string error;
    if (!townworld::loadContent(contentDir, error)) {
        director->end();
        CCDirector::setSharedDirector(nullptr);
        return platform::CommandLine::fail(kProgram, error);
    }
    useUIAssets(contentDir);
    // Every start-up popup is off: the survey has run, no ads, absence, gifts or message.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);
    townworld::sampleTown();
    QVLevelScreens::registerScreens();
    QVDreamScreens::registerScreens();
    QVTownViewController::setTrace([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    int status = 0;
    {
        // The screen and its HUD go while the probe still runs, not in the thread's exit.
        platform::RunLoop::ReleaseScope releaseHere;
        auto window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
        window->makeKeyAndVisible();
        Ref<QVTownViewController> town = makeRef<QVTownViewController>();
        town->isoViewController()->addBuildingModelsToGrid();
        window->setRootViewController(town.get());
        std::printf("qv-storescreen: the sample town, %zu buildings, window %.0f x %.0f\n",
            QVTownModel::localTown()->buildings().size(), double(window->bounds().size.width),
            double(window->bounds().size.height));
        Probe probe(clock, *director, *window, *town, outDir);
        status = probe.run(*script);
        window->setRootViewController(nullptr);
        town->dispose();
        if (LGWorld* world = town->isoViewController()->world())
            world->stopSimulation();
    }
    QVTownViewController::setTrace({});
    director->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    platform::RunLoop::main().reset();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "Loot, level-up screens, the level popup and the dream celebration over the town", kProgram };
    platform::CommandLine::addStandardFlags(app);
    std::string output = ".";
    std::string content;
    std::string script;
    app.add_option("--output", output, "Folder for the PNGs");
    app.add_option("--content", content, "A packed content folder (default: the sample content, packed now)");
    app.add_option("--script", script, "A run script to play instead of the built-in one");
    if (auto exit = platform::CommandLine::parse(app, argc, argv))
        return *exit;
    std::string packed;
    if (content.empty()) {
        packed = samplepack::packSampleContent(kProgram, true);
        if (packed.empty())
            return platform::CommandLine::fail(kProgram, "the sample content could not be packed");
        content = packed;
        // The screens' layouts and pictures come from the bundle packed with it, unless
        // one is named.
        if (platform::Settings::string("QUILLVALE_BUNDLE").empty()) {
            ::setenv("QUILLVALE_BUNDLE", (std::filesystem::path(packed) / "bundle").c_str(), 1);
            platform::Paths::reset();
        }
    }
    int status = runHeadless(content, script, output);
    if (!packed.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(packed, ignored);
    }
    return status;
}
