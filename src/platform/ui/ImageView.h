#pragma once

// A view that shows an image placed by its content mode, or cycles through a list
// of images (a flip-book) on the platform clock: each image shows for
// animationDuration / count seconds, the whole list repeatCount times (0: until
// stopped). When the cycles run out the view shows its own image again.

#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <vector>

namespace platform {

class ImageView : public View {
    QV_DECLARE_CLASS(ImageView)
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(Ref<Image> image);
    ~ImageView() override;

    const Ref<Image>& image() const { return m_image; }
    void setImage(Ref<Image> image);
    const Ref<Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(Ref<Image> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The image drawn now: a frame of the animation, the highlighted image or the image.
    Ref<Image> displayedImage() const;

    // Frame animation
    const std::vector<Ref<Image>>& animationImages() const { return m_animationImages; }
    void setAnimationImages(std::vector<Ref<Image>> images);
    // Seconds for one pass through the images; 0 means 1/30 s an image.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds);
    int32_t animationRepeatCount() const { return m_animationRepeatCount; }
    void setAnimationRepeatCount(int32_t count) { m_animationRepeatCount = std::max(count, 0); }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    size_t animationFrameIndex() const { return m_frameIndex; }

    // The image's size in points; none when there is no image.
    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    // Not clipping, an image larger than the view (centred, say) shows past its edges.
    Rect drawingBounds() const override;

    void didMoveToWindow() override;

private:
    void showNextFrame();
    double frameInterval() const;
    // An endless animation flips its frames only while the view is in a window; one with
    // a number of repeats runs on its clock wherever it is, so that it ends on time.
    void updateFlipping();

    Ref<Image> m_image;
    Ref<Image> m_highlightedImage;
    bool m_highlighted = false;
    std::vector<Ref<Image>> m_animationImages;
    double m_animationDuration = 0;
    int32_t m_animationRepeatCount = 0;
    Ref<Timer> m_timer;
    bool m_animating = false;
    size_t m_frameIndex = 0;
    int64_t m_framesShown = 0;
};

} // namespace platform
