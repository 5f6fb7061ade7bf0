/*
 * Feeds chunks through one deflate stream that stays open between calls, so the state zlib builds
 * up from earlier chunks carries over. Each call returns only the bytes that came out during that
 * call, and the caller must join the results in order. The last call passes finish so that zlib
 * flushes what it holds and writes the trailer.
 */
#include "base/core/LZipCompressor.h"

#include "base/core/LZip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

// Tiny chunks still need room for the gzip header and trailer.
constexpr size_t kMinimumStep = 1024;

} // namespace

Ref<LZipCompressor> LZipCompressor::compressor()
{
    Ref<LZipCompressor> compressor = makeRef<LZipCompressor>();
    // The constructor cannot report failure, so the factory checks the flag it leaves behind.
    if (!compressor->m_open)
        return nullptr;
    return compressor;
}

LZipCompressor::LZipCompressor()
    : m_stream(std::make_unique<z_stream_s>())
{
    m_open = deflateInit2(m_stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

LZipCompressor::~LZipCompressor()
{
    if (m_open)
        deflateEnd(m_stream.get());
}

platform::Expected<std::vector<uint8_t>> LZipCompressor::deflateBytes_length_error_finish(
    const void* bytes, size_t length, bool finish)
{
    // An empty chunk returns before finish is looked at, so the call that completes the stream
    // must carry at least one byte.
    if (length == 0)
        return std::vector<uint8_t>();
    if (!m_open)
        return LZipErrorWithCode(Z_STREAM_ERROR);

    z_stream& stream = *m_stream;
    // However the call ends, zlib must not keep pointing into the caller's chunk.
    struct Detach {
        z_stream& stream;
        ~Detach()
        {
            stream.next_in = nullptr;
            stream.avail_in = 0;
        }
    } detach { stream };
    const uint8_t* next = static_cast<const uint8_t*>(bytes);
    size_t remaining = length;
    // Both the first size and the growth increment: a chunk of 10000 bytes gives 5000, one of 100
    // bytes gives 1024.
    const size_t step = std::max(length / 2, kMinimumStep);
    std::vector<uint8_t> out(step);
    size_t produced = 0;

    for (;;) {
        if (stream.avail_in == 0 && remaining > 0) {
            uInt piece = static_cast<uInt>(std::min<size_t>(remaining, UINT_MAX));
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = piece;
            next += piece;
            remaining -= piece;
        }
        if (produced == out.size())
            out.resize(out.size() + step);
        size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
        // Set again in each round because the resize above may have moved the buffer.
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        // Finishing waits until the last piece of the chunk has been handed to zlib.
        int status = ::deflate(m_stream.get(), finish && remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
        produced += room - stream.avail_out;

        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK)
            return LZipErrorWithCode(status);
        // Room left over means deflate took all the input it was given.
        if (stream.avail_out != 0 && stream.avail_in == 0 && remaining == 0)
            break;
    }
    // Cuts off the unused tail of the last growth step.
    out.resize(produced);
    return out;
}
