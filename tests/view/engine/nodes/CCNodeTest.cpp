/*
 * Exercises the scene-graph node: child order and drawing, running state with timers and actions,
 * point and pixel geometry, the two ways of computing transforms, and the flags word.
 * Order-sensitive cases use nodes that append each callback to one string owned by the fixture,
 * then compare the whole string. Transform cases grow seeded random trees and check one
 * computation against another, so no expected matrices need writing down. The scheduler and the
 * action manager are shared singletons, so the fixture purges both after each case.
 */
#include "view/engine/nodes/CCNode.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "support/EngineGLTest.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/CCGLHelpers.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// A node that writes what happens to it into a shared trace.
class TracingNode : public CCNode {
public:
    // The node keeps a reference to the trace, not a copy, so the string must outlive it. The
    // fixture's member does, even for nodes a manager still holds when a test body ends.
    TracingNode(std::string name, std::string& trace)
        : name(std::move(name))
        , trace(trace)
    {
    }

    void draw() override { note(name); }
    void onEnter() override
    {
        // The note is written before the base call, which passes the event on to the children.
        // That is why a parent appears ahead of its children in the expected strings.
        note("enter:" + name);
        CCNode::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        note("entered:" + name);
        CCNode::onEnterTransitionDidFinish();
    }
    void onExit() override
    {
        note("exit:" + name);
        CCNode::onExit();
    }
    void update(ccTime) override
    {
        note("update:" + name);
        // The hook may remove this very node from its parent, so nothing here touches the node
        // after the call.
        if (onUpdate)
            onUpdate(*this);
    }
    // A plain method rather than an override, used as the target of CC_SELECTOR to tell timer
    // calls apart from update calls.
    void tick(ccTime) { note("tick:" + name); }

    std::string name;
    std::string& trace;
    std::function<void(TracingNode&)> onUpdate;

private:
    // Words are joined by single spaces with none in front, so a trace cleared half way through a
    // test starts clean again.
    void note(const std::string& text) { trace += (trace.empty() ? "" : " ") + text; }
};

class Engine_CCNode : public EngineGLTest<64> {
protected:
    // Timers and actions left by a case would otherwise stay in the shared managers and reach the
    // next one.
    void TearDown() override
    {
        EngineGLTest::TearDown();
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
    }

    Ref<TracingNode> node(const char* name) { return makeRef<TracingNode>(name, trace); }

    std::string trace;
};

void expectTransformNear(const CGAffineTransform& actual, const CGAffineTransform& expected, const std::string& what)
{
    // Relative to the size of the values compared: deep trees reach thousands of pixels.
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(b)); };
    EXPECT_TRUE(near(actual.a, expected.a) && near(actual.b, expected.b) && near(actual.c, expected.c)
        && near(actual.d, expected.d) && near(actual.tx, expected.tx) && near(actual.ty, expected.ty))
        << what << ": got (" << actual.a << " " << actual.b << " " << actual.c << " " << actual.d << " " << actual.tx
        << " " << actual.ty << ") expected (" << expected.a << " " << expected.b << " " << expected.c << " "
        << expected.d << " " << expected.tx << " " << expected.ty << ")";
}

// A seeded random tree: 1 root, up to `width` children per node, `depth` levels below the root.
struct RandomTree {
    // All random choices come from this one generator, so their order matters: an extra draw
    // anywhere changes everything after it. Within one build, a given seed repeats the same tree
    // and the same later picks.
    std::mt19937 random;
    // Parents come before their children and nodes[0] is the root. The last entry always sits on
    // the deepest level, because each node above that level gets at least one child.
    std::vector<Ref<CCNode>> nodes;

    RandomTree(uint32_t seed, int depth, int width)
        : random(seed)
    {
        nodes.push_back(makeRef<CCNode>());
        randomize(*nodes[0]);
        // The reference is to the node itself, not to the vector's slot, so it stays valid while
        // grow appends and the vector reallocates.
        grow(*nodes[0], depth, width);
    }

    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }

    void randomize(CCNode& n)
    {
        n.setPosition(ccp(uniform(-200, 200), uniform(-200, 200)));
        n.setRotation(uniform(-360, 360));
        // Keeping scales at 0.3 or more avoids a matrix squashed flat, which could not be inverted
        // for the conversions into node space.
        n.setScaleX(uniform(0.3f, 2));
        n.setScaleY(uniform(0.3f, 2));
        n.setSkewX(uniform(-30, 30));
        n.setSkewY(uniform(-30, 30));
        n.setContentSize(CGSizeMake(uniform(0, 100), uniform(0, 100)));
        n.setAnchorPoint(ccp(uniform(0, 1), uniform(0, 1)));
        // About 70 percent of the nodes use a relative anchor, so both placements turn up within
        // one tree.
        n.setIsRelativeAnchorPoint(uniform(0, 1) < 0.7f);
    }

    void grow(CCNode& parent, int depth, int width)
    {
        if (depth == 0)
            return;
        int children = std::uniform_int_distribution<int>(1, width)(random);
        for (int i = 0; i < children; ++i) {
            Ref<CCNode> child = makeRef<CCNode>();
            randomize(*child);
            // Z orders from -2 to 2 include duplicates and negatives, so a parent's child array
            // can be ordered differently from this struct's list.
            parent.addChild_z(child, std::uniform_int_distribution<int>(-2, 2)(random));
            nodes.push_back(child);
            grow(*child, depth - 1, width);
        }
    }

    // The root can be picked too. Each call draws from the shared generator and so shifts the
    // values that follow.
    CCNode& any() { return *nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(random)]; }
};

} // namespace

// Children and drawing

TEST_F(Engine_CCNode, VisitDrawsNegativeZThenItselfThenTheRestByArrival)
{
    // First pass: b has z -1 and goes before P, taking its own child d ahead of it; a and c share
    // z 1 and keep their order of arrival. After the last reorder c has z -3, so it comes before
    // b's whole subtree.
    Ref<TracingNode> parent = node("P");
    Ref<TracingNode> a = node("a"), b = node("b"), c = node("c"), d = node("d");
    parent->addChild_z(a, 1);
    parent->addChild_z(b, -1);
    parent->addChild_z(c, 1);
    b->addChild_z(d, -5); // drawn before its own parent b
    parent->visit();
    EXPECT_EQ(trace, "d b P a c");

    trace.clear();
    parent->reorderChild_z(a, 1); // same z, newer arrival: now behind c
    parent->visit();
    EXPECT_EQ(trace, "d b P c a");

    trace.clear();
    parent->reorderChild_z(c, -3);
    parent->visit();
    EXPECT_EQ(trace, "c d b P a");
}

TEST_F(Engine_CCNode, InvisibleNodeDrawsNothingOfItsSubtree)
{
    Ref<TracingNode> parent = node("P");
    Ref<TracingNode> hidden = node("h");
    hidden->addChild_z(node("under"), -1);
    hidden->addChild(node("over"));
    parent->addChild(hidden);
    // The subtree holds one child on each side of the hidden node's own draw, so both halves of
    // the visit must be skipped. The parent still draws.
    hidden->setVisible(false);
    parent->visit();
    EXPECT_EQ(trace, "P");
}

TEST_F(Engine_CCNode, VisitLeavesEachNodesWorldTransformOnTheMatrixStack)
{
    g_ccContentScaleFactor = 2;
    RandomTree tree(11, 3, 3);
    // Reads the matrix from inside draw, the moment at which the node's full chain of transforms
    // is on the stack. Outside the visit it would already have been popped.
    struct Probe : CCNode {
        void draw() override
        {
            float m[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            GLToCGAffine(m, &seen);
            seenZ = m[14];
        }
        CGAffineTransform seen;
        float seenZ = 0;
    };
    Ref<Probe> probe = makeRef<Probe>();
    probe->setPosition(ccp(3, 4));
    probe->setRotation(30);
    probe->setVertexZ(1.5f);
    // The last node of the tree lies three levels below the root, so the probe checks a chain of
    // five transforms.
    tree.nodes.back()->addChild(probe);
    tree.nodes[0]->visit();
    expectTransformNear(probe->seen, probe->nodeToWorldTransform(), "GL model-view matrix in draw");
    // The probe's 1.5 points become 3 pixels at factor 2. No other node on the path has a vertex
    // z, so nothing else adds to it.
    EXPECT_FLOAT_EQ(probe->seenZ, 3); // vertex z in pixels
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Engine_CCNode, ChildrenByTagAreFoundInArrayOrderAndBreadthFirst)
{
    Ref<CCNode> root = CCNode::node();
    Ref<CCNode> first = CCNode::node(), second = CCNode::node(), grandchild = CCNode::node(), other = CCNode::node();
    root->addChild_z_tag(first, 0, 7);
    root->addChild_z_tag(second, 0, 7);
    root->addChild_z_tag(other, 0, 1);
    first->addChild_z_tag(grandchild, 0, 9);
    other->addChild_z_tag(CCNode::node(), 0, 7);

    EXPECT_EQ(root->getChildByTag(7), first.get());
    // Tag 9 belongs to a grandchild, and without the traverse flag the search stops at direct
    // children.
    EXPECT_EQ(root->getChildByTag(9), nullptr);
    EXPECT_EQ(root->getChildByTag_traverse(9, true), grandchild.get());
    EXPECT_EQ(root->getChildByTag_traverse(7, true), first.get()); // a child before any grandchild
    EXPECT_EQ(root->getChildByTag_traverse(3, true), nullptr);
    EXPECT_THROW(root->getChildByTag(kCCNodeTagInvalid), platform::AssertionFailedException);

    // Two direct children carry tag 7, and one call removes just the first. The second then
    // becomes the match.
    root->removeChildByTag_cleanup(7, true);
    EXPECT_EQ(root->getChildByTag(7), second.get());
    EXPECT_EQ(first->parent(), nullptr);
}

TEST_F(Engine_CCNode, AddingAChildTwiceIsAnAssertion)
{
    Ref<CCNode> a = CCNode::node(), b = CCNode::node(), child = CCNode::node();
    a->addChild(child);
    // The child already has a parent. It must be removed from a before b may take it, since moving
    // it silently is not allowed.
    EXPECT_THROW(b->addChild(child), platform::AssertionFailedException);
    EXPECT_THROW(a->addChild(nullptr), platform::AssertionFailedException);
}

// Running state, scheduling and actions

TEST_F(Engine_CCNode, RunningStateFollowsTheParentAndPausesTimersAndActions)
{
    Ref<TracingNode> scene = node("S");
    Ref<TracingNode> idle = node("i");
    scene->addChild(idle); // the scene is not running: nothing is sent
    EXPECT_EQ(trace, "");
    // Scheduling on a node that is not running is legal: the timer and the action are registered
    // but held paused until onEnter.
    idle->schedule(CC_SELECTOR(TracingNode::tick));
    idle->runAction(CCDelayTime::actionWithDuration(5));
    EXPECT_TRUE(CCScheduler::sharedScheduler()->isTargetPaused(idle.get()));

    scene->onEnter();
    EXPECT_EQ(trace, "enter:S enter:i");
    EXPECT_TRUE(idle->isRunning());
    EXPECT_FALSE(CCScheduler::sharedScheduler()->isTargetPaused(idle.get()));

    trace.clear();
    Ref<TracingNode> late = node("l");
    // The scene is already running, so the newcomer gets both events at once. The scene's own
    // onEnter above sent "enter" alone.
    scene->addChild(late);
    EXPECT_EQ(trace, "enter:l entered:l");

    trace.clear();
    scene->onExit();
    EXPECT_EQ(trace, "exit:S exit:i exit:l");
    EXPECT_TRUE(CCScheduler::sharedScheduler()->isTargetPaused(idle.get()));
    // Leaving the stage pauses the action but does not drop it, so a node can come back and carry
    // on. It takes cleanup to remove it.
    EXPECT_EQ(idle->numberOfRunningActions(), 1u);

    idle->cleanup();
    EXPECT_EQ(idle->numberOfRunningActions(), 0u);
    EXPECT_FALSE(CCScheduler::sharedScheduler()->isTargetPaused(idle.get())); // no timers left
    // The count shows that neither the scheduler nor the action manager still holds a reference
    // after cleanup.
    EXPECT_EQ(idle->retainCount(), 2u); // ours and the parent's
}

TEST_F(Engine_CCNode, RemovingARunningChildWithCleanupStopsItsWholeSubtree)
{
    Ref<TracingNode> scene = node("S");
    scene->onEnter();
    Ref<TracingNode> child = node("c");
    Ref<TracingNode> grandchild = node("g");
    child->addChild(grandchild);
    scene->addChild(child);
    grandchild->scheduleUpdate();
    grandchild->schedule_interval(CC_SELECTOR(TracingNode::tick), 0);
    trace.clear();
    CCScheduler::sharedScheduler()->tick(0.1f);
    CCScheduler::sharedScheduler()->tick(0.1f);
    // The timer's first tick just starts its clock, so two ticks give two updates but one "tick".
    // With interval 0 it then fires on each pass, after the update of that pass.
    EXPECT_EQ(trace, "update:g update:g tick:g");

    trace.clear();
    scene->removeChild_cleanup(child, true);
    // The extra tick proves that nothing is still scheduled: the trace keeps the two exits and
    // gains no update.
    CCScheduler::sharedScheduler()->tick(0.1f);
    EXPECT_EQ(trace, "exit:c exit:g");
    EXPECT_EQ(grandchild->retainCount(), 2u); // ours and its parent's: the scheduler let go
}

TEST_F(Engine_CCNode, NodeRemovingItselfInItsOwnUpdateSurvivesTheCall)
{
    Ref<TracingNode> scene = node("S");
    scene->onEnter();
    Weak<TracingNode> watched;
    {
        // The local reference ends with this block, leaving the node to its parent and the
        // scheduler. If the test kept one, the node would survive for the wrong reason.
        Ref<TracingNode> leaver = node("x");
        watched = leaver;
        // The node arrives as a parameter. Capturing a strong reference in a function the node
        // itself stores would form a cycle, and the weak pointer would never expire.
        leaver->onUpdate = [](TracingNode& self) {
            self.removeFromParentAndCleanup(true);
            // The word is added directly with its own leading space, because note is private. The
            // trace already holds "update:x" by this point.
            self.trace += " still:" + self.name; // 'self' must be alive here
        };
        scene->addChild(leaver);
        leaver->scheduleUpdate();
    }
    trace.clear();
    CCScheduler::sharedScheduler()->tick(0.1f);
    // The second tick checks that the removed node is not called again and that the scheduler has
    // let go of it.
    CCScheduler::sharedScheduler()->tick(0.1f);
    EXPECT_EQ(trace, "update:x exit:x still:x");
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(scene->children()->count(), 0u);
}

TEST_F(Engine_CCNode, SchedulingMisuseIsAnAssertion)
{
    Ref<TracingNode> n = node("n");
    EXPECT_THROW(n->schedule_interval(CC_SELECTOR(TracingNode::tick), -1), platform::AssertionFailedException);
    EXPECT_THROW(n->schedule(nullptr), platform::AssertionFailedException);
    EXPECT_THROW(n->runAction(nullptr), platform::AssertionFailedException);
    EXPECT_THROW(n->stopActionByTag(kCCNodeTagInvalid), platform::AssertionFailedException);
    n->setScaleX(2);
    n->setScaleY(3);
    // With 2 on x and 3 on y there is no single scale to return, so the getter asserts instead of
    // picking one.
    EXPECT_THROW(n->scale(), platform::AssertionFailedException);
}

// Geometry and transforms

TEST_F(Engine_CCNode, ScaleFactorKeepsPointsAndPixelsInStep)
{
    g_ccContentScaleFactor = 2;
    Ref<CCNode> n = CCNode::node();
    n->setPosition(ccp(10, 20));
    EXPECT_EQ(n->positionInPixels(), ccp(20, 40));
    n->setPositionInPixels(ccp(6, 8));
    EXPECT_EQ(n->position(), ccp(3, 4));
    n->setContentSize(CGSizeMake(30, 40));
    n->setAnchorPoint(ccp(0.5f, 0.25f));
    EXPECT_EQ(n->contentSizeInPixels(), CGSizeMake(60, 80));
    // The anchor is a fraction of the content size: 0.5 x 60 = 30 and 0.25 x 80 = 20 pixels.
    EXPECT_EQ(n->anchorPointInPixels(), ccp(30, 20));
    n->setVertexZ(5);
    EXPECT_EQ(n->vertexZ(), 5);
    // globalTransformGL reads a matrix cached by this walk, so the walk has to run after the last
    // change and before the read. A null block is allowed.
    n->updateWithTransform_block(CGAffineTransformIdentity, nullptr);
    EXPECT_EQ(n->globalTransformGL()[14], 10);

    // The box starts at the position minus the anchor offset: (3 - 15, 4 - 10) = (-12, -6) in
    // points, and twice that in pixels.
    EXPECT_EQ(n->boundingBox(), CGRectMake(3 - 15, 4 - 10, 30, 40));
    EXPECT_EQ(n->boundingBoxInPixels(), CGRectMake(6 - 30, 8 - 20, 60, 80));
}

TEST_F(Engine_CCNode, ConvertsBetweenParentAndWorldSpace)
{
    Ref<CCNode> parent = CCNode::node();
    Ref<CCNode> child = CCNode::node();
    parent->setPosition(ccp(10, 10));
    child->setPosition(ccp(100, 50));
    parent->addChild(child);
    EXPECT_EQ(child->convertToWorldSpace(CGPointZero), ccp(110, 60));
    EXPECT_EQ(child->convertToNodeSpace(ccp(110, 60)), CGPointZero);

    child->setContentSize(CGSizeMake(20, 10));
    child->setAnchorPoint(ccp(0.5f, 0.5f)); // relative anchor: the position is the centre
    EXPECT_EQ(child->convertToWorldSpaceAR(CGPointZero), ccp(110, 60));
    EXPECT_EQ(child->convertToNodeSpaceAR(ccp(110, 60)), CGPointZero);
    // The anchor sits (10, 5) inside the content, so the node's own origin lies at (110 - 10, 60 -
    // 5) = (100, 55). The AR variants measure from the anchor instead and give (110, 60).
    EXPECT_EQ(child->convertToWorldSpace(CGPointZero), ccp(100, 55));
}

TEST_F(Engine_CCNode, ConversionsRoundTripOnRandomTrees)
{
    for (float factor : { 1.0f, 2.0f }) {
        g_ccContentScaleFactor = factor;
        // Building the tree again from the same seed gives both factors the same layout and the
        // same sample points.
        RandomTree tree(42, 3, 3);
        for (int i = 0; i < 50; ++i) {
            CCNode& n = tree.any();
            CGPoint p = ccp(tree.uniform(-50, 50), tree.uniform(-50, 50));
            CGPoint back = n.convertToNodeSpace(n.convertToWorldSpace(p));
            // The tolerance is wider than elsewhere because the point passes through up to four
            // float matrices and then through their inverse.
            EXPECT_NEAR(back.x, p.x, 0.05f) << "factor " << factor;
            EXPECT_NEAR(back.y, p.y, 0.05f) << "factor " << factor;
            CGPoint backAR = n.convertToNodeSpaceAR(n.convertToWorldSpaceAR(p));
            EXPECT_NEAR(backAR.x, p.x, 0.05f);
            EXPECT_NEAR(backAR.y, p.y, 0.05f);
            // A turned or skewed rectangle comes back as the upright box around it, so a
            // transformed corner must lie within its limits without having to match one of them.
            CGRect box = n.convertRectToWorldSpace(CGRectMake(p.x, p.y, 4, 4));
            CGPoint corner = n.convertToWorldSpace(ccp(p.x + 4, p.y));
            EXPECT_GE(corner.x, CGRectGetMinX(box) - 0.05f);
            EXPECT_LE(corner.x, CGRectGetMaxX(box) + 0.05f);
        }
    }
}

TEST_F(Engine_CCNode, BothTransformPathsAgreeOnRandomTreesThroughChanges)
{
    for (uint32_t seed : { 1u, 2u, 3u }) {
        RandomTree tree(seed, 3, 4);
        CCNode& root = *tree.nodes[0];
        for (int round = 0; round < 12; ++round) {
            // Change a few nodes; read some through the drawing path first, which must not
            // leave the cached path stale.
            for (int change = 0; change < 3; ++change) {
                // The same node may be picked twice, and the root may be picked as well, in which
                // case the whole tree has to follow.
                CCNode& n = tree.any();
                tree.randomize(n);
                if (change % 2 == 0)
                    (void)n.nodeToWorldTransform();
            }
            // The walk starts at the root with identity, which makes each cached global transform
            // a world transform. Starting lower down would leave the ancestors out.
            root.updateWithTransform_block(CGAffineTransformIdentity, nullptr);
            for (size_t i = 0; i < tree.nodes.size(); ++i) {
                CCNode& n = *tree.nodes[i];
                expectTransformNear(n.globalTransform(), n.nodeToWorldTransform(),
                    "seed " + std::to_string(seed) + " round " + std::to_string(round) + " node " + std::to_string(i));
                // Comparing the local part separately shows whether a mismatch comes from the node
                // itself or from how the parents were combined.
                expectTransformNear(n.localTransform(), n.nodeToParentTransform(), "local");
            }
        }
    }
}

TEST_F(Engine_CCNode, CachedWalkTurnsAndLiftsNodesAndVisitsEveryNode)
{
    Ref<CCNode> root = CCNode::node();
    Ref<CCNode> turned = CCNode::node();
    Ref<CCNode> lifted = CCNode::node();
    root->setTag(1);
    turned->setTag(2);
    lifted->setTag(3);
    root->addChild(turned);
    root->addChild(lifted);
    turned->setRotation(90);
    lifted->setVertexZ(3);

    std::string order;
    auto walk = [&] {
        order.clear();
        root->updateWithTransform_block(
            CGAffineTransformIdentity, [&](CCNode* n) { order += std::to_string(n->tag()); });
    };
    // A parent is handed to the block before its children, hence "123" with the root first.
    walk();
    EXPECT_EQ(order, "123");
    // Positive rotation is clockwise with y pointing up: at 90 degrees the point (1, 0) goes to
    // (a, b) = (0, -1).
    const CGAffineTransform& t = turned->globalTransform();
    EXPECT_NEAR(t.a, 0, 1e-6f);
    EXPECT_NEAR(t.b, -1, 1e-6f);
    EXPECT_NEAR(t.c, 1, 1e-6f);
    EXPECT_NEAR(t.d, 0, 1e-6f);
    EXPECT_EQ(lifted->globalTransformGL()[14], 3);
    EXPECT_EQ(turned->globalTransformGL()[14], 0);

    walk(); // nothing marked: every node is still handed to the block
    EXPECT_EQ(order, "123");

    // The children must pick up the move although nothing on them changed, so a marked parent has
    // to force new global transforms below it.
    root->setPosition(ccp(5, 7)); // only the root is marked; its children move with it
    walk();
    EXPECT_NEAR(lifted->globalTransform().tx, 5, 1e-6f);
    EXPECT_NEAR(lifted->globalTransform().ty, 7, 1e-6f);
}

// Flags word

TEST_F(Engine_CCNode, FlagOperationsCombineBitsDownTheSubtree)
{
    // Holds the flags word of the root and of its child before and after one operation. The
    // grandchild starts equal to the child and must end equal to it, which checks the second level
    // of recursion.
    struct Case {
        const char* name;
        uint32_t rootBefore, childBefore;
        std::function<void(CCNode&)> apply;
        uint32_t rootAfter, childAfter;
    };
    // Setting clears the mask's bits and then ORs in the flags: 0x30000 with mask 0x30000 and
    // flags 0x10000 gives 0x10000. The flags are not cut down to the mask, so 0x3 under mask 0x1
    // still sets both bits. Applying stops at a node that already has the bits and leaves its
    // children alone; clearing goes on down even when the root has nothing to clear.
    const Case cases[] = {
        { "set under mask", 0x30000, 0, [](CCNode& n) { n.setFlag_mask_recursive(0x10000, 0x30000, true); }, 0x10000,
            0x10000 },
        { "set bits outside the mask", 0, 0, [](CCNode& n) { n.setFlag_mask_recursive(0x3, 0x1, true); }, 0x3, 0x3 },
        { "C entry takes the mask first", 0x30000, 0x20000,
            [](CCNode& n) { ccNodeSetFlagMask(&n, 0x30000, 0x10000, true); }, 0x10000, 0x10000 },
        { "apply stops where bits are set", 0x10000, 0, [](CCNode& n) { ccNodeApplyFlag(&n, 0x10000, true); }, 0x10000,
            0 },
        { "apply reaches the subtree", 0x1, 0x4, [](CCNode& n) { n.applyFlag_recursive(0x10000, true); }, 0x10001,
            0x10004 },
        { "apply without recursion", 0, 0, [](CCNode& n) { n.applyFlag_recursive(0x2, false); }, 0x2, 0 },
        { "clear has no early return", 0, 0x30000, [](CCNode& n) { n.clearFlag_recursive(0x10000, true); }, 0,
            0x20000 },
    };
    for (const Case& c : cases) {
        Ref<CCNode> root = CCNode::node();
        Ref<CCNode> child = CCNode::node();
        Ref<CCNode> grandchild = CCNode::node();
        root->addChild(child);
        child->addChild(grandchild);
        // A mask of all ones replaces the whole word, so the starting values are exact. The root
        // is set without recursion, the child with it, to give them different values.
        root->setFlag_mask_recursive(c.rootBefore, 0xFFFFFFFF, false);
        child->setFlag_mask_recursive(c.childBefore, 0xFFFFFFFF, true);
        c.apply(*root);
        EXPECT_EQ(root->flags(), c.rootAfter) << c.name;
        EXPECT_EQ(child->flags(), c.childAfter) << c.name;
        EXPECT_EQ(grandchild->flags(), c.childAfter) << c.name;
    }
}

TEST_F(Engine_CCNode, FlagOverridesRunFromTheEntryPointAndTheRecursion)
{
    // Counts calls and then defers to the base, which does the real work and the recursion.
    // Without the base call the flag would not reach the nodes below.
    struct Counting : CCNode {
        void applyFlag_recursive(uint32_t flags, bool recursive) override
        {
            ++applied;
            CCNode::applyFlag_recursive(flags, recursive);
        }
        int applied = 0;
    };
    Ref<Counting> top = makeRef<Counting>();
    // A plain node in between shows that the base recursion calls the overridable method on its
    // children rather than setting their bits directly.
    Ref<CCNode> middle = CCNode::node();
    Ref<Counting> bottom = makeRef<Counting>();
    top->addChild(middle);
    middle->addChild(bottom);
    // The free function has to go through the override as well, or top would count 0 calls. The
    // bit is clear at the start, so the early stop does not cut the walk short.
    ccNodeApplyFlag(top.get(), 0x10000, true);
    EXPECT_EQ(top->applied, 1);
    EXPECT_EQ(bottom->applied, 1);
    EXPECT_EQ(bottom->flags(), 0x10000u);
}

TEST_F(Engine_CCNode, DescriptionsShowTagFlagsAndDepth)
{
    Ref<CCNode> root = CCNode::node();
    Ref<CCNode> child = CCNode::node();
    root->addChild_z_tag(child, 0, 4);
    child->applyFlag_recursive(0x30000, false);
    // Flags are printed in decimal: 0x30000 is 3 x 65536 = 196608.
    EXPECT_NE(child->description().find("| Tag = 4 | flags = 196608>"), std::string::npos) << child->description();
    std::string text = root->recursiveDescription();
    EXPECT_EQ(text.rfind("<CCNode = ", 0), 0u) << text;
    // A child goes on its own line, indented by one space for its depth, while the root starts at
    // the margin.
    EXPECT_NE(text.find("\n <CCNode = "), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}
