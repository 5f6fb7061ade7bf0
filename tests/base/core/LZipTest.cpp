/*
 * Checks gzip and zlib handling through two routes: NSData::deflate and NSData::inflate work on
 * whole buffers, while LZipCompressor and LZipDecompressor take a stream piece by piece. The
 * helpers build repeatable input, compress it, and feed it to a decompressor in chunks, so both
 * routes can be compared with the same original bytes. A streaming object keeps its position, end
 * and failure state between calls, so a new stream needs a new object. Failures come back as
 * results carrying a zlib code, and the tests pin which code belongs to which kind of bad input.
 */
#include "base/core/LZip.h"
#include "base/core/LZipCompressor.h"
#include "base/core/LZipDecompressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes textBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Half repetitive text, half noise: exercises both matches and literals.
Bytes mixedContent(size_t size)
{
    Bytes bytes;
    bytes.reserve(size);
    // The fixed seed makes the noise, and so the compressed size and byte positions used by the
    // tests, repeat from run to run.
    std::mt19937 random(42);
    const std::string_view line = "{\"id\":\"house_cottage\",\"cost\":250,\"xp\":12}\n";
    while (bytes.size() < size) {
        // The current size picks the kind of content in steps of 4096 bytes. A line has 42 bytes,
        // so 98 lines reach 4116, noise then fills up to 8192, and text starts again there.
        if (bytes.size() / 4096 % 2 == 0)
            bytes.insert(bytes.end(), line.begin(), line.end());
        else
            bytes.push_back(static_cast<uint8_t>(random()));
    }
    // A whole text line can overshoot the requested size, so the tail is cut off.
    bytes.resize(size);
    return bytes;
}

Bytes zlibFormat(const Bytes& input)
{
    // compressBound gives the worst case for compress2, so the buffer cannot be too small. The
    // length goes in as capacity and comes back as the bytes written, which is why the vector is
    // resized afterwards.
    uLongf length = compressBound(input.size());
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, input.data(), input.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    out.resize(length);
    return out;
}

Bytes gzipFormat(const Bytes& input)
{
    auto out = NSData::deflate(input);
    EXPECT_TRUE(out.hasValue()) << (out ? "" : out.error().description());
    // A failed deflate is recorded above and yields an empty vector, so the calling test carries
    // on and has to cope with no bytes.
    return out.valueOr(Bytes {});
}

// Feeds `compressed` to a fresh decompressor `chunk` bytes at a time.
Bytes inflateInChunks(const Bytes& compressed, size_t chunk, bool* finished = nullptr)
{
    // The chunk size must not be zero, or the loop would never advance. An empty input makes no
    // inflate call at all.
    Ref<LZipDecompressor> decompressor = LZipDecompressor::decompressor();
    EXPECT_TRUE(decompressor);
    Bytes out;
    for (size_t at = 0; at < compressed.size(); at += chunk) {
        // The last piece may be short: 2500 bytes in chunks of 1000 go in as 1000, 1000 and 500.
        size_t length = std::min(chunk, compressed.size() - at);
        auto produced = decompressor->inflateBytes_length_error(compressed.data() + at, length);
        EXPECT_TRUE(produced.hasValue()) << "at " << at << ": " << (produced ? "" : produced.error().description());
        // The check above only records the failure, since a fatal assertion cannot be used in a
        // function that returns a value. Stopping here keeps the missing result from being read.
        if (!produced)
            break;
        out.insert(out.end(), produced->begin(), produced->end());
    }
    if (finished)
        *finished = decompressor->finished();
    return out;
}

} // namespace

// Codes -6 to -3 each have their own text, while -2, 0 and 1 share the fallback. The error still
// keeps the exact code in the fallback case.
TEST(Core_LZip, ErrorsCarryZlibCodeAndItsDescription)
{
    struct Case {
        int code;
        const char* description;
    } cases[] = {
        { -6, "zlib: Version error" },
        { -5, "zlib: The buffer dest was not large enough to hold the uncompressed data." },
        { -4, "zlib: Insufficient memory." },
        { -3, "zlib: The compressed data (referenced by source) was corrupted." },
        { -2, "Unknown zlib Error" },
        { 0, "Unknown zlib Error" },
        { 1, "Unknown zlib Error" },
    };
    for (const Case& c : cases) {
        platform::Error error = LZipErrorWithCode(c.code);
        EXPECT_EQ(error.domain, "LZipErrorDomain");
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.localizedDescription(), c.description);
    }
}

TEST(Core_LZip, DeflateWritesGzipThatInflateRestores)
{
    // The empty input matters here: it must still give a gzip stream with a header, because
    // inflate refuses an empty buffer.
    const Bytes inputs[] = { Bytes {}, textBytes("abc"), mixedContent(300 * 1000), Bytes(1 << 20, 'q') };
    for (const Bytes& input : inputs) {
        Bytes compressed = gzipFormat(input);
        ASSERT_GE(compressed.size(), 2u);
        // These two bytes open every gzip stream. The size assertion before them keeps the
        // indexing in range.
        EXPECT_EQ(compressed[0], 0x1f);
        EXPECT_EQ(compressed[1], 0x8b);
        auto restored = NSData::inflate(compressed);
        ASSERT_TRUE(restored.hasValue()) << restored.error().description();
        EXPECT_EQ(*restored, input);
    }
}

TEST(Core_LZip, InflateDetectsZlibAndGzipHeaders)
{
    Bytes input = mixedContent(50 * 1000);
    // Both calls use the same inflate without naming a format, so it has to tell them apart from
    // the data. A failure becomes an empty vector, which cannot equal the non-empty input.
    EXPECT_EQ(NSData::inflate(zlibFormat(input)).valueOr(Bytes {}), input);
    EXPECT_EQ(NSData::inflate(gzipFormat(input)).valueOr(Bytes {}), input);
}

TEST(Core_LZip, DeflateOfIncompressibleDataBeyondAFixedMarginSucceeds)
{
    // Stored blocks add about 5 bytes per 16 KiB: more than 8 KiB of overhead here.
    Bytes noise(40 << 20);
    // Random bytes give deflate nothing to shorten, so it falls back to stored blocks. 40 MiB
    // makes 2560 blocks of 16 KiB, and 5 bytes for each comes to 12,800.
    std::mt19937 random(7);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    auto compressed = NSData::deflate(noise);
    ASSERT_TRUE(compressed.hasValue()) << compressed.error().description();
    // This guards the test itself: if the growth were 8192 bytes or less, the case in question
    // would not have been reached.
    EXPECT_GT(compressed->size(), noise.size() + 8192);
    EXPECT_EQ(NSData::inflate(*compressed).valueOr(Bytes {}), noise);
}

TEST(Core_LZip, DamagedInputIsRefusedWithZlibsCode)
{
    Bytes good = gzipFormat(mixedContent(20 * 1000));
    Bytes badCRC = good;
    // The trailer is eight bytes, four of CRC-32 and then four of length, so the checksum fills
    // the places from size - 8 to size - 5. Flipping all bits guarantees a changed byte.
    badCRC[badCRC.size() - 6] ^= 0xff; // inside the CRC-32 of the trailer
    Bytes badBody = good;
    // Byte 20 lies past gzip's fixed ten-byte header, so the damage hits what follows the format
    // detection.
    badBody[20] ^= 0xff;
    // Two kinds of failure are kept apart. Wrong bytes give Z_DATA_ERROR, while input that merely
    // stops too early, including an empty buffer, gives Z_BUF_ERROR.
    struct Case {
        const char* name;
        Bytes input;
        int code;
    } cases[] = {
        { "plain text", textBytes("this is not compressed at all"), Z_DATA_ERROR },
        { "bad checksum", badCRC, Z_DATA_ERROR },
        { "damaged body", badBody, Z_DATA_ERROR },
        { "truncated", Bytes(good.begin(), good.begin() + good.size() / 2), Z_BUF_ERROR },
        { "empty", Bytes {}, Z_BUF_ERROR },
    };
    for (const Case& c : cases) {
        auto out = NSData::inflate(c.input);
        ASSERT_FALSE(out.hasValue()) << c.name;
        EXPECT_EQ(out.error().domain, "LZipErrorDomain") << c.name;
        EXPECT_EQ(out.error().code, c.code) << c.name;
    }
}

TEST(Core_LZip, HighlyCompressibleFileInflatesBeyondSixtyFourTimesItsSize)
{
    Bytes zeros(50 << 20, 0);
    Bytes compressed = gzipFormat(zeros);
    // Makes sure the input really passes the 64-fold mark: 52,428,800 zeros must compress to fewer
    // than 819,072 bytes. Deflate can shrink such data roughly a thousandfold, so there is ample
    // room.
    ASSERT_LT(compressed.size() * 64 + 8192, zeros.size());
    auto restored = NSData::inflate(compressed);
    ASSERT_TRUE(restored.hasValue()) << restored.error().description();
    EXPECT_EQ(restored->size(), zeros.size());
    EXPECT_EQ(*restored, zeros);
}

TEST(Core_LZip, OutputBeyondTheLimitIsRefusedAsABomb)
{
    const size_t size = 4 << 20;
    Bytes compressed = gzipFormat(Bytes(size, 0));
    // The limit is inclusive: 4,194,304 bytes pass with a limit of exactly that size and are
    // refused with one byte less. The refusal has the same code as truncated input, so the code
    // alone does not tell a caller which of the two happened.
    struct Case {
        size_t limit;
        bool accepted;
    } cases[] = { { size, true }, { size - 1, false }, { 1 << 20, false }, { size * 2, true } };
    for (const Case& c : cases) {
        auto out = NSData::inflate(compressed, c.limit);
        ASSERT_EQ(out.hasValue(), c.accepted) << "limit " << c.limit;
        if (c.accepted)
            EXPECT_EQ(out->size(), size);
        else
            EXPECT_EQ(out.error().code, Z_BUF_ERROR) << "limit " << c.limit;
    }
}

TEST(Core_LZipStream, ChunkedInflateEqualsWholeBuffer)
{
    Bytes mixed = mixedContent(200 * 1000);
    Bytes zeros(2 << 20, 0); // tiny input, huge output: zlib holds output back between calls
    struct Case {
        const char* name;
        Bytes original;
        Bytes compressed;
    } cases[] = {
        { "gzip mixed", mixed, gzipFormat(mixed) },
        { "zlib mixed", mixed, zlibFormat(mixed) },
        { "gzip zeros", zeros, gzipFormat(zeros) },
    };
    for (const Case& c : cases) {
        // One-byte chunks cut through the header, the compressed codes and the trailer, so state
        // must survive between calls at each of those places. The last size hands over everything
        // in a single call.
        for (size_t chunk : { size_t(1), size_t(7), size_t(4096), size_t(16384), c.compressed.size() }) {
            bool finished = false;
            Bytes out = inflateInChunks(c.compressed, chunk, &finished);
            EXPECT_TRUE(finished) << c.name << " in chunks of " << chunk;
            EXPECT_TRUE(out == c.original) << c.name << " in chunks of " << chunk;
        }
    }
}

TEST(Core_LZipStream, EmptyChunkProducesNothingAndNoError)
{
    Ref<LZipDecompressor> decompressor = LZipDecompressor::decompressor();
    Ref<LZipCompressor> compressor = LZipCompressor::compressor();
    uint8_t byte = 0;
    auto inflated = decompressor->inflateBytes_length_error(&byte, 0);
    // Even with finish set, a fresh compressor given no bytes writes neither header nor trailer.
    // NSData::deflate differs: for an empty buffer it returns a complete gzip stream.
    auto deflated = compressor->deflateBytes_length_error_finish(&byte, 0, true);
    ASSERT_TRUE(inflated.hasValue());
    ASSERT_TRUE(deflated.hasValue());
    EXPECT_TRUE(inflated->empty());
    EXPECT_TRUE(deflated->empty());
}

TEST(Core_LZipStream, InputAfterTheEndOfTheStreamIsIgnored)
{
    Bytes original = mixedContent(10 * 1000);
    Bytes input = gzipFormat(original);
    Bytes trailing = textBytes("trailing junk");
    input.insert(input.end(), trailing.begin(), trailing.end());

    Ref<LZipDecompressor> decompressor = LZipDecompressor::decompressor();
    // The stream's end and the extra bytes arrive in one call, so the decompressor must stop at
    // the trailer and not treat the rest as damage.
    auto out = decompressor->inflateBytes_length_error(input.data(), input.size());
    ASSERT_TRUE(out.hasValue()) << out.error().description();
    EXPECT_EQ(*out, original);
    EXPECT_TRUE(decompressor->finished());
    // Once finished, a later call succeeds with no output, whatever its bytes are.
    auto more = decompressor->inflateBytes_length_error(trailing.data(), trailing.size());
    ASSERT_TRUE(more.hasValue());
    EXPECT_TRUE(more->empty());
}

TEST(Core_LZipStream, CorruptChunkFailsWithDataErrorAndStaysFailed)
{
    Bytes compressed = gzipFormat(mixedContent(50 * 1000));
    // The XOR value is not zero, so each of these hundred bytes changes. The first call below
    // takes only bytes 0 to 49 and must still succeed.
    for (size_t i = 100; i < 200; ++i)
        compressed[i] ^= 0x5a;
    Ref<LZipDecompressor> decompressor = LZipDecompressor::decompressor();
    auto first = decompressor->inflateBytes_length_error(compressed.data(), 50);
    ASSERT_TRUE(first.hasValue()) << first.error().description();
    auto second = decompressor->inflateBytes_length_error(compressed.data() + 50, compressed.size() - 50);
    ASSERT_FALSE(second.hasValue());
    EXPECT_EQ(second.error().domain, "LZipErrorDomain");
    EXPECT_EQ(second.error().code, Z_DATA_ERROR);
    // These ten bytes are the intact start of the stream, which the first call accepted. The error
    // therefore comes from the remembered failure, not from the new input.
    auto third = decompressor->inflateBytes_length_error(compressed.data(), 10);
    ASSERT_FALSE(third.hasValue());
    EXPECT_EQ(third.error().code, Z_DATA_ERROR);
}

TEST(Core_LZipStream, TruncatedStreamNeverReportsItsEnd)
{
    Bytes original = mixedContent(30 * 1000);
    Bytes compressed = gzipFormat(original);
    compressed.resize(compressed.size() - 4); // the length field of the trailer is missing
    // Starts as true so that the expected false can only come from the decompressor.
    bool finished = true;
    // Each call succeeds although the stream is cut short, unlike NSData::inflate, which refuses
    // truncated data. A streaming caller has to ask finished() to learn that the end is missing.
    Bytes out = inflateInChunks(compressed, 1000, &finished);
    EXPECT_FALSE(finished);
    EXPECT_EQ(out, original); // every data byte came through; only the check is missing
}

TEST(Core_LZipStream, OutputLimitStopsAStreamThatOverrunsIt)
{
    const size_t size = 1 << 20;
    Bytes compressed = gzipFormat(Bytes(size, 0));
    for (uint64_t limit : { uint64_t(size), uint64_t(size - 1) }) {
        Ref<LZipDecompressor> decompressor = LZipDecompressor::decompressor();
        // The limit is set before any input goes in and counts the output of the whole stream.
        // Deflate expands at most about 1032 times, so 100 bytes yield some 103,000 at most, and
        // no single call could pass the limit by itself.
        decompressor->setOutputLimit(limit);
        platform::Error error;
        uint64_t total = 0;
        bool failed = false;
        for (size_t at = 0; at < compressed.size() && !failed; at += 100) {
            auto out = decompressor->inflateBytes_length_error(
                compressed.data() + at, std::min<size_t>(100, compressed.size() - at));
            failed = !out;
            if (out)
                total += out->size();
            else
                error = out.error();
        }
        if (limit == size) {
            EXPECT_FALSE(failed) << error.description();
            EXPECT_EQ(total, size);
        } else {
            EXPECT_TRUE(failed);
            EXPECT_EQ(error.code, Z_BUF_ERROR);
            // Output handed over before the failure also stays within the limit.
            EXPECT_LE(total, limit);
        }
    }
}

TEST(Core_LZipStream, ChunkedDeflateMakesOneGzipStream)
{
    Bytes original = mixedContent(300 * 1000);
    for (size_t chunk : { size_t(1), size_t(100), size_t(16384), original.size() }) {
        Ref<LZipCompressor> compressor = LZipCompressor::compressor();
        ASSERT_TRUE(compressor);
        Bytes compressed;
        for (size_t at = 0; at < original.size(); at += chunk) {
            size_t length = std::min(chunk, original.size() - at);
            // Only the piece that reaches the end sets finish. For 300,000 bytes in chunks of
            // 16384, that is the 19th piece, with 294,912 + 5088 = 300,000.
            bool last = at + length == original.size();
            auto out = compressor->deflateBytes_length_error_finish(original.data() + at, length, last);
            ASSERT_TRUE(out.hasValue()) << out.error().description();
            compressed.insert(compressed.end(), out->begin(), out->end());
        }
        ASSERT_GE(compressed.size(), 2u);
        EXPECT_EQ(compressed[0], 0x1f);
        EXPECT_EQ(compressed[1], 0x8b);
        // Inflate refuses a stream without its end, so a match also shows that the finishing call
        // completed the trailer.
        EXPECT_TRUE(NSData::inflate(compressed).valueOr(Bytes {}) == original) << "chunks of " << chunk;
    }
}
