/*
 * Compresses and expands byte buffers in memory with zlib, writing gzip and reading either gzip or
 * zlib format. Both directions run the same cycle: feed input, point zlib at the free output, run
 * it, then count what it wrote. Compression allocates its worst case up front, while expansion
 * grows its buffer up to the caller's limit. A result is returned only when zlib reports the end
 * of the stream; otherwise the zlib code becomes the error.
 */
#include "core/LZip.h"

#include "core/LLogMacro.h"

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
    // Expansion also ends with this code when it reaches the length limit or the input stops
    // early.
    case Z_BUF_ERROR:
        return "zlib: The buffer dest was not large enough to hold the uncompressed data.";
    case Z_MEM_ERROR:
        return "zlib: Insufficient memory.";
    case Z_DATA_ERROR:
        return "zlib: The compressed data (referenced by source) was corrupted.";
    // Z_NEED_DICT lands here too: inflate returns it for a stream that needs a preset dictionary,
    // and none is supplied.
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
        // Input zlib has not consumed yet must not be replaced, so a new piece goes in only once
        // the last is used up.
        if (stream.avail_in != 0 || remaining == 0)
            return;
        // With a 32-bit uInt, 5,368,709,120 bytes go in as 4,294,967,295 and then 1,073,741,825.
        uInt piece = static_cast<uInt>(std::min<size_t>(remaining, UINT_MAX));
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = piece;
        next += piece;
        remaining -= piece;
    }
};

void report(platform::Error* error, int code)
{
    if (error)
        *error = LZipErrorWithCode(code);
}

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
        // Only the used bytes are copied; the rest of the old buffer was never written.
        std::memcpy(larger.get(), bytes.get(), used);
        bytes = std::move(larger);
        capacity = newCapacity;
    }
    void point(z_stream& stream)
    {
        // Must follow every grow, since the old pointer then refers to freed memory.
        stream.next_out = bytes.get() + used;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(capacity - used, UINT_MAX));
    }
    // The room is avail_out as it stood before the zlib call: 8192 before and 192 after adds 8000.
    void take(const z_stream& stream, size_t room) { used += room - stream.avail_out; }
    std::vector<uint8_t> result() const { return std::vector<uint8_t>(bytes.get(), bytes.get() + used); }
};

// Runs inflate to the end of the stream, doubling the output up to maxLength.
int inflateAll(z_stream& stream, Input& input, Output& output, size_t maxLength)
{
    for (;;) {
        input.feed(stream);
        if (output.used == output.capacity) {
            if (output.capacity >= maxLength) {
                // A bomb or a corrupt length: refuse rather than exhaust memory.
                LLOG_ERROR("LZip", "Refusing to inflate more than %zu bytes", maxLength);
                return Z_BUF_ERROR;
            }
            // Doubling stops at the limit: with a limit of 100000, a full buffer of 72192 grows to
            // 100000, not 144384.
            output.grow(std::min(std::max<size_t>(output.capacity * 2, 8192), maxLength));
        }
        output.point(stream);
        size_t room = stream.avail_out;
        // Z_FINISH is passed only once the last piece has been handed over; before that more input
        // is still to come.
        int status = ::inflate(&stream, input.remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
        output.take(stream, room);
        if (status == Z_STREAM_END)
            return Z_STREAM_END;
        // Under Z_FINISH, Z_BUF_ERROR can simply mean that the output is full. Zero avail_out
        // identifies that case, and the next round makes room.
        bool wantsRoom = stream.avail_out == 0;
        if (status == Z_OK || (status == Z_BUF_ERROR && wantsRoom))
            continue;
        // A real error, or the input ended before the stream did (Z_BUF_ERROR).
        return status;
    }
}

} // namespace

std::optional<std::vector<uint8_t>> inflate(std::span<const uint8_t> data, platform::Error* error, size_t maxLength)
{
    z_stream stream {};
    int status = inflateInit2(&stream, 15 + 32); // zlib or gzip header, detected
    if (status != Z_OK) {
        report(error, status);
        return std::nullopt;
    }
    // The first guess holds most resources at once; the buffer grows from there.
    size_t guess = data.size() <= (SIZE_MAX - 8192) / 64 ? data.size() * 64 + 8192 : SIZE_MAX;
    // An input of 1000 bytes starts at 72192 bytes, or at maxLength if that is smaller. A limit of
    // 0 counts as 1 both here and in the call below, so the buffer starts within the limit.
    Output output(std::max<size_t>(std::min(guess, maxLength), 1));
    Input input { data.data(), data.size() };
    status = inflateAll(stream, input, output, std::max<size_t>(maxLength, 1));

    bool failed = status != Z_STREAM_END;
    if (failed)
        report(error, status);
    // Runs after failures as well, because it frees zlib's internal state.
    int closed = inflateEnd(&stream);
    if (closed != Z_OK) {
        if (!failed)
            report(error, closed);
        return std::nullopt;
    }
    if (failed)
        return std::nullopt;
    return output.result();
}

std::optional<std::vector<uint8_t>> deflate(std::span<const uint8_t> data, platform::Error* error)
{
    z_stream stream {};
    // Adding 16 to the window bits selects a gzip wrapper.
    int status = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        report(error, status);
        return std::nullopt;
    }
    // zlib's own bound: large incompressible inputs need more than a fixed margin.
    Output output(deflateBound(&stream, data.size()));
    Input input { data.data(), data.size() };
    for (;;) {
        input.feed(stream);
        output.point(stream);
        size_t room = stream.avail_out;
        status = ::deflate(&stream, input.remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
        output.take(stream, room);
        // Z_OK with space left means another round, for more input or for output beyond one 32-bit
        // count.
        if (status != Z_OK || output.used == output.capacity)
            break;
    }
    bool failed = status != Z_STREAM_END;
    // Z_OK here means the buffer filled before the stream ended, which is reported as a lack of
    // room.
    if (failed)
        report(error, status == Z_OK ? Z_BUF_ERROR : status);
    int closed = deflateEnd(&stream);
    // Closing an unfinished stream gives Z_DATA_ERROR, so after a failure the first code is kept.
    if (closed != Z_OK && !failed) {
        report(error, closed);
        return std::nullopt;
    }
    if (failed)
        return std::nullopt;
    return output.result();
}

} // namespace NSData
