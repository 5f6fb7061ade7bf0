/*
 * Passes each chunk to one platform inflater that lives as long as this object, so a stream may be
 * split at any byte. Failures come back as errors in the domain shared with the compressor.
 */
#include "base/core/LZipDecompressor.h"

#include "base/core/LZip.h"

#include <algorithm>
#include <limits>

namespace {

// Tiny chunks still need room to make progress.
constexpr size_t kMinimumInflateStep = 1024;

} // namespace

Ref<LZipDecompressor> LZipDecompressor::decompressor()
{
    Ref<LZipDecompressor> decompressor = makeRef<LZipDecompressor>();
    if (!decompressor->m_inflater->isOpen())
        return nullptr;
    return decompressor;
}

LZipDecompressor::LZipDecompressor()
    : m_inflater(std::make_unique<platform::Inflater>())
{
}

LZipDecompressor::~LZipDecompressor() = default;

platform::Expected<std::vector<uint8_t>> LZipDecompressor::inflateBytes_length_error(const void* bytes, size_t length)
{
    if (length == 0)
        return std::vector<uint8_t>();
    // A limit of 0 becomes the largest 64-bit value. It is applied on each non-empty chunk, so a
    // changed limit counts from the next one.
    m_inflater->setOutputLimit(m_outputLimit ? m_outputLimit : std::numeric_limits<uint64_t>::max());
    std::vector<uint8_t> out;
    // Only a starting capacity: 4000 bytes reserve 6000, and 100 bytes reserve 1024.
    out.reserve(std::max(length + length / 2, kMinimumInflateStep));
    platform::Inflater::Status status
        = m_inflater->inflate(std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), length), out);
    if (status == platform::Inflater::Status::Failed)
        return LZipErrorWithCode(m_inflater->errorCode());
    return out;
}
