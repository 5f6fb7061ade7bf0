// The sample pack as quillvale-content writes it, served by the local server and
// fetched by qv-resources: the pack's manifest names every file by its path with its
// digest, the bundle's copy is used instead of a download, and the probe prints each
// file's path, size and digest.

#include "base/network/NetworkServerFixture.h"

#include "support/ShellCommand.h"

#include "base/core/Hash.h"
#include "platform/foundation/FileUtil.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace network_test;
namespace fs = std::filesystem;

#if defined(QV_RESOURCES_PROBE) && defined(QV_CONTENT_TOOL)

namespace {

// One parsed output line without its name, which serves as the key of the map that probeLines
// returns.
struct ProbeLine {
    std::string path;
    uint64_t size = 0;
    std::string md5;
};

class Network_ResourceProbe : public NetworkServerFixture {
protected:
    // The content tool writes the server's folder and the bundle in one run, so both hold the same
    // pack before a test starts. The assertion is fatal: when the tool fails, GoogleTest skips the
    // test body and shows the tool's output.
    void SetUp() override
    {
        NetworkServerFixture::SetUp();
        fs::create_directories(m_root / "home");
        int status = -1;
        std::string written = testsupport::runShellCommand(std::string(QV_CONTENT_TOOL) + " --out "
                + testsupport::shellQuoted(m_server.contentFolder()) + " --bundle "
                + testsupport::shellQuoted((m_root / "bundle").string()),
            &status);
        ASSERT_EQ(status, 0) << written;
    }

    // QUILLVALE_HOME points into this test's own folder, which is what lets a test check where
    // downloads were stored. The arguments are appended as they are, so a caller quotes its own
    // values and may add shell redirections. The status is a wait status, to be decoded with
    // WIFEXITED and WEXITSTATUS, though 0 still means a clean exit.
    std::string runProbe(const std::string& arguments, int* status)
    {
        return testsupport::runShellCommand("QUILLVALE_HOME=" + testsupport::shellQuoted((m_root / "home").string())
                + " " + testsupport::shellQuoted(QV_RESOURCES_PROBE) + " " + arguments,
            status);
    }

    // "<name>  <path>  <size>  <md5>" lines by name.
    static std::map<std::string, ProbeLine> probeLines(const std::string& output)
    {
        std::map<std::string, ProbeLine> lines;
        std::istringstream stream(output);
        std::string name;
        ProbeLine line;
        // Fields are split at white space, so a path containing a space would break the record.
        // Reading stops at the first incomplete or malformed line, and a repeated name keeps its
        // last line.
        while (stream >> name >> line.path >> line.size >> line.md5)
            lines[name] = line;
        return lines;
    }

    // A missing or malformed manifest gives a null value instead of an error, so the caller has to
    // check that it got a dictionary.
    static platform::Value manifestOf(const fs::path& folder)
    {
        platform::Expected<std::string> text = platform::readTextFile(folder / "manifest.json");
        platform::Expected<platform::Value> json
            = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
        return json ? *json : platform::Value();
    }

    // Gives an empty string when the file cannot be read, which then shows up as a digest mismatch
    // in the comparing test.
    static std::string md5OfFile(const fs::path& file)
    {
        platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(file);
        return bytes ? NSData::MD5(*bytes) : std::string();
    }

    testsupport::TemporaryFolder m_root { "qv-resources-probe" };
};

} // namespace

TEST_F(Network_ResourceProbe, ContentToolManifestsNameEveryFileByItsPathAndDigest)
{
    for (const fs::path& folder : { fs::path(m_server.contentFolder()), m_root / "bundle" }) {
        SCOPED_TRACE(folder.string());
        platform::Value manifest = manifestOf(folder);
        ASSERT_TRUE(manifest.isDictionary());
        EXPECT_TRUE(manifest.contains("strings_EN.json.gz"));
        size_t files = 0;
        // Each regular file adds 1 and everything else 0. The manifest is left out because it does
        // not list itself.
        for (const auto& file : fs::recursive_directory_iterator(folder))
            files += file.is_regular_file() && file.path().filename() != "manifest.json";
        // Equal counts rule out files that the manifest leaves out; the loop below rules out
        // entries whose file is absent or different.
        EXPECT_EQ(manifest.size(), files);
        for (const platform::Value::Entry& entry : manifest.dictionaryEntries()) {
            EXPECT_EQ(entry.value["path"].stringValue(), entry.key);
            EXPECT_EQ(entry.value["md5"].stringValue(), md5OfFile(folder / std::string(entry.key))) << entry.key;
        }
    }
    // Equal digests are the condition under which the fetch test expects the bundle's copy to be
    // used without a download.
    EXPECT_EQ(manifestOf(m_root / "bundle")["strings_EN.json.gz"]["md5"].stringValue(),
        manifestOf(m_server.contentFolder())["strings_EN.json.gz"]["md5"].stringValue());
}

TEST_F(Network_ResourceProbe, FetchesTheNamedResourcesAndPrintsPathSizeAndDigest)
{
    int status = -1;
    // Standard error is dropped so that only resource lines reach the parser.
    std::string output = runProbe("--server " + testsupport::shellQuoted(m_server.baseURL()) + " --bundle "
            + testsupport::shellQuoted((m_root / "bundle").string())
            + " --fetch GameplayResources.json.gz strings_EN.json.gz 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << output;

    platform::Value manifest = manifestOf(m_server.contentFolder());
    std::map<std::string, ProbeLine> lines = probeLines(output);
    ASSERT_EQ(lines.size(), 2u) << output;
    for (const auto& [name, line] : lines) {
        SCOPED_TRACE(name);
        EXPECT_EQ(line.md5, manifest[name]["md5"].stringValue());
        // Size and digest are taken again from the file at the printed path, so a probe that
        // merely echoed the manifest would not pass.
        EXPECT_EQ(line.size, fs::file_size(line.path));
        EXPECT_EQ(md5OfFile(line.path), line.md5);
    }
    EXPECT_TRUE(lines["GameplayResources.json.gz"].path.starts_with((m_root / "home").string()));
    // A download is stored under its digest, not its name: the path ends in "/Resources/", the
    // digest and ".gz".
    EXPECT_TRUE(lines["GameplayResources.json.gz"].path.ends_with(
        "/Resources/" + lines["GameplayResources.json.gz"].md5 + ".gz"));
    // The probe prints the resolved path, so the expected one is made canonical too; a temporary
    // folder reached through a symbolic link would otherwise compare unequal.
    EXPECT_EQ(lines["strings_EN.json.gz"].path, fs::canonical(m_root / "bundle").string() + "/strings_EN.json.gz");

    platform::Value perPath = control("GET", "stats")["requestsPerPath"];
    EXPECT_TRUE(perPath.contains("user/login"));
    EXPECT_TRUE(perPath.contains("res/manifest.json"));
    EXPECT_TRUE(perPath.contains("res/GameplayResources.json.gz"));
    EXPECT_FALSE(perPath.contains("res/strings_EN.json.gz")) << "the bundle's copy has the same digest";
}

TEST_F(Network_ResourceProbe, ExitStatusNamesWhatWentWrong)
{
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        const char* says;
    };
    std::string server = " --server " + testsupport::shellQuoted(m_server.baseURL());
    // Status 2 stands for a command line that cannot be used, 1 for a run that failed, and 0 for
    // help. In the unknown resource case one good name does not save the run: the single missing
    // file still gives 1.
    const Case cases[] = {
        { "help", "--help", 0, "--fetch" },
        { "no names", server, 2, "usage: qv-resources" },
        { "unknown option", "--fetch x --colour blue", 2, "usage: qv-resources" },
        { "unknown resource", server + " --fetch GameplayResources.json.gz no_such.json", 1,
            "no_such.json: not fetched" },
        { "no server there", " --server http://127.0.0.1:1/ --fetch x", 1, "login failed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        // Both streams are merged, so the expected text is found whichever one it was written to.
        std::string output = runProbe(c.arguments + " 2>&1", &status);
        // WEXITSTATUS has a meaning only after a normal exit. Being fatal, this check also skips
        // the remaining cases.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

#endif
