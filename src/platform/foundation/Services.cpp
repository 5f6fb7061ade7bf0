#include "platform/foundation/Services.h"

#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

struct Entry {
    Ref<Object> registered;
    Ref<Object> fallback;
};

// Both live for the whole process: a transfer ending on the network thread during shutdown
// still asks for its seams after static destructors have run.
std::mutex& registryLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::unordered_map<std::type_index, Entry>& registry()
{
    static auto* entries = new std::unordered_map<std::type_index, Entry>;
    return *entries;
}

} // namespace

std::atomic<uint64_t> Services::s_generation { 0 };

void Services::store(std::type_index key, Ref<Object> implementation)
{
    Ref<Object> previous;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        Entry& entry = registry()[key];
        previous = std::move(entry.registered);
        entry.registered = std::move(implementation);
        // After the change, under the lock: a holder that reads the new number finds the new entry.
        s_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    // `previous` goes away outside the lock: its destructor may use the registry.
}

Ref<Object> Services::lookup(std::type_index key)
{
    std::lock_guard<std::mutex> guard(registryLock());
    auto it = registry().find(key);
    if (it == registry().end())
        return {};
    return it->second.registered ? it->second.registered : it->second.fallback;
}

Ref<Object> Services::lookupRegistered(std::type_index key)
{
    std::lock_guard<std::mutex> guard(registryLock());
    auto it = registry().find(key);
    return it == registry().end() ? Ref<Object>() : it->second.registered;
}

Ref<Object> Services::storeDefault(std::type_index key, Ref<Object> fallback)
{
    std::lock_guard<std::mutex> guard(registryLock());
    Entry& entry = registry()[key];
    if (entry.registered)
        return entry.registered;
    if (!entry.fallback)
        entry.fallback = std::move(fallback);
    return entry.fallback;
}

void Services::reset()
{
    std::unordered_map<std::type_index, Entry> dropped;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        dropped.swap(registry());
        s_generation.fetch_add(1, std::memory_order_acq_rel);
    }
}

} // namespace platform
