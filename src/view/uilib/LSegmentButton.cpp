/*
 * Makes a button run buttonTouched instead of buttonClicked on touch-up inside. Both constructors
 * swap the action after the LButton part has been built.
 */
#include "view/uilib/LSegmentButton.h"

using namespace platform;

QV_DEFINE_CLASS(LSegmentButton, LButton, builder)
{
    (void)builder;
}

LSegmentButton::LSegmentButton()
{
    keepSelectedOnRelease();
}

LSegmentButton::LSegmentButton(const Rect& frame)
    : LButton(frame)
{
    keepSelectedOnRelease();
}

void LSegmentButton::keepSelectedOnRelease()
{
    removeTarget_action_forControlEvents(*this, &LButton::buttonClicked, ControlEventTouchUpInside);
    addTarget_action_forControlEvents(*this, &LButton::buttonTouched, ControlEventTouchUpInside);
}
