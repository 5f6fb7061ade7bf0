/*
 * Checks how a parallax node shifts its children as its container moves, using no scene and no
 * clock. The tests move the container by hand and report the new position to the node, which
 * compares it with the last one it was told. A child shifts inside the container by the movement
 * times (ratio - 1), so on screen it covers its ratio of the movement. Positions must therefore be
 * reported in order.
 */
#include "view/world/view/LGParallaxNode.h"

#include "platform/foundation/Assert.h"
#include "view/engine/support/ccCArray.h"

#include <gtest/gtest.h>

namespace {

class World_LGParallaxNode : public ::testing::Test {
protected:
    // The container gets its place before the node is set up, because (100, 50) is the start that
    // the first reported move is measured from.
    void SetUp() override
    {
        container->setPosition(ccp(100, 50));
        parallax->initWithReferenceNode_allowParallaxScaling(*container, false);
        container->addChild(parallax);
    }
    uint32_t points() const { return parallax->parallaxArray()->count; }
    CCNode* pointChild(uint32_t index) const
    {
        return static_cast<LGParallaxPoint*>(parallax->parallaxArray()->items[index])->child();
    }

    Ref<CCNode> container = CCNode::node();
    Ref<LGParallaxNode> parallax = makeRef<LGParallaxNode>();
};

} // namespace

TEST_F(World_LGParallaxNode, MoveReportsPlaceChildrenOnlyWhenThePositionChanged)
{
    Ref<CCNode> hills = CCNode::node();
    parallax->addParallaxSprite_z_parallaxRatio_positionOffset(hills, 0, ccp(0.5f, 0), ccp(7, 8));
    EXPECT_EQ(hills->position(), ccp(7, 8));
    EXPECT_EQ(hills->parent(), parallax.get());

    container->setPosition(ccp(0, 50));
    parallax->scrollLayerDidMoveTo(container->position());
    EXPECT_EQ(hills->position(), ccp(7 + 50, 8)); // on screen: -100 + 50 = half the movement
    EXPECT_EQ(parallax->lastPosition(), ccp(0, 50));

    // Putting the child somewhere else by hand makes a needless repositioning visible: it would
    // overwrite (1, 1).
    hills->setPosition(ccp(1, 1));
    parallax->scrollLayerDidMoveTo(ccp(0, 50));
    EXPECT_EQ(hills->position(), ccp(1, 1)) << "an unchanged position repositions nothing";

    EXPECT_THROW(parallax->addParallaxSprite_z_parallaxRatio_positionOffset(Ref<CCNode>(), 0, ccp(1, 1), CGPointZero),
        platform::AssertionFailedException);
}

TEST_F(World_LGParallaxNode, RemovingAChildDropsItsPointAndAPlainChildLeavesThePointsAlone)
{
    Ref<CCNode> a = CCNode::node();
    Ref<CCNode> b = CCNode::node();
    Ref<CCNode> plain = CCNode::node();
    parallax->addParallaxSprite_z_parallaxRatio_positionOffset(a, 0, ccp(0, 0), CGPointZero);
    parallax->addParallaxSprite_z_parallaxRatio_positionOffset(b, 0, ccp(2, 2), CGPointZero);
    parallax->addChild(plain);

    parallax->removeChild_cleanup(plain, true);
    EXPECT_EQ(points(), 2u);
    EXPECT_EQ(plain->parent(), nullptr);

    parallax->removeChild_cleanup(a, true);
    ASSERT_EQ(points(), 1u);
    EXPECT_EQ(pointChild(0), b.get());

    // The remaining child still follows the moves.
    parallax->scrollLayerDidMoveTo(ccp(90, 50));
    // The move is -10 in x, and ratio 2 adds -10 x (2 - 1) = -10 inside the container, so b covers
    // -20 on screen.
    EXPECT_EQ(b->position(), ccp(-10, 0));

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(points(), 0u);
    EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(World_LGParallaxNode, AZoomKeepsTheDisplacementSoTheNextMoveDoesNotJump)
{
    Ref<CCNode> sky = CCNode::node();
    parallax->addParallaxSprite_z_parallaxRatio_positionOffset(sky, 0, ccp(0, 0), CGPointZero);
    parallax->scrollLayerDidMoveTo(ccp(60, 50)); // d = (-40, 0)
    EXPECT_EQ(sky->position(), ccp(40, 0));

    container->setScale(2);
    parallax->scrollLayerDidZoomTo(ccp(20, 30));
    EXPECT_EQ(parallax->lastScale(), 2.0f);
    EXPECT_EQ(parallax->lastPosition(), ccp(20, 30));
    // The zoom report made (20, 30) the last position, so this move counts as (0, 1). At scale 2
    // the ratio 0 child makes up for it with -1 / 2 = -0.5, while the 40 gained earlier in x
    // stays.
    parallax->scrollLayerDidMoveTo(ccp(20, 31));
    EXPECT_NEAR(sky->position().x, 40, 1e-4);
    EXPECT_NEAR(sky->position().y, -0.5f, 1e-4);
    EXPECT_FLOAT_EQ(sky->scaleX(), 1.0f) << "no parallax scaling asked for";
}
