/*
 * Draws one image placed by the content mode, and can flip through a list of images on a repeating
 * timer of the main run loop. displayedImage() picks what to show from the animation, highlight
 * and image state; drawing, sizing and drawingBounds() all ask it, so they agree on the image.
 * Starting, stopping and moving to a window go through updateFlipping(), which alone makes the
 * timer, and showNextFrame() is the timer's tick.
 */
#include "platform/ui/ImageView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace platform {

QV_DEFINE_CLASS(ImageView, View, builder)
{
}

ImageView::ImageView()
    : ImageView(Rect {})
{
}

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(Ref<Image> image)
    : ImageView(image ? Rect { {}, image->size() } : Rect {})
{
    // Moved only here, after the delegated constructor has taken the frame from the image's size.
    m_image = std::move(image);
}

ImageView::~ImageView()
{
    if (m_timer)
        m_timer->invalidate();
}

void ImageView::setImage(Ref<Image> image)
{
    if (image.get() == m_image.get())
        return;
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(Ref<Image> image)
{
    m_highlightedImage = std::move(image);
    // While the view is not highlighted this image is not on show, so no redraw is needed.
    if (m_highlighted)
        setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

Ref<Image> ImageView::displayedImage() const
{
    // A running animation wins over the highlight. The index test keeps a stale index from reading
    // past the list.
    if (m_animating && m_frameIndex < m_animationImages.size())
        return m_animationImages[m_frameIndex];
    if (m_highlighted && m_highlightedImage)
        return m_highlightedImage;
    return m_image;
}

void ImageView::setAnimationImages(std::vector<Ref<Image>> images)
{
    // Null frames go first, so that frameInterval() divides by real images: 4 entries with one
    // null over 0.3 s show for 0.1 s each.
    std::erase_if(images, [](const Ref<Image>& image) { return !image; });
    bool wasAnimating = isAnimating();
    // The timer's interval is fixed when it is scheduled, so a running animation is stopped and
    // started again for the new count. With an empty list it stays stopped.
    stopAnimating();
    m_animationImages = std::move(images);
    if (wasAnimating)
        startAnimating();
}

void ImageView::setAnimationDuration(double seconds)
{
    m_animationDuration = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
}

double ImageView::frameInterval() const
{
    size_t count = m_animationImages.size();
    if (count == 0)
        return 1.0 / 30;
    // Ten images in 0.5 s give 0.05 s each. Sixty in 0.5 s would give about 0.008 s, which is
    // raised to 1/60 s, so that pass takes a full second.
    double interval = m_animationDuration > 0 ? m_animationDuration / double(count) : 1.0 / 30;
    // Faster than the screen shows nothing more; it only costs wake-ups.
    return std::max(interval, 1.0 / 60);
}

void ImageView::startAnimating()
{
    if (m_animationImages.empty() || m_animating)
        return;
    m_animating = true;
    m_frameIndex = 0;
    m_framesShown = 1;
    updateFlipping();
    setNeedsDisplay();
}

void ImageView::stopAnimating()
{
    if (!m_animating)
        return;
    // Cleared before updateFlipping(), which reads it to decide that the timer must go.
    m_animating = false;
    updateFlipping();
    m_frameIndex = 0;
    setNeedsDisplay();
}

void ImageView::didMoveToWindow()
{
    View::didMoveToWindow();
    updateFlipping();
}

void ImageView::updateFlipping()
{
    // An endless animation left running on a screen that went away would otherwise wake
    // the game at every frame of it for nothing to see.
    const bool flipping = m_animating && (window() || m_animationRepeatCount > 0);
    // A timer already running is kept, so window changes do not disturb its beat. Pausing leaves
    // m_frameIndex alone, and the animation goes on from the same frame.
    if (flipping && !m_timer) {
        m_timer = RunLoop::main().scheduleRepeating(frameInterval(), *this, &ImageView::showNextFrame);
    } else if (!flipping && m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void ImageView::showNextFrame()
{
    size_t count = m_animationImages.size();
    if (count == 0) {
        stopAnimating();
        return;
    }
    // The first image counts as shown from the start. Three images repeated twice advance on five
    // ticks, and the sixth finds 6 >= 6 and stops. The 64-bit product cannot overflow for long
    // lists.
    if (m_animationRepeatCount > 0 && m_framesShown >= int64_t(count) * m_animationRepeatCount) {
        stopAnimating();
        return;
    }
    m_frameIndex = (m_frameIndex + 1) % count;
    ++m_framesShown;
    setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const
{
    Ref<Image> image = displayedImage();
    return image ? image->size() : Size {};
}

void ImageView::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    Ref<Image> image = displayedImage();
    if (!context || !image)
        return;
    Rect b = bounds();
    context->saveGState();
    // drawingBounds() is the view's own bounds, or a larger rect when the image may spill over, so
    // this clip cuts the overhang only if the view clips.
    context->clipToRect(drawingBounds());
    context->drawImage(contentRectForMode(contentMode(), image->size(), b), *image);
    context->restoreGState();
}

Rect ImageView::drawingBounds() const
{
    Rect b = bounds();
    Ref<Image> image = displayedImage();
    if (clipsToBounds() || !image)
        return b;
    Rect content = contentRectForMode(contentMode(), image->size(), b);
    if (content.minX() >= b.minX() && content.minY() >= b.minY() && content.maxX() <= b.maxX()
        && content.maxY() <= b.maxY())
        return b;
    // On whole points, so that the backing's pixels stay on the screen's.
    float x0 = std::min(b.minX(), content.minX()), y0 = std::min(b.minY(), content.minY());
    // The union of view and image: for bounds from 0 to 20 and content from -5 to 25, x0 is -5 and
    // the width 30.
    float x1 = std::max(b.maxX(), content.maxX()), y1 = std::max(b.maxY(), content.maxY());
    return Rect::make(x0, y0, x1 - x0, y1 - y0).integral();
}

} // namespace platform
