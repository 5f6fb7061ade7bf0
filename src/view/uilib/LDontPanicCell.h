/*
 * A notification cell for a list without posts: it supplies just the picture name and the default
 * text, and leaves everything else to LNotificationCell.
 */
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "view/uilib/LNotificationCell.h"

#include <stdexcept>
#include <string>

class LDontPanicCell : public LNotificationCell {
    QV_DECLARE_CLASS(LDontPanicCell)
public:
    std::string imageName() const override { return "DontPanic"; }
    std::string defaultMessage() const override { return "Heads up! No Posts yet, but try tapping the Reload button!"; }
};
