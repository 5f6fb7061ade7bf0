#pragma once

// What a pair of completion blocks (finished with a value, failed with an error)
// reported: how often each ran, what it was given, and whether every call came on
// the main thread.

#include "platform/foundation/Error.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Value.h"

namespace testsupport {

struct Outcome {
    int finishedCalls = 0;
    int failedCalls = 0;
    platform::Value response;
    platform::Error error;
    bool blocksOnMainThread = true;

    bool done() const { return finishedCalls + failedCalls > 0; }

    // Blocks that record into this outcome, which must outlive them.
    auto finishedBlock()
    {
        return [this](const platform::Value& value) {
            blocksOnMainThread &= platform::isMainThread();
            ++finishedCalls;
            response = value;
        };
    }
    auto failedBlock()
    {
        return [this](const platform::Error& failure) {
            blocksOnMainThread &= platform::isMainThread();
            ++failedCalls;
            error = failure;
        };
    }
};

} // namespace testsupport
