#include "model/events/QVRewardServices.h"

#include <atomic>

namespace {
std::atomic<QVRewardServices*> g_services { nullptr };
}

QVRewardServices* QVRewardServices::shared()
{
    return g_services.load(std::memory_order_acquire);
}

void QVRewardServices::setShared(QVRewardServices* services)
{
    g_services.store(services, std::memory_order_release);
}
