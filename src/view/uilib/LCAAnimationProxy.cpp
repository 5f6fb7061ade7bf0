#include "view/uilib/LCAAnimationProxy.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"

Ref<LCAAnimationProxy> LCAAnimationProxy::proxyWithTarget_startSelector_stopSelector_userInfo(
    Ref<platform::Object> target, LStartSelector start, LStopSelector stop, LAnimationUserInfo userInfo)
{
    return makeRef<LCAAnimationProxy>(std::move(target), std::move(start), std::move(stop), std::move(userInfo));
}

LCAAnimationProxy::LCAAnimationProxy(
    Ref<platform::Object> target, LStartSelector start, LStopSelector stop, LAnimationUserInfo info)
{
    QV_ASSERT(target && (start || stop), "InvalidTargetException: Target does not respond to selector(s)");
    bool answers = (start && start.respondsTo(*target)) || (stop && stop.respondsTo(*target));
    if (!answers)
        return; // keeps nothing and calls nobody
    m_target = std::move(target);
    m_start = std::move(start);
    m_stop = std::move(stop);
    m_userInfo = std::move(info);
}

LCAAnimationProxy::~LCAAnimationProxy()
{
    // A start without its stop (or the other way round) is the animation system's bug; it
    // is reported rather than thrown from a destructor.
    if (m_didStart != m_didStop)
        platform::log(platform::LogLevel::Error, LogGroup::UI,
            platform::stringWithFormat(
                "LCAAnimationProxy: animationDidStart %d != animationDidStop %d", int(m_didStart), int(m_didStop)));
}

void LCAAnimationProxy::animationDidStart(platform::Animation& animation)
{
    m_didStart = true;
    if (m_target && m_start && m_start.respondsTo(*m_target))
        m_start.call(*m_target, animation, m_userInfo);
}

void LCAAnimationProxy::animationDidStop_finished(platform::Animation& animation, bool finished)
{
    m_didStop = true;
    // Let go before calling, so what the call starts cannot see a stale target; the call
    // keeps both alive while it runs.
    Ref<platform::Object> target = std::move(m_target);
    LAnimationUserInfo info = std::move(m_userInfo);
    m_target = nullptr;
    m_userInfo.clear();
    if (target && m_stop && m_stop.respondsTo(*target))
        m_stop.call(*target, animation, finished, info);
}

Ref<platform::AnimationDelegate> delegateWithTarget_startSelector_stopSelector_userInfo(
    Ref<platform::Object> target, LStartSelector start, LStopSelector stop, LAnimationUserInfo userInfo)
{
    return LCAAnimationProxy::proxyWithTarget_startSelector_stopSelector_userInfo(
        std::move(target), std::move(start), std::move(stop), std::move(userInfo));
}
