/*
 * Scrolls, edits, taps and reloads a table of a thousand rows and checks that cells, selection and
 * offset stay in step with the data source. RowsSource supplies the texts and logs the delegate
 * calls in one string; cellsMatchRows compares the visible cells with it after each change. Tests
 * that edit rows change the source first and then tell the table, which checks its own count
 * against the source's. LayoutCellsSource repeats the reuse check with cells loaded from a layout
 * text.
 */
#include "ControlsTestSupport.h"

#include "platform/foundation/Assert.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TableView.h"

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Rows of text in one section; cells reused under one identifier.
class RowsSource : public Object, public TableViewDataSource, public TableViewDelegate {
public:
    int32_t tableView_numberOfRowsInSection(TableView&, int32_t) override { return int32_t(rows.size()); }
    Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, IndexPath p) override
    {
        // The pool gives nothing until a cell has scrolled out of sight, so a new one is made
        // under the same identifier, which lets it be found here later.
        Ref<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = makeRef<TableViewCell>(TableViewCellStyle::Default, "Row");
        // A reused cell still carries its former row's text, so the text is set on both paths.
        cell->textLabel().setText(rows[size_t(p.row)]);
        return cell;
    }
    void tableView_didSelectRowAtIndexPath(TableView&, IndexPath p) override
    {
        calls += "select " + std::to_string(p.row) + " ";
    }
    void tableView_didDeselectRowAtIndexPath(TableView&, IndexPath p) override
    {
        calls += "deselect " + std::to_string(p.row) + " ";
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls += "endAnimation "; }

    std::vector<std::string> rows;
    std::string calls;
};

class Controls_TableView : public controls_test::VirtualTimeFixture {
protected:
    void SetUp() override
    {
        VirtualTimeFixture::SetUp();
        // The rows are in place before the table gets its source, so its first count is already
        // 1000.
        for (int i = 0; i < 1000; ++i)
            source->rows.push_back("row " + std::to_string(i));
        table->setDataSource(source.get());
        table->setDelegate(source.get());
        window->addSubview(*table);
        // Lays the cells out now, as the tests ask for cells and visible rows straight away.
        table->layoutIfNeeded();
    }
    // Every cell in sight shows its own row's text at its row's place.
    ::testing::AssertionResult cellsMatchRows()
    {
        for (IndexPath p : table->indexPathsForVisibleRows()) {
            // A row listed as visible must have a cell, so the pointer is used without a check.
            TableViewCell* cell = table->cellForRowAtIndexPath(p);
            if (cell->textLabel().text() != source->rows[size_t(p.row)])
                return ::testing::AssertionFailure() << "row " << p.row << " shows " << cell->textLabel().text();
            if (cell->frame() != table->rectForRowAtIndexPath(p))
                return ::testing::AssertionFailure() << "row " << p.row << " is out of place";
        }
        return ::testing::AssertionSuccess();
    }
    // Runs the clock until dragging, flinging or an animated scroll has come to rest; offsets and
    // cells are compared only after that.
    bool settle()
    {
        return runUntil([&] { return !table->isMoving(); });
    }

    Ref<TableView> table = makeRef<TableView>(Rect::make(0, 0, 480, 320));
    Ref<RowsSource> source = makeRef<RowsSource>();
};

TEST_F(Controls_TableView, ScrollingThroughAThousandRowsKeepsAboutAScreenfulOfCells)
{
    // 320 / 44: 8 rows in sight, 9 when a row is cut at each edge.
    EXPECT_EQ(table->visibleCells().size(), 8u);
    EXPECT_EQ(table->contentSize().height, 44.0f * 1000);
    for (int fling = 0; fling < 12; ++fling) {
        // Each drag moves the content by up to 260 points, about 3120 over twelve. The 13200
        // points asked for below are reached only if the table glides on after the finger lifts.
        drag({ 200, 300 }, { 200, 40 }, 5);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(cellsMatchRows());
    }
    EXPECT_GT(table->contentOffset().y, 44 * 300);
    EXPECT_LE(table->visibleCells().size(), 9u);
    // Nine cells can be in sight at once, so eleven leaves room for two more, however many rows
    // have gone by.
    EXPECT_LE(table->cellsCreatedCount(), 11u);
    // Cells in sight and cells in the pool are separate sets, so together they cannot exceed the
    // cells made; a larger sum would mean one counted in both.
    EXPECT_LE(table->visibleCells().size() + table->reusableCellCount(), table->cellsCreatedCount());

    table->scrollToRowAtIndexPath_atScrollPosition_animated({ 0, 999 }, TableViewScrollPosition::Bottom, false);
    // Row 999 ends at 44000, so with 320 points in view the offset is 43680.
    EXPECT_EQ(table->contentOffset().y, 44.0f * 1000 - 320);
    EXPECT_TRUE(cellsMatchRows());
    EXPECT_LE(table->cellsCreatedCount(), 11u);
}

TEST_F(Controls_TableView, InsertedAndDeletedRowsMoveTheCellsAndTheSelectionWithTheirRows)
{
    table->selectRowAtIndexPath_animated_scrollPosition(IndexPath { 0, 5 }, false, TableViewScrollPosition::None);
    TableViewCell* selectedCell = table->cellForRowAtIndexPath({ 0, 5 });
    ASSERT_NE(selectedCell, nullptr);
    EXPECT_TRUE(selectedCell->isSelected());

    table->beginUpdates();
    // Deleted paths use the numbering from before the update and inserted ones the numbering after
    // it. Row 5 drops to 3 when two rows above it go, then rises to 4 with the new row 0.
    source->rows.erase(source->rows.begin() + 1, source->rows.begin() + 3); // rows 1 and 2
    source->rows.insert(source->rows.begin(), "new 0");
    table->deleteRowsAtIndexPaths_withRowAnimation({ { 0, 1 }, { 0, 2 } }, TableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths_withRowAnimation({ { 0, 0 } }, TableViewRowAnimation::Top);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 5 }), selectedCell) << "nothing moves before the end";
    // Taken before endUpdates, because afterwards this path names another row's cell.
    TableViewCell* goneCell = table->cellForRowAtIndexPath({ 0, 1 });
    size_t pooled = table->reusableCellCount();
    table->endUpdates();

    // The rows animate on the clock: the deleted row's cell fades out before it is pooled,
    // the selected row slides up from row 5 to row 4.
    EXPECT_EQ(goneCell->superview(), table.get());
    runFor(TableView::kRowAnimationDuration / 2);
    // The position is the cell's centre: 242 at row 5 and 198 at row 4. Halfway through the
    // animation it must lie strictly between them.
    float y = selectedCell->layer().presentationState().position.y;
    EXPECT_LT(y, 44 * 5 + 22);
    EXPECT_GT(y, 44 * 4 + 22);
    EXPECT_GT(goneCell->layer().presentationState().opacity, 0);
    EXPECT_LT(goneCell->layer().presentationState().opacity, 1);
    // One and a half durations have now passed, so the animation is over and the faded cell can go
    // to the pool.
    runFor(TableView::kRowAnimationDuration);
    EXPECT_EQ(goneCell->superview(), nullptr);
    EXPECT_EQ(goneCell->alpha(), 1) << "ready for its next row";
    EXPECT_GE(table->reusableCellCount(), pooled + 1);
    EXPECT_EQ(selectedCell->layer().presentationState().position.y, 44 * 4 + 22);

    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 4 }));
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 4 }), selectedCell);
    EXPECT_TRUE(selectedCell->isSelected());
    // 1000 rows less two deleted plus one inserted.
    EXPECT_EQ(table->numberOfRowsInSection(0), 999);
    EXPECT_TRUE(cellsMatchRows());

    // Deleting the selected row clears the selection.
    source->rows.erase(source->rows.begin() + 4);
    // Outside beginUpdates and endUpdates a single call is a whole update, so the source must
    // already have changed.
    table->deleteRowsAtIndexPaths_withRowAnimation({ { 0, 4 } }, TableViewRowAnimation::None);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_TRUE(cellsMatchRows());

    // Counts that do not add up are a fault of the caller's code.
    source->rows.push_back("extra");
    // The table knows 998 rows and is told that one goes, so it expects 997, while the source now
    // reports 999.
    EXPECT_THROW(table->deleteRowsAtIndexPaths_withRowAnimation({ { 0, 0 } }, TableViewRowAnimation::None),
        AssertionFailedException);
}

TEST_F(Controls_TableView, ATapSelectsItsRowADragSelectsNothing)
{
    // At offset 0, y 98 falls in row 2, which spans 88 to 132. Touching down only highlights;
    // selection and the delegate call wait for the finger to lift.
    down({ 100, 44 * 2 + 10 });
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 2 })->isHighlighted());
    clock.advance(0.1);
    up({ 100, 44 * 2 + 10 });
    EXPECT_EQ(source->calls, "select 2 ");
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 2 })->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 2 })->isHighlighted());

    source->calls.clear();
    // The finger starts on row 4 and travels 98 points, which makes the touch a scroll, so the
    // earlier selection must survive it.
    drag({ 100, 44 * 4 + 10 }, { 100, 44 * 2 }, 5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(source->calls, "");
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 2 }));

    // The drag moved the content, so the offset goes back to 0 for y 142 to mean row 3 again.
    table->setContentOffset({ 0, 0 });
    down({ 100, 44 * 3 + 10 });
    up({ 100, 44 * 3 + 10 });
    // The old row is reported as deselected before the new one is reported as selected.
    EXPECT_EQ(source->calls, "deselect 2 select 3 ");
}

TEST_F(Controls_TableView, SelectingWithScrollPositionMiddleCentresTheRowAnimated)
{
    table->selectRowAtIndexPath_animated_scrollPosition(IndexPath { 0, 500 }, true, TableViewScrollPosition::Middle);
    ASSERT_TRUE(settle());
    // Selecting from code reports only the end of the scroll, with no select call; those come from
    // taps.
    EXPECT_EQ(source->calls, "endAnimation ");
    Rect row = table->rectForRowAtIndexPath({ 0, 500 });
    // Half a row is 22 and half the table 160, so row 500 at 22000 gives an offset of 21862.
    EXPECT_EQ(table->contentOffset().y, row.origin.y + 22 - 160);
    ASSERT_NE(table->cellForRowAtIndexPath({ 0, 500 }), nullptr);
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 500 })->isSelected());
    EXPECT_TRUE(cellsMatchRows());

    // Reloading forgets the selection and keeps the offset inside the new content.
    source->rows.resize(10);
    table->reloadData();
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // Ten rows are 440 points high, so the largest offset is 120 and the old one far down the
    // table is pulled back to it.
    EXPECT_EQ(table->contentOffset().y, 44 * 10 - 320);
    EXPECT_TRUE(cellsMatchRows());
}

// Cells from a layout file: the file gives the class and the reuse identifier.
class LayoutCellsSource : public Object, public TableViewDataSource {
public:
    int32_t tableView_numberOfRowsInSection(TableView&, int32_t) override { return 100; }
    Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, IndexPath p) override
    {
        // This identifier must equal the reuseIdentifier property in the layout below; if they
        // differed, no cell would be found again and one would be loaded for each row asked for.
        Ref<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("FriendCell");
        if (!cell) {
            auto layout = LayoutLoader::loadText(R"({ "root": { "class": "TableViewCell", "frame": [0, 0, 480, 60],
                "properties": { "reuseIdentifier": "FriendCell", "selectionStyle": 0 },
                "subviews": [ { "class": "Label", "frame": [10, 10, 300, 40], "tag": 5 } ] } })",
                "FriendCell.json", nullptr);
            EXPECT_TRUE(layout) << layout.error().description();
            cell = dynamicRefCast<TableViewCell>(layout->root);
            ++loaded;
        }
        // Tag 5 must belong to a Label in the layout, as the cast does not check the class.
        static_cast<Label*>(cell->viewWithTag(5))->setText("friend " + std::to_string(p.row));
        return cell;
    }
    int loaded = 0;
};

TEST_F(Controls_TableView, CellsFromALayoutFileAreReusedByTheIdentifierTheFileGives)
{
    auto friends = makeRef<LayoutCellsSource>();
    // The count runs over the table's whole life, so only its rise from here on belongs to the
    // friend cells.
    uint64_t before = table->cellsCreatedCount(); // the rows the fixture's source made
    table->setRowHeight(60);
    table->setDataSource(friends.get());
    table->layoutIfNeeded();
    for (int i = 0; i < 5; ++i) {
        drag({ 200, 300 }, { 200, 40 }, 5);
        ASSERT_TRUE(settle());
    }
    EXPECT_GT(table->contentOffset().y, 60 * 20);
    // With rows of 60 points, 320 points show at most seven, one cut at each edge, which leaves
    // one cell to spare.
    EXPECT_LE(friends->loaded, 8);
    EXPECT_EQ(uint64_t(friends->loaded), table->cellsCreatedCount() - before);
    for (IndexPath p : table->indexPathsForVisibleRows()) {
        auto* label = static_cast<Label*>(table->cellForRowAtIndexPath(p)->viewWithTag(5));
        EXPECT_EQ(label->text(), "friend " + std::to_string(p.row));
    }
}

} // namespace
