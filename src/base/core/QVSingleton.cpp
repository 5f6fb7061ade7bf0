#include "base/core/QVSingleton.h"

#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<const QVSingleton*>& everySingleton()
{
    static auto* const list = new std::vector<const QVSingleton*>();
    return *list;
}

} // namespace

QVSingleton::QVSingleton()
{
    retain(); // the reference that is never dropped
    std::lock_guard guard(g_lock);
    everySingleton().push_back(this);
}

void QVSingleton::destroy() const
{
    // Never freed, even if the count is driven to zero by hand.
}
