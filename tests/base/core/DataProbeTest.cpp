// The qv-data probe against the system's own tools: what it writes, they read,
// and what they write, it reads.

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

#ifdef QV_DATA_PROBE
// The path of the built probe comes from the build; SetUp skips the tests when no file exists
// there.
const char* const kProbe = QV_DATA_PROBE;
#else
const char* const kProbe = "";
#endif

std::string quoted(const fs::path& path)
{
    return testsupport::shellQuoted(path.string());
}

std::string run(const std::string& command, int* status = nullptr)
{
    return testsupport::runShellCommand(command, status);
}

// The command's own output is discarded and its exit status echoed, so the answer is read from the
// text "0" and a newline.
bool haveTool(const char* name)
{
    return run(std::string("command -v ") + name + " >/dev/null 2>&1; echo $?") == "0\n";
}

// Binary mode keeps the bytes unchanged; a file that cannot be opened reads as an empty string.
std::string fileContents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives each test a fresh sample file in a working directory that is removed with everything the
// test wrote there.
class Core_DataProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!*kProbe || !fs::exists(kProbe))
            GTEST_SKIP() << "qv-data is not built";
        const char* home = std::getenv("QUILLVALE_HOME");
        m_dir = fs::path(home ? home : fs::temp_directory_path().c_str()) / "data-probe";
        fs::create_directories(m_dir);
        // Repetitive text with noise in it, larger than the probe's 64 KiB chunks.
        std::ofstream out(m_dir / "sample.bin", std::ios::binary);
        std::mt19937 random(11);
        // 20,000 lines of 26 or 27 bytes and 200 bursts of 200 random bytes make over 560,000
        // bytes, so several chunks are needed.
        for (int i = 0; i < 20000; ++i) {
            out << "pet " << i % 37 << " dreams of a cottage\n";
            if (i % 100 == 0)
                for (int j = 0; j < 200; ++j)
                    out.put(static_cast<char>(random()));
        }
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when the path is still empty; the error_code
        // overload keeps a failed removal from throwing.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string probe(const std::string& arguments, int* status = nullptr)
    {
        return run(quoted(kProbe) + " " + arguments, status);
    }
    fs::path path(const char* name) const { return m_dir / name; }

    fs::path m_dir;
};

} // namespace

TEST_F(Core_DataProbe, GzipFilesInterchangeWithTheSystemGzip)
{
    if (!haveTool("gzip"))
        GTEST_SKIP() << "no gzip";
    int status = -1;
    probe("gzip " + quoted(path("sample.bin")) + " " + quoted(path("ours.gz")), &status);
    ASSERT_EQ(status, 0);
    run("gzip -dc " + quoted(path("ours.gz")) + " > " + quoted(path("theirs.out")), &status);
    ASSERT_EQ(status, 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both files into the test log.
    EXPECT_TRUE(fileContents(path("theirs.out")) == fileContents(path("sample.bin")));

    run("gzip -9c " + quoted(path("sample.bin")) + " > " + quoted(path("theirs.gz")), &status);
    ASSERT_EQ(status, 0);
    probe("gunzip " + quoted(path("theirs.gz")) + " " + quoted(path("ours.out")), &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(fileContents(path("ours.out")) == fileContents(path("sample.bin")));
}

TEST_F(Core_DataProbe, GunzipRefusesADamagedFileAndWritesNothing)
{
    if (!haveTool("gzip"))
        GTEST_SKIP() << "no gzip";
    int status = -1;
    // The 40,000 random bytes hardly compress, so the whole archive is far longer than 5,000 bytes
    // and head really cuts it.
    run("gzip -c " + quoted(path("sample.bin")) + " | head -c 5000 > " + quoted(path("cut.gz")), &status);
    probe("gunzip " + quoted(path("cut.gz")) + " " + quoted(path("cut.out")) + " 2>/dev/null", &status);
    EXPECT_NE(status, 0);
    // Output written before the damage is noticed must not be left behind under the target name.
    EXPECT_FALSE(fs::exists(path("cut.out")));
}

TEST_F(Core_DataProbe, DigestsEqualTheSystemTools)
{
    const std::string file = quoted(path("sample.bin"));
    // The cut and sed steps strip file names and labels from the tools' output, leaving the bare
    // digest and its newline, which the probe must match exactly.
    struct Case {
        const char* tool;
        std::string ours;
        std::string theirs;
    } cases[] = {
        { "md5sum", "md5 " + file, "md5sum " + file + " | cut -d' ' -f1" },
        { "sha1sum", "sha1 " + file, "sha1sum " + file + " | cut -d' ' -f1" },
        { "openssl", "hmac 'pet key' " + file, "openssl dgst -sha1 -hmac 'pet key' " + file + " | sed 's/.*= //'" },
    };
    for (const Case& c : cases) {
        // A missing tool skips its own case only; the others are still compared.
        if (!haveTool(c.tool))
            continue;
        std::string theirs = run(c.theirs);
        // Without this check, two commands that both failed silently would compare as equal.
        ASSERT_FALSE(theirs.empty()) << c.tool;
        EXPECT_EQ(probe(c.ours), theirs) << c.tool;
    }
}
