/*
 * Checks how Paths works out its folders from environment variables, and when it creates them on
 * disk. The fixture points those variables into a temporary folder, so nothing lands in a real
 * home directory. Paths keeps the root it has worked out, which is why a changed variable takes
 * effect only after Paths::reset(). Tests therefore set variables first, reset, then query, and
 * the teardown resets once more. The join test is plain string work and depends on none of this.
 */
#include "platform/foundation/Paths.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Paths;

namespace {

// Each case gets a scratch folder and its own environment; the original variables
// come back afterwards, so later tests see the process's private data root again.
class Foundation_Paths : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Variables are restored before the reset, so whatever Paths works out next comes from the
        // original values.
        m_environment.restore();
        Paths::reset();
    }

    // No value removes the variable, while an empty string sets it to empty; the table below needs
    // both states.
    void setOrUnset(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            m_environment.set(name, *value);
        else
            m_environment.unset(name);
    }

    testsupport::TemporaryFolder m_temporary { "quillvale-paths" };
    // Initialised from m_temporary, so it must stay declared after it.
    const fs::path m_scratch = m_temporary.path();
    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST_F(Foundation_Paths, DataRootFollowsTheEnvironmentInOrder)
{
    const std::string home = (m_scratch / "home").string();
    const std::string xdg = (m_scratch / "xdg").string();
    const std::string own = (m_scratch / "own").string();
    struct Case {
        const char* what;
        std::optional<std::string> quillvaleHome;
        std::optional<std::string> xdgDataHome;
        std::string expected;
    };
    const Case cases[] = {
        { "own root wins", own, xdg, own },
        { "XDG data home", std::nullopt, xdg, xdg + "/quillvale" },
        { "empty own root is ignored", std::string(), xdg, xdg + "/quillvale" },
        { "relative XDG is ignored", std::nullopt, std::string("relative/data"), home + "/.local/share/quillvale" },
        { "home fallback", std::nullopt, std::nullopt, home + "/.local/share/quillvale" },
    };
    // Set for the whole table, so rows that fall through to the home folder still land in the
    // scratch folder.
    m_environment.set("HOME", home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setOrUnset("QUILLVALE_HOME", c.quillvaleHome);
        setOrUnset("XDG_DATA_HOME", c.xdgDataHome);
        // Without this, the second row would still get the first row's root.
        Paths::reset();
        EXPECT_EQ(Paths::dataRoot(), c.expected);
        // Asking for the root also creates it. Rows two and three share a folder, as do the last
        // two, so creation is proved by the first row of each pair.
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
}

TEST_F(Foundation_Paths, FoldersAreMadeWhenAskedForAndAgainWhenRemoved)
{
    const fs::path root = m_scratch / "root";
    m_environment.set("QUILLVALE_HOME", root.string());
    Paths::reset();
    EXPECT_FALSE(fs::exists(root));

    EXPECT_EQ(Paths::documentsDirectory(), (root / "Documents").string());
    EXPECT_EQ(Paths::libraryDirectory(), (root / "Library").string());
    EXPECT_EQ(Paths::cachesDirectory(), (root / "Library/Caches").string());
    EXPECT_EQ(Paths::preferencesDirectory(), (root / "Library/Preferences").string());
    EXPECT_EQ(Paths::temporaryDirectory(), (root / "tmp").string());
    for (const char* folder : { "Documents", "Library/Caches", "Library/Preferences", "tmp" })
        EXPECT_TRUE(fs::is_directory(root / folder)) << folder;

    // This takes Caches away along with its parent, so the next call has to make both levels again
    // even though the root is already known.
    fs::remove_all(root / "Library");
    EXPECT_TRUE(fs::is_directory(Paths::cachesDirectory()));
}

TEST_F(Foundation_Paths, ResetReadsTheEnvironmentAgain)
{
    m_environment.set("QUILLVALE_HOME", (m_scratch / "first").string());
    Paths::reset();
    EXPECT_EQ(Paths::dataRoot(), (m_scratch / "first").string());
    m_environment.set("QUILLVALE_HOME", (m_scratch / "second").string());
    // Still the first folder: the variable has changed, but the kept root has not been dropped
    // yet.
    EXPECT_EQ(Paths::dataRoot(), (m_scratch / "first").string());
    Paths::reset();
    EXPECT_EQ(Paths::dataRoot(), (m_scratch / "second").string());
}

TEST_F(Foundation_Paths, BundleIsBesideTheExecutableUnlessOverridden)
{
    m_environment.set("QUILLVALE_BUNDLE", (m_scratch / "bundle").string());
    Paths::reset();
    EXPECT_EQ(Paths::bundleDirectory(), (m_scratch / "bundle").string());
    EXPECT_FALSE(fs::exists(m_scratch / "bundle")); // read-only: never made

    m_environment.unset("QUILLVALE_BUNDLE");
    Paths::reset();
    fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    // The dots are folded as text, without touching the disk: /x/bin/../share/quillvale becomes
    // /x/share/quillvale.
    fs::path beside = (exeDir / ".." / "share" / "quillvale").lexically_normal();
    fs::path inside = (exeDir / "share" / "quillvale").lexically_normal();
    // The folder inside wins only if it exists and the one beside does not; with neither present,
    // the one beside is expected.
    std::string expected = !fs::is_directory(beside) && fs::is_directory(inside) ? inside.string() : beside.string();
    EXPECT_EQ(Paths::bundleDirectory(), expected);
}

TEST_F(Foundation_Paths, JoinAddsExactlyOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // Two touching separators collapse into one, and an empty part adds none: an empty folder must
    // not turn "b" into "/b".
    const Case cases[] = {
        { "/a", "b", "/a/b" },
        { "/a/", "b", "/a/b" },
        { "/a", "/b", "/a/b" },
        { "/a/", "/b", "/a/b" },
        { "", "b", "b" },
        { "/a", "", "/a" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}
