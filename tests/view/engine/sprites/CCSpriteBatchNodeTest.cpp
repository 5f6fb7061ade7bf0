/*
 * Checks that a batch node keeps its texture atlas in step with the sprite tree below it: one quad
 * per descendant, in drawing order, at the index the sprite itself reports. The fixture gives each
 * test an 8 x 8 texture and an empty batch; add() hangs named sprites into the tree and order()
 * reads the atlas back as a string of those names. In the plain batch node a new z settles at the
 * next visit(), while a removal shows at once.
 */
#include "view/engine/sprites/CCSpriteBatchNode.h"

#include "support/CanvasTestSupport.h"
#include "support/SpriteTestSupport.h"
#include "view/engine/sprites/CCSprite.h"

#include <map>
#include <string>
#include <vector>

namespace {

class Engine_CCSpriteBatchNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<uint32_t> pixels;
        // Each texel gets its own opaque colour, so a wrong texture coordinate changes the
        // picture. For i = 17 the bytes are red 0x10, green 0x40, blue 0xF0 - 0x11 = 0xDF and
        // alpha 0xFF.
        for (uint32_t i = 0; i < 64; ++i)
            pixels.push_back(0x10000000u * (i % 16) + 0x00400000u * (i / 16) + 0x0000F000u - 0x100u * i + 0xFFu);
        texture = textureWithPixels(8, 8, pixels);
        batch = CCSpriteBatchNode::batchNodeWithTexture(texture);
    }

    // The maps hold bare pointers and keep nothing alive; the caller must hold the result or add
    // it to a parent.
    Ref<CCSprite> sprite(const std::string& name, int32_t z = 0)
    {
        Ref<CCSprite> s = CCSprite::spriteWithTexture(texture);
        names[s.get()] = name;
        m_z[s.get()] = z;
        return s;
    }
    Ref<CCSprite> add(CCNode& parent, const std::string& name, int32_t z = 0)
    {
        Ref<CCSprite> s = sprite(name, z);
        parent.addChild_z(s, z);
        return s;
    }
    // The descendants in atlas order; each must sit at its own atlas index.
    std::string order()
    {
        std::string out;
        CCArray& all = *batch->descendants();
        for (uint32_t i = 0; i < all.count(); ++i) {
            auto* s = static_cast<CCSprite*>(all.objectAtIndex(i));
            // The position in the descendants list, the sprite's own index and the quad count
            // below must agree; a mismatch is reported without stopping the walk.
            EXPECT_EQ(s->atlasIndex(), i) << names[s];
            out += names[s];
        }
        EXPECT_EQ(batch->textureAtlas()->totalQuads(), all.count());
        return out;
    }

    // Declared first, so it is built before the texture and the batch and destroyed after them.
    TestCanvas canvas { 96, 64 };
    Ref<CCTexture2D> texture;
    Ref<CCSpriteBatchNode> batch;
    std::map<CCSprite*, std::string> names;
    std::map<CCSprite*, int32_t> m_z;
};

} // namespace

TEST_F(Engine_CCSpriteBatchNode, AtlasFollowsDrawingOrderAfterTheNextVisit)
{
    add(*batch, "a", 0);
    add(*batch, "b", -1);
    add(*batch, "c", 0);
    EXPECT_EQ(order(), "abc") << "appended until the next sort";
    batch->visit();
    EXPECT_EQ(order(), "bac");

    Ref<CCSprite> s = add(*batch, "s", 0);
    add(*s, "x", -1);
    add(*s, "y", 1);
    Ref<CCSprite> t = add(*batch, "t", 0);
    add(*t, "p", -2);
    add(*t, "q", -1);
    // Children with a negative z come before their parent and the others after it: x s y for s,
    // but p q t for t, whose children are both negative.
    batch->visit();
    EXPECT_EQ(order(), "bacxsypqt");

    // The whole subtree moves with s, so x and y go in front of b as well, although their own z
    // values stay the same.
    batch->reorderChild_z(s, -5);
    EXPECT_EQ(order(), "bacxsypqt") << "a new z takes effect at the next visit";
    batch->visit();
    EXPECT_EQ(order(), "xsybacpqt");

    add(*batch, "z", 0);
    batch->visit();
    EXPECT_EQ(order(), "xsybacpqtz") << "equal z keeps the order; the later arrival goes last";
}

TEST_F(Engine_CCSpriteBatchNode, GrowsByAThirdAndRemovesWholeSubtrees)
{
    for (int i = 0; i < 29; ++i)
        add(*batch, "n");
    EXPECT_EQ(batch->textureAtlas()->capacity(), 29u);
    // The 30th sprite does not fit into 29 quads; the new capacity matches (29 + 1) * 4 / 3 = 40.
    add(*batch, "n");
    EXPECT_EQ(batch->textureAtlas()->capacity(), 40u);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);
    Ref<CCSprite> first = add(*batch, "f");
    Ref<CCSprite> parent = add(*batch, "p");
    Ref<CCSprite> x = add(*parent, "x");
    Ref<CCSprite> y = add(*parent, "y");
    Ref<CCSprite> last = add(*batch, "l");
    batch->visit();
    EXPECT_EQ(order(), "fpxyl");

    // Removing p takes out the slots 1 to 3 of p, x and y, so l slides from index 4 to 1 without a
    // visit.
    batch->removeChild_cleanup(parent, true);
    EXPECT_EQ(order(), "fl");
    EXPECT_EQ(last->atlasIndex(), 1u);
    // The references held by the test keep the removed sprites alive, so their reset state can be
    // read.
    for (CCSprite* gone : { parent.get(), x.get(), y.get() }) {
        EXPECT_FALSE(gone->usesBatchNode());
        EXPECT_EQ(gone->atlasIndex(), CCSpriteIndexNotInitialized);
    }
    // Removing null is allowed and changes nothing.
    batch->removeChild_cleanup(nullptr, true);
    EXPECT_EQ(order(), "fl");
}

TEST_F(Engine_CCSpriteBatchNode, SpritesRewriteTheirQuadsOnlyWhenMarked)
{
    Ref<CCSprite> parent = add(*batch, "p");
    Ref<CCSprite> child = add(*parent, "c");
    batch->visit();
    EXPECT_FALSE(parent->dirty());
    EXPECT_FALSE(batch->textureAtlas()->dirty());
    parent->updateTransform();
    EXPECT_FALSE(batch->textureAtlas()->dirty()) << "a clean sprite leaves the atlas alone";

    parent->setPosition(ccp(10, 10));
    EXPECT_TRUE(child->dirty()) << "a moved sprite marks its children";
    // Clears the child's mark by hand while the parent stays marked. If the rotation walked the
    // children again, the child would come back dirty.
    child->setDirty(false);
    parent->setRotation(30);
    EXPECT_FALSE(child->dirty()) << "already marked together: the children are not walked again";

    // Leaves both sprites clean, so that hiding the parent has to mark them afresh.
    batch->visit();
    parent->setVisible(false);
    batch->visit();
    // The child was never hidden itself; its quad must collapse because its parent is invisible.
    for (CCSprite* s : { parent.get(), child.get() }) {
        const ccV3F_C4B_T2F_Quad& quad = batch->textureAtlas()->quadsForReading()[s->atlasIndex()];
        for (const ccV3F_C4B_T2F* corner : { &quad.tl, &quad.bl, &quad.tr, &quad.br })
            EXPECT_TRUE(corner->vertices.x == 0 && corner->vertices.y == 0) << names[s] << " collapses";
    }
}

TEST_F(Engine_CCSpriteBatchNode, ChildFollowsOnlyWhatItsHonourMaskLetsThrough)
{
    Ref<CCSprite> parent = add(*batch, "p");
    parent->setPosition(ccp(30, 20));
    // Rotation and scale are set only to be ignored: with the scale let through, the child's quad
    // would be 16 wide instead of 8.
    parent->setRotation(90);
    parent->setScale(2);
    Ref<CCSprite> child = add(*parent, "c");
    child->setHonorParentTransform(CC_HONOR_PARENT_TRANSFORM_TRANSLATE);
    child->setPosition(ccp(4, 4));
    batch->visit();
    // Unrotated and unscaled 8 x 8 quad, anchored at its centre, offset by the parent's
    // position less its anchor (4, 4) plus the child's own position.
    const ccV3F_C4B_T2F_Quad& quad = batch->textureAtlas()->quadsForReading()[child->atlasIndex()];
    // The last 4 is the child's own anchor. The quad therefore spans 26 to 34 in x and 16 to 24 in
    // y.
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 30 - 4 + 4 - 4);
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, 20 - 4 + 4 - 4);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x - quad.bl.vertices.x, 8);
    EXPECT_FLOAT_EQ(quad.tr.vertices.y - quad.bl.vertices.y, 8);
}

TEST_F(Engine_CCSpriteBatchNode, MisuseIsAProgrammingError)
{
    EXPECT_THROW(batch->addChild(CCNode::node()), std::exception);
    EXPECT_THROW(batch->addChild(CCSprite::spriteWithTexture(textureWithPixels(8, 8))), std::exception)
        << "another texture";
    Ref<CCSprite> s = add(*batch, "s");
    EXPECT_THROW(s->draw(), std::exception);
    EXPECT_THROW(s->setIsRelativeAnchorPoint(false), std::exception);
    // Even the texture the batch already uses is refused, since a batched sprite may not set its
    // own.
    EXPECT_THROW(s->setTexture(texture), std::exception);
    EXPECT_THROW(batch->removeChild_cleanup(sprite("stranger"), true), std::exception);
}

// The same tree drawn sprite by sprite and through one batch node gives the same frame.
TEST_F(Engine_CCSpriteBatchNode, BatchDrawnTreeMatchesSelfDrawnTreeByteForByte)
{
    // Builds fresh sprites on each call, so both roots get equal but separate trees. The z values
    // differ from the order of adding, and the sprites mix scale, rotation, flips, tint, opacity,
    // a partial texture rectangle and a corner anchor.
    auto build = [&](CCNode& root) {
        Ref<CCSprite> a = add(root, "a", 1);
        a->setPosition(ccp(20, 20));
        a->setScale(2);
        Ref<CCSprite> under = add(*a, "under", -1);
        under->setPosition(ccp(2, 0));
        under->setColor(ccc3(255, 128, 0));
        Ref<CCSprite> over = add(*a, "over", 1);
        over->setPosition(ccp(8, 8));
        over->setOpacity(128);
        Ref<CCSprite> b = add(root, "b", 0);
        b->setPosition(ccp(60, 30));
        b->setRotation(90);
        b->setFlipX(true);
        Ref<CCSprite> c = add(root, "c", -1);
        c->setTextureRect(CGRectMake(2, 2, 4, 4));
        c->setPosition(ccp(40, 50));
        c->setScaleX(3);
        c->setFlipY(true);
        Ref<CCSprite> d = add(root, "d", 2);
        d->setPosition(ccp(80, 12));
        d->setAnchorPoint(ccp(0, 0));
    };
    Ref<CCNode> plain = CCNode::node();
    build(*plain);
    canvas.clear();
    plain->visit();
    std::vector<uint8_t> selfDrawn = canvas.pixels();

    build(*batch);
    canvas.clear();
    batch->visit();
    std::vector<uint8_t> batchDrawn = canvas.pixels();

    ASSERT_EQ(selfDrawn.size(), batchDrawn.size());
    // Counts pixels with some red, green or blue, four bytes at a time. Without this check two
    // black frames would pass as equal.
    size_t lit = 0;
    for (size_t i = 0; i < selfDrawn.size(); i += 4)
        lit += selfDrawn[i] || selfDrawn[i + 1] || selfDrawn[i + 2];
    EXPECT_GT(lit, 500u) << "the tree draws something";
    EXPECT_TRUE(selfDrawn == batchDrawn);
}

namespace {

// What the world engine's batch node does: children take their slot at once.
class InsertingBatchNode : public CCSpriteBatchNode {
public:
    void insertSorted(const Ref<CCSprite>& sprite, int32_t z)
    {
        // The qualified calls go to CCNode's versions even if the batch node overrides them, so
        // the child is linked and sorted first and gets its quad only from the last step, at the
        // slot worked out for its z.
        CCNode::addChild_z_tag(sprite, z, sprite->tag());
        CCNode::sortAllChildren();
        insertChild_inAtlasAtIndex(*sprite, atlasIndexForChild_atZ(*sprite, z));
    }
};

} // namespace

TEST_F(Engine_CCSpriteBatchNode, SubclassesInsertChildrenAtTheirDrawingSlot)
{
    Ref<InsertingBatchNode> inserting = makeRef<InsertingBatchNode>();
    ASSERT_TRUE(inserting->initWithTexture_capacity(texture, 2));
    // order() reads the fixture's batch, so the member must point to the node under test.
    batch = inserting;
    Ref<CCSprite> a = sprite("a");
    Ref<CCSprite> c = sprite("c");
    Ref<CCSprite> b = sprite("b");
    // c gets its children before it joins the batch, so inserting c has to bring in x and y too.
    add(*c, "x", -1);
    add(*c, "y", 1);
    inserting->insertSorted(a, 0);
    inserting->insertSorted(c, 2);
    EXPECT_EQ(order(), "axcy");
    inserting->insertSorted(b, 1);
    EXPECT_EQ(order(), "abxcy") << "placed before c's subtree without a re-sort";
    // The fourth quad outgrows 2 and the fifth outgrows 4: (2 + 1) * 4 / 3 = 4, then (4 + 1) * 4 /
    // 3 = 6 in whole numbers.
    EXPECT_EQ(inserting->textureAtlas()->capacity(), 6u) << "grown by a third twice: 2, 4, 6";
    EXPECT_EQ(inserting->highestAtlasIndexInChild(*c), 4u);
    EXPECT_EQ(inserting->lowestAtlasIndexInChild(*c), 2u);
    // Numbering c's subtree from 2 gives x 2, c 3 and y 4, and the result is the next free index.
    EXPECT_EQ(inserting->rebuildIndexInOrder_atlasIndex(*c, 2), 5u);
}
