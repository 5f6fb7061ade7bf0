/*
 * A notification cell for a failed network load: it overrides just the picture name and the
 * default text, and inherits everything else from LNotificationCell.
 */
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "view/uilib/LNotificationCell.h"

#include <stdexcept>
#include <string>

class LErrorCell : public LNotificationCell {
    QV_DECLARE_CLASS(LErrorCell)
public:
    std::string imageName() const override { return "Error"; }
    std::string defaultMessage() const override { return "Dang, a network error! Press \"Reload\" to try again."; }
};
