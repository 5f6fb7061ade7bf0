#include "base/core/LLogMacro.h"

#include "platform/foundation/Assert.h"

#include <mutex>

namespace {

// The chain of evaluated states. It ends at a sentinel rather than null, so a
// state that is linked always has a non-null `next` and a stale link is seen.
constinit std::mutex chainLock;
constinit LLogMacroState chainEnd;
constinit LLogMacroState* chainHead = &chainEnd;

} // namespace

bool LLogMacroEvaluate(std::string_view group, LLogLevel level, LLogMacroState* state)
{
    // Checked before the state is touched: a misaligned atomic cannot be read safely.
    QV_ASSERT(reinterpret_cast<uintptr_t>(state) % alignof(LLogMacroState) == 0,
        "State pointer %p has an unsupported alignment.", static_cast<const void*>(state));

    // The level is read under the chain lock, so a reset that follows a level
    // change cannot slip between the lookup and the caching of its answer.
    std::lock_guard guard(chainLock);
    const uint32_t bits = state->bits.load(std::memory_order_relaxed);
    if (bits & LLogMacroState::Evaluated)
        return bits & LLogMacroState::Logs; // another thread passed the statement first
    QV_ASSERT(bits == 0 && state->next == nullptr, "State %08x (%p) has stale list pointer bits.", bits,
        static_cast<const void*>(state));

    const bool logs = LLogger::sharedLogger().shouldLogWithGroup_level(group, level);
    state->next = chainHead;
    chainHead = state;
    state->bits.store(LLogMacroState::Evaluated | (logs ? LLogMacroState::Logs : 0), std::memory_order_release);
    return logs;
}

void LLogMacroReset()
{
    std::lock_guard guard(chainLock);
    LLogMacroState* state = chainHead;
    while (state != &chainEnd) {
        LLogMacroState* next = state->next;
        state->next = nullptr;
        state->bits.store(0, std::memory_order_release);
        state = next;
    }
    chainHead = &chainEnd;
}
