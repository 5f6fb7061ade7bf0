#pragma once

// The base of the ready-made table cells for a table with nothing else to show: a
// full-cell picture with a message. Its kinds (LDontPanicCell, LErrorCell,
// LButtonNotificationCell) and the invitation to connect with the outside social service
// (LFacebookCell) have headers of their own; tables ask for them through the UITableView
// functions of UITableViewNotificationCells.h, which reuse a waiting cell of the
// identifier or make one.
//
//   Ref<platform::TableViewCell> cell = UITableView::dontPanicCellWithMessage(*table, "No posts yet");

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <stdexcept>
#include <string>

class QVFontLabel;

// Asking for a notification cell of a kind that is not a proper subclass of
// LNotificationCell: name "LNotificationCellInvalidClassException".
class LNotificationCellException : public std::runtime_error {
public:
    LNotificationCellException(std::string name, const std::string& reason)
        : std::runtime_error(reason)
        , m_name(std::move(name))
    {
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

class LNotificationCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(LNotificationCell)
public:
    static constexpr int32_t kImageViewTag = 1000;
    static constexpr int32_t kMessageLabelTag = 1100;

    LNotificationCell();
    ~LNotificationCell() override;
    // Builds the picture and its label from the kind's picture name and message.
    virtual void initWithFrame_reuseIdentifier(const platform::Rect& frame, const std::string& identifier);

    // The kind's bundle picture (of type "png") and default message; this class has
    // neither (a programming error to ask).
    virtual std::string imageName() const;
    virtual std::string defaultMessage() const;

    platform::ImageView* imageView() const;
    QVFontLabel* messageLabel() const;
    std::string message() const;
    void setMessage(const std::string& message);

    // A bundle picture of type "png", read from its file as it stands.
    static Ref<platform::Image> bundlePicture(const std::string& name);

    void layoutSubviews() override;
    void prepareForReuse() override;

    // A reused cell of the identifier, else a new cell of the kind of zero size; a kind
    // that is not a proper subclass of this one throws LNotificationCellException.
    static Ref<LNotificationCell> tableView_notificationCellWithClass_identifier(
        platform::TableView& table, const platform::Class& kind, const std::string& identifier);
};
