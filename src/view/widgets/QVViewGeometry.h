#pragma once

// Small helpers that move, size and centre views laid out in code, build rectangles,
// tint images and make the translucent label backdrops of the game's cells. A missing
// view reads as the zero rectangle and ignores being moved. Main thread only.

#include "platform/foundation/CGGeometry.h"
#include "platform/foundation/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>

namespace platform {
class ImageView;
class View;
} // namespace platform

class CCNode;

void QVSetViewOrigin(platform::View* view, float x, float y);
void QVSetViewSize(platform::View* view, float width, float height);
void QVMoveViewBy(platform::View* view, float dx, float dy);
// Centres the view in a parent of the rectangle's size (the rectangle's origin is not used).
void QVCenterViewInRect(platform::View* view, const platform::Rect& rect);
void QVAlignViewBottomToRect(platform::View* view, const platform::Rect& rect);
platform::Point QVAddPoints(platform::Point a, platform::Point b);
// The x at which something of `inner`'s width stands centred in `outerWidth`.
float QVCenteredOffset(platform::Size inner, float outerWidth);
// A size shrunk by equal margins on both sides, at origin (dx, dy).
platform::Rect QVInsetRectInSize(float dx, float dy, float width, float height);
// CGRectMake comes with the platform's geometry (CGGeometry.h).

namespace CCNodeGeometry {
// The node's position at the rectangle's origin, its content size the rectangle's size.
void setupForRect(CCNode& node, const platform::Rect& rect);
} // namespace CCNodeGeometry

namespace UIImageView {
// Aspect fit, the frame scaled about its centre and widened to whole points, then the image.
void setInsetImage_scale(platform::ImageView& view, Ref<platform::Image> image, float scale);
} // namespace UIImageView

namespace UIImageTint {
// The image's shape (its alpha as a mask) painted in the colour's red, green and blue at alpha 0.75.
Ref<platform::Image> changeColor(const platform::Image& image, const platform::Color& color);
} // namespace UIImageTint

namespace LFrameBackdrop {
// A black rounded rectangle (radius 6) of the size at alpha opacity / 255. The
// rectangle is not used; the cells pass where the label stands.
Ref<platform::Image> renderLabelBackdropForSize_centeredAt_opacity(
    platform::Size size, const platform::Rect& rect, int32_t opacity);
} // namespace LFrameBackdrop
