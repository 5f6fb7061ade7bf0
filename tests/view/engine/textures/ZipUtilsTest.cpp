/*
 * Checks the inflating of gzip files, CCZ files and streams in memory, and the plain loading of
 * files. The tests make repeatable noise, compress it, add a CCZ header or damage where wanted,
 * and compare what comes back with the noise they started from. Failure has two forms: the
 * functions that read files return -1, while those that read memory return 0. Tests that reuse a
 * file name overwrite the file before each read, so within a test the order of writing and reading
 * matters.
 */
#include "view/engine/textures/ZipUtils.h"

#include "platform/foundation/Assert.h"
#include "support/ByteCoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Needs QUILLVALE_HOME to be set, as the result of getenv goes straight into a std::string.
std::string zipTempPath(const std::string& name)
{
    return std::string(std::getenv("QUILLVALE_HOME")) + "/" + name;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Replaces an existing file, and the temporary stream closes at the end of the statement, so
    // the inflaters read complete contents.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Bytes that do not repeat with any short period, so a misplaced chunk shows.
std::vector<uint8_t> patterned(size_t length)
{
    std::vector<uint8_t> bytes(length);
    // A fixed start value gives the same bytes on each run, and a shorter result is the beginning
    // of a longer one.
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245 + 12345;
        // The lowest bits of such a generator repeat quickly, so bits 16 to 23 are used. They
        // repeat after 16,777,216 steps, well beyond the longest content here, 1,572,864 bytes.
        byte = uint8_t(state >> 16);
    }
    return bytes;
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes)
{
    // length goes in as the room available and comes out as the size used. The vector is cut to
    // it, since leftover zeros would otherwise follow the stream's checksum.
    uLongf length = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(length);
    EXPECT_EQ(compress(out.data(), &length, bytes.data(), uLong(bytes.size())), Z_OK);
    out.resize(length);
    return out;
}

// The defaults describe an accepted header except for the length, which is not worked out from the
// body and has to be given. Tests name just the fields they want to change, in the order they are
// declared.
struct CCZHeader {
    const char* magic = "CCZ!";
    uint16_t compression = 0;
    uint16_t version = 2;
    uint32_t length = 0;
};

// Writes the 16-byte header with its numbers big-endian, then the body unchecked, so header and
// body can be made to disagree. A length of 70000 is stored as 00 01 11 70.
std::vector<uint8_t> cczFile(const CCZHeader& header, const std::vector<uint8_t>& body)
{
    // Takes exactly four characters without the terminator, so a replacement magic must have at
    // least four.
    std::vector<uint8_t> file(header.magic, header.magic + 4);
    file.insert(file.end(),
        { uint8_t(header.compression >> 8), uint8_t(header.compression), uint8_t(header.version >> 8),
            uint8_t(header.version), 0, 0, 0, 0 });
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(uint8_t(header.length >> shift));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> bytesOf(const ccBuffer& buffer, int64_t length)
{
    // A failed call's -1 must not become the end of a range, and for length 0 the buffer is not
    // touched at all.
    return length > 0 ? std::vector<uint8_t>(buffer.get(), buffer.get() + length) : std::vector<uint8_t>();
}

} // namespace

// gzip files

TEST(Engine_ZipUtils, GZipFileInflatesWholeAcrossBufferGrowth)
{
    // 1,000,000 ends in the second read; 1,572,864 fills two reads and needs an empty third.
    for (size_t length : { size_t(0), size_t(1000), size_t(1000000), size_t(1572864) }) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> content = patterned(length);
        std::string path = zipTempPath("content.gz");
        writeFile(path, testsupport::gzipBytes(content));
        ccBuffer out;
        int64_t read = ccInflateGZipFile(path.c_str(), &out);
        // A gzip file of nothing is valid and must give 0, not the -1 of a failure.
        ASSERT_EQ(read, int64_t(length));
        EXPECT_EQ(bytesOf(out, read), content);
    }
}

TEST(Engine_ZipUtils, DamagedOrMissingGZipFilesAreRefused)
{
    std::vector<uint8_t> compressed = testsupport::gzipBytes(patterned(5000));
    std::vector<uint8_t> truncated(compressed.begin(), compressed.begin() + compressed.size() / 2);
    std::vector<uint8_t> badChecksum = compressed;
    // The trailer is four bytes of CRC-32 and four of length. The sixth byte from the end is in
    // the first group, so the data and the length still fit and only the checksum can give the
    // damage away.
    badChecksum[badChecksum.size() - 6] ^= 0xFF; // inside the CRC-32 of the trailer

    for (const auto& [name, bytes] : { std::pair { "truncated", truncated }, std::pair { "checksum", badChecksum } }) {
        SCOPED_TRACE(name);
        std::string path = zipTempPath(std::string(name) + ".gz");
        writeFile(path, bytes);
        ccBuffer out;
        EXPECT_EQ(ccInflateGZipFile(path.c_str(), &out), -1);
        EXPECT_EQ(out, nullptr);
    }
    ccBuffer out;
    EXPECT_EQ(ccInflateGZipFile(zipTempPath("missing.gz").c_str(), &out), -1);
    // The file is missing too, yet the call must throw instead of returning -1: a null output is a
    // caller's mistake and not a bad file.
    EXPECT_THROW(ccInflateGZipFile(zipTempPath("missing.gz").c_str(), nullptr), platform::AssertionFailedException);
}

// CCZ files

TEST(Engine_ZipUtils, CCZFileGivesTheLengthOfItsHeaderAndTheBytes)
{
    std::vector<uint8_t> content = patterned(70000);
    // Versions 0 to 2 share the same layout and must all load. Version 3 is among the refused
    // cases below.
    for (uint16_t version : { 0, 1, 2 }) {
        SCOPED_TRACE(version);
        std::string path = zipTempPath("content.ccz");
        writeFile(path, cczFile({ .version = version, .length = uint32_t(content.size()) }, zlibCompress(content)));
        ccBuffer out;
        int64_t read = ccInflateCCZFile(path.c_str(), &out);
        ASSERT_EQ(read, int64_t(content.size()));
        EXPECT_EQ(bytesOf(out, read), content);
    }
    // Uses the file left by the last round of the loop, so the null output is the one thing wrong
    // with this call.
    EXPECT_THROW(ccInflateCCZFile(zipTempPath("content.ccz").c_str(), nullptr), platform::AssertionFailedException);
}

TEST(Engine_ZipUtils, DamagedCCZFilesAreRefused)
{
    std::vector<uint8_t> content = patterned(3000);
    std::vector<uint8_t> body = zlibCompress(content);
    uint32_t length = uint32_t(content.size());
    // An intact file from which the shortened cases are cut: 15 bytes end inside the header, and
    // 16 are the header with nothing after it.
    std::vector<uint8_t> whole = cczFile({ .length = length }, body);
    // The real length is 3000, so 2999 and 3001 must both fail: the header has to match what the
    // body inflates to exactly. Cutting 40 bytes removes the 4-byte checksum and the end of the
    // compressed data.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        { "empty file", {} },
        { "shorter than its header", std::vector<uint8_t>(whole.begin(), whole.begin() + 15) },
        { "header without body", std::vector<uint8_t>(whole.begin(), whole.begin() + 16) },
        { "wrong magic", cczFile({ .magic = "CCZ?", .length = length }, body) },
        { "compression type 1", cczFile({ .compression = 1, .length = length }, body) },
        { "version 3", cczFile({ .version = 3, .length = length }, body) },
        { "length one short", cczFile({ .length = length - 1 }, body) },
        { "length one long", cczFile({ .length = length + 1 }, body) },
        { "absurd length", cczFile({ .length = 0xFFFFFFF0u }, body) },
        { "truncated body", std::vector<uint8_t>(whole.begin(), whole.end() - 40) },
        { "body not zlib", cczFile({ .length = length }, content) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = zipTempPath("damaged.ccz");
        writeFile(path, c.file);
        ccBuffer out;
        EXPECT_EQ(ccInflateCCZFile(path.c_str(), &out), -1);
        // The buffer is new in each round, so null means this call handed nothing out, not even
        // the part inflated before the damage was met.
        EXPECT_EQ(out, nullptr);
    }
    ccBuffer out;
    EXPECT_EQ(ccInflateCCZFile(zipTempPath("missing.ccz").c_str(), &out), -1);
}

// Streams in memory

TEST(Engine_ZipUtils, MemoryInflateReadsZlibAndGZipGrowingFromAnyHint)
{
    std::vector<uint8_t> content = patterned(100000);
    for (const auto& [name, stream] :
        { std::pair { "zlib", zlibCompress(content) }, std::pair { "gzip", testsupport::gzipBytes(content) } }) {
        // The hint is only a first guess at the size. Hints 0, 1 and 4096 are too small and force
        // growth, 100000 fits exactly, and 1 << 20 leaves room to spare. The returned length must
        // be 100000 each time, never the size of the buffer.
        for (size_t hint : { size_t(0), size_t(1), size_t(4096), size_t(100000), size_t(1 << 20) }) {
            SCOPED_TRACE(std::string(name) + " hint " + std::to_string(hint));
            ccBuffer out;
            size_t length = ccInflateMemoryWithHint(stream.data(), stream.size(), &out, hint);
            ASSERT_EQ(length, content.size());
            EXPECT_EQ(bytesOf(out, int64_t(length)), content);
        }
    }
    std::vector<uint8_t> stream = zlibCompress(content);
    ccBuffer out;
    EXPECT_EQ(ccInflateMemory(stream.data(), stream.size(), &out), content.size());
}

TEST(Engine_ZipUtils, DamagedStreamsInMemoryGiveNothing)
{
    std::vector<uint8_t> content = patterned(100000);
    std::vector<uint8_t> stream = zlibCompress(content);
    std::vector<uint8_t> corrupt = stream;
    // Both changed bytes lie in the middle of the stream. Where they still decode to something,
    // the Adler-32 at the end is there to expose it.
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0xAA;
    // A zlib stream ends with a four-byte Adler-32. With the last byte missing, the whole content
    // could be inflated and the stream is still incomplete, so it must be refused.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "empty", {} },
        { "truncated", std::vector<uint8_t>(stream.begin(), stream.begin() + stream.size() / 2) },
        { "last byte missing", std::vector<uint8_t>(stream.begin(), stream.end() - 1) },
        { "corrupt", corrupt },
        { "not compressed", content },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 16 the damage is met while the buffer has to grow; with 1 << 20 the content would
        // fit at once, so lack of room cannot be the reason for the failure.
        for (size_t hint : { size_t(16), size_t(1 << 20) }) {
            ccBuffer out;
            EXPECT_EQ(ccInflateMemoryWithHint(c.bytes.data(), c.bytes.size(), &out, hint), 0u);
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(Engine_ZipUtils, FileLoadingReadsWholeFilesAndRefusesMissingOnes)
{
    std::vector<uint8_t> content = patterned(777);
    writeFile(zipTempPath("plain.bin"), content);
    ccBuffer out;
    int64_t length = ccLoadFileIntoMemory(zipTempPath("plain.bin").c_str(), &out);
    EXPECT_EQ(bytesOf(out, length), content);
    writeFile(zipTempPath("empty.bin"), {});
    // An empty file is a success of length 0, kept apart from the -1 for a missing one.
    EXPECT_EQ(ccLoadFileIntoMemory(zipTempPath("empty.bin").c_str(), &out), 0);
    EXPECT_EQ(ccLoadFileIntoMemory(zipTempPath("missing.bin").c_str(), &out), -1);
    // The same buffer received plain.bin earlier, so null here shows that a failed load does not
    // leave old contents for the caller to take as new.
    EXPECT_EQ(out, nullptr);
    // The file exists, so the null output alone makes this throw. The cast gives the null its
    // pointer type, so the choice of function does not rest on a bare nullptr.
    EXPECT_THROW(ccLoadFileIntoMemory(zipTempPath("plain.bin").c_str(), static_cast<ccBuffer*>(nullptr)),
        platform::AssertionFailedException);
}
