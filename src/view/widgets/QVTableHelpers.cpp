/*
 * Makes and recycles the cells of the table screens and connects tables to the objects that fill
 * them. The cell getters ask the table for a cell to reuse under an identifier and build one only
 * when that fails. A table delegate binds to one table at a time and clears its own links on
 * unbinding; the dictionary variant adds a model to observe and a list of keys that drives its
 * rows. The two button cells build their buttons on construction, attach them on layout and pass
 * taps to a weakly held delegate.
 */
#include "view/widgets/QVTableHelpers.h"

#include "base/core/NSObjectLNotifications.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Label.h"
#include "view/uilib/LTableCells.h"
#include "view/widgets/QVSimplePageView.h"

using platform::Button;
using platform::IndexPath;
using platform::Rect;
using platform::TableView;
using platform::TableViewCell;
using platform::TableViewCellStyle;

namespace {

void useTableCellFont(TableViewCell& cell)
{
    cell.textLabel().setFont(platform::Font::fontWithName_size("Helvetica", 12));
}

} // namespace

// ---- table extensions

Ref<TableViewCell> UITableView::getOrCreateReusableBasicCell(TableView& table)
{
    Ref<TableViewCell> cell = getOrCreateReusableTableCell_key<TableViewCell>(table, kQVBasicCellIdentifier);
    useTableCellFont(*cell);
    return cell;
}

Ref<QVPlusMinusTableCell> UITableView::getReusablePlusMinusCell(TableView& table)
{
    return getOrCreateReusableTableCell_key<QVPlusMinusTableCell>(table, kQVPlusMinusCellIdentifier);
}

Ref<TableViewCell> UITableView::getReusableFriendTableCell(TableView& table)
{
    // A reused cell is returned as it stands; only a new one goes through the service and has its
    // accessory removed.
    if (Ref<TableViewCell> reused = table.dequeueReusableCellWithIdentifier(kQVFriendCellIdentifier))
        return reused;
    Ref<TableViewCell> cell
        = platform::Services::get<QVFriendTableCellServices>()->makeFriendTableCell(kQVFriendCellIdentifier);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    return cell;
}

Ref<LFrameTableViewCell> UITableView::getReusableFrameTableViewCell(TableView& table)
{
    return getOrCreateReusableTableCell_key_style<LFrameTableViewCell>(
        table, kQVFrameCellIdentifier, TableViewCellStyle::Subtitle);
}

Ref<QHSimpleButtonTableViewCell> UITableView::getReusableButtonCell(TableView& table)
{
    Ref<QHSimpleButtonTableViewCell> cell
        = getOrCreateReusableTableCell_key<QHSimpleButtonTableViewCell>(table, kQVButtonCellIdentifier);
    useTableCellFont(*cell);
    return cell;
}

Ref<TableViewCell> UITableView::reusableTableCellFromNib(TableView& table, const std::string& nibName)
{
    if (Ref<TableViewCell> reused = table.dequeueReusableCellWithIdentifier(nibName))
        return reused;
    return platform::dynamicRefCast<TableViewCell>(QVCellNib::viewFromNib(nibName));
}

void UITableView::setAsTransparentTable(TableView& table)
{
    table.setSeparatorColor(platform::Color { 0, 0, 0, 0 });
    table.setBackgroundColor(platform::Color { 0, 0, 0, 0 });
    table.setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
}

void UITableView::updateIndexPath_add(TableView& table, int32_t row, bool add)
{
    std::vector<IndexPath> rows { IndexPath::indexPathForRow_inSection(row, 0) };
    table.beginUpdates();
    if (add)
        table.insertRowsAtIndexPaths_withRowAnimation(rows, platform::TableViewRowAnimation::Left);
    else
        table.deleteRowsAtIndexPaths_withRowAnimation(rows, platform::TableViewRowAnimation::Left);
    table.endUpdates();
}

// ---- base table delegate

QVTableDelegate::~QVTableDelegate()
{
    unbind();
}

void QVTableDelegate::bind(TableView& table)
{
    // Lets go of the previous table first, so that one delegate does not stay linked to two.
    unbind();
    table.setDelegate(this);
    table.setDataSource(this);
    m_tableView = Ref<TableView>(&table);
    table.reloadData();
}

void QVTableDelegate::unbind()
{
    // The local reference holds the table until both links are cleared, even if this object was
    // its last holder.
    Ref<TableView> table = std::move(m_tableView);
    if (!table)
        return;
    // Only the calls that are still ours: the table may have been handed to another since.
    if (table->delegateObject().get() == this)
        table->setDelegate(nullptr);
    // The data source comes back as an interface pointer; the cast brings it to this class so that
    // the two can be compared, and a source of another kind yields null, which never matches.
    if (dynamic_cast<QVTableDelegate*>(table->dataSource()) == this)
        table->setDataSource(nullptr);
}

void QVTableDelegate::reloadData()
{
    if (m_tableView)
        m_tableView->reloadData();
}

// ---- dictionary delegate

QHSimpleTableDelegate::~QHSimpleTableDelegate()
{
    // The model is shared and may live on, so it must not keep this observer.
    if (m_model)
        m_model->removeModelObserver(*this);
}

void QHSimpleTableDelegate::setModel(QVPersistableGameModel* model)
{
    // Taken off before being added again, so setting the same model twice leaves one registration.
    if (m_model)
        m_model->removeModelObserver(*this);
    m_model = Ref<QVPersistableGameModel>(model);
    if (m_model)
        m_model->addModelObserver_selector(*this, &QHSimpleTableDelegate::modelChanged);
    // The key list is refreshed here and nowhere else, even for a null model, so call setData()
    // before setModel(). A reload from modelChanged() reads values anew but keeps the rows of the
    // old list.
    m_keys = m_data.keys();
    reloadData();
}

void QHSimpleTableDelegate::modelChanged()
{
    reloadData();
}

int32_t QHSimpleTableDelegate::tableView_numberOfRowsInSection(TableView&, int32_t)
{
    return static_cast<int32_t>(m_keys.size());
}

Ref<TableViewCell> QHSimpleTableDelegate::tableView_cellForRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    Ref<TableViewCell> cell = UITableView::getOrCreateReusableBasicCell(table);
    // An out-of-range row still gets a cell, with its text left alone.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_keys.size())
        return cell;
    const std::string& key = m_keys[static_cast<size_t>(indexPath.row)];
    const platform::Value& value = m_data[key];
    // Strings are shown as they are and other values by their description: key "name" holding
    // "Rex" reads "name : Rex".
    cell->textLabel().setText(
        platform::stringWithFormat("%@ : %@", key, value.isString() ? value.stringValue() : value.description()));
    return cell;
}

// ---- button cell

QV_DEFINE_CLASS(QHSimpleButtonTableViewCell, platform::TableViewCell, builder)
{
}

QHSimpleButtonTableViewCell::QHSimpleButtonTableViewCell()
{
    buildButton();
}

QHSimpleButtonTableViewCell::QHSimpleButtonTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    buildButton();
}

void QHSimpleButtonTableViewCell::buildButton()
{
    // Built by both constructors, so m_button is set before button() or layoutSubviews() can use
    // it; its place is worked out only at layout.
    m_button = Button::buttonWithType(platform::ButtonType::RoundedRect);
    m_button->titleLabel().setFont(platform::Font::fontWithName_size("Helvetica", 12));
    m_button->addTarget_action_forControlEvents(
        *this, &QHSimpleButtonTableViewCell::buttonClicked, platform::ControlEventTouchUpInside);
    m_button->setEnabled(true);
}

void QHSimpleButtonTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    float width = contentView().bounds().size.width;
    // In a content view 320 wide the button starts at 320 - 75 - 10 = 235 and ends 10 short of the
    // edge.
    m_button->setFrame(Rect::make(width - 75 - 10, 5, 75, 30));
    if (m_button->superview() != &contentView())
        contentView().addSubview(*m_button);
}

QHSimpleButtonTableViewCellDelegate* QHSimpleButtonTableViewCell::delegate() const
{
    // Null when the delegate is gone or does not implement the interface, since setDelegate()
    // accepts any object.
    return dynamic_cast<QHSimpleButtonTableViewCellDelegate*>(m_delegate.lock().get());
}

void QHSimpleButtonTableViewCell::buttonClicked()
{
    // The strong reference keeps the delegate alive through the callback, which the plain pointer
    // from delegate() would not do.
    Ref<platform::Object> keep = m_delegate.lock();
    if (auto* target = dynamic_cast<QHSimpleButtonTableViewCellDelegate*>(keep.get()))
        target->simpleButtonClicked(*this);
}

void QHSimpleButtonTableViewCell::setButtonTitle(const std::string& title)
{
    m_button->setTitle_forState(title, platform::ControlStateNormal);
}

// ---- plus-minus cell

QV_DEFINE_CLASS(QVPlusMinusTableCell, platform::TableViewCell, builder)
{
}

QVPlusMinusTableCell::QVPlusMinusTableCell()
{
    buildButtons();
}

QVPlusMinusTableCell::QVPlusMinusTableCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    buildButtons();
}

Ref<Button> QVPlusMinusTableCell::buildButton(const Rect& frame, const std::string& title)
{
    Ref<Button> button = Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(frame);
    button->setTitle_forState(title, platform::ControlStateNormal);
    button->setTitleColor_forState(platform::Color { 0, 0, 0, 1 }, platform::ControlStateNormal);
    button->setAdjustsImageWhenHighlighted(true);
    button->setAdjustsImageWhenDisabled(true);
    return button;
}

void QVPlusMinusTableCell::buildButtons()
{
    // The buttons sit side by side, 200 to 240 and 240 to 280, whatever the cell's width.
    m_plusButton = buildButton(Rect::make(200, 0, 40, 40), "+");
    m_plusButton->addTarget_action_forControlEvents(
        *this, &QVPlusMinusTableCell::plusClicked, platform::ControlEventTouchUpInside);
    m_minusButton = buildButton(Rect::make(240, 0, 40, 40), "-");
    m_minusButton->addTarget_action_forControlEvents(
        *this, &QVPlusMinusTableCell::minusClicked, platform::ControlEventTouchUpInside);
}

void QVPlusMinusTableCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // On the cell itself, above the content view.
    for (Button* button : { m_plusButton.get(), m_minusButton.get() }) {
        // Frames were fixed at construction, so layout only has to attach the buttons, and later
        // passes find them in place.
        if (button->superview() != this)
            addSubview(*button);
    }
}

QVPlusMinusTableCellDelegate* QVPlusMinusTableCell::delegate() const
{
    return dynamic_cast<QVPlusMinusTableCellDelegate*>(m_delegate.lock().get());
}

void QVPlusMinusTableCell::plusClicked()
{
    // Held for the length of the call, as in the other cell; a missing or unsuitable delegate
    // drops the tap.
    Ref<platform::Object> keep = m_delegate.lock();
    if (auto* target = dynamic_cast<QVPlusMinusTableCellDelegate*>(keep.get()))
        target->plusMinusOptionClicked_isPlus(*this, true);
}

void QVPlusMinusTableCell::minusClicked()
{
    Ref<platform::Object> keep = m_delegate.lock();
    if (auto* target = dynamic_cast<QVPlusMinusTableCellDelegate*>(keep.get()))
        target->plusMinusOptionClicked_isPlus(*this, false);
}

void QVPlusMinusTableCell::setIndexPath(IndexPath indexPath)
{
    m_indexPath = indexPath;
    // Asks for a redraw even when the path has not changed.
    setNeedsDisplay();
}
