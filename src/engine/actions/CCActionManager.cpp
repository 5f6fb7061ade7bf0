#include "engine/actions/CCActionManager.h"

#include "engine/CCNode.h"
#include "engine/CCScheduler.h"
#include "engine/actions/CCAction.h"
#include "engine/ccCArray.h"
#include "platform/foundation/Assert.h"

struct CCActionManager::HashElement {
    ccArray* actions = nullptr;
    Ref<CCNode> target; // kept alive while it has a record
    uint32_t actionIndex = 0;
    CCAction* currentAction = nullptr;
    bool currentActionSalvaged = false;
    bool paused = false;
    HashElement* prev = nullptr;
    HashElement* next = nullptr;
};

namespace {

Ref<CCActionManager> s_sharedManager;
// The scheduler the shared manager registered with; it may be purged first.
Weak<CCScheduler> s_registeredScheduler;

CCAction* actionAt(const ccArray* actions, uint32_t index)
{
    return static_cast<CCAction*>(actions->items[index]);
}

} // namespace

CCActionManager* CCActionManager::sharedManager()
{
    if (!s_sharedManager) {
        s_sharedManager = makeRef<CCActionManager>();
        CCScheduler* scheduler = CCScheduler::sharedScheduler();
        scheduler->scheduleUpdateForTarget_priority_paused(s_sharedManager.get(), 0, false);
        s_registeredScheduler = Weak<CCScheduler>(scheduler);
    }
    return s_sharedManager.get();
}

void CCActionManager::purgeSharedManager()
{
    if (!s_sharedManager)
        return;
    // Never create a scheduler just to unregister from it.
    if (Ref<CCScheduler> scheduler = s_registeredScheduler.lock())
        scheduler->unscheduleUpdateForTarget(s_sharedManager.get());
    s_registeredScheduler.clear();
    s_sharedManager = nullptr;
}

CCActionManager::CCActionManager()
{
    QV_ASSERT(!s_sharedManager, "Attempted to allocate a second instance of a singleton.");
}

CCActionManager::~CCActionManager()
{
    removeAllActions();
}

CCActionManager::HashElement* CCActionManager::find(const CCNode* target) const
{
    auto it = targets.find(target);
    return it == targets.end() ? nullptr : it->second;
}

void CCActionManager::addAction_target_paused(CCAction* action, CCNode* target, bool paused)
{
    QV_ASSERT(action, "Argument action must be non-nil");
    QV_ASSERT(target, "Argument target must be non-nil");

    HashElement* element = find(target);
    if (!element) {
        element = new HashElement;
        element->paused = paused;
        element->target = Ref<CCNode>(target);
        targets.emplace(target, element);
        element->prev = targetsTail;
        (targetsTail ? targetsTail->next : targetsHead) = element;
        targetsTail = element;
    }
    actionAllocWithHashElement(element);
    QV_ASSERT(!ccArrayContainsObject(element->actions, action), "runAction: Action already running");
    ccArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void CCActionManager::actionAllocWithHashElement(HashElement* element)
{
    if (!element->actions)
        element->actions = ccArrayNew(4);
    else if (element->actions->count == element->actions->capacity)
        ccArrayDoubleCapacity(element->actions);
}

void CCActionManager::removeAllActions()
{
    for (HashElement* element = targetsHead; element;) {
        HashElement* next = element->next;
        removeAllActionsFromTarget(element->target.get());
        element = next;
    }
}

void CCActionManager::removeAllActionsFromTarget(CCNode* target)
{
    if (!target)
        return;
    HashElement* element = find(target);
    if (!element)
        return;
    if (element->currentAction && !element->currentActionSalvaged
        && ccArrayContainsObject(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    ccArrayRemoveAllObjects(element->actions);
    if (currentTarget == element) {
        currentTargetSalvaged = true;
        // As if removed one by one: the step loop goes on at index 0, so actions
        // added by the same call-back are still stepped in this frame.
        element->actionIndex = UINT32_MAX;
    } else {
        deleteHashElement(element);
    }
}

void CCActionManager::removeAction(CCAction* action)
{
    if (!action)
        return;
    HashElement* element = find(action->originalTarget());
    if (!element)
        return;
    uint32_t index = ccArrayGetIndexOfObject(element->actions, action);
    if (index != CCArrayNotFound)
        removeActionAtIndex_hashElement(index, element);
}

void CCActionManager::removeActionByTag_target(int32_t tag, CCNode* target)
{
    QV_ASSERT(tag != kCCActionTagInvalid, "Invalid tag");
    QV_ASSERT(target, "Target should be ! nil");
    HashElement* element = find(target);
    if (!element)
        return;
    for (uint32_t i = 0; i < element->actions->count; ++i) {
        CCAction* action = actionAt(element->actions, i);
        if (action->tag() == tag && action->originalTarget() == target) {
            removeActionAtIndex_hashElement(i, element);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag_target(int32_t tag, CCNode* target) const
{
    QV_ASSERT(tag != kCCActionTagInvalid, "Invalid tag");
    HashElement* element = find(target);
    if (!element || !element->actions)
        return nullptr;
    for (uint32_t i = 0; i < element->actions->count; ++i) {
        if (actionAt(element->actions, i)->tag() == tag)
            return actionAt(element->actions, i);
    }
    return nullptr;
}

uint32_t CCActionManager::numberOfRunningActionsInTarget(CCNode* target) const
{
    HashElement* element = find(target);
    return element && element->actions ? element->actions->count : 0;
}

void CCActionManager::pauseTarget(CCNode* target)
{
    if (HashElement* element = find(target))
        element->paused = true;
}

void CCActionManager::resumeTarget(CCNode* target)
{
    if (HashElement* element = find(target))
        element->paused = false;
}

void CCActionManager::removeActionAtIndex_hashElement(uint32_t index, HashElement* element)
{
    // Held until the bookkeeping below is done: releasing it may run arbitrary destructors.
    Ref<CCAction> removed { *actionAt(element->actions, index) };
    if (removed.get() == element->currentAction && !element->currentActionSalvaged) {
        removed->retain();
        element->currentActionSalvaged = true;
    }
    ccArrayRemoveObjectAtIndex(element->actions, index);
    // Let the step loop continue with the action that moved into the freed slot (wraps from 0).
    if (element->actionIndex >= index)
        --element->actionIndex;
    if (element->actions->count == 0) {
        if (currentTarget == element)
            currentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }
}

void CCActionManager::deleteHashElement(HashElement* element)
{
    // Out of the map and the walk order first, so destructors run below see a consistent manager.
    targets.erase(element->target.get());
    (element->prev ? element->prev->next : targetsHead) = element->next;
    (element->next ? element->next->prev : targetsTail) = element->prev;
    ccArrayFree(element->actions);
    delete element; // drops the target
}

void CCActionManager::update(ccTime dt)
{
    Ref<CCActionManager> protect { *this }; // game code run by an action may purge the shared manager
    for (HashElement* element = targetsHead; element;) {
        currentTarget = element;
        currentTargetSalvaged = false;
        if (!element->paused)
            stepTarget(element, dt);
        HashElement* next = element->next;
        if (currentTargetSalvaged && element->actions->count == 0)
            deleteHashElement(element);
        element = next;
    }
    currentTarget = nullptr;
}

void CCActionManager::stepTarget(HashElement* element, ccTime dt)
{
    // The count is read again after every step: steps may add or remove actions.
    for (element->actionIndex = 0; element->actionIndex < element->actions->count; ++element->actionIndex) {
        CCAction* action = actionAt(element->actions, element->actionIndex);
        element->currentAction = action;
        element->currentActionSalvaged = false;
        action->step(dt);
        if (element->currentActionSalvaged) {
            // Removed during its own step; this was the last thing keeping it alive.
            element->currentAction = nullptr;
            action->release();
        } else if (action->isDone()) {
            // No longer "current": if its stop removes it, the reference here keeps it alive.
            Ref<CCAction> finished { *action };
            element->currentAction = nullptr;
            finished->stop();
            removeAction(finished.get());
        }
        element->currentAction = nullptr;
    }
}
