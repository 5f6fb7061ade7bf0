#pragma once

// Ready-made table cells for a table with nothing else to show: a full-cell picture with
// a message (LDontPanicCell: no entries yet; LErrorCell: a network error), a picture with
// a button over it (LButtonNotificationCell, through kinds that name a picture), and the
// invitation to connect with the outside social service (LFacebookCell). The cells are
// asked of a table through the UITableView functions below, which reuse a waiting cell of
// the identifier or make one.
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

    void layoutSubviews() override;
    void prepareForReuse() override;

    // A reused cell of the identifier, else a new cell of the kind of zero size; a kind
    // that is not a proper subclass of this one throws LNotificationCellException.
    static Ref<LNotificationCell> tableView_notificationCellWithClass_identifier(
        platform::TableView& table, const platform::Class& kind, const std::string& identifier);
};

class LDontPanicCell : public LNotificationCell {
    QV_DECLARE_CLASS(LDontPanicCell)
public:
    std::string imageName() const override { return "DontPanic"; }
    std::string defaultMessage() const override { return "Heads up! No Posts yet, but try tapping the Reload button!"; }
};

class LErrorCell : public LNotificationCell {
    QV_DECLARE_CLASS(LErrorCell)
public:
    std::string imageName() const override { return "Error"; }
    std::string defaultMessage() const override { return "Dang, a network error! Press \"Reload\" to try again."; }
};

class LButtonNotificationCell;

// Both optional: the defaults do nothing.
class LButtonNotificationCellDelegate : public platform::Object {
public:
    virtual void notificationCellButtonPressStarted(LButtonNotificationCell&) { }
    virtual void notificationCellButtonPressFinished(LButtonNotificationCell&) { }
};

// A notification cell with a button over its whole picture. It names no picture of its
// own: it is made through kinds that do.
class LButtonNotificationCell : public LNotificationCell {
    QV_DECLARE_CLASS(LButtonNotificationCell)
public:
    static constexpr int32_t kButtonTag = 2000;

    ~LButtonNotificationCell() override;
    void initWithFrame_reuseIdentifier(const platform::Rect& frame, const std::string& identifier) override;
    platform::Button* button() const;
    // Kept until reuse or teardown.
    LButtonNotificationCellDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(LButtonNotificationCellDelegate* delegate)
    {
        m_delegate = Ref<LButtonNotificationCellDelegate>(delegate);
    }
    void handleTouchUpInside();
    void handleTouchDownInside();

    void layoutSubviews() override;
    void prepareForReuse() override;

private:
    Ref<LButtonNotificationCellDelegate> m_delegate;
};

class LFacebookCell;

class LFacebookCellDelegate : public platform::Object {
public:
    virtual void facebookCellButtonPressStarted(LFacebookCell&) { }
    virtual void facebookCellButtonPressFinished(LFacebookCell&) { }
};

// The invitation's drawing: a white-to-blue gradient, the service's icon and the
// message in a white rounded box.
class LFacebookCellView : public platform::View {
    QV_DECLARE_CLASS(LFacebookCellView)
public:
    LFacebookCellView();
    explicit LFacebookCellView(const platform::Rect& frame);
    const std::string& message() const { return m_message; }
    // Redraws only when the text changes.
    void setMessage(const std::string& message);
    void drawRect(const platform::Rect& rect) override;

private:
    std::string m_message;
};

class LFacebookCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(LFacebookCell)
public:
    static constexpr int32_t kCellViewTag = 1000;
    static constexpr int32_t kButtonTag = 1100;

    LFacebookCell();
    LFacebookCell(const platform::Rect& frame, const std::string& identifier);
    ~LFacebookCell() override;

    LFacebookCellView* cellView() const;
    platform::Button* connectButton() const;
    std::string message() const;
    void setMessage(const std::string& message);
    // Not kept alive by the cell.
    LFacebookCellDelegate* delegate() const { return m_delegate.lock().get(); }
    void setDelegate(LFacebookCellDelegate* delegate) { m_delegate = Weak<LFacebookCellDelegate>(delegate); }
    void handleTouchUpInside();
    void handleTouchDownInside();

    void layoutSubviews() override;
    void prepareForReuse() override;

private:
    void build(const platform::Rect& frame);

    Weak<LFacebookCellDelegate> m_delegate;
};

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
