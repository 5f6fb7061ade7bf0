/*
 * Inflates gzip files, CCZ files and compressed streams in memory into buffers that the caller
 * then owns. The functions empty their out parameter first and move a buffer into it only once
 * everything has succeeded, so a failure leaves it empty. The gzip and in-memory paths hand
 * platform::inflateBounded a limit and a first chunk size, as their output length is not known
 * beforehand. The CCZ path takes the length from the header, checks that it is plausible and
 * inflates in a single zlib call.
 */
#include "view/engine/textures/ZipUtils.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Inflate.h"
#include "platform/foundation/LogGroups.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr size_t kGZipFirstChunk = 512 * 1024;
constexpr size_t kInflateDefaultHint = 256 * 1024;
constexpr size_t kCCZHeaderLength = 16;

constexpr uint64_t kDeflateMaxRatio = 1032;

// Assembled byte by byte, so neither the host's byte order nor the alignment of the pointer
// matters: 00 01 00 00 gives 65536.
uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

uint16_t bigEndian16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

} // namespace

int64_t ccInflateGZipFile(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccInflateGZipFile: invalid 'outData' parameter");
    out->reset();
    if (!path)
        return -1;
    // A gzip file never holds more than its inflated bound compressed.
    platform::Expected<std::vector<uint8_t>> file = platform::readFile(path, kCCMaxLoadedLength);
    if (!file)
        return -1;
    platform::Expected<std::vector<uint8_t>> bytes
        = platform::inflateBounded(*file, kCCMaxLoadedLength, kGZipFirstChunk);
    if (!bytes) {
        // More than the bound is memory refused; anything else, a stream that did not read.
        bool tooLong = bytes.error().code == platform::kInflateBufferError;
        LLOG_ERROR(LogGroup::Textures, "%s",
            tooLong ? "engine: ZipUtils: out of memory" : "engine: ZipUtils: error in gzread");
        return -1;
    }
    // The vector's content is copied because a ccBuffer is released with free. Both copies exist
    // until the function returns, so the peak is twice the content.
    ccBuffer buffer = ccBufferWithBytes(*bytes);
    if (!buffer) {
        LLOG_ERROR(LogGroup::Textures, "engine: ZipUtils: out of memory");
        return -1;
    }
    *out = std::move(buffer);
    // An empty content gives 0 with a buffer in out, distinct from the -1 of a failure.
    return int64_t(bytes->size());
}

int64_t ccInflateCCZFile(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccInflateCCZFile: invalid 'outData' parameter");
    out->reset();
    ccBuffer file;
    int64_t fileLength = ccLoadFileIntoMemory(path, &file);
    if (fileLength < 0) {
        LLOG_ERROR(LogGroup::Textures, "engine: Error loading CCZ compressed file");
        return -1;
    }
    // The length test comes first: the comparison and the header reads below need these 16 bytes
    // to exist.
    if (size_t(fileLength) < kCCZHeaderLength || std::memcmp(file.get(), "CCZ!", 4) != 0) {
        LLOG_ERROR(LogGroup::Textures, "engine: Invalid CCZ file");
        return -1;
    }
    uint16_t compression = bigEndian16(file.get() + 4);
    uint16_t version = bigEndian16(file.get() + 6);
    uint32_t length = bigEndian32(file.get() + 12);
    if (version >= 3) {
        LLOG_ERROR(LogGroup::Textures, "engine: Unsupported CCZ header format");
        return -1;
    }
    if (compression != 0) {
        LLOG_ERROR(LogGroup::Textures, "engine: CCZ Unsupported compression method");
        return -1;
    }
    // Deflate never packs more than 1032 bytes into one, so a longer claim (or one past the
    // bound) is a lie, and no memory is allocated for it.
    uint64_t bodyLength = uint64_t(fileLength) - kCCZHeaderLength;
    // A file of 116 bytes has a body of 100 and may claim up to 100 * 1032 + 64 = 103264 bytes.
    // The product is taken in 64 bits, since a large body would overflow 32.
    bool believable = length <= kCCMaxLoadedLength && uint64_t(length) <= bodyLength * kDeflateMaxRatio + 64;
    // One spare byte so that an empty body still gets a buffer.
    ccBuffer bytes(believable ? static_cast<uint8_t*>(std::malloc(size_t(length) + 1)) : nullptr);
    if (!bytes) {
        LLOG_ERROR(LogGroup::Textures, "engine: CCZ: Failed to allocate memory for texture");
        return -1;
    }
    // Goes in as the room in the buffer and comes back as the number of bytes written, which is
    // why it can be compared with the header's length afterwards.
    uLongf produced = length;
    int result = uncompress(
        bytes.get(), &produced, file.get() + kCCZHeaderLength, uLong(size_t(fileLength) - kCCZHeaderLength));
    if (result != Z_OK || produced != length) {
        // A stream longer or shorter than the header says is damaged either way.
        LLOG_ERROR(LogGroup::Textures, "engine: CCZ: Failed to uncompress data");
        return -1;
    }
    *out = std::move(bytes);
    return int64_t(length);
}

size_t ccInflateMemoryWithHint(const uint8_t* data, size_t length, ccBuffer* out, size_t hint)
{
    QV_ASSERT(out != nullptr, "ccInflateMemoryWithHint: invalid 'out' parameter");
    out->reset();
    platform::Expected<std::vector<uint8_t>> bytes
        = platform::inflateBounded(std::span<const uint8_t>(data, length), kCCMaxLoadedLength, hint);
    if (!bytes) {
        LLOG_ERROR(LogGroup::Textures, "Compressed data refused: %s", bytes.error().localizedDescription().c_str());
        return 0;
    }
    ccBuffer buffer = ccBufferWithBytes(*bytes);
    if (!buffer)
        return 0;
    *out = std::move(buffer);
    // A stream that inflates to nothing also returns 0, but out then holds a buffer; callers that
    // care must look at out, not at the length.
    return bytes->size();
}

size_t ccInflateMemory(const uint8_t* data, size_t length, ccBuffer* out)
{
    return ccInflateMemoryWithHint(data, length, out, kInflateDefaultHint);
}
