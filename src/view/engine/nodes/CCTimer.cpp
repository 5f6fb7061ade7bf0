/*
 * Counts frame time for one scheduled callback and invokes its selector once the delay or interval
 * has passed. Each update adds dt to m_elapsed, then takes one of two paths: an endless timer with
 * no pending delay just fires and restarts, while the others also count their calls and leave the
 * scheduler when the repeats are spent.
 */
#include "view/engine/nodes/CCTimer.h"

#include "platform/foundation/Format.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/ccMacros.h"

CCTimer::CCTimer(platform::Object* target, SEL_SCHEDULE selector, ccTime interval, uint32_t repeat, ccTime delay)
    : m_target(target)
    , m_runForever(repeat == kCCRepeatForever)
    , m_useDelay(delay > 0)
    , m_repeat(repeat)
    , m_delay(delay)
    , m_interval(interval)
    , m_selector(selector)
{
}

Ref<CCTimer> CCTimer::timerWithTarget_selector(platform::Object* target, SEL_SCHEDULE selector)
{
    return makeRef<CCTimer>(target, selector);
}

Ref<CCTimer> CCTimer::timerWithTarget_selector_interval(
    platform::Object* target, SEL_SCHEDULE selector, ccTime interval)
{
    return makeRef<CCTimer>(target, selector, interval);
}

void CCTimer::update(ccTime dt)
{
    if (m_elapsed == -1) {
        // The first tick only starts the clock: a timer scheduled mid-frame must not count that frame.
        m_elapsed = 0;
        m_nTimesExecuted = 0;
        return;
    }
    m_elapsed += dt;
    if (m_runForever && !m_useDelay) {
        if (m_elapsed >= m_interval) {
            m_selector.invoke(*m_target, m_elapsed);
            m_elapsed = 0;
        }
        return;
    }
    if (m_useDelay) {
        if (m_elapsed >= m_delay) {
            m_selector.invoke(*m_target, m_elapsed);
            // The overshoot carries into the first interval: a delay of 1 reached at 1.25 leaves
            // 0.25, whereas interval calls restart from 0.
            m_elapsed -= m_delay;
            ++m_nTimesExecuted;
            m_useDelay = false;
        }
    } else if (m_elapsed >= m_interval) {
        m_selector.invoke(*m_target, m_elapsed);
        m_elapsed = 0;
        ++m_nTimesExecuted;
    }
    // The first call is not a repeat, so a repeat count of 2 gives three calls.
    if (m_nTimesExecuted > m_repeat) {
        if (m_scheduler)
            m_scheduler->unscheduleSelector_forTarget(m_selector, m_target);
    }
}

std::string CCTimer::description() const
{
    return platform::stringWithFormat("<%@ = %08X | target:%@ selector:(%s)>", ccClassName(*this), uintptr_t(this),
        m_target ? ccClassName(*m_target) : std::string("(null)"), m_selector.name);
}
