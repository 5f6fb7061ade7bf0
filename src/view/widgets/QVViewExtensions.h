#pragma once

// Small additions to the platform's views that the game's screens share: the tablet
// test, a subview by index, a view's rectangle for the tutorial overlay, a pass-through
// container sized for the idiom, a view from a layout file, and an image set at the
// screen's scale.

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"

#include <cstdint>
#include <string>

namespace QVViewExtensions {

// The current device is a tablet.
bool isForIPad();
// The subview at that index in the view's order; none outside 0 ..< count.
platform::View* subviewAtIndex(const platform::View& view, int64_t index);
// The view's bounds in the root controller's view (the zero rectangle for none).
platform::Rect convertToTutorialRect(const platform::View* view);
// A clear pass-through container: the whole rectangle on a tablet, its size at (0, 0) elsewhere.
Ref<LInvisibleView> createForAppropriateIdiom(const platform::Rect& rect);
// The first top-level view of the layout of that name (the "~iPad" variant on a tablet);
// none, logged, when the layout is missing or broken.
Ref<platform::View> viewFromNib(const std::string& layoutName);
void setImageAndFixScale(platform::ImageView& view, Ref<platform::Image> image);

} // namespace QVViewExtensions
