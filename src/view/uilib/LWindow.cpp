/*
 * Shows a glow under each tracked finger, runs a window's idle timer and makes a view hop for
 * attention. The window keeps one touch image per tracked finger in a list: a begun touch adds
 * one, a moved touch shifts it, an ended touch fades it and drops it from the list. Touch images
 * hold their touch weakly and are matched to it by address. The idle timer is replaced on each
 * event that passes through the window. The bounce keeps no state here: stopping it reads the
 * resting point back from the animation's own path.
 */
#include "view/uilib/LWindow.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Images.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/ViewAnimation.h"

#include <cmath>

using platform::Point;
using platform::Rect;

namespace {

constexpr float kGlowSide = 60;
constexpr float kGlowAlpha = 0.5f;
constexpr double kGlowFadeSeconds = 0.4;

} // namespace

// ---- LTouchImage

LTouchImage::LTouchImage(platform::Touch& touch, platform::View& view)
    : m_touch(touch)
{
    m_imageView = makeRef<platform::ImageView>(platform::Images::imageNamed("FingerGlow.png"));
    m_imageView->setAlpha(kGlowAlpha);
    place(touch, view);
    view.addSubview(*m_imageView);
    view.bringSubviewToFront(*m_imageView);
}

LTouchImage::~LTouchImage()
{
    if (m_imageView)
        m_imageView->removeFromSuperview();
}

// Centres the glow on the finger: a touch at (100, 200) gives the frame (70, 170, 60, 60).
void LTouchImage::place(platform::Touch& touch, platform::View& view)
{
    Point at = touch.locationInView(&view);
    m_imageView->setFrame(Rect::make(at.x - kGlowSide / 2, at.y - kGlowSide / 2, kGlowSide, kGlowSide));
}

void LTouchImage::updateWithNewTouch_inView(platform::Touch& touch, platform::View& view)
{
    m_touch = platform::Weak<platform::Touch>(touch);
    place(touch, view);
}

// The animation step needs only the image view, while the completion captures the touch image
// itself, so a caller may drop its own reference right after this call.
void LTouchImage::fadeOut()
{
    // The completion holds the touch image until the fade has run.
    Ref<LTouchImage> self(*this);
    Ref<platform::ImageView> glow = m_imageView;
    platform::ViewAnimation::animateWithDuration_animations_completion(
        kGlowFadeSeconds, [glow] { glow->setAlpha(0); }, [self](bool) { self->m_imageView->removeFromSuperview(); });
}

// ---- LWindow

QV_DEFINE_CLASS(LWindow, platform::Window, builder)
{
}

LWindow::LWindow() = default;

LWindow::LWindow(const Rect& frame)
    : platform::Window(frame)
{
}

LWindow::~LWindow()
{
    if (m_idleTimer)
        m_idleTimer->invalidate();
}

void LWindow::awakeFromNib()
{
    platform::Window::awakeFromNib();
    setTouchImages({});
    setMultipleTouchEnabled(true);
    setUserInteractionEnabled(true);
    restartIdleTimer();
}

void LWindow::restartIdleTimer()
{
    if (m_idleTimer)
        m_idleTimer->invalidate();
    // The old timer is invalidated before its reference is replaced, so the window has one running
    // countdown at a time.
    m_idleTimer = platform::RunLoop::main().scheduleRepeating(kIdleSeconds, *this, &LWindow::idleTimeoutReached);
}

void LWindow::sendEvent(platform::Event& event)
{
    restartIdleTimer();
    platform::Window::sendEvent(event);
}

void LWindow::windowTouchBegan(platform::Touch& touch)
{
    // Windows made in code start without a list; the flag makes touchImages() hand it out from the
    // first touch on.
    m_hasTouchImages = true;
    m_touchImages.push_back(LTouchImage::initWithTouch_inView(touch, *this));
}

void LWindow::windowTouchMoved(platform::Touch& touch)
{
    for (const Ref<LTouchImage>& image : m_touchImages)
        if (image->touch() == &touch)
            image->updateWithNewTouch_inView(touch, *this);
}

void LWindow::windowTouchEnded(platform::Touch& touch)
{
    bool found = false;
    // Walking from the back keeps the indexes still to visit valid after an erase: removing entry
    // 1 of 3 moves only entry 2, which has already been seen.
    for (size_t i = m_touchImages.size(); i-- > 0;) {
        if (m_touchImages[i]->touch() != &touch)
            continue;
        found = true;
        m_touchImages[i]->fadeOut();
        m_touchImages.erase(m_touchImages.begin() + std::ptrdiff_t(i));
    }
    // Also fails for a touch whose glow removeAllTouches has already dropped.
    QV_ASSERT(found, "LWindow.cpp: Didn't find the touch in the array!");
}

void LWindow::removeAllTouches()
{
    while (!m_touchImages.empty()) {
        m_touchImages.back()->fadeOut();
        m_touchImages.pop_back();
    }
}

// ---- the attention bounce

namespace UIView {

void startBounceAnimation(platform::View& view)
{
    platform::Layer& layer = view.layer();
    const Point rest = layer.position();
    const Point up { rest.x, rest.y - 14 };
    auto path = platform::Path::path();
    path->moveToPoint(rest);
    // With the starting point this makes eight points, one for each key time below. The last two
    // are both the resting point, which gives the pause.
    for (Point p : { up, rest, up, rest, up, rest, rest })
        path->addLineToPoint(p);
    auto bounce = platform::KeyframeAnimation::animationWithKeyPath("position");
    bounce->setPath(path);
    bounce->setDuration(6.0);
    // Fractions of the 6 seconds: 0, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 and 6 s. The first rise takes
    // 0.2 s, each later rise or fall 0.1 s.
    bounce->setKeyTimes({ 0, 1.0f / 30, 0.05f, 1.0f / 15, 1.0f / 12, 0.1f, 7.0f / 60, 1.0f });
    bounce->setTimingFunction(platform::TimingFunction::linear());
    bounce->setCalculationMode(platform::KeyframeAnimation::CalculationMode::Linear);
    bounce->setRepeatCount(INFINITY);
    layer.addAnimation_forKey(*bounce, kBounceAnimationKey);
}

void stopBouncAnimation(platform::View& view)
{
    platform::Layer& layer = view.layer();
    auto* bounce = dynamic_cast<platform::KeyframeAnimation*>(layer.animationForKey(kBounceAnimationKey));
    if (!bounce)
        return;
    // The path ends at the resting point, so its current point is where the view stood when the
    // bounce began. An empty path leaves the position alone, but the animation is still removed.
    if (platform::Path* path = bounce->path(); path && !path->elements().empty())
        layer.setPosition(path->currentPoint());
    layer.removeAnimationForKey(kBounceAnimationKey);
}

} // namespace UIView
