/*
 * Sends a failed assertion to the one handler the process has installed, or logs it and aborts
 * when there is none. The handler is shared by all threads and is read and replaced under one
 * mutex.
 */
#include "platform/foundation/Assert.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// A function-local static is built on first use, so an assertion can fire while other files'
// globals are still being constructed.
std::mutex& handlerMutex()
{
    static std::mutex m;
    return m;
}

AssertionHandler& currentHandler()
{
    static AssertionHandler handler;
    return handler;
}

std::string describe(const AssertionFailure& f)
{
    return std::string(f.file) + ":" + std::to_string(f.line) + ": assertion (" + f.condition
        + ") failed: " + f.message;
}

} // namespace

AssertionFailedException::AssertionFailedException(const AssertionFailure& failure)
    : std::logic_error(describe(failure))
    , m_failure(failure)
{
}

void setAssertionHandler(AssertionHandler handler)
{
    std::lock_guard lock(handlerMutex());
    currentHandler() = std::move(handler);
}

void resetAssertionHandler()
{
    setAssertionHandler(nullptr);
}

void throwOnAssertion()
{
    setAssertionHandler([](const AssertionFailure& f) { throw AssertionFailedException(f); });
}

void assertionFailed(const char* file, int line, const char* condition, std::string message)
{
    AssertionFailure failure { file, line, condition, std::move(message) };
    // Copied out so that the handler runs without the lock; it may throw, install another handler
    // or trip an assertion itself without a deadlock.
    AssertionHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = currentHandler();
    }
    // A handler that returns falls through to the abort, so throwing is how it keeps the process
    // alive.
    if (handler)
        handler(failure);
    log(LogLevel::Error, LogGroup::Assert, describe(failure));
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
