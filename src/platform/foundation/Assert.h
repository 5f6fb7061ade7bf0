#pragma once

// Programming errors (a broken invariant of our own code). Outside data never
// reaches an assertion: it is refused with a log line and an Error instead.

#include <stdexcept>
#include <string>

namespace platform {

struct AssertionFailure {
    const char* file;
    int line;
    const char* condition;
    std::string message;
};

// Thrown by the throwing handler so a test can see an assertion fire.
class AssertionFailedException : public std::logic_error {
public:
    explicit AssertionFailedException(const AssertionFailure& failure);
    const AssertionFailure& failure() const { return m_failure; }

private:
    AssertionFailure m_failure;
};

// A plain function, so this header (included nearly everywhere) needs no <functional>.
using AssertionHandler = void (*)(const AssertionFailure&);

// The default handler prints file, line and message, then aborts.
void setAssertionHandler(AssertionHandler handler);
void resetAssertionHandler();
// Installs a handler that throws AssertionFailedException (used by tests).
void throwOnAssertion();

[[noreturn]] void assertionFailed(const char* file, int line, const char* condition, std::string message);

} // namespace platform

// QV_ASSERT(cond, "fixed message") or QV_ASSERT(cond, "format %s", args...) with
// printf-style formats plus %@ (see Format.h).
#define QV_ASSERT(cond, ...)                                                                                           \
    do {                                                                                                               \
        if (!(cond)) [[unlikely]]                                                                                      \
            ::platform::assertionFailed(__FILE__, __LINE__, #cond, ::platform::stringWithFormat(__VA_ARGS__));         \
    } while (0)

#include "platform/foundation/Format.h"
