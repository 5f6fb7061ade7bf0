// The town's window points as the player sees the screen: the game's landscape window
// shows the director's upright GL view turned by the director's orientation, so a
// finger where a building is drawn must land on that building, and the world's point
// of a building must come back as the window point where it is drawn, on the phone and
// on the tablet, held either way.

#include "TownScreenTestSupport.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/scene/LGRenderWorldLayer.h"
#include "view/world/scene/LGScene.h"

#include <gtest/gtest.h>

namespace {

struct WindowCase {
    const char* name;
    bool tablet;
    int32_t orientation;
};

// Keeps what the town's tap picked.
class PickingState final : public QVIsoState {
public:
    bool tapDetected(platform::GestureRecognizer& recognizer) override
    {
        updateLastTouchLocation(recognizer);
        picked = isoObjectForLastTouchPt();
        ++taps;
        return true;
    }
    QVIsoObject* picked = nullptr;
    int taps = 0;
};

class TownWindowPoints : public TownScreenTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override
    {
        platform::DeviceProfile::pin(
            GetParam().tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
        TownScreenTest::SetUp();
    }
    void TearDown() override
    {
        if (window) {
            window->cancelAllTouches(clock.now());
            window->setRootViewController(nullptr);
        }
        window = nullptr;
        TownScreenTest::TearDown();
        platform::Application::reset();
        platform::DeviceProfile::reset();
    }

    // Where the player sees a node's middle in the window: the engine draws it at its GL
    // point, and the window shows the GL scene upright, y from the top.
    CGPoint drawnWindowPoint(CCNode& node) const
    {
        const CGPoint gl
            = node.convertToWorldSpace(CGPointMake(node.contentSize().width / 2, node.contentSize().height / 2));
        return CGPointMake(gl.x, window->bounds().size.height - gl.y);
    }

    Ref<platform::Window> window;
};

TEST_P(TownWindowPoints, AFingerWhereABuildingIsDrawnPicksItAndItsWorldPointComesBackThere)
{
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    ASSERT_NE(director, nullptr);
    director->setDeviceOrientation(GetParam().orientation);
    // As in a headless run: the frames between the touches are not drawn, so nothing a
    // touch needs may wait for drawing.
    director->setDrawsOnlyFramesRead(true);
    // Buildings spread over the middle of the town, each in its own cell.
    Ref<QVTownModel> townModel = QVTownModel::localTown();
    ASSERT_TRUE(townModel);
    QVIsoViewController& view = *town->isoViewController();
    platform::Expected<std::string> buildings
        = platform::readTextFile(std::filesystem::path(QV_CONTENT_DIR) / "definitions" / "buildings.json");
    ASSERT_TRUE(buildings) << buildings.error().description();
    ModelWorld::loadDefinitions(*buildings);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            Ref<QVBuildingModel> tree = QVBuildingModel::createForBuildingDef(
                LGameDefinitionProxy::proxyForType_andIdentifier("TownDecorationDef", "deco_tree"));
            ASSERT_TRUE(tree);
            tree->setGridLocation(float(8 + 3 * i), float(8 + 3 * j));
            townModel->addBuildingToCity(*tree);
        }
    }
    view.addBuildingModelsToGrid();

    window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
    window->makeKeyAndVisible();
    window->setRootViewController(town.get());
    runRefreshes(2);
    ASSERT_NE(director->viewHost(), nullptr) << "the town is not shown in the window";
    auto state = makeRef<PickingState>();
    town->switchToIsoState(state);

    LGWorld& world = *view.world();
    world.scene()->scrollToCenterAtGridPoint(CGPointMake(14, 14));
    runRefreshes(2);
    const CGSize size = window->bounds().size;
    int checked = 0;
    for (const Ref<LGObject>& object : std::vector<Ref<LGObject>>(world.objects())) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        if (!building || !building->node())
            continue;
        const CGPoint drawn = drawnWindowPoint(*building->node());
        // Well inside the window, off the HUD along its edges.
        if (drawn.x < size.width * 0.25f || drawn.x > size.width * 0.75f || drawn.y < size.height * 0.3f
            || drawn.y > size.height * 0.7f)
            continue;
        // Only a building that the picking finds at its own middle (none drawn over it).
        const CGPoint middle = world.scene()->renderLayer()->convertToNodeSpace(building->node()->convertToWorldSpace(
            CGPointMake(building->node()->contentSize().width / 2, building->node()->contentSize().height / 2)));
        state->updateLastWorldTouchPoint(middle);
        if (state->isoObjectForLastTouchPt() != building)
            continue;
        const std::string what = platform::stringWithFormat("%s: building at cell %.0f,%.0f drawn at %.1f,%.1f",
            GetParam().name, double(building->gridLocation().x), double(building->gridLocation().y), double(drawn.x),
            double(drawn.y));

        // Both directions of the world's conversion.
        const CGPoint back = world.windowPointForWorldPoint(middle);
        EXPECT_NEAR(back.x, drawn.x, 0.5) << what;
        EXPECT_NEAR(back.y, drawn.y, 0.5) << what;
        const CGPoint there = world.worldPointForWindowPoint(drawn);
        EXPECT_NEAR(there.x, middle.x, 0.5) << what;
        EXPECT_NEAR(there.y, middle.y, 0.5) << what;

        // A finger there, through the window and the town's own tap.
        const int taps = state->taps;
        state->picked = nullptr;
        auto tap = platform::TouchScript::parse(platform::stringWithFormat("0 down 1 %.1f %.1f\n0.05 up 1 %.1f %.1f\n",
                                                    double(drawn.x), double(drawn.y), double(drawn.x), double(drawn.y)),
            "tap");
        ASSERT_TRUE(tap) << tap.error().description();
        const double start = clock.now();
        while (!tap->finished()) {
            tap->playUntil(clock.now() - start + 1e-9, *window);
            runRefreshes(1);
        }
        runRefreshes(20);
        EXPECT_EQ(state->taps, taps + 1) << what;
        EXPECT_EQ(state->picked, building) << what;
        if (++checked == 3)
            break;
    }
    EXPECT_EQ(checked, 3) << "too few buildings drawn in the middle of the window";
}

INSTANTIATE_TEST_SUITE_P(Held, TownWindowPoints,
    ::testing::Values(WindowCase { "phone, landscape left", false, kCCDeviceOrientationLandscapeLeft },
        WindowCase { "phone, landscape right", false, kCCDeviceOrientationLandscapeRight },
        WindowCase { "tablet, landscape left", true, kCCDeviceOrientationLandscapeLeft }),
    [](const ::testing::TestParamInfo<WindowCase>& info) {
        return std::string(info.param.tablet ? "Tablet" : "Phone")
            + (info.param.orientation == kCCDeviceOrientationLandscapeLeft ? "LandscapeLeft" : "LandscapeRight");
    });

} // namespace
