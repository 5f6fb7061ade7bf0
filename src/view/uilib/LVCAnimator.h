#pragma once

// Transition animators: small objects that animate the change from one controller's
// view to another's inside a parent view and report the animation's start and stop to
// a target, with an info dictionary (the user info's entries, then the to, from and
// parent view and the transition id under the public keys below). The platform
// animation keeps its delegate proxy and the proxy the animator, so nobody else has
// to hold an animator while it runs.
//
//   Ref<LVCAnimator> push = LViewController::pushAnimatorWithDirection_duration(kLVCTransitionFromRight, 0.3f);
//   push->setTo(next); push->setFrom(current); push->setParentView(port);
//   push->setTarget(stack, {}, LVCAnimatorSelector::of("transitionStarted", &Stack::transitionStarted), ...);
//   push->animate();

#include "view/uilib/LCAAnimationProxy.h"

#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

#include <functional>
#include <stdexcept>
#include <string>

class LViewController;

inline constexpr const char* kLVCAnimatorUserInfoToKey = "LVCAnimatorUserInfoToKey";
inline constexpr const char* kLVCAnimatorUserInfoFromKey = "LVCAnimatorUserInfoFromKey";
inline constexpr const char* kLVCAnimatorUserInfoInViewKey = "LVCAnimatorUserInfoInViewKey";
inline constexpr const char* kLVCAnimatorUserInfoTransitionId = "LVCAnimatorUserInfoTransitionId";

// The side the entering view comes from.
using LVCTransitionDirection = int32_t;
inline constexpr LVCTransitionDirection kLVCTransitionFromRight = 0;
inline constexpr LVCTransitionDirection kLVCTransitionFromLeft = 1;
inline constexpr LVCTransitionDirection kLVCTransitionFromTop = 2;
inline constexpr LVCTransitionDirection kLVCTransitionFromBottom = 3;

// An operation of the target taking the info dictionary; the target answers it when
// it is an object of the operation's class.
struct LVCAnimatorSelector {
    std::string name;
    std::function<bool(platform::Object&)> respondsTo;
    std::function<void(platform::Object&, const platform::Value&)> call;
    explicit operator bool() const { return bool(call); }
    template <typename C> static LVCAnimatorSelector of(std::string name, void (C::*method)(const platform::Value&))
    {
        return { std::move(name), [](platform::Object& target) { return dynamic_cast<C*>(&target) != nullptr; },
            [method](
                platform::Object& target, const platform::Value& info) { (dynamic_cast<C&>(target).*method)(info); } };
    }
};

// A set-up the animator cannot run: the exception's name ("LVCAnimatorNoParentViewException",
// "LVCAnimatorInvalidDelegateException", "LVCAnimatorInternalConsistencyException") and its reason.
class LVCAnimatorException : public std::runtime_error {
public:
    LVCAnimatorException(std::string name, const std::string& reason)
        : std::runtime_error(reason)
        , m_name(std::move(name))
    {
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

class LVCAnimator : public platform::Object {
public:
    LVCAnimator();
    LVCAnimator(Ref<platform::Object> target, LVCAnimatorSelector willStart, LVCAnimatorSelector start,
        LVCAnimatorSelector stop, platform::Value userInfo);
    ~LVCAnimator() override;

    // Locked once lockAttributes is set (an assertion).
    LViewController* to() const { return m_to.get(); }
    void setTo(LViewController* to);
    LViewController* from() const { return m_from.get(); }
    void setFrom(LViewController* from);
    platform::View* parentView() const { return m_parentView.get(); }
    void setParentView(platform::View* view);
    platform::Object* target() const { return m_target.get(); }
    // Also clears the three operations.
    void setTarget(platform::Object* target);
    void setWillStartSelector(LVCAnimatorSelector selector);
    void setStartSelector(LVCAnimatorSelector selector);
    void setStopSelector(LVCAnimatorSelector selector);
    const platform::Value& userInfo() const { return m_userInfo; }
    void setUserInfo(platform::Value info);

    float duration() const { return m_duration; }
    void setDuration(float seconds) { m_duration = seconds; }
    int32_t transitionId() const { return m_transitionId; }
    void setTransitionId(int32_t id) { m_transitionId = id; }
    bool resizesViews() const { return m_resizesViews; }
    void setResizesViews(bool resizes) { m_resizesViews = resizes; }
    bool exceptionOnInconsistency() const { return m_exceptionOnInconsistency; }
    void setExceptionOnInconsistency(bool on) { m_exceptionOnInconsistency = on; }
    bool lockAttributes() const { return m_lockAttributes; }
    void setLockAttributes(bool lock) { m_lockAttributes = lock; }
    bool didStart() const { return m_didStart; }
    bool didStop() const { return m_didStop; }

    // The info dictionary, built on first use.
    const platform::Value& animationInfo();
    void buildUserInfo();
    void invalidateUserInfo() { m_animationInfo = {}; }

    // Runs the animation (main thread only).
    void animate();
    void animateMainThread();
    // Throws LVCAnimatorException for a set-up that cannot run.
    void validateAnimation();

    void notifyAnimationWillStart();
    void notifyAnimationStarted();
    void notifyAnimationStopped();

    // The platform animation's delegate proxy calls these.
    virtual void animationStarted_userInfo(platform::Animation& animation, const LAnimationUserInfo& info);
    virtual void animationFinished_finished_userInfo(
        platform::Animation& animation, bool finished, const LAnimationUserInfo& info);

protected:
    virtual void performAnimation() = 0;
    // A delegate proxy that reports this animator's start and stop.
    Ref<platform::AnimationDelegate> proxy();
    void addTransition(
        platform::TransitionType type, platform::TransitionSubtype subtype, const std::string& key, bool removeFirst);

private:
    void assertUnlocked() const;

    Ref<LViewController> m_to;
    Ref<LViewController> m_from;
    Ref<platform::View> m_parentView;
    Ref<platform::Object> m_target;
    LVCAnimatorSelector m_willStart;
    LVCAnimatorSelector m_start;
    LVCAnimatorSelector m_stop;
    platform::Value m_userInfo;
    platform::Value m_animationInfo;
    float m_duration = 0;
    int32_t m_transitionId = 0;
    bool m_resizesViews = true;
    bool m_exceptionOnInconsistency = true;
    bool m_lockAttributes = false;
    bool m_didStart = false;
    bool m_didStop = false;
};

class LVCFadeAnimator final : public LVCAnimator {
protected:
    void performAnimation() override;
};

class LVCPushAnimator final : public LVCAnimator {
public:
    LVCTransitionDirection pushDirection() const { return m_direction; }
    void setPushDirection(LVCTransitionDirection direction) { m_direction = direction; }

protected:
    void performAnimation() override;

private:
    LVCTransitionDirection m_direction = kLVCTransitionFromRight;
};

class LVCRevealAnimator final : public LVCAnimator {
public:
    LVCTransitionDirection revealDirection() const { return m_direction; }
    void setRevealDirection(LVCTransitionDirection direction) { m_direction = direction; }

protected:
    void performAnimation() override;

private:
    LVCTransitionDirection m_direction = kLVCTransitionFromRight;
};

// The entering view falls from one parent height above its place and bounces to rest.
class LVCDropInAnimator final : public LVCAnimator {
public:
    // The "position.y" key values for a rest position and a parent height.
    static std::vector<float> dropPositions(float rest, float parentHeight);
    void animationFinished_finished_userInfo(
        platform::Animation& animation, bool finished, const LAnimationUserInfo& info) override;

protected:
    void performAnimation() override;
};
