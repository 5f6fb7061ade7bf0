/*
 * A container whose subviews can take touches while its own empty area takes none.
 */
#pragma once

#include "platform/ui/View.h"

class LInvisibleView : public platform::View {
    QV_DECLARE_CLASS(LInvisibleView)
public:
    using View::View;
    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;
};
