#pragma once

// Log statements:
//
//   LLOG_INFO(LogGroup::Load, "Loaded %d files", count);
//   LLOG_DEBUG(group, "texture %@ evicted", name);
//   LLOG_ERROR(LogGroup::Audio, "cannot open %s", path);
//   LLOG(group, LLogLevel::Info, "format", ...);
//
// Each statement decides once whether it is live and caches the answer in a
// static state next to it; a level change in LLogger clears every cached
// answer. A silent statement then costs one load and one compare, and its
// arguments are not evaluated.

#include "base/core/LLogLevel.h"
#include "base/core/LLogger.h"

#include <atomic>
#include <cstdint>
#include <string_view>

// One per log statement, in static storage and zero at start. `bits` is read
// without a lock on every pass; `next` links the evaluated states into one
// process-wide chain (so a reset can find them) and is touched only under the
// chain's mutex.
struct LLogMacroState {
    static constexpr uint32_t Logs = 1u << 0;
    static constexpr uint32_t Evaluated = 1u << 1;

    std::atomic<uint32_t> bits { 0 };
    LLogMacroState* next = nullptr;
};

// Asks the shared logger whether the statement logs, caches the answer in the
// state, links the state into the chain and returns the answer. A state that
// another thread evaluated meanwhile keeps that thread's answer.
bool LLogMacroEvaluate(std::string_view group, LLogLevel level, LLogMacroState* state);

// Clears every cached answer: each statement evaluates again on its next pass.
void LLogMacroReset();

#define LLOG(group, level, ...)                                                                                        \
    do {                                                                                                               \
        static constinit ::LLogMacroState qvLogState_;                                                                 \
        const uint32_t qvLogBits_ = qvLogState_.bits.load(std::memory_order_acquire);                                  \
        if (qvLogBits_ != ::LLogMacroState::Evaluated) [[unlikely]] {                                                  \
            auto&& qvLogGroup_ = (group);                                                                              \
            const ::LLogLevel qvLogLevel_ = (level);                                                                   \
            if ((qvLogBits_ & ::LLogMacroState::Logs)                                                                  \
                || ::LLogMacroEvaluate(qvLogGroup_, qvLogLevel_, &qvLogState_)) {                                      \
                static constinit const ::LLogLocation qvLogLocation_ { __func__, __FILE__, __LINE__ };                 \
                ::LLogger::sharedLogger().reportWithGroup_level_location_format(                                       \
                    qvLogGroup_, qvLogLevel_, qvLogLocation_, __VA_ARGS__);                                            \
            }                                                                                                          \
        }                                                                                                              \
    } while (0)

#define LLOG_DEBUG(group, ...) LLOG(group, ::LLogLevel::Debug, __VA_ARGS__)
#define LLOG_INFO(group, ...) LLOG(group, ::LLogLevel::Info, __VA_ARGS__)
#define LLOG_ERROR(group, ...) LLOG(group, ::LLogLevel::Error, __VA_ARGS__)
