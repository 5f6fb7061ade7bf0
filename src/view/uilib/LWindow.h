#pragma once

// A window that restarts a 40-second idle timer on every event (its hook runs after 40
// quiet seconds, and again every 40 while the quiet lasts), and can show a glowing spot
// under each finger: its owner calls windowTouchBegan / Moved / Ended with each touch;
// the window's own event handling calls none of them. Also the attention bounce of any
// view: three hops of 14 points in 0.7 s, then rest until 6 s, repeated until stopped.

#include "platform/foundation/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <vector>

// The glow ("FingerGlow.png", 60 by 60 points at alpha 0.5) following one touch.
class LTouchImage final : public platform::Object {
public:
    LTouchImage(platform::Touch& touch, platform::View& view);
    ~LTouchImage() override;
    static Ref<LTouchImage> initWithTouch_inView(platform::Touch& touch, platform::View& view)
    {
        return makeRef<LTouchImage>(touch, view);
    }
    void updateWithNewTouch_inView(platform::Touch& touch, platform::View& view);
    // Fades the glow out over 0.4 s; the touch image keeps itself alive until then and
    // takes its glow off the screen when it goes.
    void fadeOut();

    platform::Touch* touch() const { return m_touch.lock().get(); }
    void setTouch(platform::Touch* touch) { m_touch = platform::Weak<platform::Touch>(touch); }
    platform::ImageView* imageView() const { return m_imageView.get(); }

private:
    void place(platform::Touch& touch, platform::View& view);

    platform::Weak<platform::Touch> m_touch;
    Ref<platform::ImageView> m_imageView;
};

class LWindow : public platform::Window {
    QV_DECLARE_CLASS(LWindow)
public:
    static constexpr double kIdleSeconds = 40.0;

    // Made in code: no touch image list until one is set; the idle timer starts with the
    // first event.
    LWindow();
    explicit LWindow(const platform::Rect& frame);
    ~LWindow() override;
    // Made from a layout: an empty touch image list, touches on, the idle timer running.
    void awakeFromNib() override;

    void sendEvent(platform::Event& event) override;
    void windowTouchBegan(platform::Touch& touch);
    void windowTouchMoved(platform::Touch& touch);
    // A touch without a glow is a programming error.
    void windowTouchEnded(platform::Touch& touch);
    void removeAllTouches();
    // Runs after 40 seconds without an event; does nothing here.
    virtual void idleTimeoutReached() { }

    std::vector<Ref<LTouchImage>>* touchImages() { return m_hasTouchImages ? &m_touchImages : nullptr; }
    void setTouchImages(std::vector<Ref<LTouchImage>> images)
    {
        m_touchImages = std::move(images);
        m_hasTouchImages = true;
    }
    platform::Timer* idleTimer() const { return m_idleTimer.get(); }

private:
    void restartIdleTimer();

    std::vector<Ref<LTouchImage>> m_touchImages;
    bool m_hasTouchImages = false;
    Ref<platform::Timer> m_idleTimer;
};

namespace UIView {

inline constexpr const char* kBounceAnimationKey = "com.lorvex.bounce";
void startBounceAnimation(platform::View& view);
// Puts the view back at its resting place and stops the bounce; nothing without one.
void stopBouncAnimation(platform::View& view);

} // namespace UIView
