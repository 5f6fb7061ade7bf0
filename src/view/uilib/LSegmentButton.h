/*
 * Declares a button that runs its touched action when released inside it.
 */
#pragma once

#include "view/uilib/LButton.h"

class LSegmentButton : public LButton {
    QV_DECLARE_CLASS(LSegmentButton)
public:
    LSegmentButton();
    explicit LSegmentButton(const platform::Rect& frame);

private:
    void keepSelectedOnRelease();
};
