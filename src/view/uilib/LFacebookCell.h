/*
 * A table cell that invites the user to connect to Facebook, with a message and a button. The cell
 * puts one drawn view into its content view and the button into that view, and stores a pointer to
 * neither. Presses go to a weakly held delegate, which gets the cell as the argument.
 */
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <stdexcept>
#include <string>

class LFacebookCell;

// Both calls do nothing by default, so a delegate overrides just those it needs.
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
    // The cell finds its view and its button by these tags, so other subviews must not use them.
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
