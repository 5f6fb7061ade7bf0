#pragma once

// Compresses a stream fed in chunks into gzip format at the default level.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct z_stream_s;

class LZipCompressor : public platform::Object {
public:
    // None when zlib cannot set up the stream.
    static Ref<LZipCompressor> compressor();

    LZipCompressor();
    ~LZipCompressor() override;

    // The compressed bytes this chunk produced (possibly none at all while zlib
    // buffers input), or an "LZipErrorDomain" error. With `finish` the stream is
    // completed and the gzip trailer written. A length of 0 produces no bytes and no error.
    platform::Expected<std::vector<uint8_t>> deflateBytes_length_error_finish(
        const void* bytes, size_t length, bool finish);

private:
    std::unique_ptr<z_stream_s> m_stream;
    bool m_open = false;
};
