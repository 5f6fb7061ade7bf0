/*
 * Inflates compressed data into malloc'd buffers from three sources: a gzip file, a CCZ file and a
 * block of memory. Each function empties *out first and fills it only on success, so a failed call
 * leaves no partial data behind. The file functions return the length or -1, the memory functions
 * the length or 0. All of them refuse results above kCCMaxLoadedLength, since the sizes come from
 * the data itself.
 */
#include "engine/ZipUtils.h"

#include "core/LLogMacro.h"
#include "platform/foundation/Assert.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kGZipFirstChunk = 512 * 1024;
constexpr size_t kInflateDefaultHint = 256 * 1024;
// Four bytes of magic, two of compression, two of version, four that are not read here, and four
// of inflated length.
constexpr size_t kCCZHeaderLength = 16;

constexpr uint64_t kDeflateMaxRatio = 1032;

// Puts the most significant byte first whatever the host's byte order: 00 01 02 00 gives 65536 +
// 512 = 66048.
uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

uint16_t bigEndian16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

// Grows a malloc'd buffer in place of the old one; false (old buffer kept) on failure.
bool growBuffer(ccBuffer& buffer, size_t capacity)
{
    void* grown = std::realloc(buffer.get(), capacity);
    if (!grown)
        return false;
    (void)buffer.release();
    // realloc has already freed or moved the old block, so the owner had to let go of it first; a
    // plain reset would free it a second time.
    buffer.reset(static_cast<uint8_t*>(grown));
    return true;
}

} // namespace

int64_t ccInflateGZipFile(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccInflateGZipFile: invalid 'out' parameter");
    out->reset();
    gzFile file = path ? gzopen(path, "rb") : nullptr;
    if (!file)
        return -1;

    // At each read offset + chunk equals capacity, so the read fits exactly. The chunk doubles:
    // after a full 512 KiB the next read is 1 MiB and the capacity 1.5 MiB, then 2 MiB and 3.5
    // MiB.
    size_t chunk = kGZipFirstChunk;
    size_t capacity = chunk;
    size_t offset = 0;
    ccBuffer buffer(static_cast<uint8_t*>(std::malloc(capacity)));
    bool failed = !buffer;
    while (!failed) {
        int read = gzread(file, buffer.get() + offset, unsigned(chunk));
        if (read < 0) {
            LLOG_ERROR("Textures", "%s: damaged gzip data", path);
            failed = true;
            break;
        }
        offset += size_t(read);
        // A short read means the end of the data, or a cut-off file, which the status check below
        // tells apart.
        if (size_t(read) < chunk)
            break;
        chunk *= 2;
        capacity += chunk;
        if (capacity > kCCMaxLoadedLength) {
            LLOG_ERROR("Textures", "%s: inflates to more than %zu bytes", path, kCCMaxLoadedLength);
            failed = true;
        } else if (!growBuffer(buffer, capacity)) {
            failed = true;
        }
    }
    // zlib hands back what it could inflate from a cut-off file and only notes the
    // missing end: a truncated file must not pass as a short one.
    int status = Z_OK;
    // Must come before gzclose, which frees the handle that holds the status.
    gzerror(file, &status);
    if (!failed && status != Z_OK) {
        LLOG_ERROR("Textures", "%s: gzip data ends early", path);
        failed = true;
    }
    gzclose(file);
    if (failed)
        return -1;
    *out = std::move(buffer);
    return int64_t(offset);
}

int64_t ccInflateCCZFile(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccInflateCCZFile: invalid 'out' parameter");
    out->reset();
    ccBuffer file;
    int64_t fileLength = ccLoadFileIntoMemory(path, &file);
    if (fileLength < 0)
        return -1;
    // The length is tested first, so the comparison and the header fields below stay inside the
    // buffer.
    if (size_t(fileLength) < kCCZHeaderLength || std::memcmp(file.get(), "CCZ!", 4) != 0) {
        LLOG_ERROR("Textures", "%s: not a CCZ file", path);
        return -1;
    }
    uint16_t compression = bigEndian16(file.get() + 4);
    uint16_t version = bigEndian16(file.get() + 6);
    uint32_t length = bigEndian32(file.get() + 12);
    if (compression != 0 || version >= 3) {
        LLOG_ERROR("Textures", "%s: unsupported CCZ compression %u or version %u", path, compression, version);
        return -1;
    }
    if (length > kCCMaxLoadedLength) {
        LLOG_ERROR("Textures", "%s: CCZ claims %u bytes, more than %zu", path, length, kCCMaxLoadedLength);
        return -1;
    }
    // Deflate never packs more than 1032 bytes into one, so a longer claim is a lie
    // and must not make us allocate for it.
    uint64_t bodyLength = uint64_t(fileLength) - kCCZHeaderLength;
    // A body of 100 bytes may claim at most 100 * 1032 + 64 = 103264 bytes. The product is taken
    // in 64 bits so that it cannot wrap.
    if (uint64_t(length) > bodyLength * kDeflateMaxRatio + 64) {
        LLOG_ERROR("Textures", "%s: CCZ claims %u bytes from a %llu-byte body", path, length,
            static_cast<unsigned long long>(bodyLength));
        return -1;
    }
    // One spare byte so that an empty body still gets a buffer.
    ccBuffer bytes(static_cast<uint8_t*>(std::malloc(size_t(length) + 1)));
    if (!bytes)
        return -1;
    // Goes in as the room available and comes back as the bytes written. Passing length without
    // the spare byte makes a longer stream fail.
    uLongf produced = length;
    int result = uncompress(
        bytes.get(), &produced, file.get() + kCCZHeaderLength, uLong(size_t(fileLength) - kCCZHeaderLength));
    if (result != Z_OK || produced != length) {
        // A stream longer or shorter than the header says is damaged either way.
        LLOG_ERROR("Textures", "%s: CCZ body does not inflate to its %u bytes (zlib %d, %lu bytes)", path, length,
            result, static_cast<unsigned long>(produced));
        return -1;
    }
    *out = std::move(bytes);
    return int64_t(length);
}

// Starts with a buffer of hint bytes and doubles it whenever it fills up. A valid stream that
// inflates to nothing also returns 0, but then *out holds a buffer, while after a failure it is
// empty.
size_t ccInflateMemoryWithHint(const uint8_t* data, size_t length, ccBuffer* out, size_t hint)
{
    QV_ASSERT(out != nullptr, "ccInflateMemoryWithHint: invalid 'out' parameter");
    out->reset();
    size_t capacity = hint > 0 ? std::min(hint, kCCMaxLoadedLength) : 1; // doubling from 0 would never grow
    ccBuffer buffer(static_cast<uint8_t*>(std::malloc(capacity)));
    // zlib counts its input in uInt, so a length that does not fit is refused, not cut short.
    if (!buffer || length > uInt(-1))
        return 0;

    z_stream stream {};
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    stream.next_out = buffer.get();
    stream.avail_out = uInt(capacity);
    // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return 0;

    for (;;) {
        int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        // Output space left but no progress: the input ended before the stream did.
        bool truncated = result == Z_BUF_ERROR && stream.avail_out > 0;
        if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR
            || truncated) {
            LLOG_ERROR("Textures", "Damaged compressed data (zlib %d)", truncated ? Z_BUF_ERROR : result);
            inflateEnd(&stream);
            return 0;
        }
        // There is still room and progress was made, so inflate is simply called again. Only a
        // full buffer goes on to the growing step.
        if (stream.avail_out > 0)
            continue;
        size_t grown = capacity * 2;
        if (grown > kCCMaxLoadedLength) {
            LLOG_ERROR("Textures", "Compressed data inflates to more than %zu bytes", kCCMaxLoadedLength);
            inflateEnd(&stream);
            return 0;
        }
        if (!growBuffer(buffer, grown)) {
            inflateEnd(&stream);
            return 0;
        }
        // Growing may have moved the block, so the pointer is rebuilt. The old capacity was full,
        // so writing goes on from there.
        stream.next_out = buffer.get() + capacity;
        stream.avail_out = uInt(grown - capacity);
        capacity = grown;
    }
    // What was not left free was written: 524288 of capacity with 24288 free gives 500000 bytes.
    size_t produced = capacity - stream.avail_out;
    inflateEnd(&stream);
    *out = std::move(buffer);
    return produced;
}

size_t ccInflateMemory(const uint8_t* data, size_t length, ccBuffer* out)
{
    return ccInflateMemoryWithHint(data, length, out, kInflateDefaultHint);
}
