#pragma once

// Inflates a zlib or gzip stream that arrives in chunks (HTTP responses).

#include "platform/foundation/Error.h"
#include "platform/foundation/Inflate.h"
#include "platform/foundation/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class LZipDecompressor : public platform::Object {
public:
    // None when zlib cannot set up the stream.
    static Ref<LZipDecompressor> decompressor();

    LZipDecompressor();
    ~LZipDecompressor() override;

    // The bytes this chunk inflates to (possibly none at all while zlib waits for
    // more input), or an "LZipErrorDomain" error. A length of 0 produces no bytes and
    // no error. Input after the end of the stream is ignored.
    platform::Expected<std::vector<uint8_t>> inflateBytes_length_error(const void* bytes, size_t length);

    // Optional cap on the whole stream's inflated size (0: none). Output beyond it
    // fails with code -5, so a hostile stream cannot exhaust memory.
    void setOutputLimit(uint64_t bytes) { m_outputLimit = bytes; }
    uint64_t outputLimit() const { return m_outputLimit; }

    // Whether the end of the stream has been reached.
    bool finished() const { return m_inflater->finished(); }

private:
    std::unique_ptr<platform::Inflater> m_inflater;
    uint64_t m_outputLimit = 0;
};
