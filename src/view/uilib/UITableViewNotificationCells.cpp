/*
 * Gives table views their message cells, reusing a waiting cell where there is one. The
 * don't-panic and error cells leave the reuse to LNotificationCell, which gets the class and
 * identifier; the Facebook cell does its own lookup here. The variants with a message build on the
 * plain ones and set the text on whatever cell they get.
 */
#include "view/uilib/UITableViewNotificationCells.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LDontPanicCell.h"
#include "view/uilib/LErrorCell.h"
#include "view/uilib/LFacebookCell.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LNotificationCell.h"
#include "view/uilib/QVFontLabel.h"

#include <cmath>

using platform::Color;
using platform::Rect;

namespace {

// Gives null both when no cell is waiting and when the waiting one is of another class, so callers
// need a single check before making a new cell.
template <typename Cell> Ref<Cell> reusedCell(platform::TableView& table, const std::string& identifier)
{
    Ref<platform::TableViewCell> waiting = table.dequeueReusableCellWithIdentifier(identifier);
    return Ref<Cell>(dynamic_cast<Cell*>(waiting.get()));
}

} // namespace

namespace UITableView {

Ref<LNotificationCell> dontPanicCell(platform::TableView& table)
{
    return LNotificationCell::tableView_notificationCellWithClass_identifier(
        table, *LDontPanicCell::staticClass(), "DontPanicCell");
}

Ref<LNotificationCell> dontPanicCellWithMessage(platform::TableView& table, const std::string& message)
{
    Ref<LNotificationCell> cell = dontPanicCell(table);
    cell->setMessage(message);
    return cell;
}

Ref<LNotificationCell> errorCell(platform::TableView& table)
{
    return LNotificationCell::tableView_notificationCellWithClass_identifier(
        table, *LErrorCell::staticClass(), "ErrorCell");
}

Ref<LNotificationCell> errorCellWithMessage(platform::TableView& table, const std::string& message)
{
    Ref<LNotificationCell> cell = errorCell(table);
    cell->setMessage(message);
    return cell;
}

Ref<LFacebookCell> facebookCell(platform::TableView& table)
{
    if (Ref<LFacebookCell> waiting = reusedCell<LFacebookCell>(table, "FacebookCell"))
        return waiting;
    // The frame is empty at creation; nothing here sizes the cell.
    return makeRef<LFacebookCell>(Rect::make(0, 0, 0, 0), "FacebookCell");
}

Ref<LFacebookCell> facebookCellWithMessage_delegate(
    platform::TableView& table, const std::string& message, LFacebookCellDelegate* delegate)
{
    Ref<LFacebookCell> cell = facebookCell(table);
    // Message and delegate are set on reused cells as well as new ones, so neither is left over
    // from the cell's earlier use.
    cell->setMessage(message);
    cell->setDelegate(delegate);
    return cell;
}

Ref<LFacebookCell> facebookCellWithMessage(platform::TableView& table, const std::string& message)
{
    // The null delegate matters on a reused cell: it replaces the one set before.
    return facebookCellWithMessage_delegate(table, message, nullptr);
}

} // namespace UITableView
