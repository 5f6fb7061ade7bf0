/*
 * Keeps an operation's state behind one mutex, with each transition checked and stored under a
 * single hold of the lock, so two threads cannot both pass the same check.
 */
#include "base/network/LHTTPOperationState.h"

#include "platform/foundation/Assert.h"

const char* LHTTPOperationStateName(LHTTPOperationState state)
{
    switch (state) {
    case LHTTPOperationState::Inited:
        return "inited";
    case LHTTPOperationState::Executing:
        return "executing";
    case LHTTPOperationState::Finished:
        return "finished";
    }
    return "unknown";
}

LHTTPOperationState LHTTPOperationStateMachine::current() const
{
    std::lock_guard lock(m_lock);
    return m_state;
}

void LHTTPOperationStateMachine::advanceTo(LHTTPOperationState next)
{
    std::lock_guard lock(m_lock);
    // Skipping a state passes: Inited (0) to Finished (2) satisfies 2 > 0, while Finished to
    // Finished does not.
    QV_ASSERT(next > m_state, "newState > self.state");
    m_state = next;
}

void LHTTPOperationStateMachine::start()
{
    std::lock_guard lock(m_lock);
    QV_ASSERT(m_state == LHTTPOperationState::Inited, "self.state == kOperationStateInited");
    m_state = LHTTPOperationState::Executing;
}
