#include "view/engine/actions/CCActionManager.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/SharedSlot.h"
#include "view/engine/actions/CCAction.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCScheduler.h"

#include <algorithm>
#include <optional>

namespace {

// Never destroyed: a scene still running at exit reaches it on its way out, whatever
// order the other statics go in.
struct SharedActionManager {
    Ref<CCActionManager> manager;
    // The scheduler the shared manager registered with; it may be purged first.
    Weak<CCScheduler> registeredScheduler;

    SharedActionManager() = default;
    SharedActionManager(const SharedActionManager&) = delete;
    SharedActionManager& operator=(const SharedActionManager&) = delete;
    // The data reset: a scheduler that outlives the slot stops ticking the old manager.
    ~SharedActionManager()
    {
        if (Ref<CCScheduler> scheduler = registeredScheduler.lock(); scheduler && manager)
            scheduler->unscheduleUpdateForTarget(manager.get());
    }
};

SharedActionManager& sharedActionManager()
{
    static platform::SharedSlot<SharedActionManager> slot;
    return slot.value();
}

Ref<CCActionManager>& sharedActionManagerSlot()
{
    return sharedActionManager().manager;
}

std::optional<uint32_t> actionManagerIndexOf(const std::vector<Ref<CCAction>>& actions, const CCAction* action)
{
    auto found
        = std::find_if(actions.begin(), actions.end(), [&](const Ref<CCAction>& a) { return a.get() == action; });
    if (found == actions.end())
        return std::nullopt;
    return uint32_t(found - actions.begin());
}

} // namespace

CCActionManager* CCActionManager::sharedManager()
{
    if (!sharedActionManagerSlot()) {
        sharedActionManagerSlot() = makeRef<CCActionManager>();
        CCScheduler* scheduler = CCScheduler::sharedScheduler();
        scheduler->scheduleUpdateForTarget_priority_paused(sharedActionManagerSlot().get(), 0, false);
        sharedActionManager().registeredScheduler = Weak<CCScheduler>(scheduler);
    }
    return sharedActionManagerSlot().get();
}

void CCActionManager::purgeSharedManager()
{
    if (!sharedActionManagerSlot())
        return;
    // Never create a scheduler just to unregister from it.
    if (Ref<CCScheduler> scheduler = sharedActionManager().registeredScheduler.lock())
        scheduler->unscheduleUpdateForTarget(sharedActionManagerSlot().get());
    sharedActionManager().registeredScheduler.clear();
    sharedActionManagerSlot() = nullptr;
}

CCActionManager::CCActionManager()
{
    QV_ASSERT(!sharedActionManagerSlot(), "Attempted to allocate a second instance of a singleton.");
}

CCActionManager::~CCActionManager()
{
    removeAllActions();
}

CCActionManager::HashElement* CCActionManager::find(const CCNode* target) const
{
    auto it = m_targets.find(target);
    return it == m_targets.end() ? nullptr : const_cast<HashElement*>(&it->second);
}

void CCActionManager::addAction_target_paused(CCAction* action, CCNode* target, bool paused)
{
    QV_ASSERT(action, "Argument action must be non-nil");
    QV_ASSERT(target, "Argument target must be non-nil");

    auto [found, added] = m_targets.try_emplace(target);
    HashElement& element = found->second;
    if (added) {
        element.paused = paused;
        element.target = Ref<CCNode>(target);
        m_targetsOrder.push_back(&element);
    }
    actionAllocWithHashElement(element);
    QV_ASSERT(!actionManagerIndexOf(element.actions, action), "runAction: Action already running");
    element.actions.push_back(Ref<CCAction>(action));
    action->startWithTarget(target);
}

void CCActionManager::actionAllocWithHashElement(HashElement& element)
{
    // The vector doubles by itself when full; a new record starts with room for four.
    if (element.actions.capacity() == 0)
        element.actions.reserve(4);
}

void CCActionManager::removeAllActions()
{
    // Walk a snapshot: every removal may drop a target whose destructor calls back in.
    std::vector<Ref<CCNode>> targets;
    targets.reserve(m_targetsOrder.size());
    for (const HashElement* element : m_targetsOrder)
        targets.push_back(element->target);
    for (const Ref<CCNode>& target : targets)
        removeAllActionsFromTarget(target.get());
}

void CCActionManager::removeAllActionsFromTarget(CCNode* target)
{
    if (!target)
        return;
    HashElement* element = find(target);
    if (!element)
        return;
    if (element->currentAction)
        element->currentActionSalvaged = true;
    // Taken out of the record first: dropping them may run destructors that call back in.
    std::vector<Ref<CCAction>> removed = std::move(element->actions);
    element->actions.clear();
    if (m_currentTarget == element) {
        m_currentTargetSalvaged = true;
        // As if removed one by one: the step loop goes on at index 0, so actions
        // added by the same call-back are still stepped in this frame.
        element->actionIndex = UINT32_MAX;
    } else {
        deleteHashElement(*element);
    }
}

void CCActionManager::removeAction(CCAction* action)
{
    if (!action)
        return;
    HashElement* element = find(action->originalTarget());
    if (!element)
        return;
    if (auto index = actionManagerIndexOf(element->actions, action))
        removeActionAtIndex_hashElement(*index, *element);
}

void CCActionManager::removeActionByTag_target(int32_t tag, CCNode* target)
{
    QV_ASSERT(tag != kCCActionTagInvalid, "Invalid tag");
    QV_ASSERT(target, "Target should be ! nil");
    HashElement* element = find(target);
    if (!element)
        return;
    for (uint32_t i = 0; i < element->actions.size(); ++i) {
        const Ref<CCAction>& action = element->actions[i];
        if (action->tag() == tag && action->originalTarget() == target) {
            removeActionAtIndex_hashElement(i, *element);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag_target(int32_t tag, CCNode* target) const
{
    QV_ASSERT(tag != kCCActionTagInvalid, "Invalid tag");
    HashElement* element = find(target);
    if (!element)
        return nullptr;
    for (const Ref<CCAction>& action : element->actions) {
        if (action->tag() == tag)
            return action.get();
    }
    return nullptr;
}

uint32_t CCActionManager::numberOfRunningActionsInTarget(CCNode* target) const
{
    HashElement* element = find(target);
    return element ? uint32_t(element->actions.size()) : 0;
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

void CCActionManager::removeActionAtIndex_hashElement(uint32_t index, HashElement& element)
{
    // Held until the bookkeeping below is done: releasing it may run arbitrary destructors.
    Ref<CCAction> removed = std::move(element.actions[index]);
    if (removed.get() == element.currentAction)
        element.currentActionSalvaged = true;
    element.actions.erase(element.actions.begin() + index);
    // Let the step loop continue with the action that moved into the freed slot (wraps from 0).
    if (element.actionIndex >= index)
        --element.actionIndex;
    if (element.actions.empty()) {
        if (m_currentTarget == &element)
            m_currentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }
}

void CCActionManager::deleteHashElement(HashElement& element)
{
    // Out of the map and the walk order first, so destructors run below see a consistent manager.
    std::size_t position
        = std::size_t(std::find(m_targetsOrder.begin(), m_targetsOrder.end(), &element) - m_targetsOrder.begin());
    m_targetsOrder.erase(m_targetsOrder.begin() + std::ptrdiff_t(position));
    // Keeps the frame walk on the record that moved into the freed slot (wraps from 0).
    if (m_targetsIndex >= position)
        --m_targetsIndex;
    std::vector<Ref<CCAction>> actions = std::move(element.actions);
    Ref<CCNode> target = std::move(element.target);
    m_targets.erase(target.get());
    // The actions, then the target, go last.
}

void CCActionManager::update(ccTime dt)
{
    Ref<CCActionManager> protect { *this }; // game code run by an action may purge the shared manager
    // The size is read again after every record: steps add and remove targets.
    for (m_targetsIndex = 0; m_targetsIndex < m_targetsOrder.size(); ++m_targetsIndex) {
        HashElement* element = m_targetsOrder[m_targetsIndex];
        m_currentTarget = element;
        m_currentTargetSalvaged = false;
        if (!element->paused)
            stepTarget(*element, dt);
        m_currentTarget = nullptr;
        if (m_currentTargetSalvaged && element->actions.empty())
            deleteHashElement(*element);
    }
}

void CCActionManager::stepTarget(HashElement& element, ccTime dt)
{
    // The count is read again after every step: steps may add or remove actions.
    for (element.actionIndex = 0; element.actionIndex < element.actions.size(); ++element.actionIndex) {
        // Held here: the step may remove the action, or all actions of the target.
        Ref<CCAction> action = element.actions[element.actionIndex];
        element.currentAction = action.get();
        element.currentActionSalvaged = false;
        action->step(dt);
        // No longer "current" from here: if its stop removes it, that is an ordinary removal.
        element.currentAction = nullptr;
        if (!element.currentActionSalvaged && action->isDone()) {
            action->stop();
            removeAction(action.get());
        }
    }
}
