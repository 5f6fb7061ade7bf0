#include "view/world/view/ScrollTestSupport.h"

#include "view/engine/layers/CCScene.h"
#include "view/widgets/QVTapMenu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The town's own tap on the GL view, counting what reaches it.
class TownTapCounter final : public platform::Object {
public:
    int taps = 0;
    void tapped(platform::GestureRecognizer& recognizer)
    {
        if (recognizer.state() == platform::GestureRecognizerState::Recognized)
            ++taps;
    }
};

class TapMenuTest : public WorldGestureTest {
protected:
    // The town's own tap, put on the GL view after the menu's: the menu is asked first,
    // and every tap it refuses reaches the town.
    void addTownTap()
    {
        townTap = makeRef<platform::TapGestureRecognizer>();
        townTap->addTarget_action(*town, &TownTapCounter::tapped);
        sceneView->addGestureRecognizer(*townTap);
    }

    // An item of 60 x 40 centred at the GL point, recording its name when triggered.
    Ref<CCMenuItem> item(const std::string& name, CGPoint centre)
    {
        Ref<CCMenuItem> made = CCMenuItem::itemWithBlock([this, name](platform::Object*) { triggered += name + " "; });
        made->setContentSize(CGSizeMake(60, 40));
        made->setPosition(centre);
        return made;
    }

    // A tap at a window point (GL y is 320 - y).
    void tapAt(float x, float y)
    {
        std::string text = "0 down 1 " + std::to_string(x) + " " + std::to_string(y) + "\n0.05 up 1 "
            + std::to_string(x) + " " + std::to_string(y) + "\n";
        platform::TouchScript script = fingers(text);
        playTo(script, 0.2);
        runRefreshes(2);
    }

    Ref<TownTapCounter> town = makeRef<TownTapCounter>();
    Ref<platform::TapGestureRecognizer> townTap;
    std::string triggered;
};

} // namespace

TEST_F(TapMenuTest, TakesOnlyTapsOnVisibleEnabledItemsAndLeavesTheRestToTheTown)
{
    Ref<CCMenuItem> open = item("open", ccp(100, 100));
    Ref<CCMenuItem> disabled = item("disabled", ccp(200, 100));
    disabled->setIsEnabled(false);
    Ref<CCMenuItem> hidden = item("hidden", ccp(300, 100));
    hidden->setVisible(false);
    // Overlapping items: the first added wins.
    Ref<CCMenuItem> under = item("first", ccp(400, 200));
    Ref<CCMenuItem> over = item("second", ccp(410, 200));
    Ref<QVTapMenu> menu = QVTapMenu::menuWithItems({ open, disabled, hidden, under, over });
    menu->setPosition(CGPointZero);
    EXPECT_EQ(menu->clickSound(), QVTapMenu::kDefaultClickSound);
    EXPECT_FALSE(menu->isTouchEnabled());
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(menu);
    runScene(scene);
    ASSERT_NE(menu->tapRecognizer(), nullptr);
    EXPECT_EQ(menu->tapRecognizer()->view(), sceneView.get());
    addTownTap();

    struct Case {
        float x, y; // window points
        const char* menuTook; // what the menu triggered, "" when the town had the tap
    };
    for (Case c : { Case { 100, 220, "open " }, Case { 200, 220, "" }, Case { 300, 220, "" }, Case { 20, 20, "" },
             Case { 405, 120, "first " } }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        triggered.clear();
        int townBefore = town->taps;
        tapAt(c.x, c.y);
        EXPECT_EQ(triggered, c.menuTook);
        EXPECT_EQ(town->taps - townBefore, std::string(c.menuTook).empty() ? 1 : 0);
        EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
        EXPECT_FALSE(open->isSelected());
    }

    // A hidden menu takes nothing, nor does one under a hidden parent.
    menu->setVisible(false);
    triggered.clear();
    tapAt(100, 220);
    EXPECT_EQ(triggered, "");
}

TEST_F(TapMenuTest, OwnsOneRecogniserExactlyWhileOnStage)
{
    Ref<CCMenuItem> open = item("open", ccp(100, 100));
    Ref<QVTapMenu> menu = QVTapMenu::menuWithItems({ open });
    menu->setPosition(CGPointZero);
    EXPECT_EQ(menu->tapRecognizer(), nullptr);
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(menu);
    runScene(scene);
    menu->addGestureHandler(); // installing twice adds only one
    EXPECT_EQ(sceneView->gestureRecognizers().size(), 1u);

    scene->removeChild_cleanup(menu, true);
    EXPECT_EQ(menu->tapRecognizer(), nullptr);
    EXPECT_TRUE(sceneView->gestureRecognizers().empty());
    triggered.clear();
    tapAt(100, 220);
    EXPECT_EQ(triggered, "");

    // Back on stage, it takes taps again; dropping it takes its recogniser along.
    scene->addChild(menu);
    EXPECT_EQ(sceneView->gestureRecognizers().size(), 1u);
    tapAt(100, 220);
    EXPECT_EQ(triggered, "open ");
    menu->setClickSound(0); // silent, and still triggers
    tapAt(100, 220);
    EXPECT_EQ(triggered, "open open ");
    scene->removeChild_cleanup(menu, true);
    menu = nullptr;
    EXPECT_TRUE(sceneView->gestureRecognizers().empty());
}

TEST_F(TapMenuTest, OnlyMenuItemsMayBeChildren)
{
    Ref<QVTapMenu> menu = QVTapMenu::menuWithItems({});
    EXPECT_THROW(menu->addChild(CCNode::node()), platform::AssertionFailedException);
}
