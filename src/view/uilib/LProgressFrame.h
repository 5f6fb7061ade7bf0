#pragma once

// Progress, pill, timer and gradient widgets on the style-drawn frame:
// - LProgressFrame: a bar whose value may pass 1 (each whole number a filled level),
//   with a tick layer and a fill animation that goes level by level and tells a delegate;
// - LPillFrame: a frame carrying a small black pill with white text near its corner;
// - LTimerFrame: a countdown with a clock wedge or a bar and a "mm:ss" label, redrawn
//   only when the shown second changes;
// - LGradientWell: a vertical three-colour well with darkened side edges.

#include "platform/foundation/Timer.h"
#include "view/uilib/LFrame.h"

#include <sys/time.h>

class LProgressFrame;

class LProgressFrameDelegate : public platform::Object {
public:
    virtual void progressBarDidFill_withUserInfo(LProgressFrame&, platform::Object*) { }
    virtual void progressBarAnimationFinished_withUserInfo(LProgressFrame&, platform::Object*) { }
};

class LProgressTopFrame : public LFrame {
    QV_DECLARE_CLASS(LProgressTopFrame)
public:
    using LFrame::LFrame;
    int32_t tickSubdivision = 0;
    float tickHeight = 0;
    std::optional<platform::Color> tickColor;
    void drawWithContext(platform::GraphicsContext& context) override;
    // The x of each tick (tests and probes).
    std::vector<float> tickPositions() const;
};

class LProgressFrame : public LFrame {
    QV_DECLARE_CLASS(LProgressFrame)
public:
    LProgressFrame();
    explicit LProgressFrame(const platform::Rect& frame);
    ~LProgressFrame() override;
    void initCommon();

    // Only while the bar has no subviews: 0 draws its own fill, 1 scales a child fill frame.
    void setupAsType(int32_t type);
    int32_t type() const { return m_type; }
    float progress() const { return m_progress; }
    // Lays out and stores; asks for no redraw.
    void setProgress(float progress);
    void animateToProgress_withUserInfo(float target, platform::Object* userInfo);
    void animationDidStop_finished(platform::Animation& animation, bool finished);
    // Redraws the bar and its tick layer.
    void setNeedsDisplay() override;
    bool isAnimating() const { return m_animating; }

    float progressFillRate = 1.8f;
    std::optional<platform::Color> progressColor;
    std::optional<platform::Color> progressTopColor;
    std::optional<platform::Color> progressBottomColor;
    float progressGradientStart = 0;
    float progressGradientEnd = 0;
    const Ref<LProgressTopFrame>& topFrame() const { return m_topFrame; }
    const Ref<LFrame>& fillFrame() const { return m_fillFrame; }
    platform::Weak<LProgressFrameDelegate> delegate;

    void drawWithContext(platform::GraphicsContext& context) override;

private:
    void startLeg();

    int32_t m_type = 0;
    float m_progress = 0;
    Ref<LProgressTopFrame> m_topFrame;
    Ref<LFrame> m_fillFrame;
    bool m_animating = false;
    float m_desired = 0;
    bool m_levelHit = false;
    platform::Weak<platform::Object> m_userInfo;
};

class LPillFrame : public LFrame {
    QV_DECLARE_CLASS(LPillFrame)
public:
    LPillFrame();
    explicit LPillFrame(const platform::Rect& frame);
    ~LPillFrame() override;
    const Ref<LFrame>& pillFrame() const { return m_pill; }
    void setPillFrame(Ref<LFrame> pill) { m_pill = std::move(pill); }
    // Centre at (height − inset, width − inset): the lower right corner of a square frame.
    void alignPillLowerRight();

private:
    void makePill();
    Ref<LFrame> m_pill;
};

class LTimerFrame;

class LTimerFrameDelegate : public platform::Object {
public:
    virtual void tickCallback_withTimeLeft(LTimerFrame& frame, double timeLeft) = 0;
};

class LTimerFrame : public LFrame {
    QV_DECLARE_CLASS(LTimerFrame)
public:
    LTimerFrame();
    explicit LTimerFrame(const platform::Rect& frame);
    ~LTimerFrame() override;

    double totalTime = 0;
    double timeLeft() const { return m_timeLeft; }
    void setTimeLeft(double seconds); // stores and redraws
    int32_t revealType = 0;
    bool hideTimeLabel = false;
    int32_t timerHorizontalShift = 0;
    int32_t timerVerticalShift = 0;
    std::optional<platform::Color> timerColor;
    std::optional<platform::Color> timerBackgroundColor;
    double tickInterval = 0;
    platform::Weak<LTimerFrameDelegate> delegate;

    int32_t secondsLeft() const;
    // "mm:ss" of the shown seconds.
    std::string timeText() const;
    void startTimer();
    void stopTimer();
    void handleTimer();
    bool isCounting() const { return m_timer != nullptr; }

    void drawWithContext(platform::GraphicsContext& context) override;

private:
    double m_timeLeft = 0;
    Ref<platform::Timer> m_timer;
    timeval m_lastStamp {};
};

class LGradientWell : public platform::View {
    QV_DECLARE_CLASS(LGradientWell)
public:
    LGradientWell();
    explicit LGradientWell(const platform::Rect& frame);

    const platform::Color& topColor() const { return m_top; }
    const platform::Color& middleColor() const { return m_middle; }
    const platform::Color& bottomColor() const { return m_bottom; }
    // Each change redraws and drops the cached main gradient.
    void setTopColor(const platform::Color& color);
    void setMiddleColor(const platform::Color& color);
    void setBottomColor(const platform::Color& color);
    static const std::vector<std::string>& allProperties();
    static const std::vector<std::string>& propertiesThatRequireRedisplay();
    static const std::vector<std::string>& propertiesThatInvalideMainGradient();

    void drawRect(const platform::Rect& rect) override;
    Ref<platform::Gradient> createMainGradient();
    void invalidateMainGradient() { m_mainGradient = nullptr; }
    Ref<platform::Gradient> createShadowGradient();
    void invalidateShadowGradient() { m_shadowGradient = nullptr; }

private:
    void propertyChanged(const std::string& name);
    platform::Color m_top;
    platform::Color m_middle;
    platform::Color m_bottom;
    Ref<platform::Gradient> m_mainGradient;
    Ref<platform::Gradient> m_shadowGradient;
};
