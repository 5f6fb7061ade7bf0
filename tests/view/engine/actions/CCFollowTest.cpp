/*
 * Checks how a layer is scrolled so that a child of it stays in the middle of the window, with and
 * without a world boundary. A shared director with a fixed window size makes the expected
 * positions plain arithmetic: the window's centre, (240, 160), minus the hero's position. The
 * fixture enters the layer with the hero already in it, since following ends once the hero has
 * left the scene.
 */
#include "view/engine/actions/CCFollow.h"

#include "support/ActionTestSupport.h"
#include "view/engine/director/CCDirectorTimer.h"

namespace {

// A director whose window is the phone's landscape screen, without a GL view.
class PhoneScreenDirector final : public CCDirectorTimer {
public:
    CGSize winSize() const override { return CGSizeMake(480, 320); }
};

class Engine_Follow : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        // Installed before a test builds a follow action, so the 480 x 320 window applies at
        // whatever point the size is read.
        CCDirector::setSharedDirector(makeRef<PhoneScreenDirector>());
        layer->addChild(hero);
        // Comes after addChild, so that the hero enters along with the layer and counts as
        // running.
        layer->onEnter();
    }
    void TearDown() override
    {
        // Takes the phone screen away again, so that later tests do not inherit it.
        CCDirector::setSharedDirector(nullptr);
        ActionTest::TearDown();
    }

    Ref<CCNode> layer = makeRef<CCNode>();
    Ref<CCNode> hero = makeRef<CCNode>();
};

} // namespace

TEST_F(Engine_Follow, KeepsTheFollowedNodeCentredUntilItLeavesTheScene)
{
    hero->setPosition(ccp(1000, 50));
    layer->runAction(CCFollow::actionWithTarget(hero.get()));
    tick(0.1f);
    EXPECT_EQ(layer->position(), ccp(240 - 1000, 160 - 50));
    // The fixture's own reference keeps the hero alive after the removal, so the action ends
    // because the hero left the scene, not because it is gone.
    layer->removeChild_cleanup(hero, false);
    tick(0.1f);
    EXPECT_EQ(layer->numberOfRunningActions(), 0u);
}

TEST_F(Engine_Follow, WorldBoundaryLimitsTheScroll)
{
    // In the 2000 x 1000 world the layer's x may go from 480 - 2000 = -1520 to 0. A hero at 1000
    // gives 240 - 1000 = -760, which is inside; one at 10 gives 230 and is held to 0. A world 400
    // wide cannot fill the window and sits at (480 - 400) / 2 = 40 wherever the hero is, while y
    // still follows.
    struct Case {
        const char* name;
        CGRect world;
        CGPoint hero;
        CGPoint layer;
    } cases[] = {
        { "inside a wide world", CGRectMake(0, 0, 2000, 1000), ccp(1000, 500), ccp(-760, -340) },
        { "at the world's left edge", CGRectMake(0, 0, 2000, 1000), ccp(10, 500), ccp(0, -340) },
        { "world narrower than the screen stays centred", CGRectMake(0, 0, 400, 1000), ccp(380, 500), ccp(40, -340) },
        { "world the size of the screen never moves", CGRectMake(0, 0, 480, 320), ccp(400, 300), ccp(7, 7) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The follow of the previous case would otherwise go on and write the position as well.
        layer->stopAllActions();
        // Differs from what the moving cases expect, so the last case can show that the layer was
        // left alone and not set to (0, 0).
        layer->setPosition(ccp(7, 7));
        hero->setPosition(c.hero);
        layer->runAction(CCFollow::actionWithTarget_worldBoundary(hero.get(), c.world));
        tick(0.1f);
        EXPECT_EQ(layer->position(), c.layer);
    }
}
