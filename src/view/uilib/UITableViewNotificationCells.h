#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "view/uilib/LFacebookCell.h"
#include "view/uilib/LNotificationCell.h"

#include <stdexcept>
#include <string>

// Cells asked of a table: a waiting cell of the identifier, else a new one.
namespace UITableView {

Ref<LNotificationCell> dontPanicCell(platform::TableView& table); // "DontPanicCell"
Ref<LNotificationCell> dontPanicCellWithMessage(platform::TableView& table, const std::string& message);
Ref<LNotificationCell> errorCell(platform::TableView& table); // "ErrorCell"
Ref<LNotificationCell> errorCellWithMessage(platform::TableView& table, const std::string& message);
Ref<LFacebookCell> facebookCell(platform::TableView& table); // "FacebookCell"
Ref<LFacebookCell> facebookCellWithMessage_delegate(
    platform::TableView& table, const std::string& message, LFacebookCellDelegate* delegate);
Ref<LFacebookCell> facebookCellWithMessage(platform::TableView& table, const std::string& message);
// "LoadingCell": a new one's panel takes the table's background colour.
Ref<platform::TableViewCell> loadingCell(platform::TableView& table);

} // namespace UITableView
