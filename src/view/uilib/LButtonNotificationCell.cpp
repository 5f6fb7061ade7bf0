/*
 * Adds an invisible-until-sized button to a notification cell's picture and passes its presses to
 * a delegate. The button is created once with the cell, found again by its tag and resized to the
 * picture at each layout. Reuse keeps the button and its targets but drops the delegate, which
 * must then be set again.
 */
#include "view/uilib/LButtonNotificationCell.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LNotificationCell.h"
#include "view/uilib/QVFontLabel.h"

#include <cmath>

using platform::Color;
using platform::Rect;

QV_DEFINE_CLASS(LButtonNotificationCell, LNotificationCell, builder)
{
}

LButtonNotificationCell::~LButtonNotificationCell() = default;

void LButtonNotificationCell::initWithFrame_reuseIdentifier(const Rect& frame, const std::string& identifier)
{
    LNotificationCell::initWithFrame_reuseIdentifier(frame, identifier);
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    // Starts empty; layoutSubviews gives it the picture's size.
    button->setFrame(Rect::make(0, 0, 0, 0));
    button->setTag(kButtonTag);
    button->addTarget_action_forControlEvents(
        *this, &LButtonNotificationCell::handleTouchUpInside, platform::ControlEventTouchUpInside);
    button->addTarget_action_forControlEvents(
        *this, &LButtonNotificationCell::handleTouchDownInside, platform::ControlEventTouchDown);
    // The picture passes touches on to its button.
    imageView()->setUserInteractionEnabled(true);
    imageView()->addSubview(*button);
}

platform::Button* LButtonNotificationCell::button() const
{
    platform::ImageView* picture = imageView();
    // No member holds the button, so the tag must stay unique within the picture. Null comes back
    // when there is no picture or no such button.
    return picture ? dynamic_cast<platform::Button*>(picture->viewWithTag(kButtonTag)) : nullptr;
}

void LButtonNotificationCell::handleTouchDownInside()
{
    // The local reference keeps the delegate alive through the call, even if it replaces itself on
    // this cell.
    if (Ref<LButtonNotificationCellDelegate> told = m_delegate)
        told->notificationCellButtonPressStarted(*this);
}

void LButtonNotificationCell::handleTouchUpInside()
{
    if (Ref<LButtonNotificationCellDelegate> told = m_delegate)
        told->notificationCellButtonPressFinished(*this);
}

void LButtonNotificationCell::layoutSubviews()
{
    // The base lays out first so that the button copies the picture's current bounds. A non-null
    // button implies a picture, so imageView() needs no check of its own.
    LNotificationCell::layoutSubviews();
    if (platform::Button* b = button())
        b->setFrame(imageView()->bounds());
}

void LButtonNotificationCell::prepareForReuse()
{
    LNotificationCell::prepareForReuse();
    // Otherwise presses on the cell's next row would reach the previous row's delegate.
    m_delegate = nullptr;
}
