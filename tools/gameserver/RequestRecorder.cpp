/*
 * Keeps the latest requests and running counters in memory and turns them into values that tests
 * can read. A new record is counted by path first and then stored under the next sequence number,
 * and the oldest records give way when there are too many or their bodies grow too large. Records
 * and counters are cleared separately. One mutex guards both, since requests arrive on the threads
 * of their connections.
 */
#include "gameserver/RequestRecorder.h"

namespace gameserver {

namespace {

platform::Value headerDictionary(const HeaderList& headers)
{
    // A dictionary keeps the first value of a repeated name; tests ask by name.
    platform::Value dictionary = platform::Value::dictionary();
    for (const auto& [name, value] : headers) {
        if (!dictionary.contains(name))
            dictionary.set(name, value);
    }
    return dictionary;
}

platform::Value describe(uint64_t sequence, const RequestRecord& record)
{
    platform::Value entry = platform::Value::dictionary({
        { "sequence", sequence },
        { "method", record.method },
        { "path", record.path },
        { "headers", headerDictionary(record.headers) },
        { "body", recordableBytes(record.body) },
        { "status", record.status },
        { "outcome", record.outcome },
        { "replyHeaders", headerDictionary(record.replyHeaders) },
        { "replyBody", recordableBytes(record.replyBody) },
        { "replyBodyBytes", record.replyBodyBytes },
    });
    return entry;
}

} // namespace

// Decodes each character and refuses what the standard forbids, not just broken sequences. Empty
// text is valid.
bool isValidUTF8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length; 0 marks a byte that cannot start a
        // character.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // Drops the length bits. For C3 A9 the length is 2 and the mask 0x1F, which leaves 3; the
        // next byte adds 0x29, giving 0xE9.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code that needs each length, indexed by length. C0 80 decodes to 0, which
        // is below 0x80, and is refused as overlong.
        static constexpr uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

platform::Value recordableBytes(const std::string& bytes)
{
    if (isValidUTF8(bytes))
        return platform::Value(bytes);
    return platform::Value::data(bytes.data(), bytes.size());
}

// A path already listed keeps its own counter when the list is full; only new names go to the
// shared one. This bounds the memory that requests for made-up paths can take.
void RequestRecorder::count(const std::string& path)
{
    std::lock_guard lock(m_lock);
    std::string name = path.starts_with("/") ? path.substr(1) : path;
    if (!m_requestsPerPath.contains(name) && m_requestsPerPath.size() >= kMaxCountedPaths)
        name = kOtherPaths;
    ++m_requestsPerPath[name];
}

void RequestRecorder::record(RequestRecord record)
{
    // Must stay ahead of the lock: count takes the same mutex, which is not recursive.
    count(record.path);
    std::lock_guard lock(m_lock);
    m_recordBytes += record.body.size() + record.replyBody.size();
    m_records.emplace_back(m_nextSequence++, std::move(record));
    // The newest record stays even if it alone is over the byte limit. With two records of 40 MiB,
    // the sum of 80 passes 64, so the older one goes.
    while (m_records.size() > kMaxRecords || (m_records.size() > 1 && m_recordBytes > kMaxRecordBytes)) {
        const RequestRecord& oldest = m_records.front().second;
        m_recordBytes -= oldest.body.size() + oldest.replyBody.size();
        m_records.pop_front();
        ++m_dropped;
    }
}

void RequestRecorder::addResourceBytes(const std::string& name, uint64_t bytes)
{
    std::lock_guard lock(m_lock);
    m_bytesPerResource[name] += bytes;
}

// Sequences start at 1, so 0 asks for all the records still kept. The dropped count does not
// depend on since.
platform::Value RequestRecorder::requests(uint64_t since) const
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    for (const auto& [sequence, record] : m_records) {
        if (sequence > since)
            list.append(describe(sequence, record));
    }
    return platform::Value::dictionary({ { "requests", list }, { "dropped", m_dropped } });
}

// The sequence keeps running, so a since value from before the clearing still works.
void RequestRecorder::clearRequests()
{
    std::lock_guard lock(m_lock);
    m_records.clear();
    m_dropped = 0;
    m_recordBytes = 0;
}

platform::Value RequestRecorder::counters() const
{
    std::lock_guard lock(m_lock);
    platform::Value perPath = platform::Value::dictionary();
    for (const auto& [path, count] : m_requestsPerPath)
        perPath.set(path, count);
    platform::Value perResource = platform::Value::dictionary();
    for (const auto& [name, bytes] : m_bytesPerResource)
        perResource.set(name, bytes);
    return platform::Value::dictionary({ { "requestsPerPath", perPath }, { "bytesSentPerResource", perResource } });
}

void RequestRecorder::clearCounters()
{
    std::lock_guard lock(m_lock);
    m_requestsPerPath.clear();
    m_bytesPerResource.clear();
}

} // namespace gameserver
