// The catalog reader against files our content tool writes, and against damaged
// files: a downloaded catalog must never send the reader outside its bytes.

#include "view/world/textures/LTCatalogFile.h"

#include "CatalogWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two textures with two frames each, one rotated frame and the name "tile" used once per texture
// give the reader's maps something to tell apart. The tests use the counts, positions and order of
// these entries as expected values, so an entry added or moved here changes what they must expect.
content::CatalogContents sampleCatalogContents()
{
    content::CatalogContents contents;
    contents.textures
        = { { "textures-hd/world_0.pvr.ccz", 1024, 512, 0x10 }, { "textures-hd/rigs_0.pvr.ccz", 256, 256, 0x12 } };
    contents.frames = {
        { "tile", 0, 0, 64, 32, false, 0 }, { "hoplin", 64, 0, 40, 80, true, 0 },
        { "MissingFrame", 0, 0, 16, 16, false, 1 },
        { "tile", 200, 200, 8, 8, false, 1 }, // a duplicate: the first record wins the name
    };
    return contents;
}

// EXPECT_FALSE does not stop the caller, so a refused catalog comes back as an empty vector, with
// the writer's message already in the test output.
std::vector<uint8_t> writeSampleCatalog()
{
    std::string error;
    std::vector<uint8_t> bytes = content::writeCatalog(sampleCatalogContents(), error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// Stores the lowest byte first: 0x12345678 becomes 78 56 34 12. Nothing checks the range, so at +
// 3 must lie inside bytes.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = uint8_t(value >> (8 * i));
    }
}

// Keeps only the low 16 bits of value and leaves the bytes after them alone, so a damage case
// changes one two-byte field and not its neighbour.
void putU16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

// Each byte is widened before the shift, because a plain uint8_t is promoted to int and a top byte
// of 0x80 or more would be shifted into the sign bit.
uint32_t getU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16)
        | (uint32_t(bytes[at + 3]) << 24);
}

} // namespace

TEST(World_LTCatalogFile, WrittenCatalogReadsBackEqual)
{
    const std::vector<uint8_t> bytes = writeSampleCatalog();
    auto file = LTFramesFileCreateWithBytesNoCopy(bytes.data(), bytes.size());
    ASSERT_TRUE(file) << file.error().description();

    const content::CatalogContents contents = sampleCatalogContents();
    ASSERT_EQ((*file)->frameCount, contents.frames.size());
    ASSERT_EQ((*file)->textureCount, contents.textures.size());
    for (size_t i = 0; i < contents.frames.size(); ++i) {
        const content::CatalogFrame& expected = contents.frames[i];
        const LTSpriteFrameRecord* record = &(*file)->frames[i];
        EXPECT_EQ((*file)->strings[LTSpriteFrameRecordGetNameIndex(record)], expected.name);
        EXPECT_EQ(LTSpriteFrameRecordGetFrame(record),
            (LTRecti { { expected.x, expected.y }, { expected.width, expected.height } }));
        EXPECT_EQ(LTSpriteFrameRecordIsRotated(record), expected.rotated);
        EXPECT_EQ(LTSpriteFrameRecordGetTextureIndex(record), expected.texture);
    }
    const LTTextureMap textures = LTFramesFileCreateTextureMap(**file);
    for (const content::CatalogTexture& expected : contents.textures) {
        ASSERT_TRUE(textures.count(expected.name)) << expected.name;
        const LTTextureDesc* desc = textures.at(expected.name);
        EXPECT_EQ(LTTextureDescGetDimensions(desc), (LTSizei { expected.width, expected.height }));
        EXPECT_EQ(LTTextureDescGetPVRFormat(desc), expected.pvrFormat);
    }

    // Within one file the first record of a name wins; the texture lists keep both.
    const LTSpriteFrameMap frames = LTFramesFileCreateSpriteFrameMap(**file);
    // Four records carry three distinct names. Comparing the record's address rather than its
    // contents shows which "tile" was kept: frames[0] at (0, 0), not frames[3] at (200, 200).
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.at("tile"), &(*file)->frames[0]);
    const LTTextureFrameMap byTexture = LTFramesFileCreateTextureFrameMap(**file);
    // Frames 0 and 1 name the first texture, frames 2 and 3 the second. The second entry of the
    // latter list is frames[3], so the duplicate that the name map drops is still listed here, in
    // record order.
    ASSERT_EQ(byTexture.at("textures-hd/world_0.pvr.ccz").size(), 2u);
    ASSERT_EQ(byTexture.at("textures-hd/rigs_0.pvr.ccz").size(), 2u);
    EXPECT_EQ(byTexture.at("textures-hd/rigs_0.pvr.ccz")[1], &(*file)->frames[3]);
    EXPECT_EQ(LTCatalogRecordDescription((*file)->frames[1].bytes), "(64, 0, 40, 80) | 1");
}

// Zero textures and zero frames are valid contents: the writer must still produce a header the
// reader accepts, and each map must come out empty rather than fail.
TEST(World_LTCatalogFile, EmptyCatalogGivesEmptyMaps)
{
    std::string error;
    const std::vector<uint8_t> bytes = content::writeCatalog({}, error);
    auto file = LTFramesFileCreateWithBytesNoCopy(bytes.data(), bytes.size());
    ASSERT_TRUE(file) << file.error().description();
    EXPECT_TRUE(LTFramesFileCreateSpriteFrameMap(**file).empty());
    EXPECT_TRUE(LTFramesFileCreateTextureMap(**file).empty());
    EXPECT_TRUE(LTFramesFileCreateTextureFrameMap(**file).empty());
}

TEST(World_LTCatalogFile, StringEndingAtTheLastByteIsReadWhole)
{
    const std::vector<uint8_t> bytes = writeSampleCatalog();
    // This precondition gives the test its meaning: the terminator of the last string is the last
    // byte of the file, so a range check that is one too strict would refuse the file or shorten
    // the string.
    ASSERT_EQ(bytes.back(), 0);
    auto file = LTFramesFileCreateWithBytesNoCopy(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->strings.back(), "tile");
}

TEST(World_LTCatalogFile, DamagedFilesAreRefusedWithAnError)
{
    const std::vector<uint8_t> good = writeSampleCatalog();
    // The table positions are read from the header of the good file, so the cases below reach the
    // right record even if the writer places its tables elsewhere.
    const uint32_t framesOffset = getU32(good, 16);
    const uint32_t texturesOffset = getU32(good, 20);
    const uint32_t tableOffset = getU32(good, 24);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        LTCatalogErrorCode code;
    };
    // The values sit at or beyond a limit. A frames offset of 0xFFFFFFF0 plus four records wraps
    // past zero in 32-bit arithmetic and would look small; 0x20000000 strings at four bytes each
    // need 0x80000000 bytes. The contents give six names, so name index 6 is past the last one,
    // and texture index 2 is the first invalid one of two.
    const Case cases[] = {
        { "shorter than the header", [](auto& b) { b.resize(27); }, kLTCatalogErrorTruncated },
        { "wrong magic", [](auto& b) { b[3] = 'X'; }, kLTCatalogErrorBadMagic },
        { "wrong version", [](auto& b) { putU32(b, 4, 2); }, kLTCatalogErrorBadVersion },
        { "frame table past the end", [](auto& b) { putU16(b, 12, 0xFFFF); }, kLTCatalogErrorTableOutOfRange },
        { "frames offset past the end", [&](auto& b) { putU32(b, 16, uint32_t(b.size())); },
            kLTCatalogErrorTableOutOfRange },
        { "frames offset that wraps", [](auto& b) { putU32(b, 16, 0xFFFFFFF0u); }, kLTCatalogErrorTableOutOfRange },
        { "texture table past the end", [&](auto& b) { putU32(b, 20, uint32_t(b.size()) - 12); },
            kLTCatalogErrorTableOutOfRange },
        { "string table offset past the end", [](auto& b) { putU32(b, 24, 0xFFFFFFFFu); },
            kLTCatalogErrorTableOutOfRange },
        { "string count past the end", [&](auto& b) { putU32(b, tableOffset, 0x20000000u); },
            kLTCatalogErrorTableOutOfRange },
        { "string base past the end", [&](auto& b) { putU32(b, tableOffset + 4, 0xFFFFFFF0u); },
            kLTCatalogErrorStringOutOfRange },
        { "string offset past the end", [&](auto& b) { putU32(b, tableOffset + 8, uint32_t(b.size())); },
            kLTCatalogErrorStringOutOfRange },
        { "last string without its zero byte", [](auto& b) { b.pop_back(); }, kLTCatalogErrorStringOutOfRange },
        { "frame name index out of range", [&](auto& b) { putU16(b, framesOffset + 8, 6); },
            kLTCatalogErrorIndexOutOfRange },
        { "frame texture index out of range", [&](auto& b) { putU16(b, framesOffset + 12, 2); },
            kLTCatalogErrorIndexOutOfRange },
        { "texture name index out of range", [&](auto& b) { putU16(b, texturesOffset, 0xFFFF); },
            kLTCatalogErrorIndexOutOfRange },
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next, so the expected code
        // can come only from the field that was changed.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        auto file = LTFramesFileCreateWithBytesNoCopy(bytes.data(), bytes.size());
        ASSERT_FALSE(file) << c.name;
        EXPECT_EQ(file.error().domain, LTCatalogErrorDomain) << c.name;
        EXPECT_EQ(file.error().code, c.code) << c.name;
    }
}

TEST(World_LTCatalogFile, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> good = writeSampleCatalog();
    // Starts at no bytes at all and ends one byte short, where only the final zero byte is gone.
    // EXPECT_FALSE lets the loop go on, so one run reports each length that was wrongly accepted.
    for (size_t length = 0; length < good.size(); ++length) {
        // A copy of exactly `length` bytes, so a read past the end is caught by the sanitizer.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + long(length));
        EXPECT_FALSE(LTFramesFileCreateWithBytesNoCopy(bytes.data(), bytes.size())) << length;
    }
}

TEST(World_CatalogWriter, RefusesContentsTheFormatCannotHold)
{
    std::string error;
    content::CatalogContents badIndex;
    // The frame names texture 0 while the list of textures is empty, so even the lowest index is
    // out of range. The message must mention the texture, not merely be present.
    badIndex.frames = { { "a", 0, 0, 1, 1, false, 0 } };
    EXPECT_TRUE(content::writeCatalog(badIndex, error).empty());
    EXPECT_NE(error.find("texture"), std::string::npos);

    content::CatalogContents badName;
    // The explicit length of 3 keeps the zero byte, where the bare literal would end at "a".
    // Strings end at a zero byte in the file, so this name could not be read back whole.
    badName.textures = { { std::string("a\0b", 3), 1, 1, 0x12 } };
    EXPECT_TRUE(content::writeCatalog(badName, error).empty());
}
