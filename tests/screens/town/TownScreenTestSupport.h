#pragma once

// The town screen in a test: a display-link director with a headless GL view, the
// model's clean process state with an empty saved game in use, the town's layouts
// in a bundle of the test's own, and a town screen whose view is loaded (menu layers
// made, HUD bound). Switches and HUD changes are written to `trace`.

#include "../../game/model/saved/ModelTestFixture.h"
#include "../../view/world/render/WorldDrawingSupport.h"
#include "support/DirectorTestSupport.h"
#include "support/LayoutFiles.h"
#include "support/ScopedEnvironment.h"

#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/world/nodes/LGFrameData.h"

#include "screens/town/QVTownViewController.h"
#include "screens/town/states/QVIsoState.h"

#include "game/model/saved/QVSaveGame.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "view/world/director/LGDirector.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TownScreenTest : public DirectorTest {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        ModelWorld::setUp();
        QVStoreDefinitions::definitionSetup();
        m_bundle.emplace("town-test-bundle");
        std::filesystem::create_directories(m_bundle->path() / "layouts");
        for (const char* name : { "QVTown", "QVTown~iPad", "QVEditMode", "QVEditMode~iPad", "QVPlayerView",
                 "QVPlayerView~iPad", "QVToolbarMenuOptionView", "QVToolbarMenuOptionView~iPad" })
            std::filesystem::copy_file(
                testsupport::layoutSourcePath(name), m_bundle->path() / "layouts" / (std::string(name) + ".json"));
        ModelWorld::loadStandardDefinitions();
        LGDirector::lorvexDirector();
        QVSaveGame::setLocalSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(1));
        addFrames();
        QVTownViewController::setTrace([this](const std::string& line) { trace.push_back(line); });
        town = makeRef<QVTownViewController>();
        ASSERT_NE(town->view(), nullptr);
    }
    void TearDown() override
    {
        QVTownViewController::setTrace({});
        if (town)
            town->dispose();
        town = nullptr;
        ModelWorld::reset();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        LGFrameDataCache::resetSharedCache();
        m_bundle.reset();
        DirectorTest::TearDown();
    }

    // Frames of one colour for the pictures the tests' objects and menus name.
    void addFrames()
    {
        m_texture = worldtest::solidTexture(128, 128, ccc4(200, 200, 200, 255));
        for (const char* name : { "tree", "cottage", "MissingFrame", "Icon_RotateButton", "Icon_SellButton",
                 "UI_EditMode_OK", "UI_EditMode_Cancel" })
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
                CCSpriteFrame::frameWithTexture_rect(m_texture, CGRectMake(0, 0, 40, 40)), name);
    }

    std::vector<std::string> trace;
    Ref<QVTownViewController> town;
    Ref<CCTexture2D> m_texture;

private:
    std::optional<testsupport::ScopedBundle> m_bundle;
};

// A state that writes its entry and exit into the trace, with a HUD mask and pause flag.
class TracedTownState : public QVIsoState {
public:
    TracedTownState(std::string name, std::vector<std::string>& trace, uint32_t mask, bool pause)
        : m_name(std::move(name))
        , m_trace(trace)
    {
        setTownHUDViewMaskToHideForState(mask);
        setShouldPauseTownSimulation(pause);
    }
    void onEnterState() override
    {
        m_trace.push_back(m_name + " enter");
        if (onEnter)
            onEnter();
    }
    void onExitState() override { m_trace.push_back(m_name + " exit"); }
    bool coversTheTown() const override { return m_coversTheTown; }
    void setCoversTheTown(bool covers) { m_coversTheTown = covers; }
    std::function<void()> onEnter;

private:
    bool m_coversTheTown = false;
    std::string m_name;
    std::vector<std::string>& m_trace;
};
