/*
 * Exercises a store bound to one root folder through its whole cycle: write, existence check, load
 * and remove, each by plain file name. The fixture builds a private store for each test in a
 * temporary folder named after that test, while the shared instance is checked on its own against
 * the documents directory. Refused names and missing files are reported through return values;
 * only a root folder that cannot be created raises an exception.
 */
#include "base/core/LLocalFileManager.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::vector<uint8_t> bytes(std::string_view text)
{
    return { text.begin(), text.end() };
}

class Core_LLocalFileManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::path(platform::Paths::temporaryDirectory())
            / ("local-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, because the tests below expect an
        // empty store. The store then sits one level below m_root, which leaves room for sibling
        // entries such as "outside" and "blocker".
        std::filesystem::remove_all(m_root);
        m_files = makeRef<LLocalFileManager>((m_root / "LocalFiles").string());
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path m_root;
    Ref<LLocalFileManager> m_files;
};

} // namespace

TEST_F(Core_LLocalFileManager, SharedStoreIsLocalFilesUnderDocuments)
{
    LLocalFileManager& shared = LLocalFileManager::getInstance();
    EXPECT_EQ(shared.rootPath(), platform::Paths::join(platform::Paths::documentsDirectory(), "LocalFiles"));
    EXPECT_TRUE(std::filesystem::is_directory(shared.rootPath()));
    EXPECT_EQ(&shared, &LLocalFileManager::getInstance());
}

TEST_F(Core_LLocalFileManager, WrittenFileReadsBackAndIsRemoved)
{
    testsupport::TraceCapture trace;
    const std::string path = m_files->rootPath() + "/Quillvale_SaveGame_00.json";
    ASSERT_TRUE(m_files->writeData_toFile(bytes("{\"a\":1}"), "Quillvale_SaveGame_00.json"));
    EXPECT_TRUE(m_files->fileExists("Quillvale_SaveGame_00.json"));
    EXPECT_EQ(m_files->loadDataFromFile("Quillvale_SaveGame_00.json"), bytes("{\"a\":1}"));
    // Writing the same name again replaces the content: the two bytes read back next hold nothing
    // of the earlier seven.
    ASSERT_TRUE(m_files->writeData_toFile(bytes("{}"), "Quillvale_SaveGame_00.json"));
    EXPECT_EQ(m_files->loadDataFromFile("Quillvale_SaveGame_00.json"), bytes("{}"));
    EXPECT_TRUE(m_files->removeFile("Quillvale_SaveGame_00.json"));
    EXPECT_FALSE(m_files->fileExists("Quillvale_SaveGame_00.json"));

    // One line per store call, in call order. The "File Exists" line records the question and not
    // the answer, so it also appears for the last call, which returned false.
    const std::vector<std::string> expected = {
        "I [LocalFiles] Writing 7 bytes to file: " + path,
        "I [LocalFiles] File Exists: " + path,
        "I [LocalFiles] Loading file: " + path,
        "I [LocalFiles] Writing 2 bytes to file: " + path,
        "I [LocalFiles] Loading file: " + path,
        "I [LocalFiles] Remove File: " + path,
        "I [LocalFiles] File Exists: " + path,
    };
    EXPECT_EQ(trace.lines(), expected);
    // Atomic writes leave no temporary files behind.
    EXPECT_TRUE(std::filesystem::is_empty(m_files->rootPath()));
}

TEST_F(Core_LLocalFileManager, FileNeverWrittenDoesNotExistAndReadsAsNone)
{
    EXPECT_FALSE(m_files->fileExists("never.json"));
    EXPECT_EQ(m_files->loadDataFromFile("never.json"), std::nullopt);
    EXPECT_FALSE(m_files->removeFile("never.json"));
}

TEST_F(Core_LLocalFileManager, NamesThatAreNotOnePlainComponentAreRefused)
{
    // The folder exists so that "../outside/x" would resolve to a writable place. A refusal then
    // has to come from the name itself and not from a missing directory.
    std::filesystem::create_directories(m_root / "outside");
    for (const char* name : { "", ".", "..", "../outside/x", "a/b", "/tmp/x" }) {
        EXPECT_FALSE(m_files->writeData_toFile(bytes("x"), name)) << name;
        EXPECT_EQ(m_files->loadDataFromFile(name), std::nullopt) << name;
        EXPECT_FALSE(m_files->fileExists(name)) << name;
        EXPECT_FALSE(m_files->removeFile(name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_root / "outside" / "x"));
    EXPECT_TRUE(std::filesystem::is_empty(m_files->rootPath()));
}

TEST_F(Core_LLocalFileManager, FolderThatCannotBeMadeRaisesTheGenericException)
{
    // A regular file in the middle of the path makes it impossible to create "LocalFiles" beneath
    // it.
    ASSERT_TRUE(platform::writeFileAtomically(m_root / "blocker", std::string_view("a file, not a folder")));
    try {
        makeRef<LLocalFileManager>((m_root / "blocker" / "LocalFiles").string());
        FAIL() << "no exception";
    } catch (const platform::NamedException& exception) {
        EXPECT_EQ(exception.name(), "NSGenericException");
        const std::string prefix
            = "Failed to create local files folder: " + (m_root / "blocker" / "LocalFiles").string() + "\n";
        EXPECT_EQ(exception.reason().substr(0, prefix.size()), prefix) << exception.reason();
        // Some detail must follow the prefix and its line break, but the detail's wording is left
        // unchecked.
        EXPECT_GT(exception.reason().size(), prefix.size());
    }
}
