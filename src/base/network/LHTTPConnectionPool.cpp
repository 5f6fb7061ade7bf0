/*
 * Tracks which kept-alive connections are busy or idle and pairs transfers with idle ones. A
 * transfer calls checkOut() before it runs and release() when it ends; expire() clears out idle
 * entries past their time. The entries are guarded by m_lock, while a separate atomic count of
 * idle ones lets callers skip the lock.
 */
#include "base/network/LHTTPConnectionPool.h"

#include <algorithm>

LHTTPConnectionPool& LHTTPConnectionPool::shared()
{
    // Allocated and not deleted, so no destructor at exit pulls it away from a thread still using
    // it.
    static LHTTPConnectionPool* pool = new LHTTPConnectionPool;
    return *pool;
}

LHTTPConnectionPool::Entry* LHTTPConnectionPool::find(uint64_t id)
{
    // The pointer returned is good only until m_entries changes, and the caller must hold m_lock.
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& entry) { return entry.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

void LHTTPConnectionPool::noteIdleCountLocked()
{
    size_t idle
        = size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return !entry.request; }));
    // Pairs with the acquire load in hasIdleEntries().
    m_idleCount.store(idle, std::memory_order_release);
}

LHTTPConnectionPool::Checkout LHTTPConnectionPool::checkOut(
    const std::string& scheme, const std::string& host, const std::optional<std::string>& port, uint64_t requestId)
{
    std::lock_guard lock(m_lock);
    Entry* match = nullptr;
    for (Entry& entry : m_entries) {
        // An absent port matches only an absent port: a URL naming its default port gets an entry
        // of its own.
        if (!entry.request && entry.scheme == scheme && entry.host == host && entry.port == port)
            match = &entry; // the last one in pool order
    }
    Checkout checkout;
    checkout.reusesIdleEntry = match != nullptr;
    if (!match) {
        // The entry is taken from back() after the push, since growing the vector may move the
        // others.
        m_entries.push_back({ m_nextEntryId++, scheme, host, port, 0, std::nullopt });
        match = &m_entries.back();
    }
    // Zero marks an entry idle, so a busy one needs a nonzero number.
    checkout.requestId = requestId ? requestId : m_nextTransferNumber++;
    match->request = checkout.requestId;
    match->expires.reset();
    checkout.entryId = match->id;
    // A new entry is busy from the start and leaves the idle count unchanged.
    if (checkout.reusesIdleEntry)
        noteIdleCountLocked();
    return checkout;
}

bool LHTTPConnectionPool::release(uint64_t entryId, std::optional<double> idleUntil)
{
    std::lock_guard lock(m_lock);
    Entry* entry = find(entryId);
    if (!entry)
        return false;
    // The entry keeps its id, so the next transfer that checks it out gets the same one.
    if (idleUntil) {
        entry->request = 0;
        entry->expires = *idleUntil;
        noteIdleCountLocked();
        return true;
    }
    // The connection closes with this transfer; an entry for it would name a dead socket.
    std::erase_if(m_entries, [entryId](const Entry& candidate) { return candidate.id == entryId; });
    noteIdleCountLocked();
    return false;
}

void LHTTPConnectionPool::expire(double now)
{
    std::lock_guard lock(m_lock);
    // The library closes the idle sockets themselves once they are past their age.
    std::erase_if(
        m_entries, [now](const Entry& entry) { return !entry.request && (!entry.expires || *entry.expires <= now); });
    // An entry due at exactly `now` is dropped as well: one with expiry 30 is gone at 30.
    noteIdleCountLocked();
}

platform::Value LHTTPConnectionPool::describe(const Entry& entry)
{
    platform::Value value
        = platform::Value::dictionary({ { "id", entry.id }, { "scheme", entry.scheme }, { "host", entry.host } });
    if (entry.port)
        value.set("port", *entry.port);
    // An idle entry shows no "request" key, rather than a zero.
    if (entry.request)
        value.set("request", entry.request);
    if (entry.expires)
        value.set("expires", *entry.expires);
    return value;
}

platform::Value LHTTPConnectionPool::describeEntry(uint64_t entryId)
{
    std::lock_guard lock(m_lock);
    Entry* entry = find(entryId);
    return entry ? describe(*entry) : platform::Value();
}

platform::Value LHTTPConnectionPool::snapshot()
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    for (const Entry& entry : m_entries)
        list.append(describe(entry));
    return list;
}
