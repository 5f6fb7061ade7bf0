/*
 * Inflates a compressed stream chunk by chunk with zlib, under a cap on the total output. Inflater
 * keeps zlib's state between calls and moves from NeedsInput to Finished or Failed, where it
 * stays. inflateBounded runs one Inflater over a complete input and treats a stream still wanting
 * more as an error.
 */
#include "platform/foundation/Inflate.h"

#include "platform/foundation/Format.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

constexpr size_t kGrowStep = 8192;

} // namespace

// Keeps zlib's types out of the header. `open` records whether inflateInit2 succeeded, and so
// whether the destructor owes an inflateEnd.
struct Inflater::Stream {
    z_stream z {};
    bool open = false;
};

Inflater::Inflater()
    : m_stream(std::make_unique<Stream>())
{
    int status = inflateInit2(&m_stream->z, 15 + 32); // zlib or gzip header, detected
    m_stream->open = status == Z_OK;
    if (!m_stream->open) {
        m_status = Status::Failed;
        m_errorCode = status;
    }
}

Inflater::~Inflater()
{
    if (m_stream->open)
        inflateEnd(&m_stream->z);
}

bool Inflater::isOpen() const
{
    return m_stream->open;
}

Inflater::Status Inflater::inflate(std::span<const uint8_t> input, std::vector<uint8_t>& out)
{
    if (m_status != Status::NeedsInput)
        return m_status;
    z_stream& stream = m_stream->z;
    // However the call ends, zlib must not keep pointing into the caller's bytes.
    struct Detach {
        z_stream& stream;
        ~Detach()
        {
            stream.next_in = nullptr;
            stream.avail_in = 0;
        }
    } detach { stream };
    auto fail = [this](int code) {
        m_errorCode = code;
        m_status = Status::Failed;
        return m_status;
    };

    const uint8_t* next = input.data();
    size_t remaining = input.size();
    // `produced` marks the end of the real bytes; out.size() runs ahead of it as room for zlib, so
    // each exit from the loop trims `out` back.
    size_t produced = out.size();
    for (;;) {
        // zlib counts in 32-bit units; larger inputs go in in pieces.
        if (stream.avail_in == 0 && remaining > 0) {
            uInt piece = static_cast<uInt>(std::min<size_t>(remaining, UINT_MAX));
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = piece;
            next += piece;
            remaining -= piece;
        }
        // One byte past the bound is enough to tell a stream that overruns it.
        uint64_t left = stream.total_out <= m_outputLimit ? m_outputLimit - stream.total_out : 0;
        // With a limit of 100 and 60 bytes given so far, 41 are allowed: filling them all makes
        // 101, which proves the overrun. At the largest limit, adding one would wrap to 0.
        uint64_t allowed = left == std::numeric_limits<uint64_t>::max() ? left : left + 1;
        if (produced == out.size()) {
            // Doubling keeps repeated growth cheap, and counting the capacity uses memory the
            // caller has already reserved.
            size_t grown = std::max({ out.size() * 2, out.size() + kGrowStep, out.capacity() });
            uint64_t upTo = allowed > SIZE_MAX - produced ? SIZE_MAX : produced + allowed;
            out.resize(static_cast<size_t>(std::min<uint64_t>(grown, upTo)));
        }
        size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
        room = static_cast<size_t>(std::min<uint64_t>(room, allowed));
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        int status = ::inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;

        // total_out counts this stream across all calls, so bytes that were in `out` beforehand do
        // not count against the limit.
        if (stream.total_out > m_outputLimit) {
            out.resize(produced);
            m_exceededLimit = true;
            return fail(Z_BUF_ERROR);
        }
        if (status == Z_STREAM_END) {
            out.resize(produced);
            m_status = Status::Finished;
            return m_status;
        }
        // No preset dictionary is ever supplied, so a stream asking for one cannot go on.
        if (status == Z_NEED_DICT)
            status = Z_DATA_ERROR;
        // Z_BUF_ERROR only means that this call made no progress; the checks below decide whether
        // that is the normal end of a chunk, as with empty input, or a failure.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            out.resize(produced);
            return fail(status);
        }
        if (stream.avail_out == 0)
            continue; // zlib may hold more output even when all input is taken
        if (stream.avail_in == 0 && remaining == 0) {
            out.resize(produced); // every byte taken and nothing held back
            return m_status;
        }
        if (status == Z_BUF_ERROR) {
            out.resize(produced); // no progress with input and room to spare: never spin
            return fail(status);
        }
    }
}

Error Inflater::error() const
{
    std::string description = m_exceededLimit
        ? stringWithFormat("inflates to more than %llu bytes", static_cast<unsigned long long>(m_outputLimit))
        : stringWithFormat("damaged or cut-short compressed data (zlib %d)", m_errorCode);
    return Error(InflateErrorDomain, m_errorCode, Value::dictionary({ { "NSLocalizedDescription", description } }));
}

Expected<std::vector<uint8_t>> inflateBounded(std::span<const uint8_t> data, size_t maxLength, size_t firstCapacity)
{
    Inflater inflater;
    inflater.setOutputLimit(maxLength);
    std::vector<uint8_t> out;
    // Capped by maxLength, so an oversized guess cannot reserve more than the bound.
    out.reserve(std::min(firstCapacity, maxLength));
    Inflater::Status status = inflater.inflate(data, out);
    if (status == Inflater::Status::Finished)
        return out;
    // The Inflater has not failed here and its error code is still 0, so the error is built by
    // hand.
    if (status == Inflater::Status::NeedsInput) // the input ended before the stream did
        return Error(InflateErrorDomain, Z_BUF_ERROR,
            Value::dictionary({ { "NSLocalizedDescription", std::string("compressed data ends early") } }));
    return inflater.error();
}

} // namespace platform
