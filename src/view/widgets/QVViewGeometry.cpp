/*
 * Places views by reading the frame, changing part of it and writing it back; the centring,
 * aligning and moving helpers all go through QVSetViewOrigin. The results are in the parent's
 * coordinates and are not rounded, except in setInsetImage_scale. The image helpers draw off
 * screen and return a new image, leaving their input as it was.
 */
#include "view/widgets/QVViewGeometry.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "view/engine/nodes/CCNode.h"
#include "view/uilib/LFrame.h"

#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;

void QVSetViewOrigin(platform::View* view, float x, float y)
{
    if (!view)
        return;
    Rect frame = view->frame();
    frame.origin = { x, y };
    view->setFrame(frame);
}

void QVSetViewSize(platform::View* view, float width, float height)
{
    if (!view)
        return;
    Rect frame = view->frame();
    frame.size = { width, height };
    view->setFrame(frame);
}

void QVMoveViewBy(platform::View* view, float dx, float dy)
{
    if (!view)
        return;
    Rect frame = view->frame();
    QVSetViewOrigin(view, frame.origin.x + dx, frame.origin.y + dy);
}

void QVCenterViewInRect(platform::View* view, const Rect& rect)
{
    if (!view)
        return;
    Size size = view->frame().size;
    // A view of 100 x 50 in a rectangle of 300 x 200 goes to (100, 75).
    QVSetViewOrigin(view, (rect.size.width - size.width) / 2, (rect.size.height - size.height) / 2);
}

void QVAlignViewBottomToRect(platform::View* view, const Rect& rect)
{
    if (!view)
        return;
    Rect frame = view->frame();
    // Only y changes: a view 50 high in a rectangle 200 high moves to y 150.
    QVSetViewOrigin(view, frame.origin.x, rect.size.height - frame.size.height);
}

Point QVAddPoints(Point a, Point b)
{
    return { a.x + b.x, a.y + b.y };
}

float QVCenteredOffset(Size inner, float outerWidth)
{
    return (outerWidth - inner.width) / 2;
}

Rect QVInsetRectInSize(float dx, float dy, float width, float height)
{
    // Margins 10 and 5 in 100 x 40 give (10, 5) with size 80 x 30. Margins above half the size
    // make the computed size negative.
    return Rect::make(dx, dy, width - 2 * dx, height - 2 * dy);
}

void CCNodeGeometry::setupForRect(CCNode& node, const Rect& rect)
{
    node.setPosition(rect.origin);
    node.setContentSize(rect.size);
}

void UIImageView::setInsetImage_scale(platform::ImageView& view, Ref<platform::Image> image, float scale)
{
    view.setContentMode(platform::ViewContentMode::ScaleAspectFit);
    Rect frame = view.frame();
    float width = scale * frame.size.width;
    float height = scale * frame.size.height;
    // Half of the growth goes to each side: (10, 10) with size 100 x 50 at scale 1.2 becomes (0,
    // 5) with size 120 x 60. The scale applies to the current frame, so a second call enlarges it
    // again, to 144 wide.
    Rect scaled = Rect::make(frame.origin.x - (width - frame.size.width) / 2,
        frame.origin.y - (height - frame.size.height) / 2, width, height);
    view.setFrame(scaled.integral());
    view.setImage(std::move(image));
}

Ref<platform::Image> UIImageTint::changeColor(const platform::Image& image, const platform::Color& color)
{
    Size size = image.size();
    // The bitmap is sized in pixels but drawn in points: an image of 40 x 40 points at scale 2
    // needs 80 x 80 pixels.
    Ref<platform::GraphicsContext> context
        = platform::GraphicsContext::bitmapContext(image.pixelWidth(), image.pixelHeight(), image.scale());
    Rect whole = Rect::make(0, 0, size.width, size.height);
    // A layer of its own, so that the clip and the fill composite as one picture.
    context->beginTransparencyLayer();
    context->saveGState();
    context->clipToMask(whole, image);
    context->setFillColor({ color.red, color.green, color.blue, 0.75f });
    context->fillRect(whole);
    // Undoes the mask clip before the layer ends, keeping the two begin and end pairs properly
    // nested.
    context->restoreGState();
    context->endTransparencyLayer();
    return context->makeImage();
}

Ref<platform::Image> LFrameBackdrop::renderLabelBackdropForSize_centeredAt_opacity(
    Size size, const Rect&, int32_t opacity)
{
    Ref<LFrame> frame = LFrame::frameWithFrame(Rect::make(0, 0, size.width, size.height));
    // Maps 0 to 255 onto 0 to 1, so 51 gives 0.2; values outside that range are not clamped here.
    double alpha = static_cast<double>(opacity) / 255.0;
    frame->setFrameBackgroundColor(platform::Color { 0, 0, 0, static_cast<float>(alpha) });
    frame->setCornerRadius(6.0f);
    return frame->generateImage();
}
