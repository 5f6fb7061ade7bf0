/*
 * Checks where parallax children are placed from the node's position, their ratio and their
 * offset, and that the records holding these values stay in step with the child list. The
 * placement tests build a small node tree, move a node and call visit(), because repositioning
 * happens there and not when a position is set. The other two tests compare parallaxArray() with
 * children(): a refused child must appear in neither, and a removed one must leave both.
 */
#include "view/engine/nodes/CCParallaxNode.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "support/EngineGLTest.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccCArray.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Engine_CCParallaxNode : public EngineGLTest<8> {
protected:
    // Gives the child of the record at `index`, in array order. The cast relies on the array
    // holding CGPointObject records, and `index` must be below the array's count because items is
    // indexed without a check.
    static CCNode* recordChild(const CCParallaxNode& node, uint32_t index)
    {
        return static_cast<CGPointObject*>(node.parallaxArray()->items[index])->child();
    }
};

} // namespace

TEST_F(Engine_CCParallaxNode, ChildrenKeepTheirRatioOffsetsAsTheNodeMoves)
{
    struct Case {
        const char* name;
        CGPoint ratio, offset, nodePosition, parentPosition;
        float parentScale;
        CGPoint added, visited, movedBy10; // child positions: when added, first visit, after the node moved (+10, +10)
    };
    // Adding places a child at node position x ratio + offset. A visit sums the node's and its
    // parent's positions to an absolute one and sets absolute x ratio - absolute + offset. Third
    // case in x: 40 x 0.5 + 10 = 30 when added, 20 - 40 + 10 = -10 when visited, and 25 - 50 + 10
    // = -15 at 50. The last case has the absolute x 100 + 40 = 140, so 70 - 140 = -70; the
    // parent's scale of 3 does not enter.
    const Case cases[] = {
        { "moves with the node", ccp(1, 1), ccp(5, 6), ccp(40, 30), ccp(0, 0), 1, ccp(45, 36), ccp(5, 6), ccp(5, 6) },
        { "fixed on screen", ccp(0, 0), ccp(5, 6), ccp(40, 30), ccp(0, 0), 1, ccp(5, 6), ccp(-35, -24), ccp(-45, -34) },
        { "half speed across", ccp(0.5f, 0), ccp(10, 20), ccp(40, 0), ccp(0, 0), 1, ccp(30, 20), ccp(-10, 20),
            ccp(-15, 10) },
        { "parent offset, its scale ignored", ccp(0.5f, 0.5f), ccp(0, 0), ccp(40, 0), ccp(100, 0), 3, ccp(20, 0),
            ccp(-70, 0), ccp(-75, -5) },
    };
    for (const Case& c : cases) {
        Ref<CCNode> parent = CCNode::node();
        parent->setPosition(c.parentPosition);
        parent->setScale(c.parentScale);
        Ref<CCParallaxNode> parallax = CCParallaxNode::node();
        parallax->setPosition(c.nodePosition);
        parent->addChild(parallax);

        Ref<CCNode> child = CCNode::node();
        parallax->addChild_z_parallaxRatio_positionOffset(child, 0, c.ratio, c.offset);
        EXPECT_EQ(child->position(), c.added) << c.name;
        EXPECT_EQ(child->parent(), parallax.get()) << c.name;

        // Until this visit the parent's position has no influence on the child: in the last case x
        // goes from 20 to -70 here.
        parent->visit();
        EXPECT_EQ(child->position(), c.visited) << c.name;

        parallax->setPosition(ccpAdd(c.nodePosition, ccp(10, 10)));
        parent->visit();
        EXPECT_EQ(child->position(), c.movedBy10) << c.name;
    }
}

TEST_F(Engine_CCParallaxNode, RepositionsOnlyWhenTheAbsolutePositionChanged)
{
    Ref<CCNode> parent = CCNode::node();
    Ref<CCParallaxNode> parallax = CCParallaxNode::node();
    parallax->setPosition(ccp(-100, -100)); // the position nothing has been placed for yet
    parent->addChild(parallax);
    Ref<CCNode> child = CCNode::node();
    parallax->addChild_z_parallaxRatio_positionOffset(child, 0, ccp(0.5f, 0.5f), ccp(0, 0));
    EXPECT_EQ(child->position(), ccp(-50, -50));

    parallax->visit();
    EXPECT_EQ(child->position(), ccp(-50, -50)) << "a first visit at (-100, -100) places nothing";

    // The child goes to -50 x 0.5 + 50 = 25 on both axes.
    parent->setPosition(ccp(50, 50)); // absolute (-50, -50)
    parallax->visit();
    EXPECT_EQ(child->position(), ccp(25, 25));

    // A position set by hand works as a marker: it survives the visit only if the node skips
    // placing its children.
    child->setPosition(ccp(999, 999));
    parallax->visit();
    EXPECT_EQ(child->position(), ccp(999, 999)) << "no movement, no repositioning";

    // A change in one axis is enough to place both: y becomes -48 x 0.5 + 48 = 24, and x returns
    // from 999 to 25.
    parent->setPosition(ccp(50, 52));
    parallax->visit();
    EXPECT_EQ(child->position(), ccp(25, 24));
}

TEST_F(Engine_CCParallaxNode, AddingWithoutARatioIsAnAssertionAndAddsNothing)
{
    Ref<CCParallaxNode> parallax = CCParallaxNode::node();
    Ref<CCNode> child = CCNode::node();
    // A try block instead of EXPECT_THROW, because the message is compared as well.
    try {
        parallax->addChild_z_tag(child, 0, 7);
        ADD_FAILURE() << "no assertion";
    } catch (const platform::AssertionFailedException& e) {
        EXPECT_EQ(e.failure().message, "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead");
    }
    EXPECT_THROW(parallax->addChild(child), platform::AssertionFailedException);
    EXPECT_THROW(parallax->addChild_z(child, 1), platform::AssertionFailedException);
    EXPECT_EQ(child->parent(), nullptr);
    // The child array may still be null when no child was ever added, so both forms of "empty"
    // pass.
    EXPECT_TRUE(!parallax->children() || parallax->children()->count() == 0);
    EXPECT_EQ(parallax->parallaxArray()->count, 0u);

    try {
        parallax->addChild_z_parallaxRatio_positionOffset(nullptr, 0, ccp(1, 1), ccp(0, 0));
        ADD_FAILURE() << "no assertion";
    } catch (const platform::AssertionFailedException& e) {
        EXPECT_EQ(e.failure().message, "Argument must be non-nil");
    }
    EXPECT_EQ(parallax->parallaxArray()->count, 0u);
}

TEST_F(Engine_CCParallaxNode, RemovingChildrenDropsTheirRecordsInOrder)
{
    Ref<CCParallaxNode> parallax = CCParallaxNode::node();
    std::vector<CCNode*> added;
    for (int i = 0; i < 7; ++i) { // past the first capacity of 5
        Ref<CCNode> child = CCNode::node();
        child->setTag(i);
        parallax->addChild_z_parallaxRatio_positionOffset(child, 0, ccp(0.5f, 0.5f), ccp(i, i));
        // Raw pointers do not retain, so after the loop the parallax node alone keeps the children
        // alive.
        added.push_back(child.get());
    }
    EXPECT_EQ(parallax->parallaxArray()->count, 7u);
    EXPECT_EQ(parallax->children()->count(), 7u);
    EXPECT_EQ(added[3]->tag(), 3) << "the child's own tag is kept";

    // Nothing outside holds the children: a stale record would point at freed memory.
    parallax->removeChild_cleanup(Ref<CCNode>(added[2]), true);
    // Removal that starts at the child has to drop the record just as removal through the parent
    // does.
    parallax->getChildByTag(5)->removeFromParentAndCleanup(true);
    parallax->removeChildByTag_cleanup(0, true);
    // Tags 2, 5 and 0 are gone; the remaining records must close up without changing their order.
    const std::vector<int> expectedTags = { 1, 3, 4, 6 };
    ASSERT_EQ(parallax->parallaxArray()->count, expectedTags.size());
    for (uint32_t i = 0; i < expectedTags.size(); ++i)
        EXPECT_EQ(recordChild(*parallax, i)->tag(), expectedTags[i]) << i;

    parallax->setPosition(ccp(10, 10));
    parallax->visit();
    EXPECT_EQ(recordChild(*parallax, 0)->position(), ccp(-4, -4)); // 10 x 0.5 - 10 + 1

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->parallaxArray()->count, 0u);
    EXPECT_EQ(parallax->children()->count(), 0u);
    // The changed position forces a placement pass, which would run into any record left behind by
    // the removal.
    parallax->setPosition(ccp(20, 20));
    parallax->visit();
}
