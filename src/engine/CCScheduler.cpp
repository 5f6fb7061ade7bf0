/*
 * Keeps two kinds of registration by target address: an update entry in one of three priority
 * lists, and a record with an array of timers. Both kinds pair a hash map for lookup with a linked
 * list that gives the calling order, and the two must change together. tick() walks the update
 * lists, then the timer records, then frees the update entries marked on the way. Removal is
 * immediate outside a tick and postponed for what the tick may still be standing on, steered by
 * updateHashLocked, currentTarget and the salvaged flags.
 */
#include "engine/CCScheduler.h"

#include "engine/CCTimer.h"
#include "engine/ccCArray.h"
#include "platform/foundation/Assert.h"

using platform::Object;

// One per-frame registration. The target pointer is raw, so an entry must not be used after its
// HashUpdateEntry has dropped the reference.
struct CCScheduler::ListEntry {
    ListEntry* prev = nullptr; // the head's prev is the tail
    ListEntry* next = nullptr;
    SEL_SCHEDULE update;
    Object* target = nullptr; // the map record holds the reference
    int32_t priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

// The map's side of an update registration. `list` is the address of a head pointer, so removal
// can move the head without knowing the priority group.
struct CCScheduler::HashUpdateEntry {
    ListEntry** list = nullptr;
    ListEntry* entry = nullptr;
    Ref<Object> target;
};

// All timers of one target. timerIndex is a field and not a loop variable because
// unscheduleSelector_forTarget has to correct it while callTimers is iterating.
struct CCScheduler::HashSelectorEntry {
    ccArray* timers = nullptr;
    Ref<Object> target;
    uint32_t timerIndex = 0;
    CCTimer* currentTimer = nullptr;
    // Set once an extra reference to currentTimer has been taken, so a second removal during the
    // same call does not take another.
    bool currentTimerSalvaged = false;
    bool paused = false;
    HashSelectorEntry* prev = nullptr;
    HashSelectorEntry* next = nullptr;
};

namespace {

Ref<CCScheduler> s_sharedScheduler;
// The one scheduler that may exist at a time (shared or not).
CCScheduler* s_liveScheduler = nullptr;

// Needs no walk, since the head's prev is the tail; a lone entry is its own tail. The tail's next
// stays null, which ends forward walks.
template <typename Entry> void listAppend(Entry** head, Entry* entry)
{
    entry->next = nullptr;
    if (!*head) {
        entry->prev = entry;
        *head = entry;
        return;
    }
    Entry* tail = (*head)->prev;
    tail->next = entry;
    entry->prev = tail;
    (*head)->prev = entry;
}

// Inserting before the head copies the old head's prev, so the new head again points at the tail.
// The tail's next must stay null, hence no next is changed in that case.
template <typename Entry> void listInsertBefore(Entry** head, Entry* before, Entry* entry)
{
    entry->next = before;
    entry->prev = before->prev;
    if (before == *head)
        *head = entry;
    else
        entry->prev->next = entry;
    before->prev = entry;
}

// Unlinks without freeing. With A and B listed, removing A hands its prev (B, the tail) to B,
// which then points at itself; removing B makes A its own tail.
template <typename Entry> void listRemove(Entry** head, Entry* entry)
{
    if (entry == *head) {
        *head = entry->next;
        if (*head)
            (*head)->prev = entry->prev;
    } else {
        entry->prev->next = entry->next;
        if (entry->next)
            entry->next->prev = entry->prev;
        else
            (*head)->prev = entry->prev;
    }
    entry->prev = entry->next = nullptr;
}

} // namespace

CCScheduler* CCScheduler::sharedScheduler()
{
    if (!s_sharedScheduler)
        s_sharedScheduler = makeRef<CCScheduler>();
    return s_sharedScheduler.get();
}

void CCScheduler::purgeSharedScheduler()
{
    // Move out first: the destructor's callouts may ask for the shared scheduler.
    Ref<CCScheduler> dropped = std::move(s_sharedScheduler);
}

CCScheduler::CCScheduler()
{
    QV_ASSERT(!s_liveScheduler, "Attempted to allocate a second instance of a singleton.");
    s_liveScheduler = this;
}

CCScheduler::~CCScheduler()
{
    // Entries and records are held by raw pointers, so they must be freed here, while the lists
    // and maps still exist.
    unscheduleAllSelectors();
    if (s_liveScheduler == this)
        s_liveScheduler = nullptr;
}

void CCScheduler::tick(ccTime dt)
{
    // A callback may purge the shared scheduler; finish this tick on a live one.
    Ref<CCScheduler> protect { *this };
    // From here until the sweeps are over, unscheduleUpdateForTarget only marks. The scale is
    // applied once, so a callback that changes it affects the next tick; with a scale of 0.5, a dt
    // of 0.02 is passed on as 0.01.
    updateHashLocked = true;
    if (m_timeScale != 1.0f)
        dt *= m_timeScale;

    // Each head is read just before its own walk, so an update that a callback adds to a later
    // group can still be called in this tick.
    callUpdates(updatesNeg, dt);
    callUpdates(updates0, dt);
    callUpdates(updatesPos, dt);
    callTimers(dt);

    // Sweeping comes before unlocking: freeing an entry may destroy its target, and an
    // unregistration made by that destructor must only mark, or it could free the next entry the
    // sweep has saved.
    sweepMarkedUpdates(updatesNeg);
    sweepMarkedUpdates(updates0);
    sweepMarkedUpdates(updatesPos);
    updateHashLocked = false;
    currentTarget = nullptr;
}

void CCScheduler::callUpdates(ListEntry* list, ccTime dt)
{
    // Entries are never freed while the tick runs, only marked, so `next` stays valid.
    for (ListEntry* entry = list; entry;) {
        // Read before the call, so an entry appended while the last one runs waits for the next
        // tick.
        ListEntry* next = entry->next;
        // Tested when the entry's turn comes, so pausing or unscheduling a target from an earlier
        // callback already holds in this tick.
        if (!entry->paused && !entry->markedForDeletion)
            entry->update.invoke(*entry->target, dt);
        entry = next;
    }
}

void CCScheduler::callTimers(ccTime dt)
{
    for (HashSelectorEntry* element = selectorsHead; element;) {
        // The removal functions compare their record with this one and, on a match, set the
        // salvaged flag instead of freeing the record under this loop.
        currentTarget = element;
        currentTargetSalvaged = false;
        if (!element->paused) {
            // The count is read again after every call: callbacks add and remove timers.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex) {
                element->currentTimer = static_cast<CCTimer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged)
                    element->currentTimer->release(); // the reference taken when it was removed during its call
                element->currentTimer = nullptr;
            }
        }
        // Only the current record is protected during its turn, so fetch the next one now.
        HashSelectorEntry* next = element->next;
        // The count is tested as well because a callback may empty the record and then schedule a
        // new timer for the same target; the record is then in use again and must stay.
        if (currentTargetSalvaged && element->timers->count == 0)
            removeHashElement(element);
        element = next;
    }
}

void CCScheduler::sweepMarkedUpdates(ListEntry* list)
{
    for (ListEntry* entry = list; entry;) {
        ListEntry* next = entry->next;
        if (entry->markedForDeletion)
            removeUpdateFromHash(entry);
        entry = next;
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

    HashSelectorEntry* element;
    auto found = hashForSelectors.find(target);
    if (found == hashForSelectors.end()) {
        // First timer of this target. The record's reference keeps the target alive until the
        // record is removed.
        element = new HashSelectorEntry;
        element->target = Ref<Object>(target);
        element->paused = paused;
        element->timers = ccArrayNew(10);
        hashForSelectors.emplace(target, element);
        listAppend(&selectorsHead, element);
    } else {
        element = found->second;
        // The paused flag belongs to the record and not to a timer, so a new timer cannot differ
        // from those the target already has.
        QV_ASSERT(element->paused == paused,
            "CCScheduler. Trying to schedule a selector with a pause value different than the target");
        for (uint32_t i = 0; i < element->timers->count; ++i) {
            auto* timer = static_cast<CCTimer*>(element->timers->items[i]);
            if (timer->selector() == selector) {
                // Already scheduled: only the interval changes.
                timer->setInterval(interval);
                return;
            }
        }
    }

    Ref<CCTimer> timer = makeRef<CCTimer>(target, selector, interval, repeat, delay);
    // A plain back pointer; both removal paths set it to null before the array lets go of the
    // timer.
    timer->m_scheduler = this;
    ccArrayAppendObjectWithResize(element->timers, timer.get());
}

void CCScheduler::unscheduleSelector_forTarget(SEL_SCHEDULE selector, Object* target)
{
    // Both null means nothing to do; exactly one null is a caller's error and asserts.
    if (!target && !selector)
        return;
    QV_ASSERT(target, "Target MUST not be nil");
    QV_ASSERT(selector, "Selector MUST not be NULL");

    auto found = hashForSelectors.find(target);
    if (found == hashForSelectors.end())
        return;
    HashSelectorEntry* element = found->second;
    for (uint32_t i = 0; i < element->timers->count; ++i) {
        auto* timer = static_cast<CCTimer*>(element->timers->items[i]);
        if (!(timer->selector() == selector))
            continue;
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            timer->retain(); // its own call is still running; the tick drops this reference
            element->currentTimerSalvaged = true;
        }
        timer->m_scheduler = nullptr;
        // With timers A, B and C, A removing itself at index 0 moves B there. The step back wraps
        // the unsigned index from 0 to its maximum and the loop's increment wraps it to 0 again,
        // so B is called next and not skipped.
        ccArrayRemoveObjectAtIndex(element->timers, i);
        // Step back so the tick's next step lands on the timer that moved into the freed slot.
        if (element->timerIndex >= i)
            --element->timerIndex;
        // Outside its turn an empty record is removed at once, which also drops its reference to
        // the target.
        if (element->timers->count == 0) {
            if (currentTarget == element)
                currentTargetSalvaged = true;
            else
                removeHashElement(element);
        }
        return;
    }
}

void CCScheduler::removeTimersOf(HashSelectorEntry* element)
{
    // Empties the record but leaves it in the map and list. A timer whose call is running first
    // gets an extra reference, which callTimers releases, because emptying the array could
    // otherwise destroy it inside its own call.
    ccArray* timers = element->timers;
    if (element->currentTimer && !element->currentTimerSalvaged
        && ccArrayContainsObject(timers, element->currentTimer)) {
        element->currentTimer->retain();
        element->currentTimerSalvaged = true;
    }
    for (uint32_t i = 0; i < timers->count; ++i)
        static_cast<CCTimer*>(timers->items[i])->m_scheduler = nullptr;
    ccArrayRemoveAllObjects(timers);
}

void CCScheduler::removeHashElement(HashSelectorEntry* element)
{
    // Never the record in its turn: that one is removed by the tick after its turn.
    removeTimersOf(element);
    ccArrayFree(element->timers);
    // The record must be out of the map and the list before the delete: dropping the last
    // reference may run the target's destructor, and a call from there back into the scheduler
    // must not find it.
    hashForSelectors.erase(element->target.get());
    listRemove(&selectorsHead, element);
    delete element; // drops the reference to the target last
}

void CCScheduler::scheduleUpdateForTarget_selector_priority_paused(
    Object* target, SEL_SCHEDULE update, int32_t priority, bool paused)
{
    QV_ASSERT(target, "Argument target must be non-nil");
    // A target has at most one update entry. Registering with priority 5 a target that already has
    // priority 0 leaves it at 0; unschedule it outside a tick first to change that.
    auto found = hashForUpdates.find(target);
    if (found != hashForUpdates.end()) {
        // Registered again before a pending removal happened: keep the old entry as it was.
        found->second->entry->markedForDeletion = false;
        return;
    }
    if (priority == 0)
        appendIn_target_paused(&updates0, target, update, paused);
    else
        priorityIn_target_priority_paused(priority < 0 ? &updatesNeg : &updatesPos, target, update, priority, paused);
}

CCScheduler::ListEntry* CCScheduler::makeEntry(
    ListEntry** list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused)
{
    // Linking is left to the caller, which must put the entry into the very list passed here,
    // because removal unlinks it through record->list.
    auto* entry = new ListEntry;
    entry->update = update;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    auto* record = new HashUpdateEntry;
    record->list = list;
    record->entry = entry;
    record->target = Ref<Object>(target);
    hashForUpdates.emplace(target, record);
    return entry;
}

void CCScheduler::priorityIn_target_priority_paused(
    ListEntry** list, Object* target, SEL_SCHEDULE update, int32_t priority, bool paused)
{
    ListEntry* entry = makeEntry(list, target, update, priority, paused);
    // Strictly greater keeps equal priorities in order of registration: with 1, 3 and 3 listed, a
    // new 3 goes to the end and a new 2 before the first 3.
    for (ListEntry* other = *list; other; other = other->next) {
        if (other->priority > priority) {
            listInsertBefore(list, other, entry);
            return;
        }
    }
    listAppend(list, entry);
}

void CCScheduler::appendIn_target_paused(ListEntry** list, Object* target, SEL_SCHEDULE update, bool paused)
{
    listAppend(list, makeEntry(list, target, update, 0, paused));
}

void CCScheduler::unscheduleUpdateForTarget(const Object* target)
{
    if (!target)
        return;
    auto found = hashForUpdates.find(target);
    if (found == hashForUpdates.end())
        return;
    // A marked entry stays in the map, so registering the target again before the sweep finds it
    // and clears the mark.
    if (updateHashLocked)
        found->second->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(found->second->entry);
}

void CCScheduler::removeUpdateFromHash(ListEntry* entry)
{
    auto found = hashForUpdates.find(entry->target);
    if (found == hashForUpdates.end())
        return;
    // Taken before the erase, since the iterator is the way to the record and the record knows the
    // list to unlink from.
    HashUpdateEntry* record = found->second;
    listRemove(record->list, entry);
    delete entry;
    hashForUpdates.erase(found);
    delete record; // drops the reference to the target last
}

void CCScheduler::unscheduleAllSelectorsForTarget(Object* target)
{
    if (!target)
        return;
    auto found = hashForSelectors.find(target);
    // Keep the target alive until both of its records are gone (a record holds a reference,
    // so the target is not already being destroyed).
    Ref<Object> protect;
    if (found != hashForSelectors.end() || hashForUpdates.contains(target))
        protect = Ref<Object>(target);
    if (found != hashForSelectors.end()) {
        HashSelectorEntry* element = found->second;
        removeTimersOf(element);
        if (currentTarget == element)
            currentTargetSalvaged = true;
        else
            removeHashElement(element);
    }
    unscheduleUpdateForTarget(target);
}

void CCScheduler::unscheduleAllSelectors()
{
    for (HashSelectorEntry* element = selectorsHead; element;) {
        // Saved first, since the call below frees the element unless it is the record in its turn.
        HashSelectorEntry* next = element->next;
        unscheduleAllSelectorsForTarget(element->target.get());
        element = next;
    }
    for (ListEntry** list : { &updates0, &updatesNeg, &updatesPos }) {
        for (ListEntry* entry = *list; entry;) {
            ListEntry* next = entry->next;
            unscheduleUpdateForTarget(entry->target);
            entry = next;
        }
    }
}

void CCScheduler::pauseTarget(Object* target)
{
    QV_ASSERT(target, "target must be non nil");
    // A target may have timers, an update entry, both or neither. With neither the call does
    // nothing, and later registrations do not learn of it.
    auto timers = hashForSelectors.find(target);
    if (timers != hashForSelectors.end())
        timers->second->paused = true;
    auto update = hashForUpdates.find(target);
    if (update != hashForUpdates.end()) {
        QV_ASSERT(update->second->entry, "pauseTarget: unknown error");
        update->second->entry->paused = true;
    }
}

void CCScheduler::resumeTarget(Object* target)
{
    QV_ASSERT(target, "target must be non nil");
    // Calls missed while paused are not made up; the target simply takes part again when its next
    // turn comes.
    auto timers = hashForSelectors.find(target);
    if (timers != hashForSelectors.end())
        timers->second->paused = false;
    auto update = hashForUpdates.find(target);
    if (update != hashForUpdates.end()) {
        QV_ASSERT(update->second->entry, "resumeTarget: unknown error");
        update->second->entry->paused = false;
    }
}

bool CCScheduler::isTargetPaused(Object* target) const
{
    QV_ASSERT(target, "target must be non nil");
    // Looks at the timers record alone: a target with only a paused update entry gives false.
    auto timers = hashForSelectors.find(target);
    return timers != hashForSelectors.end() && timers->second->paused;
}
