/*
 * Checks the helpers around table views: a delegate that binds itself to one table at a time,
 * functions that dequeue or create cells of a given kind, a delegate that lists a dictionary, and
 * cells that report their buttons. The tests bind a delegate to a real TableView, let it lay out
 * and then read its cells back, so a change shows after the next layoutIfNeeded.
 * MixedCellsDelegate supplies rows of different kinds to put the reuse of cells under strain, and
 * CellTapRecorder collects what the button cells report.
 */
#include "ListTestSupport.h"

#include "game/model/saved/QVPersistableGameModel.h"
#include "platform/ui/Label.h"
#include "view/uilib/LTableCells.h"
#include "view/widgets/QVTableHelpers.h"

#include <gtest/gtest.h>

using platform::IndexPath;
using platform::Rect;
using platform::TableView;
using platform::TableViewCell;

namespace {

class TableHelperModel final : public QVPersistableGameModel { };

// Rows of three kinds of cell, by row number.
class MixedCellsDelegate final : public QVTableDelegate {
public:
    // Tests change this directly. The table is not told, so the change has to be followed by a
    // reload or a row update.
    int32_t rows = 12;
    int32_t tableView_numberOfRowsInSection(TableView&, int32_t) override { return rows; }
    Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, IndexPath indexPath) override
    {
        // The four kinds take turns, so scrolling by a few rows releases cells of one kind just as
        // another is asked for. Rows 3, 7 and 11 are basic cells.
        switch (indexPath.row % 4) {
        case 0:
            return UITableView::getReusablePlusMinusCell(table);
        case 1:
            return UITableView::getReusableButtonCell(table);
        case 2:
            return UITableView::getReusableFrameTableViewCell(table);
        default:
            return UITableView::getOrCreateReusableBasicCell(table);
        }
    }
};

// Listens to both button cells and writes into one string, so a single comparison checks the kind,
// the number and the order of the taps.
class CellTapRecorder final : public platform::Object,
                              public QHSimpleButtonTableViewCellDelegate,
                              public QVPlusMinusTableCellDelegate {
public:
    std::string taps;
    void simpleButtonClicked(QHSimpleButtonTableViewCell&) override { taps += "button "; }
    void plusMinusOptionClicked_isPlus(QVPlusMinusTableCell&, bool isPlus) override { taps += isPlus ? "+ " : "- "; }
};

// Gives a fixed text when the table has no cell for the row, so a missing cell shows up as a
// failed comparison instead of a null access.
std::string cellText(TableView& table, int32_t row)
{
    TableViewCell* cell = table.cellForRowAtIndexPath(IndexPath::indexPathForRow_inSection(row, 0));
    return cell ? cell->textLabel().text() : "(none)";
}

} // namespace

TEST(TableHelpers, ADelegateHoldsOneTableAtATime)
{
    Ref<TableView> first = makeRef<TableView>(Rect::make(0, 0, 320, 200));
    Ref<TableView> second = makeRef<TableView>(Rect::make(0, 0, 320, 200));
    Ref<QVTableDelegate> delegate = makeRef<QVTableDelegate>();
    // The base delegate already answers as a table source, with one section and no rows.
    delegate->bind(*first);
    EXPECT_EQ(first->dataSource(), delegate.get());
    EXPECT_EQ(first->numberOfSections(), 1);
    EXPECT_EQ(first->numberOfRowsInSection(0), 0);

    // Binding to a second table must first let go of the first, clearing both its data source and
    // its delegate; otherwise two tables would go on asking the same object.
    delegate->bind(*second);
    EXPECT_EQ(delegate->tableView(), second.get());
    EXPECT_EQ(first->dataSource(), nullptr);
    EXPECT_EQ(first->delegateObject(), nullptr);
    EXPECT_EQ(second->delegateObject().get(), delegate.get());

    // A table handed to another delegate keeps that one when the first lets go.
    Ref<QVTableDelegate> other = makeRef<QVTableDelegate>();
    second->setDataSource(other.get());
    // Letting go clears the table's data source only where it is still this delegate. The delegate
    // forgets the table in either case.
    delegate->unbind();
    EXPECT_EQ(second->dataSource(), other.get());
    EXPECT_EQ(delegate->tableView(), nullptr);
}

TEST(TableHelpers, DequeuedCellsAreAlwaysOfTheirKindAndBasicCellsGetTheirFontBack)
{
    Ref<TableView> table = makeRef<TableView>(Rect::make(0, 0, 320, 120));
    Ref<MixedCellsDelegate> delegate = makeRef<MixedCellsDelegate>();
    delegate->bind(*table);
    table->layoutIfNeeded();
    // Spoils the font of a basic cell, row 3, before it goes back for reuse. If the helper did not
    // set the font again, Courier 30 could turn up on another basic row.
    for (TableViewCell* cell : { table->cellForRowAtIndexPath({ 0, 3 }) })
        cell->textLabel().setFont(platform::Font::fontWithName_size("Courier", 30));
    // Scrolling and then reloading sends cells through the reuse queue before the rows are checked
    // one by one.
    table->setContentOffset({ 0, 60 });
    table->layoutIfNeeded();
    table->reloadData();
    table->layoutIfNeeded();

    for (int32_t row = 0; row < delegate->rows; ++row) {
        // Without animation the offset is final at once, so the layout that follows creates the
        // row's cell and the lookup below finds it.
        table->scrollToRowAtIndexPath_atScrollPosition_animated(
            { 0, row }, platform::TableViewScrollPosition::Middle, false);
        table->layoutIfNeeded();
        TableViewCell* cell = table->cellForRowAtIndexPath({ 0, row });
        ASSERT_NE(cell, nullptr) << row;
        SCOPED_TRACE(row);
        switch (row % 4) {
        case 0:
            EXPECT_NE(dynamic_cast<QVPlusMinusTableCell*>(cell), nullptr);
            EXPECT_EQ(cell->reuseIdentifier(), kQVPlusMinusCellIdentifier);
            break;
        case 1:
            EXPECT_NE(dynamic_cast<QHSimpleButtonTableViewCell*>(cell), nullptr);
            break;
        case 2:
            EXPECT_NE(dynamic_cast<LFrameTableViewCell*>(cell), nullptr);
            EXPECT_EQ(cell->style(), platform::TableViewCellStyle::Subtitle);
            break;
        default:
            // Compares the exact class: the other kinds derive from the same base, so a
            // dynamic_cast would accept them as well.
            EXPECT_EQ(cell->objectClass(), TableViewCell::staticClass());
            EXPECT_EQ(
                cell->textLabel().font()->fontName(), platform::Font::fontWithName_size("Helvetica", 12)->fontName());
            EXPECT_EQ(cell->textLabel().font()->pointSize(), 12);
        }
    }
}

TEST(TableHelpers, OneRowInsertedOrDeletedAndTransparentTables)
{
    Ref<TableView> table = makeRef<TableView>(Rect::make(0, 0, 320, 400));
    Ref<MixedCellsDelegate> delegate = makeRef<MixedCellsDelegate>();
    delegate->rows = 8;
    delegate->bind(*table);
    table->layoutIfNeeded();
    // This is the cell of row 6, held by address so that it can be followed while the rows around
    // it change.
    TableViewCell* sixth = table->cellForRowAtIndexPath({ 0, 6 });
    // The row count has to change before the table is told, because the table asks the delegate
    // for the new number during the update and expects it to fit the one row removed or added.
    delegate->rows = 7;
    UITableView::updateIndexPath_add(*table, 5, false);
    EXPECT_EQ(table->numberOfRowsInSection(0), 7);
    // What was row 6 is row 5 now; rows above it stay.
    EXPECT_EQ(table->indexPathForCell(*sixth), (IndexPath { 0, 5 }));
    delegate->rows = 8;
    // A row added at the top pushes everything below it down by one, so the same cell goes from
    // row 5 back to row 6.
    UITableView::updateIndexPath_add(*table, 0, true);
    EXPECT_EQ(table->numberOfRowsInSection(0), 8);
    EXPECT_EQ(table->indexPathForCell(*sixth), (IndexPath { 0, 6 }));

    // Takes away the separator lines and makes both their colour and the background fully clear,
    // so that what lies behind the table shows through.
    UITableView::setAsTransparentTable(*table);
    EXPECT_EQ(table->separatorStyle(), platform::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(table->separatorColor().alpha, 0);
    EXPECT_EQ(table->backgroundColor()->alpha, 0);
}

TEST(TableHelpers, TheDictionaryDelegateListsItsEntriesAndFollowsItsModel)
{
    Ref<TableView> table = makeRef<TableView>(Rect::make(0, 0, 320, 200));
    Ref<QHSimpleTableDelegate> delegate = makeRef<QHSimpleTableDelegate>();
    delegate->bind(*table);
    // Before any data is set the delegate must already be usable and answer with no rows.
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);

    Ref<TableHelperModel> model = makeRef<TableHelperModel>();
    delegate->setData(
        platform::Value::dictionary({ { "speed", platform::Value("fast") }, { "coins", platform::Value(12) } }));
    delegate->setModel(model.get());
    table->layoutIfNeeded();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // A row reads as key, " : " and value, with numbers turned into text. The entries keep the
    // order in which they were given; sorted by key, coins would come first.
    EXPECT_EQ(cellText(*table, 0), "speed : fast");
    EXPECT_EQ(cellText(*table, 1), "coins : 12");
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }).size.height, 18);

    // A change of the model reloads (the entries come from the dictionary as it is now).
    delegate->setData(
        platform::Value::dictionary({ { "speed", platform::Value("slow") }, { "coins", platform::Value(3) } }));
    // Marking the model dirty is what triggers the reload. The model holds none of the shown data;
    // it serves purely as the signal.
    model->markDirty();
    table->layoutIfNeeded();
    EXPECT_EQ(cellText(*table, 0), "speed : slow");

    // Another model: the first is no longer followed.
    Ref<TableHelperModel> next = makeRef<TableHelperModel>();
    // Set before the new data, so that a reload caused by the change of model itself would still
    // show "slow" and could not upset the check below.
    delegate->setModel(next.get());
    delegate->setData(platform::Value::dictionary({ { "speed", platform::Value("stopped") } }));
    // The old model signals but nobody should be listening. The dictionary already says "stopped",
    // so a row still reading "slow" proves that no reload took place, and also that setData alone
    // does not cause one.
    model->markDirty();
    table->layoutIfNeeded();
    EXPECT_EQ(cellText(*table, 0), "speed : slow");
}

TEST(TableHelpers, SimpleCellsReportTheirButtonsAndTheLayoutCellIsReused)
{
    // Supplies the "Cell80" layout for the last checks, whose root is a plain view.
    liststest::CellBundle bundle;
    Ref<CellTapRecorder> recorder = makeRef<CellTapRecorder>();
    Ref<QHSimpleButtonTableViewCell> buttonCell
        = makeRef<QHSimpleButtonTableViewCell>(platform::TableViewCellStyle::Default, kQVButtonCellIdentifier);
    buttonCell->setFrame(Rect::make(0, 0, 320, 44));
    buttonCell->setDelegate(recorder.get());
    buttonCell->setButtonTitle("Send");
    buttonCell->layoutIfNeeded();
    EXPECT_EQ(buttonCell->button().superview(), &buttonCell->contentView());
    // The button is 75 wide and placed from the right, leaving 85 - 75 = 10 free at the edge. The
    // width is read from the content view, not assumed to equal the cell's 320.
    EXPECT_EQ(buttonCell->button().frame(), Rect::make(buttonCell->contentView().bounds().size.width - 85, 5, 75, 30));
    // Sends the event a finished tap would send, so the path from button to cell to delegate runs
    // without real touches.
    buttonCell->button().sendActionsForControlEvents(platform::ControlEventTouchUpInside);

    Ref<QVPlusMinusTableCell> plusMinus
        = makeRef<QVPlusMinusTableCell>(platform::TableViewCellStyle::Default, kQVPlusMinusCellIdentifier);
    plusMinus->setFrame(Rect::make(0, 0, 320, 44));
    plusMinus->setDelegate(recorder.get());
    plusMinus->layoutIfNeeded();
    // Unlike the single button above, this pair sits directly on the cell and not in its content
    // view.
    EXPECT_EQ(plusMinus->plusButton().superview(), plusMinus.get());
    EXPECT_EQ(plusMinus->minusButton().frame(), Rect::make(240, 0, 40, 40));
    plusMinus->plusButton().sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    plusMinus->minusButton().sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->taps, "button + - ");

    // A gone delegate is simply not told.
    recorder = nullptr;
    // The test held the last reference, so the recorder is destroyed by now. The cells must refer
    // to it without owning it, and the tap has to end quietly instead of reaching a dead object.
    plusMinus->plusButton().sendActionsForControlEvents(platform::ControlEventTouchUpInside);

    // The friend cell stands in as a plain cell until the social screens provide theirs.
    Ref<TableView> table = makeRef<TableView>(Rect::make(0, 0, 320, 200));
    Ref<TableViewCell> friendCell = UITableView::getReusableFriendTableCell(*table);
    EXPECT_EQ(friendCell->reuseIdentifier(), kQVFriendCellIdentifier);
    // The layout is found and loaded, but a root that is not a table cell is refused with null,
    // the same answer as for a missing layout.
    EXPECT_EQ(UITableView::reusableTableCellFromNib(*table, "Cell80"), nullptr); // its root is no cell
    EXPECT_EQ(UITableView::reusableTableCellFromNib(*table, "Missing"), nullptr);
}
