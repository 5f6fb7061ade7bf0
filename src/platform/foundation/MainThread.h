#pragma once

// The main thread is the process's first thread: it runs RunLoop::main(), the game
// logic, timers, drawing and every completion block.

#include "platform/foundation/Assert.h"

namespace platform {

bool isMainThread();

} // namespace platform

// Main-thread-only code states it; checked in debug builds, free in release builds.
#ifdef NDEBUG
#define QV_ASSERT_MAIN_THREAD() ((void)0)
#else
#define QV_ASSERT_MAIN_THREAD() QV_ASSERT(::platform::isMainThread(), "must be called on the main thread")
#endif
