#pragma once

// For the town tests: a new game of the sample content (its definitions, the town of
// 30 x 30 cells), a headless GL context, sprite frames of one colour for every picture
// the town's objects name, a town screen that records what the states ask of it, and
// the town's world view made over that game.

#include "../../game/model/saved/TownModelsFixture.h"
#include "../../support/HeadlessGL.h"
#include "../../view/world/render/WorldDrawingSupport.h"

#include "game/store/definitions/QVStoreDefinitions.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/states/QVIsoState.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/world/nodes/LGFrameData.h"

#include <string>
#include <vector>

namespace towntest {

// What the states asked of the town screen, in order ("default", "push menu 0", ...).
class RecordingTownScreen final : public platform::Object, public QVTownScreenProtocol {
public:
    std::vector<std::string> calls;
    Ref<QVIsoViewController> controller;
    bool modal = true;

    void switchToIsoState(const Ref<QVIsoState>& state) override
    {
        calls.push_back("switch");
        if (controller)
            controller->setCurrentState(state);
    }
    QVIsoState* currentState() override { return controller ? controller->uiState() : nullptr; }
    void setDefaultState() override { calls.push_back("default"); }
    void switchToDefaultState() override { calls.push_back("default"); }
    void switchToDefaultState(CGPoint) override { calls.push_back("default"); }
    void clearMenusAndSetDefaultState(bool) override { calls.push_back("clear menus, default"); }
    void leaveFocusStateForDefaultState() override { calls.push_back("leave focus"); }
    void switchToSettingsState() override { calls.push_back("settings"); }
    void switchToSimpleVCState(const Ref<LViewController>&) override { calls.push_back("simple screen"); }
    void switchToStoreState_selectedItemIdentifier(const Ref<QVStoreCategoryDef>&, const std::string&) override
    {
        calls.push_back("store");
    }
    void switchToAddMoneyState() override { calls.push_back("add money"); }
    void switchToBusinessFocusState(QVBusinessModel&) override { calls.push_back("business focus"); }
    void switchToHousingFocusState(QVHousingModel&) override { calls.push_back("housing focus"); }
    bool switchToBuildingFocusState(QVBuildingModel&) override { return false; }
    bool switchToPetFocusState(QVPetModel&) override { return false; }
    void switchToPetDreamsFocusState(QVPetModel*) override { calls.push_back("pet book"); }
    void switchToEditState() override { calls.push_back("edit"); }
    void switchToGiftingState() override { calls.push_back("gifting"); }
    void runSpecialAlertView_onLayer(const Ref<LViewController>&, uint32_t layer) override
    {
        calls.push_back(platform::stringWithFormat("push menu %u", layer));
    }
    void popAllSpecialAlertViews(uint32_t layer) override
    {
        calls.push_back(platform::stringWithFormat("pop menus %u", layer));
    }
    void setIsoModalMenuState(bool flag) override { modal = flag; }
    bool getIsoModalMenuState() override { return modal; }
    QVIsoViewController* isoViewController() override { return controller.get(); }
    void handleUserTapToMoveInPet(QVPetModel&) override { calls.push_back("move in"); }
};

// Houses' crowds as they start and end.
class RecordingBrains final : public QVTownBrainServices {
public:
    void startCrowd(QVHousingIsoObject&) override { ++crowdsStarted; }
    void celebrateAndDisperse(QVHousingIsoObject&) override { ++crowdsEnded; }
    int crowdsStarted = 0;
    int crowdsEnded = 0;
};

class TownTest : public TownModelsFixture {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(32, 32); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }

    TownTest()
    {
        // The sample's gameplay values (the model fixture's replace them for its own tests).
        // And the rewards, so that a task with a reward waits for the player, and the pets' tuning
        // (their behaviours' animations), which every walker asks for.
        QVStoreDefinitions::definitionSetup();
        for (const char* file : { "tuning", "rewards", "behaviour" }) {
            if (platform::Expected<std::string> text = platform::readTextFile(
                    std::filesystem::path(QV_CONTENT_DIR) / "definitions" / (std::string(file) + ".json")))
                loadDefinitions(*text);
        }
        loadDefinitions(R"([
          {"def_type": "BuildingUpgradeDef", "def_identifier": "build_slow", "build_time_seconds": 120,
           "completion_reward": "reward_move_in"},
          {"def_type": "HousingDef", "def_identifier": "house_slow", "building_skin": "skin_cottage",
           "upgrades": ["build_slow"]}])");
        g_ccContentScaleFactor = 1;
        addFrames();
        platform::Services::set<QVTownBrainServices>(brains);
        QVTownScreenProtocol::setCurrent(town.get());
    }
    ~TownTest() override
    {
        QVTownScreenProtocol::clearCurrent(town.get());
        if (town->controller) {
            town->controller->dispose();
            if (LGWorld* w = town->controller->world())
                w->stopSimulation();
        }
        town->controller = nullptr;
        platform::Services::remove<QVTownBrainServices>();
        CCActionManager::purgeSharedManager();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        LGFrameDataCache::resetSharedCache();
    }

    // The town's world view over a new game (its six starting buildings and Hoplins on
    // the grid when asked).
    QVIsoViewController& worldView(bool withTown = false)
    {
        newGame();
        town->controller = makeRef<QVIsoViewController>();
        if (withTown)
            town->controller->addBuildingModelsToGrid();
        return *town->controller;
    }
    LGWorld& world() { return *town->controller->world(); }

    // A building of that definition at the cell, in the town and on the grid.
    Ref<QVBuildingIsoObject> build(const char* type, const char* identifier, float x, float y)
    {
        Ref<QVBuildingModel> model = place(type, identifier, x, y);
        return town->controller->addBuildingToGrid(*model);
    }

    // Frames of one colour, big enough to be hit where they stand.
    void addFrames()
    {
        m_texture = worldtest::solidTexture(128, 128, ccc4(200, 200, 200, 255));
        auto add = [this](const std::string& name, float w, float h) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
                CCSpriteFrame::frameWithTexture_rect(m_texture, CGRectMake(0, 0, w, h)), name);
        };
        for (const char* name :
            { "cottage", "house_surprise", "bakery", "carrot_stand", "fountain", "airport", "post_office",
                "checkin_hole", "expansion", "constructionSite_2x2", "constructionSite_3x3", "constructionSite_3x2" })
            add(name, 100, 80);
        add("tree", 50, 60);
        add("hoplin", 20, 30);
        add("MissingFrame", 16, 16);
        add("tile.png", 16, 16);
        add("Delight_Arrow", 24, 24);
        for (const char* name : { "Emote_Bldg_Carrot", "Emote_Bldg_SilverCoin", "Emote_Bldg_Balloons",
                 "Emote_Bldg_Owner", "Emote_Bldg_Train", "Icon_RotateButton", "UI_EditMode_OK" })
            add(name, 24, 24);
        for (uint32_t mask = 0; mask < 16; ++mask) {
            add(platform::stringWithFormat(
                    "road_dirt_%u%u%u%u", (mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1),
                50, 25);
        }
    }

    Ref<RecordingTownScreen> town = makeRef<RecordingTownScreen>();
    Ref<RecordingBrains> brains = makeRef<RecordingBrains>();
    Ref<CCTexture2D> m_texture;
};

} // namespace towntest
