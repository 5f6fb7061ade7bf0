#pragma once

// A delegate that forwards an animation's start and stop to operations of a target,
// with user info. An operation is a member function of some class; the target "answers"
// it when it is an object of that class. The proxy keeps its target and user info until
// the stop, so the target needs no other owner while its animation runs.

#include "platform/ui/Animation.h"

#include <functional>
#include <map>
#include <string>

using LAnimationUserInfo = std::map<std::string, Ref<platform::Object>>;

// An operation taking (animation, user info) at the start.
struct LStartSelector {
    std::function<bool(platform::Object&)> respondsTo;
    std::function<void(platform::Object&, platform::Animation&, const LAnimationUserInfo&)> call;
    explicit operator bool() const { return bool(call); }
    template <typename C> static LStartSelector of(void (C::*method)(platform::Animation&, const LAnimationUserInfo&))
    {
        return { [](platform::Object& target) { return dynamic_cast<C*>(&target) != nullptr; },
            [method](platform::Object& target, platform::Animation& animation, const LAnimationUserInfo& info) {
                (dynamic_cast<C&>(target).*method)(animation, info);
            } };
    }
};

// An operation taking (animation, finished, user info) at the stop.
struct LStopSelector {
    std::function<bool(platform::Object&)> respondsTo;
    std::function<void(platform::Object&, platform::Animation&, bool, const LAnimationUserInfo&)> call;
    explicit operator bool() const { return bool(call); }
    template <typename C>
    static LStopSelector of(void (C::*method)(platform::Animation&, bool, const LAnimationUserInfo&))
    {
        return { [](platform::Object& target) { return dynamic_cast<C*>(&target) != nullptr; },
            [method](platform::Object& target, platform::Animation& animation, bool finished,
                const LAnimationUserInfo& info) { (dynamic_cast<C&>(target).*method)(animation, finished, info); } };
    }
};

class LCAAnimationProxy final : public platform::AnimationDelegate {
public:
    // Without a target or without any operation: the assertion "InvalidTargetException:
    // Target does not respond to selector(s)" (a programming error); such a proxy calls nobody.
    static Ref<LCAAnimationProxy> proxyWithTarget_startSelector_stopSelector_userInfo(
        Ref<platform::Object> target, LStartSelector start, LStopSelector stop, LAnimationUserInfo userInfo);
    LCAAnimationProxy(Ref<platform::Object> target, LStartSelector start, LStopSelector stop, LAnimationUserInfo info);
    ~LCAAnimationProxy() override;

    void animationDidStart(platform::Animation& animation) override;
    void animationDidStop_finished(platform::Animation& animation, bool finished) override;

    const Ref<platform::Object>& target() const { return m_target; }
    const LAnimationUserInfo& userInfo() const { return m_userInfo; }
    bool didStart() const { return m_didStart; }
    bool didStop() const { return m_didStop; }

private:
    Ref<platform::Object> m_target;
    LStartSelector m_start;
    LStopSelector m_stop;
    LAnimationUserInfo m_userInfo;
    bool m_didStart = false;
    bool m_didStop = false;
};

// The platform animation's extension: such a proxy, to be set as an animation's delegate.
Ref<platform::AnimationDelegate> delegateWithTarget_startSelector_stopSelector_userInfo(
    Ref<platform::Object> target, LStartSelector start, LStopSelector stop, LAnimationUserInfo userInfo);
