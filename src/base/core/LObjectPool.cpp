/*
 * Idle objects sit in one vector per key, used as a stack: adding pushes at the back, and
 * dequeuing moves the last one out, so its reference passes to the caller. A memory warning ends
 * in the same reset() that callers can use. Nothing here locks, so calls must not overlap across
 * threads.
 */
#include "base/core/LObjectPool.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

constexpr size_t kInitialKeyCapacity = 512;
constexpr size_t kInitialIdleCapacity = 16;

} // namespace

LObjectPool::LObjectPool()
{
    m_idleObjects.reserve(kInitialKeyCapacity);
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &LObjectPool::didReceiveMemoryWarning, kMemoryWarningNotification, nullptr);
}

LObjectPool::~LObjectPool()
{
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

Ref<platform::Object> LObjectPool::dequeueObjectForReuseWithKey(std::string_view key)
{
    auto found = m_idleObjects.find(key);
    // A key whose objects were all taken keeps its empty vector and capacity, so finding the key
    // is not enough: back() needs an element.
    if (found == m_idleObjects.end() || found->second.empty())
        return {};
    Ref<platform::Object> object = std::move(found->second.back());
    found->second.pop_back();
    return object;
}

void LObjectPool::addObjectForReuse_withKey(Ref<platform::Object> object, std::string_view key)
{
    if (!object)
        return;
    auto found = m_idleObjects.find(key);
    if (found == m_idleObjects.end()) {
        found = m_idleObjects.emplace(std::string(key), std::vector<Ref<platform::Object>>()).first;
        found->second.reserve(kInitialIdleCapacity);
    }
    found->second.push_back(std::move(object));
}

void LObjectPool::reset()
{
    // Objects released here may call back into the pool; let them see it empty.
    auto dropped = std::move(m_idleObjects);
    // A moved-from map has no guaranteed contents, hence the clear; `dropped` releases its objects
    // on return, once the map is usable again.
    m_idleObjects.clear();
    m_idleObjects.reserve(kInitialKeyCapacity);
}

void LObjectPool::didReceiveMemoryWarning()
{
    LLOG_INFO(LogGroup::LObjectPool, "LObjectPool:didReceiveMemoryWarning - dumping all objects");
    reset();
}

size_t LObjectPool::idleObjectCount(std::string_view key) const
{
    // With two objects under "a" and three under "b", "a" gives 2 and an empty key 5.
    if (!key.empty()) {
        auto found = m_idleObjects.find(key);
        return found == m_idleObjects.end() ? 0 : found->second.size();
    }
    size_t count = 0;
    for (const auto& entry : m_idleObjects)
        count += entry.second.size();
    return count;
}
