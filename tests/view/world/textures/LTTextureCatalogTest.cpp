// The shared catalog merges files (a later file wins a name), keeps every file it
// merged alive until a purge, and refuses damaged files and texture names that
// would open files outside the texture folders, leaving its entries as they were.

#include "view/world/textures/LTTextureCatalog.h"

#include "CatalogWriter.h"

#include <gtest/gtest.h>

namespace {

// Builds a catalog in memory with one 512 x 512 texture and the given frames, so two calls that
// reuse a frame name make files that compete for it.
std::vector<uint8_t> catalogBytes(const std::string& textureName, const std::vector<content::CatalogFrame>& frames)
{
    content::CatalogContents contents;
    contents.textures = { { textureName, 512, 512, 0x10 } };
    contents.frames = frames;
    std::string error;
    std::vector<uint8_t> bytes = content::writeCatalog(contents, error);
    // An ASSERT cannot be used in a function that returns a value, so a writer failure is recorded
    // here and the test carries on with empty bytes.
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

class World_LTTextureCatalog : public ::testing::Test {
protected:
    // The catalog is shared by the whole process, so it is reset on both sides of a test to keep
    // entries from reaching the next one.
    void SetUp() override { LTTextureCatalog::resetSharedCatalog(); }
    void TearDown() override { LTTextureCatalog::resetSharedCatalog(); }
    // Taken while gtest constructs the fixture, which happens before SetUp runs, and held until
    // the fixture is destroyed after TearDown.
    Ref<LTTextureCatalog> catalog = LTTextureCatalog::sharedCatalog();
};

} // namespace

TEST_F(World_LTTextureCatalog, LaterFileWinsAndEveryFileStaysAliveUntilPurge)
{
    EXPECT_FALSE(catalog->hasEntries());
    // Both files define "tile" with different rectangles, (0, 0, 8, 8) here and (16, 16, 4, 4) in
    // the second, so the rectangle read back shows which file won.
    ASSERT_TRUE(catalog->addEntriesFromData(catalogBytes(
        "textures-hd/a.pvr.ccz", { { "tile", 0, 0, 8, 8, false, 0 }, { "hoplin", 8, 0, 8, 8, false, 0 } })));
    ASSERT_TRUE(
        catalog->addEntriesFromData(catalogBytes("textures-hd/b.pvr.ccz", { { "tile", 16, 16, 4, 4, true, 0 } })));

    EXPECT_TRUE(catalog->hasEntries());
    EXPECT_EQ(catalog->fileCount(), 2u);
    const LTSpriteFrameRecord* tile = catalog->spriteFrameRecordForKey("tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(LTSpriteFrameRecordGetFrame(tile), (LTRecti { { 16, 16 }, { 4, 4 } }));
    EXPECT_EQ(catalog->textureNameForSpriteKey("tile"), "textures-hd/b.pvr.ccz");
    // A frame only the first file has still resolves its names in that file.
    EXPECT_EQ(catalog->textureNameForSpriteKey("hoplin"), "textures-hd/a.pvr.ccz");
    EXPECT_EQ(catalog->nameForSpriteFrameRecord(catalog->spriteFrameRecordForKey("hoplin")), "hoplin");
    EXPECT_TRUE(catalog->hasSpriteFrameForKey("hoplin"));
    EXPECT_FALSE(catalog->hasSpriteFrameForKey("nobody"));
    EXPECT_EQ(catalog->textureNameForSpriteKey("nobody"), "");
    ASSERT_NE(catalog->spriteFrameRecordsForTextureName("textures-hd/a.pvr.ccz"), nullptr);
    // The list for a texture still counts the first file's own "tile", although a lookup by that
    // name now gives the second file's.
    EXPECT_EQ(catalog->spriteFrameRecordsForTextureName("textures-hd/a.pvr.ccz")->size(), 2u);

    // The record pointer fetched above is not used past this point; the checks that follow look
    // everything up again.
    catalog->purgeCachedData();
    EXPECT_FALSE(catalog->hasEntries());
    EXPECT_EQ(catalog->fileCount(), 0u);
    EXPECT_EQ(catalog->spriteFrameRecordForKey("tile"), nullptr);
    EXPECT_EQ(catalog->textureDescriptionForKey("textures-hd/a.pvr.ccz"), nullptr);
    EXPECT_TRUE(catalog->spriteFramesByTextureName().empty());
}

TEST_F(World_LTTextureCatalog, RefusedFilesLeaveTheEntriesAsTheyWere)
{
    ASSERT_TRUE(catalog->addEntriesFromData(catalogBytes("textures/a.pvr.ccz", { { "tile", 0, 0, 8, 8, false, 0 } })));

    // Reuses the name "tile" with another texture, so even a partial merge would show in the final
    // lookup.
    std::vector<uint8_t> damaged = catalogBytes("textures/b.pvr.ccz", { { "tile", 1, 1, 1, 1, false, 0 } });
    damaged.pop_back(); // the last name loses its end
    auto refused = catalog->addEntriesFromData(damaged);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().domain, LTCatalogErrorDomain);

    // The writer accepts this name, so the refusal comes from adding the file, not from building
    // it.
    auto hostile = catalog->addEntriesFromData(catalogBytes("../../etc/passwd", { { "tile", 1, 1, 1, 1, false, 0 } }));
    ASSERT_FALSE(hostile);
    EXPECT_EQ(hostile.error().code, kLTCatalogErrorBadTextureName);

    auto missing = catalog->addEntriesFromFile("/nonexistent/qv-catalog/textures.catalog.ltc");
    EXPECT_FALSE(missing);

    EXPECT_EQ(catalog->fileCount(), 1u);
    EXPECT_EQ(catalog->textureNameForSpriteKey("tile"), "textures/a.pvr.ccz");
}

TEST(World_LTTextureCatalogNames, OnlyNamesInsideTheTextureFoldersAreLoadable)
{
    // Both folders must match with their slash, so "textures-hdx/" fails. Empty, "." and ".."
    // parts, backslashes and control characters are refused too, even at the end of a name.
    const struct {
        const char* name;
        bool loadable;
    } cases[] = {
        { "textures-hd/world_0.pvr.ccz", true },
        { "textures/sub/rigs_0.pvr.ccz", true },
        { "textures-hd/../secrets", false },
        { "textures/./a.pvr.ccz", false },
        { "textures//a.pvr.ccz", false },
        { "textures/", false },
        { "/etc/passwd", false },
        { "world_0.pvr.ccz", false },
        { "textures-hdx/a.pvr.ccz", false },
        { "textures\\..\\a", false },
        { "textures/a\n.pvr.ccz", false },
        { "textures/a.pvr.ccz/..", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LTTextureCatalog::isLoadableTextureName(c.name), c.loadable) << c.name;
    }
}

TEST_F(World_LTTextureCatalog, AddingTheSameCatalogOnEveryLoadingRunKeepsOneCopy)
{
    const std::vector<uint8_t> bytes
        = catalogBytes("textures/a.pvr.ccz", { { "tile", 0, 0, 8, 8, false, 0 }, { "hoplin", 8, 0, 8, 8, false, 0 } });
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(catalog->addEntriesFromData(bytes));
    }
    EXPECT_EQ(catalog->fileCount(), 1u);
    EXPECT_EQ(catalog->nameForSpriteFrameRecord(catalog->spriteFrameRecordForKey("hoplin")), "hoplin");
    // Two frames, not the 40 that appending on each of the 20 runs would give.
    EXPECT_EQ(catalog->spriteFrameRecordsForTextureName("textures/a.pvr.ccz")->size(), 2u);
}
