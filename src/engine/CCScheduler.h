#pragma once

// The engine's one source of timed calls. Each frame `tick(dt)` calls the
// per-frame updates (priority < 0, then 0, then > 0; lower first; equal
// priorities in order of registration) and then every target's custom timers.
// Any call made by a tick may schedule or unschedule anything, itself included:
// update entries removed during a tick are only marked and freed after the walk,
// a timer removed during its own call is kept alive until the call returns, and
// a target's timers record emptied during its turn is freed after the turn.
//
// Targets are identified by address; the scheduler holds a reference to every
// target that has timers or an update registration.

#include "engine/CCSelector.h"
#include "engine/ccTypes.h"

#include <cstdint>
#include <unordered_map>

struct ccArray;
class CCTimer;

class CCScheduler : public platform::Object {
public:
    using Object = platform::Object;

    // The shared scheduler, created on first use.
    static CCScheduler* sharedScheduler();
    // Drops the shared scheduler (everything scheduled goes with it).
    static void purgeSharedScheduler();
    CCScheduler(); // asserts that no shared scheduler exists
    ~CCScheduler() override;

    // One frame
    void tick(ccTime dt);
    float timeScale() const { return m_timeScale; }
    void setTimeScale(float scale) { m_timeScale = scale; }

    // Custom timers
    void scheduleSelector_forTarget_interval_paused(
        SEL_SCHEDULE selector, Object* target, ccTime interval, bool paused);
    void scheduleSelector_forTarget_interval_paused_repeat_delay(
        SEL_SCHEDULE selector, Object* target, ccTime interval, bool paused, uint32_t repeat, ccTime delay);
    void unscheduleSelector_forTarget(SEL_SCHEDULE selector, Object* target);

    // Per-frame updates: calls `target->update(dt)` every tick.
    template <typename T> void scheduleUpdateForTarget_priority_paused(T* target, int32_t priority, bool paused)
    {
        scheduleUpdateForTarget_selector_priority_paused(target, SEL_SCHEDULE(&T::update, "update:"), priority, paused);
    }
    void scheduleUpdateForTarget_selector_priority_paused(
        Object* target, SEL_SCHEDULE update, int32_t priority, bool paused);
    void unscheduleUpdateForTarget(const Object* target);

    // Removal and pausing by target
    void unscheduleAllSelectorsForTarget(Object* target);
    void unscheduleAllSelectors();
    void pauseTarget(Object* target);
    void resumeTarget(Object* target);
    // The paused flag of the target's timers (false when it has none).
    bool isTargetPaused(Object* target) const;

private:
    struct ListEntry;
    struct HashUpdateEntry;
    struct HashSelectorEntry;

    void priorityIn_target_priority_paused(
        ListEntry** list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused);
    void appendIn_target_paused(ListEntry** list, Object* target, SEL_SCHEDULE update, bool paused);
    ListEntry* makeEntry(ListEntry** list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused);
    void removeUpdateFromHash(ListEntry* entry);
    void removeHashElement(HashSelectorEntry* element);
    void removeTimersOf(HashSelectorEntry* element);
    void callUpdates(ListEntry* list, ccTime dt);
    void callTimers(ccTime dt);
    void sweepMarkedUpdates(ListEntry* list);

    float m_timeScale = 1.0f;
    ListEntry* updatesNeg = nullptr;
    ListEntry* updates0 = nullptr;
    ListEntry* updatesPos = nullptr;
    std::unordered_map<const Object*, HashUpdateEntry*> hashForUpdates;
    std::unordered_map<const Object*, HashSelectorEntry*> hashForSelectors;
    // Timers records in order of addition (the map above only finds them).
    HashSelectorEntry* selectorsHead = nullptr;
    HashSelectorEntry* selectorsTail = nullptr;
    HashSelectorEntry* currentTarget = nullptr;
    bool currentTargetSalvaged = false;
    bool updateHashLocked = false;
};
