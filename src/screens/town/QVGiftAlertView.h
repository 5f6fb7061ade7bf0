#pragma once

// The town screen's gift alert: a gift button with a red badge counting the friends'
// gifts that can be applied now. It shows only when there are some, the intro tutorial
// is complete and the cool-down since the last applying has passed; it checks every
// second, on every change of the gift tracker and when a tutorial completes. Its button
// opens the received-gifts screen (the town screen wires it). Touches pass through it
// while it is hidden.

#include "base/core/LGameTimerListener.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"

class LFrame;

namespace platform {
class Notification;
}

class QVGiftAlertView : public LInvisibleView, public LGameTimerListener {
    QV_DECLARE_CLASS(QVGiftAlertView)
public:
    QVGiftAlertView();
    explicit QVGiftAlertView(const platform::Rect& frame);
    ~QVGiftAlertView() override;

    // Once, when the town screen's view loads: the button and badge, the listening.
    void oneTimeSetup();
    void refreshAlertView();
    // Gifts were just applied: the alert hides for the cool-down.
    void ranGiftGrant();
    void giftsChanged();
    void handleTutorialComplete(platform::Notification& notification);
    void timerFired(float elapsedSeconds) override;
    // Stops listening (the town screen going away).
    void teardown();

    platform::Button* giftView() const { return m_giftView.get(); }
    LFrame* badgeFrame() const { return m_badgeFrame.get(); }
    double lastGiftGrant() const { return m_lastGiftGrant; }

private:
    Ref<platform::Button> m_giftView;
    Ref<LFrame> m_badgeFrame;
    double m_lastGiftGrant = 0;
    bool m_ranFirstUpdate = false;
    bool m_didOneTimeSetup = false;
    Weak<platform::Object> m_observedTracker;
};
