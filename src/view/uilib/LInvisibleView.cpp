/*
 * Runs the normal hit test and turns a hit on the view itself into null.
 */
#include "view/uilib/LInvisibleView.h"

using namespace platform;

QV_DEFINE_CLASS(LInvisibleView, platform::View, builder)
{
    (void)builder;
}

View* LInvisibleView::hitTest_withEvent(Point point, Event* event)
{
    View* hit = View::hitTest_withEvent(point, event);
    return hit == this ? nullptr : hit;
}
