#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "view/uilib/LNotificationCell.h"

#include <stdexcept>
#include <string>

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
