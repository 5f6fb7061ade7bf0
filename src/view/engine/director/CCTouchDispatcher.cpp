/*
 * Routes sets of touches to registered handlers, kept in two lists sorted by ascending priority. A
 * dispatch sets m_locked, offers the touches one by one to the targeted handlers, gives the
 * standard handlers whatever was not swallowed as one set, then unlocks and applies the queued
 * changes. Moves, ends and cancellations reach a targeted handler only for touches it claimed at
 * began. Adding and removing is queued while locked, but the force methods act at once, so the
 * loops that call delegates walk copies of the lists. The mutex guards the shared instance's slot,
 * not the handler lists.
 */
#include "view/engine/director/CCTouchDispatcher.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/SharedSlot.h"
#include "view/engine/director/CCTouchSet.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex s_sharedLock;
// Never destroyed: a scene still running at exit reaches it on its way out, whatever
// order the other statics go in.
Ref<CCTouchDispatcher>& sharedTouchDispatcherSlot()
{
    static platform::SharedSlot<Ref<CCTouchDispatcher>> slot;
    return slot.value();
}

// Indexed by CCTouchType, so the order must match that enum: CCTOUCHENDED is 2 and picks the ended
// bit, 1 << 2.
const int kTouchKindBits[ccTouchMax] = {
    kCCTouchSelectorBeganBit,
    kCCTouchSelectorMovedBit,
    kCCTouchSelectorEndedBit,
    kCCTouchSelectorCancelledBit,
};

void callTargeted(CCTargetedTouchDelegate& delegate, unsigned int idx, CCTouch& touch, platform::Object* event)
{
    switch (idx) {
    case CCTOUCHMOVED:
        delegate.ccTouchMoved_withEvent(touch, event);
        break;
    case CCTOUCHENDED:
        delegate.ccTouchEnded_withEvent(touch, event);
        break;
    case CCTOUCHCANCELLED:
        delegate.ccTouchCancelled_withEvent(touch, event);
        break;
    // Began lands here and does nothing, because dispatchTargeted calls that callback itself to
    // get its answer.
    default:
        break;
    }
}

void callStandard(
    CCStandardTouchDelegate& delegate, unsigned int idx, const CCTouchSet& touches, platform::Object* event)
{
    switch (idx) {
    case CCTOUCHBEGAN:
        delegate.ccTouchesBegan_withEvent(touches, event);
        break;
    case CCTOUCHMOVED:
        delegate.ccTouchesMoved_withEvent(touches, event);
        break;
    case CCTOUCHENDED:
        delegate.ccTouchesEnded_withEvent(touches, event);
        break;
    // The dispatch asserts that idx is below ccTouchMax, which leaves only CCTOUCHCANCELLED for
    // this branch.
    default:
        delegate.ccTouchesCancelled_withEvent(touches, event);
        break;
    }
}

// Gives an empty Ref when nothing matches, and also for a null delegate, which hasDelegate
// rejects. The first match is enough because forceAddHandler_array asserts that a delegate is in a
// list at most once.
template <typename H> Ref<H> firstHandlerOf(const std::vector<Ref<H>>& list, const platform::Object* delegate)
{
    for (const Ref<H>& handler : list) {
        if (handler->hasDelegate(delegate))
            return handler;
    }
    return {};
}

template <typename H> void removeFirstHandlerOf(std::vector<Ref<H>>& list, const platform::Object* delegate)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const Ref<H>& h) { return h->hasDelegate(delegate); });
    if (it != list.end())
        list.erase(it);
}

} // namespace

CCTouchDispatcher& CCTouchDispatcher::sharedDispatcher()
{
    // The lock covers both the test and the creation, so two threads arriving on first use cannot
    // make two instances.
    std::lock_guard lock(s_sharedLock);
    if (!sharedTouchDispatcherSlot())
        sharedTouchDispatcherSlot() = makeRef<CCTouchDispatcher>();
    return *sharedTouchDispatcherSlot();
}

void CCTouchDispatcher::purgeSharedDispatcher()
{
    // Declared outside the locked block so that the slot's reference is released after the mutex
    // is unlocked. std::mutex is not recursive: a destructor that reached sharedDispatcher() under
    // the lock would deadlock.
    Ref<CCTouchDispatcher> dropped;
    {
        std::lock_guard lock(s_sharedLock);
        dropped = std::move(sharedTouchDispatcherSlot());
    }
}

CCTouchDispatcher::CCTouchDispatcher()
{
    // Reads the slot without locking, since sharedDispatcher() already holds the mutex while it
    // constructs the instance.
    QV_ASSERT(!sharedTouchDispatcherSlot(), "Attempted to allocate a second instance of a singleton.");
    m_targetedHandlers.reserve(8);
    m_standardHandlers.reserve(4);
    m_handlersToAdd.reserve(8);
    m_handlersToRemove.reserve(8);
}

void CCTouchDispatcher::addStandardDelegate_priority(CCStandardTouchDelegate* delegate, int priority)
{
    addHandler(CCStandardTouchHandler::handlerWithDelegate_priority(delegate, priority));
}

void CCTouchDispatcher::addTargetedDelegate_priority_swallowsTouches(
    CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    addHandler(
        CCTargetedTouchHandler::handlerWithDelegate_priority_swallowsTouches(delegate, priority, swallowsTouches));
}

void CCTouchDispatcher::addHandler(const Ref<CCTouchHandler>& handler)
{
    // During a dispatch the handler only waits in the queue; applyQueuedChanges passes it here
    // again once the lock is off.
    if (m_locked) {
        m_handlersToAdd.push_back(handler);
        m_toAdd = true;
        return;
    }
    // The handler's dynamic type picks the list. The two add methods make only targeted and
    // standard handlers, so one that is not targeted can be cast to standard without a check.
    if (Ref<CCTargetedTouchHandler> targeted = dynamicRefCast<CCTargetedTouchHandler>(handler))
        forceAddHandler_array(targeted, m_targetedHandlers);
    else
        forceAddHandler_array(staticRefCast<CCStandardTouchHandler>(handler), m_standardHandlers);
}

template <typename H> void CCTouchDispatcher::forceAddHandler_array(const Ref<H>& handler, std::vector<Ref<H>>& array)
{
    // A gone delegate's handler must not block a new object that got its address.
    removeHandlersOfGoneDelegates();
    Ref<platform::Object> delegate = handler->delegate();
    QV_ASSERT(!firstHandlerOf(array, delegate.get()), "Delegate already added to touch dispatcher.");
    // In a sorted list, the number of handlers with a lower priority is the insertion index.
    // Adding priority 0 to -1, 0, 0, 5 counts one lower handler, so the new one goes to index 1,
    // ahead of its equals.
    auto lower = std::count_if(
        array.begin(), array.end(), [&](const Ref<H>& existing) { return existing->priority() < handler->priority(); });
    array.insert(array.begin() + lower, handler);
}

void CCTouchDispatcher::removeDelegate(const platform::Object* delegate)
{
    if (!delegate)
        return;
    if (m_locked) {
        // Queued as a weak reference: a delegate destroyed before the dispatch is over is then
        // skipped, not looked up by an address that may belong to another object.
        m_handlersToRemove.emplace_back(const_cast<platform::Object*>(delegate));
        m_toRemove = true;
        return;
    }
    forceRemoveDelegate(delegate);
}

void CCTouchDispatcher::forceRemoveDelegate(const platform::Object* delegate)
{
    // One object may implement both protocols and so have a handler in each list.
    removeFirstHandlerOf(m_targetedHandlers, delegate);
    removeFirstHandlerOf(m_standardHandlers, delegate);
}

void CCTouchDispatcher::removeAllDelegates()
{
    if (m_locked) {
        // A flag is enough, as the lists are cleared after the current set; until then the
        // remaining handlers are still served.
        m_toQuit = true;
        return;
    }
    forceRemoveAllDelegates();
}

void CCTouchDispatcher::forceRemoveAllDelegates()
{
    m_targetedHandlers.clear();
    m_standardHandlers.clear();
}

Ref<CCTouchHandler> CCTouchDispatcher::findHandler(const platform::Object* delegate) const
{
    // An object registered in both lists is found through its targeted handler.
    if (Ref<CCTargetedTouchHandler> targeted = firstHandlerOf(m_targetedHandlers, delegate))
        return targeted;
    return firstHandlerOf(m_standardHandlers, delegate);
}

void CCTouchDispatcher::setPriority_forDelegate(int priority, const platform::Object* delegate)
{
    QV_ASSERT(delegate, "Got nil touch delegate!");
    Ref<CCTouchHandler> handler = findHandler(delegate);
    QV_ASSERT(handler, "Delegate not found!");
    handler->setPriority(priority);
    // The new priority can put the handler out of place, and forceAddHandler_array relies on
    // sorted lists for its insertion index.
    rearrangeHandlers();
}

void CCTouchDispatcher::rearrangeHandlers()
{
    // Stable, so handlers of equal priority keep their relative order.
    auto byPriority = [](const auto& a, const auto& b) { return sortByPriority(*a, *b) < 0; };
    std::stable_sort(m_targetedHandlers.begin(), m_targetedHandlers.end(), byPriority);
    std::stable_sort(m_standardHandlers.begin(), m_standardHandlers.end(), byPriority);
}

void CCTouchDispatcher::removeHandlersOfGoneDelegates()
{
    std::erase_if(m_targetedHandlers, [](const auto& handler) { return handler->isDelegateGone(); });
    std::erase_if(m_standardHandlers, [](const auto& handler) { return handler->isDelegateGone(); });
}

void CCTouchDispatcher::touches_withEvent_withTouchType(
    const CCTouchSet& touches, platform::Object* event, unsigned int idx)
{
    QV_ASSERT(idx < ccTouchMax, "Invalid idx value");
    Ref<CCTouchDispatcher> protect { *this }; // a callback may purge the shared dispatcher
    m_locked = true;

    // Swallowed touches leave a copy only when standard handlers are there to miss them.
    bool needsCopy = !m_targetedHandlers.empty() && !m_standardHandlers.empty();
    CCTouchSet copy;
    if (needsCopy)
        copy = touches;
    // Without a copy this is the caller's own set, which is enough: either no targeted handler is
    // there to swallow, or no standard handler is there to read the result.
    const CCTouchSet& remaining = needsCopy ? copy : touches;

    if (!m_targetedHandlers.empty())
        dispatchTargeted(touches, needsCopy ? &copy : nullptr, event, idx);
    // If touches A and B arrive and a targeted handler swallows A, the standard handlers get a set
    // with B alone. If both are swallowed, they are not called.
    if (!m_standardHandlers.empty() && !remaining.empty())
        dispatchStandard(remaining, event, idx);

    // Unlocking has to come first, or addHandler would put the queued handlers straight back into
    // the queue.
    m_locked = false;
    applyQueuedChanges();
}

void CCTouchDispatcher::dispatchTargeted(
    const CCTouchSet& touches, CCTouchSet* remaining, platform::Object* event, unsigned int idx)
{
    // Snapshots: a callback may change the caller's set or force changes to the lists.
    std::vector<Ref<CCTouch>> pass = touches.allTouches();
    std::vector<Ref<CCTargetedTouchHandler>> handlers = m_targetedHandlers;
    for (const Ref<CCTouch>& touch : pass) {
        for (const Ref<CCTargetedTouchHandler>& handler : handlers) {
            // Holds the delegate through the callback, even if it drops its last other reference
            // meanwhile. The handler's protocol reference does not keep it alive.
            Ref<platform::Object> alive = handler->delegate();
            if (!alive)
                continue;
            bool claimed = false;
            if (idx == CCTOUCHBEGAN) {
                // Called whatever the enabled bits say, because began is required and its answer
                // decides the claim.
                claimed = handler->targetedDelegate().ccTouchBegan_withEvent(*touch, event);
                if (claimed)
                    handler->claimedTouches().addTouch(touch);
            } else if (handler->claimedTouches().containsTouch(*touch)) {
                // The claim counts even when the delegate does not implement this callback, so a
                // swallowing handler still hides the touch from later ones.
                claimed = true;
                if (handler->enabledSelectors() & kTouchKindBits[idx])
                    callTargeted(handler->targetedDelegate(), idx, *touch, event);
                // The claim is dropped only after the callback, so it is still in place while the
                // delegate handles the end of the touch.
                if (idx == CCTOUCHENDED || idx == CCTOUCHCANCELLED)
                    handler->claimedTouches().removeTouch(*touch);
            }
            // Swallowing stops this touch only: later targeted handlers miss it and it leaves the
            // standard handlers' set, while the outer loop goes on with the next touch. A claim
            // without swallowing lets the touch travel on.
            if (claimed && handler->swallowsTouches()) {
                if (remaining)
                    remaining->removeTouch(*touch);
                break;
            }
        }
    }
}

void CCTouchDispatcher::dispatchStandard(const CCTouchSet& remaining, platform::Object* event, unsigned int idx)
{
    std::vector<Ref<CCStandardTouchHandler>> handlers = m_standardHandlers;
    for (const Ref<CCStandardTouchHandler>& handler : handlers) {
        // Standard handlers are filtered by their bits for all four kinds, began included.
        if (!(handler->enabledSelectors() & kTouchKindBits[idx]))
            continue;
        if (Ref<platform::Object> alive = handler->delegate())
            callStandard(handler->standardDelegate(), idx, remaining, event);
    }
}

void CCTouchDispatcher::applyQueuedChanges()
{
    // Removals run before additions, so a delegate that a callback removes and then adds again
    // ends up registered, and the duplicate assertion in forceAddHandler_array does not trip over
    // its old handler.
    if (m_toRemove) {
        m_toRemove = false;
        std::vector<Weak<platform::Object>> removals = std::move(m_handlersToRemove);
        m_handlersToRemove.clear();
        for (const Weak<platform::Object>& delegate : removals) {
            if (Ref<platform::Object> alive = delegate.lock())
                forceRemoveDelegate(alive.get());
        }
    }
    if (m_toAdd) {
        m_toAdd = false;
        std::vector<Ref<CCTouchHandler>> additions = std::move(m_handlersToAdd);
        m_handlersToAdd.clear();
        for (const Ref<CCTouchHandler>& handler : additions) {
            // A delegate may have died while its handler waited in the queue.
            if (!handler->isDelegateGone())
                addHandler(handler);
        }
    }
    // Runs last, so it also drops the handlers added just above.
    if (m_toQuit) {
        m_toQuit = false;
        forceRemoveAllDelegates();
    }
    removeHandlersOfGoneDelegates();
}

void CCTouchDispatcher::touchesBegan_withEvent(const CCTouchSet& touches, platform::Object* event)
{
    if (m_dispatchEvents)
        touches_withEvent_withTouchType(touches, event, CCTOUCHBEGAN);
}

void CCTouchDispatcher::touchesMoved_withEvent(const CCTouchSet& touches, platform::Object* event)
{
    if (m_dispatchEvents)
        touches_withEvent_withTouchType(touches, event, CCTOUCHMOVED);
}

void CCTouchDispatcher::touchesEnded_withEvent(const CCTouchSet& touches, platform::Object* event)
{
    // Began and moved are simply dropped while dispatching is off, but an end must still release
    // claims made before it was turned off.
    if (m_dispatchEvents)
        touches_withEvent_withTouchType(touches, event, CCTOUCHENDED);
    else
        releaseClaims(touches, event);
}

void CCTouchDispatcher::touchesCancelled_withEvent(const CCTouchSet& touches, platform::Object* event)
{
    if (m_dispatchEvents)
        touches_withEvent_withTouchType(touches, event, CCTOUCHCANCELLED);
    else
        releaseClaims(touches, event);
}

void CCTouchDispatcher::releaseClaims(const CCTouchSet& touches, platform::Object* event)
{
    // Only the claiming handlers hear of it, as a cancellation: the touch did not end
    // where they could see it.
    bool claimedAny = false;
    for (const Ref<CCTargetedTouchHandler>& handler : m_targetedHandlers) {
        for (const Ref<CCTouch>& touch : touches)
            claimedAny = claimedAny || handler->claimedTouches().containsTouch(*touch);
    }
    // With no claim to release, no callback runs, so there is no need to lock or to apply queued
    // changes.
    if (!claimedAny)
        return;
    Ref<CCTouchDispatcher> protect { *this };
    m_locked = true;
    std::vector<Ref<CCTargetedTouchHandler>> handlers = m_targetedHandlers;
    // Works on a copy of the touches, since a callback may change the caller's set.
    for (const Ref<CCTouch>& touch : std::vector<Ref<CCTouch>>(touches.allTouches())) {
        for (const Ref<CCTargetedTouchHandler>& handler : handlers) {
            if (!handler->claimedTouches().containsTouch(*touch))
                continue;
            // Dropped before the callback and whatever comes next, so the claim goes even when the
            // delegate is gone or does not implement cancellation. Swallowing plays no part here:
            // each handler that claimed the touch is visited.
            handler->claimedTouches().removeTouch(*touch);
            Ref<platform::Object> alive = handler->delegate();
            if (alive && (handler->enabledSelectors() & kCCTouchSelectorCancelledBit))
                handler->targetedDelegate().ccTouchCancelled_withEvent(*touch, event);
        }
    }
    m_locked = false;
    applyQueuedChanges();
}
