#pragma once

// One custom timer of a scheduler target: calls the target's selector with the
// time accumulated since the last call, at its interval, optionally after a
// delay and for a limited number of repeats. It holds no reference to its
// target (the scheduler's record for the target does).

#include "view/engine/nodes/CCSelector.h"
#include "view/engine/support/ccTypes.h"

#include <cstdint>
#include <string>

class CCScheduler;

// Repeat count meaning "without end".
inline constexpr uint32_t kCCRepeatForever = 0xFFFFFFFE;

class CCTimer : public platform::Object {
public:
    // Creation (interval 0 means every tick)
    CCTimer(platform::Object* target, SEL_SCHEDULE selector, ccTime interval = 0, uint32_t repeat = kCCRepeatForever,
        ccTime delay = 0);
    static Ref<CCTimer> timerWithTarget_selector(platform::Object* target, SEL_SCHEDULE selector);
    static Ref<CCTimer> timerWithTarget_selector_interval(
        platform::Object* target, SEL_SCHEDULE selector, ccTime interval);

    // One tick of the timer; may unschedule itself from the shared scheduler when its repeats are spent.
    void update(ccTime dt);

    ccTime interval() const { return m_interval; }
    void setInterval(ccTime interval) { m_interval = interval; }
    platform::Object* target() const { return m_target; }
    SEL_SCHEDULE selector() const { return m_selector; }
    uint32_t repeat() const { return m_repeat; }
    ccTime delay() const { return m_delay; }
    std::string description() const override;

private:
    friend class CCScheduler;

    // The scheduler holding the timer, while it does (it clears this on removal,
    // so a timer that was replaced during its own call never removes its successor).
    CCScheduler* m_scheduler = nullptr;
    platform::Object* m_target;
    ccTime m_elapsed = -1; // -1: has not seen a tick yet
    bool m_runForever;
    bool m_useDelay;
    uint32_t m_nTimesExecuted = 0;
    uint32_t m_repeat;
    ccTime m_delay;
    ccTime m_interval;
    SEL_SCHEDULE m_selector;
};
