#pragma once

// The engine's one source of timed calls. Each frame `tick(dt)` calls the
// per-frame updates (priority < 0, then 0, then > 0; lower first; equal
// priorities in order of registration) and then every target's custom timers.
// Any call made by a tick may schedule or unschedule anything, itself included:
// update entries removed during a tick are only marked and dropped after the walk,
// a timer removed during its own call is kept alive until the call returns, and
// a target's timers record emptied during its turn is dropped after the turn.
//
// Targets are identified by address; the scheduler holds a reference to every
// target that has timers or an update registration.

#include "view/engine/nodes/CCSelector.h"
#include "view/engine/nodes/CCTimer.h"
#include "view/engine/support/ccTypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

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
    // A target's update registration.
    struct ListEntry {
        std::vector<ListEntry*>* list = nullptr; // the priority band it is in
        SEL_SCHEDULE update;
        Ref<Object> target; // kept alive while registered
        int32_t priority = 0;
        bool paused = false;
        bool markedForDeletion = false;
    };
    // A target's custom timers.
    struct HashSelectorEntry {
        std::vector<Ref<CCTimer>> timers;
        Ref<Object> target; // kept alive while it has a record
        uint32_t timerIndex = 0; // the timer being called during the record's turn
        bool paused = false;
    };
    // One priority band, in calling order; the entries belong to m_hashForUpdates.
    using UpdateList = std::vector<ListEntry*>;

    void priorityIn_target_priority_paused(
        UpdateList& list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused);
    void appendIn_target_paused(UpdateList& list, Object* target, SEL_SCHEDULE update, bool paused);
    ListEntry& makeEntry(UpdateList& list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused);
    void insertEntry(UpdateList& list, std::size_t position, ListEntry& entry);
    void removeUpdateFromHash(ListEntry& entry);
    void removeHashElement(HashSelectorEntry& element);
    void removeTimersOf(HashSelectorEntry& element);
    void callUpdates(UpdateList& list, ccTime dt);
    void callTimers(ccTime dt);
    void sweepMarkedUpdates(UpdateList& list);

    float m_timeScale = 1.0f;
    UpdateList m_updatesNeg;
    UpdateList m_updates0;
    UpdateList m_updatesPos;
    // Node-based maps: the entries keep their addresses while others come and go.
    std::unordered_map<const Object*, ListEntry> m_hashForUpdates;
    std::unordered_map<const Object*, HashSelectorEntry> m_hashForSelectors;
    // Timers records in order of addition (the map above only finds them).
    std::vector<HashSelectorEntry*> m_selectorsOrder;
    // Where the tick's walks stand, so that insertions and removals during a
    // call keep every other entry's turn.
    const UpdateList* m_walkedUpdates = nullptr;
    std::size_t m_updateIndex = 0;
    std::size_t m_selectorsIndex = 0;
    HashSelectorEntry* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    bool m_updateHashLocked = false;
};
