#pragma once

// The layout files of the sources (content/layouts), loaded as the game loads them, for
// the test of each library that owns layouts: a file that does not load against its
// owner fails the test with the loader's message, which names the file and the key
// ("layout .../LMovieView~iPad.json: root.subviews[0].outlet: ..."). Header-only, so
// only the test executables that load layouts link the view system.
//
//   EXPECT_TRUE(testsupport::layoutLoads("LAlertViewController", controller.get()));
//   EXPECT_TRUE(testsupport::layoutMatchesOwner("LMovieView~iPad", *LMovieViewController::staticClass()));

#include "support/BuildTree.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// content/layouts/<fileName>.json of the source tree; fileName is a layout's name, with
// "~iPad" for a tablet variant.
inline std::string layoutSourcePath(const std::string& fileName)
{
    return std::string(sourceTreePath("content/layouts")) + "/" + fileName + ".json";
}

// Loads the layout with the owner: every outlet set through the owner's declared
// property, every action bound to the owner's operation. On success the loaded tree
// goes to `loaded` when given.
inline ::testing::AssertionResult layoutLoads(
    const std::string& fileName, platform::Object* owner, platform::LoadedLayout* loaded = nullptr)
{
    platform::Expected<platform::LoadedLayout> layout
        = platform::LayoutLoader::loadFile(layoutSourcePath(fileName), owner);
    if (!layout)
        return ::testing::AssertionFailure() << layout.error().localizedDescription();
    if (loaded)
        *loaded = std::move(*layout);
    return ::testing::AssertionSuccess();
}

// Builds the layout and checks its outlets against what the owner's class declares,
// without an owner object.
inline ::testing::AssertionResult layoutMatchesOwner(const std::string& fileName, const platform::Class& ownerClass)
{
    platform::Expected<void> checked = platform::LayoutLoader::validate(layoutSourcePath(fileName), ownerClass);
    if (!checked)
        return ::testing::AssertionFailure() << checked.error().localizedDescription();
    return ::testing::AssertionSuccess();
}

// For its scope, a bundle ($QUILLVALE_BUNDLE) whose "layouts" folder is the sources' own,
// so controllers load their layouts by name as in the game (no pictures: those the
// content tool draws).
class SourceLayoutsBundle {
public:
    SourceLayoutsBundle()
        : m_folder("layout-bundle")
        , m_environment("QUILLVALE_BUNDLE", m_folder.string())
    {
        std::filesystem::create_directory_symlink(sourceTreePath("content/layouts"), m_folder / "layouts");
        platform::Paths::reset();
    }
    ~SourceLayoutsBundle()
    {
        m_environment.restore();
        platform::Paths::reset();
    }
    SourceLayoutsBundle(const SourceLayoutsBundle&) = delete;
    SourceLayoutsBundle& operator=(const SourceLayoutsBundle&) = delete;
    const std::filesystem::path& path() const { return m_folder.path(); }

private:
    TemporaryFolder m_folder;
    ScopedEnvironment m_environment;
};

} // namespace testsupport
