#pragma once

// What tests observe of the traffic: a record of every request (method, path,
// headers, body, and the reply it got) and the counters (requests per path,
// body bytes sent per resource). Kept in memory only, never written to a log.

#include "gameserver/HttpConnection.h"

#include "platform/foundation/Value.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace gameserver {

struct RequestRecord {
    std::string method;
    std::string path; // as requested, from the first "/"
    HeaderList headers;
    std::string body; // after inflating
    int status = 0; // 0 when the connection was dropped before any reply
    std::string outcome = "replied";
    HeaderList replyHeaders;
    std::string replyBody; // before any encoding; left empty for resources
    uint64_t replyBodyBytes = 0;
};

class RequestRecorder {
public:
    static constexpr size_t kMaxRecords = 5000;
    // Bodies kept in all; the oldest records go first.
    static constexpr size_t kMaxRecordBytes = size_t(64) * 1024 * 1024;
    // Paths counted one by one; the rest are counted together under kOtherPaths.
    static constexpr size_t kMaxCountedPaths = 1000;
    static constexpr const char* kOtherPaths = "(other paths)";

    // Counts the request and keeps its record.
    void record(RequestRecord record);
    // Counts the request only.
    void count(const std::string& path);
    void addResourceBytes(const std::string& name, uint64_t bytes);

    // {"requests": [...], "dropped": n}; only records after sequence `since`.
    platform::Value requests(uint64_t since) const;
    void clearRequests();
    // {"requestsPerPath": {...}, "bytesSentPerResource": {...}}
    platform::Value counters() const;
    void clearCounters();

private:
    mutable std::mutex m_lock;
    std::deque<std::pair<uint64_t, RequestRecord>> m_records;
    uint64_t m_nextSequence = 1;
    uint64_t m_dropped = 0;
    size_t m_recordBytes = 0;
    std::map<std::string, uint64_t> m_requestsPerPath;
    std::map<std::string, uint64_t> m_bytesPerResource;
};

// A text for JSON, or (for bytes that are not UTF-8) Base64 data.
platform::Value recordableBytes(const std::string& bytes);
bool isValidUTF8(std::string_view text);

} // namespace gameserver
