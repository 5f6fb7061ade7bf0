// The qv-identity probe as a person runs it: separate processes against one data
// root, the way the game starts again and again on one device.

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

#ifdef QV_IDENTITY_PROBE
// The path comes from the build as a macro that must expand to a string literal.
const char* const kIdentityProbe = QV_IDENTITY_PROBE;
#else
const char* const kIdentityProbe = "";
#endif

std::string quoted(const std::string& text)
{
    return testsupport::shellQuoted(text);
}

class Core_IdentityProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so m_root is still empty when TearDown runs; removing an
        // empty path does nothing.
        if (!*kIdentityProbe || !fs::exists(kIdentityProbe))
            GTEST_SKIP() << "qv-identity is not built";
        const char* home = std::getenv("QUILLVALE_HOME");
        // The temporary behind c_str() lives to the end of the full expression, long enough for
        // fs::path to copy its text.
        m_root = fs::path(home ? home : fs::temp_directory_path().c_str()) / "identity-probe";
        // The folder name is fixed, so identifiers left by a run that was cut short would
        // otherwise be read here.
        fs::remove_all(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // One run of the probe; its standard output (the log lines go to stderr).
    std::string run(const std::string& environment = "")
    {
        // The variable is unset so that a setting of the caller cannot lead the probe out of
        // m_root. The extra environment stays unquoted, because the shell must see it as an
        // assignment for env.
        std::string command = "env -u QUILLVALE_SHARED_KEYCHAIN QUILLVALE_HOME=" + quoted(m_root.string()) + " "
            + environment + " " + quoted(kIdentityProbe) + " 2>/dev/null";
        int status = -1;
        std::string output = testsupport::runShellCommand(command, &status);
        EXPECT_EQ(status, 0) << command;
        return output;
    }

    static std::string field(const std::string& output, const std::string& name)
    {
        // The name must start a line, so a label inside a longer one does not match; group 2 is
        // the rest of that line. The name goes into the pattern unescaped, so pass plain words.
        std::smatch match;
        if (!std::regex_search(output, match, std::regex("(^|\n)" + name + ": ([^\n]*)")))
            return {};
        return match[2];
    }

    static int count(const std::string& text, const std::string& part)
    {
        int found = 0;
        // The search moves on by one character, so overlapping matches count too.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    fs::path m_root;
};

} // namespace

TEST_F(Core_IdentityProbe, TwoRunsPrintTheSameIdentifier)
{
    std::string first = run();
    std::string second = run();
    std::string uuid = field(first, "uuid");
    // The fixed 4 and the [89AB] digit are the version and variant marks of a random UUID.
    EXPECT_TRUE(
        std::regex_match(uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_EQ(field(second, "uuid"), uuid);
    for (const std::string& output : { first, second }) {
        EXPECT_EQ(field(output, "served from"), "keychain");
        EXPECT_EQ(field(output, "keychain errors"), "0");
    }
    EXPECT_TRUE(fs::exists(fs::path(field(first, "shared keychain")) / "items.plist"));
}

TEST_F(Core_IdentityProbe, AKeychainThatRefusesReadsServesTheMirrorAndReportsOnce)
{
    // This undisturbed run has to come first: it leaves the identifier that the mirror must serve
    // when reads fail. The failure setting belongs to the second command alone.
    std::string uuid = field(run(), "uuid");
    std::string failing = run("QV_KEYCHAIN_FAIL=read");
    EXPECT_EQ(field(failing, "uuid"), uuid);
    EXPECT_EQ(field(failing, "served from"), "user-defaults mirror");
    EXPECT_EQ(field(failing, "keychain errors"), "1");
    EXPECT_EQ(count(failing, "keychain error: "), 1) << failing;
    EXPECT_EQ(count(failing, "initWithIdentifier(lorvex_uuid,"), 1);
    EXPECT_EQ(count(failing, "error (-25308) from SecItemCopyMatching"), 1);
    // The keychain still holds it for the next run.
    EXPECT_EQ(field(run(), "uuid"), uuid);
}
