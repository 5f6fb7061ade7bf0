#include "platform/foundation/MainThread.h"

#include <unistd.h>

namespace platform {

bool isMainThread()
{
    // On Linux the first thread's id is the process id, so no start-up hook is needed
    // and the answer is right even during static initialisation.
    static thread_local const bool onMain = ::gettid() == ::getpid();
    return onMain;
}

} // namespace platform
