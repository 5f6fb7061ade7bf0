#pragma once

// Owns every running action and steps them once per frame. The shared manager
// registers itself with the shared scheduler as a priority-0 update target, so
// all actions advance inside the scheduler's priority-0 pass.
//
// Actions are grouped by target, in the order the targets arrived. While a
// target's actions are stepped, any of them (or the game code a call action
// runs) may add or remove actions of any target, remove itself, or remove all
// actions of its own target: the running action is kept alive by an extra
// reference until its step returns, and a record emptied during its own turn is
// freed only after the turn.

#include "platform/foundation/Object.h"
#include "view/engine/support/ccTypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CCAction;
class CCNode;

class CCActionManager : public platform::Object {
public:
    // The shared manager, created (and registered with the shared scheduler) on first use.
    static CCActionManager* sharedManager();
    // Unregisters and drops the shared manager; its actions go with it.
    static void purgeSharedManager();
    CCActionManager(); // asserts that no shared manager exists
    ~CCActionManager() override;

    // Adding: the action is started on the target at once and first stepped by the next update.
    // `paused` applies only when the target has no running actions yet.
    void addAction_target_paused(CCAction* action, CCNode* target, bool paused);

    // Removing (removed actions are not stopped; the caller stops them when it needs to)
    void removeAllActions();
    void removeAllActionsFromTarget(CCNode* target);
    void removeAction(CCAction* action);
    void removeActionByTag_target(int32_t tag, CCNode* target);

    // Queries
    CCAction* getActionByTag_target(int32_t tag, CCNode* target) const;
    uint32_t numberOfRunningActionsInTarget(CCNode* target) const;

    // Pausing (a target without actions is ignored)
    void pauseTarget(CCNode* target);
    void resumeTarget(CCNode* target);

    // The per-frame step the scheduler calls.
    void update(ccTime dt);

private:
    // One target's running actions.
    struct HashElement {
        std::vector<Ref<CCAction>> actions; // in order of addition
        Ref<CCNode> target; // kept alive while it has a record
        uint32_t actionIndex = 0; // the action being stepped during the record's turn
        CCAction* currentAction = nullptr;
        // The current action was removed during its own step: it is not asked whether it is done.
        bool currentActionSalvaged = false;
        bool paused = false;
    };

    HashElement* find(const CCNode* target) const;
    void actionAllocWithHashElement(HashElement& element);
    void removeActionAtIndex_hashElement(uint32_t index, HashElement& element);
    void deleteHashElement(HashElement& element);
    void stepTarget(HashElement& element, ccTime dt);

    // Records by target (a node-based map: records keep their addresses); the
    // order vector keeps the order of arrival for the frame walk.
    std::unordered_map<const CCNode*, HashElement> m_targets;
    std::vector<HashElement*> m_targetsOrder;
    std::size_t m_targetsIndex = 0; // where the frame walk stands
    HashElement* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
};
