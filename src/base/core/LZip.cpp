/*
 * Compresses and inflates whole buffers and turns zlib return codes into errors of one domain.
 * Inflating is left to the platform's bounded inflater, and only its failure is translated here.
 * Compressing drives zlib directly: each round of the loop offers input if the last piece is used
 * up, points zlib at the free part of the output, and books what was written. Input and Output
 * exist to bridge size_t lengths and zlib's 32-bit counters.
 */
#include "base/core/LZip.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Inflate.h"
#include "platform/foundation/LogGroups.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

platform::Error LZipErrorWithCode(int zlibCode)
{
    return platform::Error(LZipErrorDomain, zlibCode,
        platform::Value::dictionary({ { "NSLocalizedDescription", LZipErrorDescription(zlibCode) } }));
}

std::string LZipErrorDescription(int zlibCode)
{
    switch (zlibCode) {
    case Z_VERSION_ERROR:
        return "zlib: Version error";
    case Z_BUF_ERROR:
        return "zlib: The buffer dest was not large enough to hold the uncompressed data.";
    case Z_MEM_ERROR:
        return "zlib: Insufficient memory.";
    case Z_DATA_ERROR:
        return "zlib: The compressed data (referenced by source) was corrupted.";
    default:
        return "Unknown zlib Error";
    }
}

namespace NSData {

namespace {

// zlib counts in 32-bit units; larger buffers go in in pieces.
struct Input {
    const uint8_t* next;
    size_t remaining;

    void feed(z_stream& stream)
    {
        // Does nothing while zlib still has unread input, since overwriting next_in then would
        // lose those bytes.
        if (stream.avail_in != 0 || remaining == 0)
            return;
        // With a 64-bit size_t, a 5 GiB buffer goes in as 4294967295 bytes and then 1073741825.
        uInt piece = static_cast<uInt>(std::min<size_t>(remaining, UINT_MAX));
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = piece;
        next += piece;
        remaining -= piece;
    }
};

// A growable output buffer that does not zero what zlib is about to overwrite.
struct Output {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    size_t used = 0;

    explicit Output(size_t size)
        : bytes(std::make_unique_for_overwrite<uint8_t[]>(size))
        , capacity(size)
    {
    }
    void grow(size_t newCapacity)
    {
        auto larger = std::make_unique_for_overwrite<uint8_t[]>(newCapacity);
        std::memcpy(larger.get(), bytes.get(), used);
        bytes = std::move(larger);
        capacity = newCapacity;
    }
    void point(z_stream& stream)
    {
        stream.next_out = bytes.get() + used;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(capacity - used, UINT_MAX));
    }
    // The room must be the avail_out seen before the call: 1000 offered and 400 left means 600
    // bytes were written.
    void take(const z_stream& stream, size_t room) { used += room - stream.avail_out; }
    std::vector<uint8_t> result() const { return std::vector<uint8_t>(bytes.get(), bytes.get() + used); }
};

} // namespace

platform::Expected<std::vector<uint8_t>> inflate(std::span<const uint8_t> data, size_t maxLength)
{
    // The first guess holds most resources at once; the buffer grows from there.
    size_t guess = data.size() <= (SIZE_MAX - 8192) / 64 ? data.size() * 64 + 8192 : SIZE_MAX;
    size_t limit = std::max<size_t>(maxLength, 1);
    // For 1000 input bytes the guess is 72192. The test on the input size above keeps the
    // multiplication from wrapping and falls back to SIZE_MAX.
    platform::Expected<std::vector<uint8_t>> inflated = platform::inflateBounded(data, limit, guess);
    if (!inflated) {
        LLOG_ERROR(LogGroup::LZip, "Refusing to inflate: %s", inflated.error().localizedDescription().c_str());
        return LZipErrorWithCode(static_cast<int>(inflated.error().code));
    }
    return inflated;
}

platform::Expected<std::vector<uint8_t>> deflate(std::span<const uint8_t> data)
{
    // Zero initialisation leaves the allocator fields null, which makes zlib use its default ones.
    z_stream stream {};
    // A window of 15 bits is the largest, and adding 16 asks for a gzip header and trailer instead
    // of the zlib ones.
    int status = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK)
        return LZipErrorWithCode(status);
    // zlib's own bound: large incompressible inputs need more than a fixed margin.
    Output output(deflateBound(&stream, data.size()));
    Input input { data.data(), data.size() };
    for (;;) {
        input.feed(stream);
        output.point(stream);
        size_t room = stream.avail_out;
        // Z_FINISH is used once the last piece has been handed over; asking for it earlier would
        // end the stream before all the input was in.
        status = ::deflate(&stream, input.remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
        output.take(stream, room);
        // Leaves on the end of the stream, on an error, or when the output is full.
        if (status != Z_OK || output.used == output.capacity)
            break;
    }
    // Called before the status is examined, so zlib's memory is released on the error paths too.
    int closed = deflateEnd(&stream);
    // Z_OK at this point means the loop stopped on a full buffer with the stream incomplete, so it
    // is reported as Z_BUF_ERROR.
    if (status != Z_STREAM_END)
        return LZipErrorWithCode(status == Z_OK ? Z_BUF_ERROR : status);
    if (closed != Z_OK)
        return LZipErrorWithCode(closed);
    return output.result();
}

} // namespace NSData
