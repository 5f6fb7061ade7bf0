#pragma once

// The life of an HTTP operation: made, running, ended. It only moves forward, and
// may be read from any thread (the caller asks while the run thread works).

#include <mutex>

enum class LHTTPOperationState {
    Inited = 0,
    Executing = 1,
    Finished = 2,
};

const char* LHTTPOperationStateName(LHTTPOperationState state);

class LHTTPOperationStateMachine {
public:
    LHTTPOperationState current() const;
    // Moves to a later state; staying or going back is an assertion.
    void advanceTo(LHTTPOperationState next);
    // Inited to Executing, as one step: a second start is an assertion.
    void start();

private:
    mutable std::mutex m_lock;
    LHTTPOperationState m_state = LHTTPOperationState::Inited;
};
