/*
 * Keeps one process-wide services object behind a mutex: shared() makes a do-nothing one on first
 * use, and setShared() with none drops it, so the next shared() makes another.
 */
#include "network/QVServerConnectionServices.h"

#include <mutex>

namespace {

std::mutex s_lock;

Ref<QVServerConnectionServices>& registered()
{
    static Ref<QVServerConnectionServices> services;
    return services;
}

} // namespace

Ref<QVServerConnectionServices> QVServerConnectionServices::shared()
{
    std::lock_guard lock(s_lock);
    if (!registered())
        registered() = makeRef<QVServerConnectionServices>();
    return registered();
}

void QVServerConnectionServices::setShared(Ref<QVServerConnectionServices> services)
{
    std::lock_guard lock(s_lock);
    registered() = std::move(services);
}
