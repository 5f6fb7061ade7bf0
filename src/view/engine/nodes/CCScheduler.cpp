#include "view/engine/nodes/CCScheduler.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/SharedSlot.h"
#include "view/engine/nodes/CCTimer.h"

#include <algorithm>

using platform::Object;

namespace {

// Never destroyed: a scene still running at exit reaches it on its way out, whatever
// order the other statics go in.
Ref<CCScheduler>& sharedSchedulerSlot()
{
    static platform::SharedSlot<Ref<CCScheduler>> slot;
    return slot.value();
}
// The one scheduler that may exist at a time (shared or not).
CCScheduler*& liveScheduler()
{
    static platform::SharedSlot<CCScheduler*> slot;
    return slot.value();
}

template <typename T> std::size_t schedulerPositionOf(const std::vector<T*>& list, const T* item)
{
    return std::size_t(std::find(list.begin(), list.end(), item) - list.begin());
}

} // namespace

CCScheduler* CCScheduler::sharedScheduler()
{
    if (!sharedSchedulerSlot())
        sharedSchedulerSlot() = makeRef<CCScheduler>();
    return sharedSchedulerSlot().get();
}

void CCScheduler::purgeSharedScheduler()
{
    // Move out first: the destructor's callouts may ask for the shared scheduler.
    Ref<CCScheduler> dropped = std::move(sharedSchedulerSlot());
}

CCScheduler::CCScheduler()
{
    QV_ASSERT(!liveScheduler(), "Attempted to allocate a second instance of a singleton.");
    liveScheduler() = this;
}

CCScheduler::~CCScheduler()
{
    unscheduleAllSelectors();
    if (liveScheduler() == this)
        liveScheduler() = nullptr;
}

void CCScheduler::tick(ccTime dt)
{
    // A callback may purge the shared scheduler; finish this tick on a live one.
    Ref<CCScheduler> protect { *this };
    m_updateHashLocked = true;
    if (m_timeScale != 1.0f)
        dt *= m_timeScale;

    callUpdates(m_updatesNeg, dt);
    callUpdates(m_updates0, dt);
    callUpdates(m_updatesPos, dt);
    callTimers(dt);

    sweepMarkedUpdates(m_updatesNeg);
    sweepMarkedUpdates(m_updates0);
    sweepMarkedUpdates(m_updatesPos);
    m_updateHashLocked = false;
}

void CCScheduler::callUpdates(UpdateList& list, ccTime dt)
{
    // Entries are only marked while the tick runs, never removed; an entry inserted in
    // front of the walk moves m_updateIndex along with the entry being called.
    m_walkedUpdates = &list;
    for (m_updateIndex = 0; m_updateIndex < list.size(); ++m_updateIndex) {
        ListEntry* entry = list[m_updateIndex];
        if (!entry->paused && !entry->markedForDeletion)
            entry->update.invoke(*entry->target, dt);
    }
    m_walkedUpdates = nullptr;
}

void CCScheduler::callTimers(ccTime dt)
{
    // The sizes are read again after every call: callbacks add and remove timers and
    // records, and removals before the walk's position step the position back.
    for (m_selectorsIndex = 0; m_selectorsIndex < m_selectorsOrder.size(); ++m_selectorsIndex) {
        HashSelectorEntry* element = m_selectorsOrder[m_selectorsIndex];
        m_currentTarget = element;
        m_currentTargetSalvaged = false;
        if (!element->paused) {
            for (element->timerIndex = 0; element->timerIndex < element->timers.size(); ++element->timerIndex) {
                // Held here: the timer may be removed during its own call.
                Ref<CCTimer> timer = element->timers[element->timerIndex];
                timer->update(dt);
            }
        }
        m_currentTarget = nullptr;
        if (m_currentTargetSalvaged && element->timers.empty())
            removeHashElement(*element);
    }
}

void CCScheduler::sweepMarkedUpdates(UpdateList& list)
{
    // Re-read at every step: a target dropped here may schedule or unschedule in its destructor.
    for (std::size_t i = 0; i < list.size();) {
        if (list[i]->markedForDeletion)
            removeUpdateFromHash(*list[i]);
        else
            ++i;
    }
}

void CCScheduler::scheduleSelector_forTarget_interval_paused(
    SEL_SCHEDULE selector, Object* target, ccTime interval, bool paused)
{
    scheduleSelector_forTarget_interval_paused_repeat_delay(selector, target, interval, paused, kCCRepeatForever, 0);
}

void CCScheduler::scheduleSelector_forTarget_interval_paused_repeat_delay(
    SEL_SCHEDULE selector, Object* target, ccTime interval, bool paused, uint32_t repeat, ccTime delay)
{
    QV_ASSERT(selector, "Argument selector must be non-nil");
    QV_ASSERT(target, "Argument target must be non-nil");

    auto [found, added] = m_hashForSelectors.try_emplace(target);
    HashSelectorEntry& element = found->second;
    if (added) {
        element.target = Ref<Object>(target);
        element.paused = paused;
        element.timers.reserve(10);
        m_selectorsOrder.push_back(&element);
    } else {
        QV_ASSERT(element.paused == paused,
            "CCScheduler. Trying to schedule a selector with a pause value different than the target");
        for (const Ref<CCTimer>& timer : element.timers) {
            if (timer->selector() == selector) {
                // Already scheduled: only the interval changes.
                timer->setInterval(interval);
                return;
            }
        }
    }

    Ref<CCTimer> timer = makeRef<CCTimer>(target, selector, interval, repeat, delay);
    timer->m_scheduler = this;
    element.timers.push_back(std::move(timer));
}

void CCScheduler::unscheduleSelector_forTarget(SEL_SCHEDULE selector, Object* target)
{
    if (!target && !selector)
        return;
    QV_ASSERT(target, "Target MUST not be nil");
    QV_ASSERT(selector, "Selector MUST not be NULL");

    auto found = m_hashForSelectors.find(target);
    if (found == m_hashForSelectors.end())
        return;
    HashSelectorEntry& element = found->second;
    for (uint32_t i = 0; i < element.timers.size(); ++i) {
        if (!(element.timers[i]->selector() == selector))
            continue;
        element.timers[i]->m_scheduler = nullptr;
        element.timers.erase(element.timers.begin() + i);
        // Step back so the tick's next step lands on the timer that moved into the freed slot.
        if (element.timerIndex >= i)
            --element.timerIndex;
        if (element.timers.empty()) {
            if (m_currentTarget == &element)
                m_currentTargetSalvaged = true;
            else
                removeHashElement(element);
        }
        return;
    }
}

void CCScheduler::removeTimersOf(HashSelectorEntry& element)
{
    // Taken out of the record first: dropping them must not meet a half-cleared array.
    std::vector<Ref<CCTimer>> timers = std::move(element.timers);
    element.timers.clear();
    for (const Ref<CCTimer>& timer : timers)
        timer->m_scheduler = nullptr;
}

void CCScheduler::removeHashElement(HashSelectorEntry& element)
{
    // Never the record in its turn: that one is removed by the tick after its turn.
    removeTimersOf(element);
    std::size_t position = schedulerPositionOf(m_selectorsOrder, &element);
    m_selectorsOrder.erase(m_selectorsOrder.begin() + std::ptrdiff_t(position));
    // Keeps the timer walk on the record that moved into the freed slot (wraps from 0).
    if (m_selectorsIndex >= position)
        --m_selectorsIndex;
    Ref<Object> target = std::move(element.target);
    m_hashForSelectors.erase(target.get());
    // The target goes last, when the scheduler is consistent again.
}

void CCScheduler::scheduleUpdateForTarget_selector_priority_paused(
    Object* target, SEL_SCHEDULE update, int32_t priority, bool paused)
{
    QV_ASSERT(target, "Argument target must be non-nil");
    auto found = m_hashForUpdates.find(target);
    if (found != m_hashForUpdates.end()) {
        // Registered again before a pending removal happened: keep the old entry as it was.
        found->second.markedForDeletion = false;
        return;
    }
    if (priority == 0)
        appendIn_target_paused(m_updates0, target, update, paused);
    else
        priorityIn_target_priority_paused(priority < 0 ? m_updatesNeg : m_updatesPos, target, update, priority, paused);
}

CCScheduler::ListEntry& CCScheduler::makeEntry(
    UpdateList& list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused)
{
    ListEntry& entry = m_hashForUpdates[target];
    entry.list = &list;
    entry.update = update;
    entry.target = Ref<Object>(target);
    entry.priority = priority;
    entry.paused = paused;
    return entry;
}

void CCScheduler::insertEntry(UpdateList& list, std::size_t position, ListEntry& entry)
{
    list.insert(list.begin() + std::ptrdiff_t(position), &entry);
    // Inserted in front of the entry being called: the walk moves along with it.
    if (&list == m_walkedUpdates && position <= m_updateIndex)
        ++m_updateIndex;
}

void CCScheduler::priorityIn_target_priority_paused(
    UpdateList& list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused)
{
    ListEntry& entry = makeEntry(list, target, update, priority, paused);
    auto later
        = std::find_if(list.begin(), list.end(), [&](const ListEntry* other) { return other->priority > priority; });
    insertEntry(list, std::size_t(later - list.begin()), entry);
}

void CCScheduler::appendIn_target_paused(UpdateList& list, Object* target, SEL_SCHEDULE update, bool paused)
{
    insertEntry(list, list.size(), makeEntry(list, target, update, 0, paused));
}

void CCScheduler::unscheduleUpdateForTarget(const Object* target)
{
    if (!target)
        return;
    auto found = m_hashForUpdates.find(target);
    if (found == m_hashForUpdates.end())
        return;
    if (m_updateHashLocked)
        found->second.markedForDeletion = true;
    else
        removeUpdateFromHash(found->second);
}

void CCScheduler::removeUpdateFromHash(ListEntry& entry)
{
    UpdateList& list = *entry.list;
    std::size_t position = schedulerPositionOf(list, &entry);
    list.erase(list.begin() + std::ptrdiff_t(position));
    if (&list == m_walkedUpdates && position <= m_updateIndex)
        --m_updateIndex;
    Ref<Object> target = std::move(entry.target);
    m_hashForUpdates.erase(target.get());
    // The target goes last, when the scheduler is consistent again.
}

void CCScheduler::unscheduleAllSelectorsForTarget(Object* target)
{
    if (!target)
        return;
    auto found = m_hashForSelectors.find(target);
    // Keep the target alive until both of its records are gone (a record holds a reference,
    // so the target is not already being destroyed).
    Ref<Object> protect;
    if (found != m_hashForSelectors.end() || m_hashForUpdates.contains(target))
        protect = Ref<Object>(target);
    if (found != m_hashForSelectors.end()) {
        HashSelectorEntry& element = found->second;
        removeTimersOf(element);
        if (m_currentTarget == &element)
            m_currentTargetSalvaged = true;
        else
            removeHashElement(element);
    }
    unscheduleUpdateForTarget(target);
}

void CCScheduler::unscheduleAllSelectors()
{
    // Walk snapshots: every removal may drop a target whose destructor calls back in.
    std::vector<Ref<Object>> targets;
    targets.reserve(m_selectorsOrder.size());
    for (const HashSelectorEntry* element : m_selectorsOrder)
        targets.push_back(element->target);
    for (const Ref<Object>& target : targets)
        unscheduleAllSelectorsForTarget(target.get());

    targets.clear();
    for (const UpdateList* list : { &m_updates0, &m_updatesNeg, &m_updatesPos }) {
        for (const ListEntry* entry : *list)
            targets.push_back(entry->target);
    }
    for (const Ref<Object>& target : targets)
        unscheduleUpdateForTarget(target.get());
}

void CCScheduler::pauseTarget(Object* target)
{
    QV_ASSERT(target, "target must be non nil");
    if (auto timers = m_hashForSelectors.find(target); timers != m_hashForSelectors.end())
        timers->second.paused = true;
    if (auto update = m_hashForUpdates.find(target); update != m_hashForUpdates.end())
        update->second.paused = true;
}

void CCScheduler::resumeTarget(Object* target)
{
    QV_ASSERT(target, "target must be non nil");
    if (auto timers = m_hashForSelectors.find(target); timers != m_hashForSelectors.end())
        timers->second.paused = false;
    if (auto update = m_hashForUpdates.find(target); update != m_hashForUpdates.end())
        update->second.paused = false;
}

bool CCScheduler::isTargetPaused(Object* target) const
{
    QV_ASSERT(target, "target must be non nil");
    auto timers = m_hashForSelectors.find(target);
    return timers != m_hashForSelectors.end() && timers->second.paused;
}
