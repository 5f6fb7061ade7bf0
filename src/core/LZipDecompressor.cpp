#include "core/LZipDecompressor.h"

#include "core/LZip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

// Tiny chunks still need room to make progress.
constexpr size_t kMinimumStep = 1024;

} // namespace

Ref<LZipDecompressor> LZipDecompressor::decompressor()
{
    Ref<LZipDecompressor> decompressor = makeRef<LZipDecompressor>();
    if (!decompressor->m_open)
        return nullptr;
    return decompressor;
}

LZipDecompressor::LZipDecompressor()
    : m_stream(std::make_unique<z_stream_s>())
{
    m_open = inflateInit2(m_stream.get(), 15 + 32) == Z_OK; // zlib or gzip header, detected
}

LZipDecompressor::~LZipDecompressor()
{
    if (m_open)
        inflateEnd(m_stream.get());
}

std::optional<std::vector<uint8_t>> LZipDecompressor::inflateBytes_length_error(
    const void* bytes, size_t length, platform::Error* error)
{
    if (length == 0)
        return std::nullopt;
    auto fail = [error](int code) -> std::optional<std::vector<uint8_t>> {
        if (error)
            *error = LZipErrorWithCode(code);
        return std::nullopt;
    };
    if (!m_open)
        return fail(Z_STREAM_ERROR);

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
    const size_t step = std::max(length / 2, kMinimumStep);
    std::vector<uint8_t> out(std::max(length + length / 2, kMinimumStep));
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
        if (m_outputLimit) {
            // One byte past the limit is enough to tell a stream that overruns it.
            uint64_t allowed = stream.total_out <= m_outputLimit ? m_outputLimit + 1 - stream.total_out : 1;
            room = static_cast<size_t>(std::min<uint64_t>(room, allowed));
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        int status = ::inflate(m_stream.get(), Z_NO_FLUSH);
        produced += room - stream.avail_out;

        if (m_outputLimit && stream.total_out > m_outputLimit)
            return fail(Z_BUF_ERROR);
        if (status == Z_STREAM_END) {
            m_finished = true;
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR)
            return fail(status);
        if (stream.avail_out == 0)
            continue; // zlib may hold more output even when all input is taken
        if (stream.avail_in == 0 && remaining == 0)
            break; // every byte taken and nothing held back: wait for the next chunk
        if (status == Z_BUF_ERROR)
            return fail(status); // no progress with input and room to spare: never spin
    }
    out.resize(produced);
    return out;
}
