/*
 * Drives a paged list whose cells are views but whose pictures are scene nodes drawn in an
 * overlay. The list asks its delegate for the count and configures each cell through it; the test
 * then follows the nodes as pages come and go. What matters throughout is that a node is in the
 * overlay only while its cell is shown, and that a reused cell keeps its one node.
 */
#include "ListTestSupport.h"
#include "view/world/view/ScrollTestSupport.h"

#include "platform/foundation/Assert.h"
#include "view/engine/support/CCArray.h"
#include "view/widgets/QVEngineItemListView.h"

#include <gtest/gtest.h>

namespace {

// A cell of the engine list: a plain view standing in for its scene node.
class EngineListTestCell final : public platform::View, public QVListItemCCNodeProtocol {
    // The class is made by name from the cell layout, which needs this declaration and the
    // definition outside the anonymous namespace.
    QV_DECLARE_CLASS(EngineListTestCell)
public:
    Ref<CCNode> ownNode;
    int32_t ownIndex = -1;
    std::string trace;

    CCNode* node() override { return ownNode.get(); }
    void reset() override { trace += "reset "; }
    // The guard keeps the node when the cell is set up again, which the comparison with the first
    // cell's node relies on.
    void doOneTimeInit() override
    {
        if (!ownNode)
            ownNode = CCNode::node();
    }
    void beganScrolling() override { trace += "began "; }
    void endedScrolling() override { trace += "ended "; }
    int32_t index() const override { return ownIndex; }
    void setIndex(int32_t index) override { ownIndex = index; }
};

class EngineListDelegate final : public platform::Object, public QVEngineItemListViewDelegate {
public:
    // Seven elements at three a page make pages of 3, 3 and 1, so the last page is only partly
    // filled.
    int32_t count = 7;
    std::vector<int32_t> configured;
    int32_t tiles = 0;
    int32_t numElements(QVEngineItemListView&) override { return count; }
    void configureNode_forView_atIndex(QVListItemCCNodeProtocol&, QVEngineItemListView&, int32_t index) override
    {
        configured.push_back(index);
    }
    void didTileEngineItemListView(QVEngineItemListView&) override { ++tiles; }
};

class EngineItemListTest : public WorldGestureTest {
protected:
    // The class object is touched before the bundle writes a layout that names the class, with
    // cells of 80 x 40.
    void SetUp() override
    {
        WorldGestureTest::SetUp();
        EngineListTestCell::staticClass();
        bundle.writeRoot("EngineCell", "EngineListTestCell", 80, 40);
    }
    liststest::CellBundle bundle;
};

// Returns the cells of the centred page only. A view of another class would appear as a null
// entry, not be skipped.
std::vector<EngineListTestCell*> shownCells(QVEngineItemListView& list)
{
    std::vector<EngineListTestCell*> cells;
    for (const Ref<platform::View>& view : list.centeredItems())
        cells.push_back(dynamic_cast<EngineListTestCell*>(view.get()));
    return cells;
}

} // namespace

QV_DEFINE_CLASS(EngineListTestCell, platform::View, builder)
{
}

TEST_F(EngineItemListTest, NodesStandWhereTheirCellsStandAndLeaveWithThem)
{
    Ref<EngineListDelegate> delegate = makeRef<EngineListDelegate>();
    Ref<QVEngineItemListView> list = makeRef<QVEngineItemListView>(platform::Rect::make(0, 0, 300, 60));
    window->addSubview(*list);
    list->doOneTimeInit_horizontal("EngineCell", true);
    EXPECT_THROW(list->numExpectedPages(), platform::AssertionFailedException); // no scene-list delegate yet
    // The delegate has to be set before the rebuild, since the page count is asked of it.
    list->setCcListDelegate(delegate.get());
    ASSERT_NE(list->engineVC(), nullptr);
    EXPECT_EQ(list->subviews().front().get(), list->engineVC()->view());
    EXPECT_FALSE(list->pagingView()->isScrollEnabled());
    CCNode* overlay = list->engineVC()->overlayNode();
    ASSERT_NE(overlay, nullptr);
    EXPECT_NE(list->engineVC()->batchPool(), nullptr);

    list->resetAndRebuild();
    EXPECT_EQ(delegate->configured, (std::vector<int32_t> { 0, 1, 2 }));
    EXPECT_GE(delegate->tiles, 1);
    std::vector<EngineListTestCell*> first = shownCells(*list);
    ASSERT_EQ(first.size(), 3u);
    // Cell 1 of the page stands at x 110 (the page's spacing is even), its bottom 10 up.
    EXPECT_EQ(first[1]->ownNode->parent(), overlay);
    // The middle cell is centred at 150 in the 300 wide list, so its left edge is 150 - 40 = 110.
    // Vertically (60 - 40) / 2 leaves 10 below it.
    EXPECT_EQ(first[1]->ownNode->position(), ccp(110, 10));
    EXPECT_EQ(first[1]->index(), 1);
    CCNode* nodeOfCell0 = first[0]->ownNode.get();

    // The page leaves: its nodes come off the scene; the same cells come back for page 1,
    // each with its one node attached again.
    list->advancePage(1);
    std::vector<EngineListTestCell*> second = shownCells(*list);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0]->index(), 3);
    EXPECT_EQ(second[0]->ownNode.get(), nodeOfCell0);
    EXPECT_EQ(second[0]->ownNode->parent(), overlay);
    // Three and not six: the nodes of page 0 were taken off before those of page 1 went on.
    EXPECT_EQ(overlay->children()->count(), 3u);
    // The recorder adds to its trace without clearing it, so two resets in a row show up as one
    // piece of text.
    EXPECT_NE(second[0]->trace.find("reset reset"), std::string::npos) << second[0]->trace;

    list->advancePage(1); // the last page: one cell; the other two nodes stay off
    EXPECT_EQ(shownCells(*list).size(), 1u);
    EXPECT_EQ(overlay->children()->count(), 1u);

    // Paging pauses the whole director and tells the shown cells.
    list->pagingView()->scrollViewWillBeginDragging(*list->pagingView());
    EXPECT_TRUE(CCDirector::sharedDirector()->isPaused());
    list->pagingView()->scrollViewDidEndDecelerating(*list->pagingView());
    EXPECT_FALSE(CCDirector::sharedDirector()->isPaused());
    // The words must be adjacent, so the shown cell was told of the start and the end with nothing
    // between.
    EXPECT_NE(shownCells(*list)[0]->trace.find("began ended"), std::string::npos);

    // The pages are see-through between the cells.
    auto* page = dynamic_cast<QVSimplePageView*>(list->centeredPage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->makeInvisible());

    // Clean-up releases the engine controller, so the pointer is gone before the list leaves the
    // window.
    list->cleanup();
    EXPECT_EQ(list->engineVC(), nullptr);
    list->removeFromSuperview();
}
