/*
 * Writes content files to a scratch directory and reads them back through the definition and
 * string loaders. Good files must fill the registry or the string table, and bad ones must yield a
 * specific error code.
 */
#include "DefinitionsFixture.h"

#include "base/core/LZip.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVTaskDef.h"
#include "platform/foundation/FileUtil.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path scratch(const char* name)
{
    // Falls back to /tmp when the variable is unset. Files keep fixed names there, so a later
    // write to the same name replaces the earlier content.
    const char* home = std::getenv("QUILLVALE_HOME");
    return std::filesystem::path(home ? home : "/tmp") / name;
}

std::vector<uint8_t> gzip(std::string_view text)
{
    return *NSData::deflate(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Must return void, because a fatal gtest assertion leaves the function with a plain return.
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(platform::writeFileAtomically(path, bytes).hasValue());
}

// The first test expects both records to load; the second damages the same text and expects
// neither to be registered.
constexpr std::string_view kRecords
    = R"([{"def_type": "TaskDef", "def_identifier": "from_file", "build_time_seconds": 7},
          {"def_type": "TaskDef", "def_identifier": "second"}])";

} // namespace

using Definitions_ContentFile = DefinitionsFixture;

TEST_F(Definitions_ContentFile, GzipDefinitionsFileLoadsIntoTheRegistry)
{
    std::filesystem::path file = scratch("GameplayResources.json.gz");
    writeBytes(file, gzip(kRecords));
    platform::Expected<LGameDefinition::LoadSummary> summary = LGameDefinition::loadDefinitionsFromFile(file);
    ASSERT_TRUE(summary.hasValue());
    EXPECT_EQ(summary->loaded, 2u);
    EXPECT_EQ(QVTaskDef::definition("from_file")->buildTime(), 7);
}

TEST_F(Definitions_ContentFile, DamagedFilesAreRefusedWithAClearErrorAndTheRegistryIsUntouched)
{
    load(R"([{"def_type": "TaskDef", "def_identifier": "kept"}])");
    std::vector<uint8_t> good = gzip(kRecords);
    // Half the stream is kept, so decompression runs out of input.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> corrupt = good;
    // A gzip stream ends with four checksum bytes and four length bytes, so size - 6 lands inside
    // the checksum. XOR with 0xFF always changes the byte.
    corrupt[good.size() - 6] ^= 0xFF; // the checksum no longer matches
    // Dropping the last three characters removes the closing quote, brace and bracket, leaving
    // "second" an unterminated string. The "from_file" record before it is still complete, so
    // loading record by record would be noticed below.
    std::string plainTruncated(kRecords.substr(0, kRecords.size() - 3));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t code;
        const char* says;
    };
    const Case cases[] = {
        { "truncated.json.gz", truncated, QVContentFile::DamagedCompression, "damaged or truncated" },
        { "corrupt.json.gz", corrupt, QVContentFile::DamagedCompression, "damaged or truncated" },
        { "cut.json", std::vector<uint8_t>(plainTruncated.begin(), plainTruncated.end()), QVContentFile::InvalidJSON,
            "is not valid JSON" },
        { "object.json.gz", gzip(R"({"def_type": "TaskDef"})"), QVContentFile::WrongRootKind, "where a JSON" },
    };
    // Each case must report the loader's own error domain, its code, a telling phrase and the
    // file's name. The ASSERT comes first because error() is only meaningful when there is no
    // value.
    for (const Case& c : cases) {
        std::filesystem::path file = scratch(c.name);
        writeBytes(file, c.bytes);
        platform::Expected<LGameDefinition::LoadSummary> summary = LGameDefinition::loadDefinitionsFromFile(file);
        ASSERT_FALSE(summary.hasValue()) << c.name;
        EXPECT_EQ(summary.error().domain, QVContentFileErrorDomain) << c.name;
        EXPECT_EQ(summary.error().code, c.code) << c.name;
        EXPECT_NE(summary.error().localizedDescription().find(c.says), std::string::npos)
            << c.name << ": " << summary.error().localizedDescription();
        EXPECT_NE(summary.error().localizedDescription().find(c.name), std::string::npos) << c.name;
    }
    platform::Expected<LGameDefinition::LoadSummary> missing
        = LGameDefinition::loadDefinitionsFromFile(scratch("absent.json.gz"));
    ASSERT_FALSE(missing.hasValue());
    EXPECT_EQ(missing.error().code, QVContentFile::CannotRead);

    // "kept" was registered before the failed loads, so it shows they neither cleared the registry
    // nor added to it.
    EXPECT_TRUE(QVTaskDef::definition("kept"));
    EXPECT_FALSE(QVTaskDef::definition("from_file"));
}

TEST_F(Definitions_ContentFile, StringsFileMustHoldAnObject)
{
    std::filesystem::path strings = scratch("strings_EN.json.gz");
    writeBytes(strings, gzip(R"({"global.okButton": "OK"})"));
    platform::Expected<platform::Value> read = LStringTable::readStringsFile(strings);
    ASSERT_TRUE(read.hasValue());
    EXPECT_EQ(LStringTable::initWithStrings(*read)->stringForKey("global.okButton"), "OK");

    // The same path now holds valid gzip and valid JSON with an array at the root, so only the
    // root kind can cause the refusal.
    writeBytes(strings, gzip(R"(["global.okButton"])"));
    platform::Expected<platform::Value> wrong = LStringTable::readStringsFile(strings);
    ASSERT_FALSE(wrong.hasValue());
    EXPECT_EQ(wrong.error().code, QVContentFile::WrongRootKind);
}
