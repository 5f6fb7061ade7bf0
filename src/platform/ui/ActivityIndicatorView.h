#pragma once

// A spinner: twelve spokes of fading alpha that turn one step every 1/12 s on the
// platform clock while animating. Hidden when stopped unless told otherwise.

#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorViewStyle : int32_t { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
    QV_DECLARE_CLASS(ActivityIndicatorView)
public:
    ActivityIndicatorView();
    explicit ActivityIndicatorView(const Rect& frame);
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
    int32_t styleValue() const { return int32_t(m_style); }
    void setStyleValue(int32_t style);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    int32_t spokeStep() const { return m_step; }

    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    void setHidden(bool hidden) override;
    void didMoveToWindow() override;

private:
    void turn();
    // The spokes turn only where they can be seen: animating, in a window and not hidden.
    void updateTurning();
    bool showsInWindow() const;

    ActivityIndicatorViewStyle m_style = ActivityIndicatorViewStyle::White;
    bool m_hidesWhenStopped = true;
    Ref<Timer> m_timer;
    bool m_animating = false;
    int32_t m_step = 0;
};

} // namespace platform
