#pragma once

// Bounded inflating of zlib and gzip streams (the header kind is detected), the one
// loop every compressed reader uses. Outside data decides how much a stream says it
// holds, so every use names the most it will take; a stream that would give more is
// refused, not followed.

#include "platform/foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// Errors of inflating; the code is zlib's status (-3 damaged data, -4 memory,
// -5 a stream cut short or larger than its bound).
inline constexpr const char* InflateErrorDomain = "InflateErrorDomain";
inline constexpr int kInflateDataError = -3;
inline constexpr int kInflateBufferError = -5;

// One stream that arrives in chunks.
class Inflater {
public:
    enum class Status {
        NeedsInput, // every byte taken; the stream goes on in the next chunk
        Finished, // the end of the stream (input after it is ignored)
        Failed, // damaged, cut short, or over the bound: see error()
    };

    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // False when zlib could not set the stream up (every call then fails).
    bool isOpen() const;

    // The cap on the whole stream's inflated size.
    void setOutputLimit(uint64_t bytes) { m_outputLimit = bytes; }
    uint64_t outputLimit() const { return m_outputLimit; }

    // Inflates `input`, appending what it gives to `out`. After Finished or Failed
    // further calls change nothing and give the same status.
    Status inflate(std::span<const uint8_t> input, std::vector<uint8_t>& out);

    bool finished() const { return m_status == Status::Finished; }
    // The zlib status of the failure (kInflateBufferError over the bound).
    int errorCode() const { return m_errorCode; }
    bool exceededLimit() const { return m_exceededLimit; }
    Error error() const;

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    uint64_t m_outputLimit = std::numeric_limits<uint64_t>::max();
    Status m_status = Status::NeedsInput;
    int m_errorCode = 0;
    bool m_exceededLimit = false;
};

// A whole stream of at most `maxLength` inflated bytes, starting from an output
// buffer of `firstCapacity` bytes (a guess; it grows as needed up to the bound). A
// stream that ends early is an error like damaged data.
Expected<std::vector<uint8_t>> inflateBounded(
    std::span<const uint8_t> data, size_t maxLength, size_t firstCapacity = 0);

} // namespace platform
