#pragma once

// The frames' keyed animations: one run described by a context (kind, delay, duration,
// source and destination scale, alpha and translation), handed to
// LFrame::animateWithContext. Kinds: 1 eased move/scale/fade, 2 bounce, 3 shake, 4 pop,
// hold and return, 5 linear move/scale/fade; any other kind animates nothing. At the end
// the frame tells the context's delegate (finished runs only) and its stop target, and
// keeps the end state. −1 in a scale or alpha means the frame's resting value, −2 the
// layer's current one.
//
// LAnimatedImageFrame is a flip-book frame: its images in turn on a timer.

#include "platform/foundation/Timer.h"
#include "view/uilib/LFrame.h"

#include <functional>
#include <string>
#include <vector>

class LFrameAnimationDelegate : public platform::Object {
public:
    virtual void animationPhaseDidStop_atPhase_withUserInfo(
        LFrame& frame, int32_t phase, const Ref<platform::Object>& userInfo)
        = 0;
};

// An operation of the stop target taking (stop user info, finished).
struct LStopAction {
    std::function<void(platform::Object& target, const Ref<platform::Object>& userInfo, bool finished)> call;
    explicit operator bool() const { return bool(call); }
    template <typename C> static LStopAction of(void (C::*method)(const Ref<platform::Object>&, bool))
    {
        return { [method](platform::Object& target, const Ref<platform::Object>& info, bool finished) {
            if (auto* object = dynamic_cast<C*>(&target))
                (object->*method)(info, finished);
        } };
    }
};

class LFrameAnimationContext final : public platform::Object {
public:
    LFrameAnimationContext();
    static Ref<LFrameAnimationContext> context() { return makeRef<LFrameAnimationContext>(); }
    // Copies everything but the key (a new one) and the bounce (30).
    Ref<LFrameAnimationContext> copy() const;

    int32_t type = 0;
    float delay = 0;
    float duration = 0;
    int32_t sourceScale = 0;
    int32_t destScale = 0;
    int32_t sourceAlpha = 0;
    int32_t destAlpha = 0;
    int32_t bounceScale = 30;
    platform::Point sourceTranslation;
    platform::Point destTranslation;
    Ref<platform::Object> stopTarget;
    LStopAction stopAction;
    Ref<platform::Object> stopUserInfo;
    Ref<LFrameAnimationDelegate> animationDelegate;
    int32_t phase = 0;
    std::string uniqueKey;
};

class LAnimatedImageFrame : public LFrame {
    QV_DECLARE_CLASS(LAnimatedImageFrame)
public:
    LAnimatedImageFrame();
    explicit LAnimatedImageFrame(const platform::Rect& frame);
    LAnimatedImageFrame(const platform::Rect& frame, std::vector<Ref<platform::Image>> images, double period);
    ~LAnimatedImageFrame() override;

    std::vector<Ref<platform::Image>> animationImages;
    double period = 0;
    const Ref<platform::Timer>& animationTimer() const { return m_timer; }
    size_t nextImageIndex() const { return m_index; }

    void startAnimating();
    void stopAnimating();
    void animationTimerFired();

protected:
    Ref<LFrame> makeEmptyCopy() const override { return makeRef<LAnimatedImageFrame>(); }

private:
    Ref<platform::Timer> m_timer;
    size_t m_index = 0;
};
