// World container nodes: a change inside a pool marks the subtree once per
// update pass, culled and hidden subtrees are skipped with their marks kept,
// children take culling bits, and a removed subtree forgets its pool.

#include "view/world/nodes/LGNode.h"

#include "platform/foundation/Assert.h"
#include "view/engine/support/CCArray.h"
#include "view/world/nodes/LGBatchPool.h"

#include <gtest/gtest.h>

namespace {

// Pool, root, child and grandchild in one line. The tree is joined from the bottom up, so the
// whole subtree enters the pool in one step, and the pass at the end of the constructor clears the
// marks left by adding. Tests therefore start with no node dirty.
struct PooledTree {
    Ref<LGBatchPool> pool = LGBatchPool::pool();
    Ref<LGNode> root = LGNode::node();
    Ref<LGNode> child = LGNode::node();
    Ref<LGNode> grandchild = LGNode::node();
    PooledTree()
    {
        child->addChild(grandchild);
        root->addChild(child);
        pool->addChild(root);
        pass();
    }
    // One update pass, as the pool's visit runs it; returns the nodes reached.
    std::vector<CCNode*> pass()
    {
        std::vector<CCNode*> reached;
        // The block is called for each node the update reaches, so the result lists the nodes that
        // were not skipped, in the order of the walk.
        pool->updateChildrenWithTransform_block(
            CGAffineTransformIdentity, [&](CCNode* node) { reached.push_back(node); });
        return reached;
    }
};

TEST(LGNodeTest, WithoutAPoolSettersOnlyChangeTheNode)
{
    auto node = LGNode::node();
    auto child = LGNode::node();
    node->addChild(child);
    node->setPosition({ 3, 4 });
    EXPECT_EQ(node->position(), (CGPoint { 3, 4 }));
    // Marks exist for a pool's update pass. Without a pool no pass would ever clear them, so none
    // are set.
    EXPECT_FALSE(node->dirty());
    EXPECT_FALSE(child->dirty());
}

TEST(LGNodeTest, InAPoolASetterMarksTheSubtreeOncePerPass)
{
    PooledTree tree;
    EXPECT_FALSE(tree.grandchild->dirty());
    tree.root->setPosition({ 1, 1 });
    EXPECT_TRUE(tree.root->dirty());
    EXPECT_TRUE(tree.child->dirty());
    EXPECT_TRUE(tree.grandchild->dirty());

    // Further changes before the pass mark nothing more.
    tree.grandchild->setDirtyRecursively(false);
    // The root is still marked recursively from setPosition, so this setter stops there. The
    // grandchild's mark was cleared by hand to make a second walk down the tree visible.
    tree.root->setScale(2);
    EXPECT_FALSE(tree.grandchild->dirty());

    tree.pass();
    // The pass has to clear this mark as well. If it stayed set, later setters would take the
    // subtree for marked and the next change would never reach the children.
    EXPECT_FALSE(tree.root->recursiveDirty());
    tree.root->setRotation(10);
    EXPECT_TRUE(tree.grandchild->dirty());
    tree.pass();
    EXPECT_FALSE(tree.child->dirty());
    EXPECT_EQ(tree.grandchild->globalTransform().a, tree.child->globalTransform().a);
}

TEST(LGNodeTest, CulledAndHiddenSubtreesAreSkippedWithTheirMarksKept)
{
    PooledTree tree;
    // Set on the child alone; the grandchild is left out because the walk does not go below a
    // culled node.
    tree.child->setFlag_mask_recursive(kLGCullingEnabled, kLGCullingMask, false);
    tree.child->setPosition({ 2, 2 });
    std::vector<CCNode*> reached = tree.pass();
    EXPECT_EQ(reached, std::vector<CCNode*> { tree.root.get() });
    EXPECT_TRUE(tree.child->shouldBeHidden());
    // The mark is kept so that the move made while culled is not lost.
    EXPECT_TRUE(tree.child->dirty());

    tree.child->setFlag_mask_recursive(kLGCullingMask, kLGCullingMask, false);
    reached = tree.pass();
    EXPECT_EQ(reached.size(), 3u);
    EXPECT_FALSE(tree.child->dirty());
    // The child moved to x = 2 while it was culled, and its descendant gets that offset in the
    // first pass that reaches it again.
    EXPECT_EQ(tree.grandchild->globalTransform().tx, 2);

    tree.child->setVisible(false);
    reached = tree.pass();
    EXPECT_EQ(reached, std::vector<CCNode*> { tree.root.get() });
}

TEST(LGNodeTest, ChildrenTakeTheCullingBitsAndHasChildrenFollowsThem)
{
    auto node = LGNode::node();
    // Set before there are children and not recursively, so the bits found on the grandchild can
    // only have come from addChild, which hands them down the whole added subtree.
    node->setFlag_mask_recursive(kLGCullingEnabled, kLGCullingMask, false);
    auto child = LGNode::node();
    auto grandchild = LGNode::node();
    child->addChild(grandchild);
    node->addChild(child);
    EXPECT_EQ(grandchild->flags() & kLGCullingMask, kLGCullingEnabled);
    EXPECT_TRUE(node->hasChildren());
    node->removeChild_cleanup(child, true);
    EXPECT_FALSE(node->hasChildren());
    // A null child is refused with an exception, before the tree changes.
    EXPECT_THROW(node->addChild_z_tag(nullptr, 0, 0), platform::AssertionFailedException);
}

TEST(LGNodeTest, ARemovedSubtreeForgetsItsPool)
{
    PooledTree tree;
    EXPECT_EQ(tree.grandchild->batchNode(), tree.pool.get());
    tree.root->removeChild_cleanup(tree.child, true);
    EXPECT_EQ(tree.child->batchNode(), nullptr);
    EXPECT_EQ(tree.grandchild->batchNode(), nullptr);
    tree.pool = nullptr; // gone: the detached subtree must not reach it
    tree.grandchild->addChild(LGNode::node());
    // The grandchild now acts like a node that was never in a pool: a setter changes it but marks
    // nothing.
    tree.grandchild->setPosition({ 1, 1 });
    EXPECT_FALSE(tree.grandchild->dirty());
}

} // namespace
