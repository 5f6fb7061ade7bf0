// qv-save end to end: a new game from the packed sample content, saved under its own
// data root, loaded back, and saved again without a byte changing.

#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include "ModelTestFixture.h"

#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#ifdef QV_SAVE_PROBE

namespace fs = std::filesystem;

class Model_SaveProbe : public ModelTestFixture { };

// A run ended by a signal cannot remove the content folder it packed; the next run removes
// those whose process has ended, and leaves a running one's alone.
TEST_F(Model_SaveProbe, ContentFoldersOfEndedRunsAreRemovedByTheNextRun)
{
    fs::path temporary = fs::path(platform::Paths::dataRoot()) / "probe-tmp";
    fs::remove_all(temporary);
    const fs::path ended = temporary / "qv-save-content-2147483646-AbC123";
    const fs::path running = temporary / ("qv-save-content-" + std::to_string(::getpid()) + "-DeF456");
    const fs::path other = temporary / "qv-save-content-notapid-Ghi789";
    for (const fs::path& folder : { ended, running, other }) {
        fs::create_directories(folder / "textures");
        std::ofstream(folder / "textures" / "left.bin") << "left behind";
    }
    int status = -1;
    std::string output = testsupport::runShellCommand("TMPDIR=" + testsupport::shellQuoted(temporary.string())
            + " QUILLVALE_HOME=" + testsupport::shellQuoted((temporary / "home").string()) + " "
            + testsupport::shellQuoted(QV_SAVE_PROBE) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running / "textures" / "left.bin"));
    EXPECT_TRUE(fs::exists(other / "textures" / "left.bin"));
    size_t left = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary))
        left += entry.path().filename().string().starts_with("qv-save-content-");
    EXPECT_EQ(left, 2u) << "the run's own folder goes at its end";
    fs::remove_all(temporary);
}

TEST_F(Model_SaveProbe, SavesANewGameWithARunningTaskAndLoadsItBackByteForByte)
{
    fs::path home = fs::path(platform::Paths::dataRoot()) / "probe-home";
    fs::remove_all(home);
    int status = -1;
    std::string output = testsupport::runShellCommand("QUILLVALE_HOME=" + testsupport::shellQuoted(home.string()) + " "
            + testsupport::shellQuoted(QV_SAVE_PROBE) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // The sample content is whole: a new game of it logs no error. The probe fetches no
    // sounds and may find no audio device, so the hammer of the construction it starts is
    // not heard: audio lines are no fault of the content.
    std::string errors;
    for (size_t at = 0; (at = ("\n" + output).find("\nE [", at)) != std::string::npos; ++at) {
        std::string line = output.substr(at, output.find('\n', at) - at);
        if (line.rfind("E [Audio]", 0) != 0)
            errors += line + "\n";
    }
    EXPECT_EQ(errors, "") << output;
    for (const char* line : { "after 15 s: task 50% done, 15 s left", "after 32 s: task ready (1 expiry event)",
             "round trip: identical tree", "second save with no change: nothing written, forced rewrite byte-identical",
             "town          \"<QVTown id=1000 " })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;

    // The file is under the probe's data root and is a whole saved game.
    fs::path file = home / "Documents" / "LocalFiles" / QVSaveGame::kSaveFileName;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    platform::Expected<platform::Value> tree = platform::parseJSON(text.str());
    ASSERT_TRUE(tree.hasValue()) << file;
    Ref<QVSaveGame> game = LPersistableObjectLoader::load(*tree).value().objectAs<QVSaveGame>();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->playerId(), 42);
    EXPECT_EQ(game->player()->xp(), 15);
    // The cottage's task pays nothing, so it completed by itself; the cottage stays.
    bool cottageKept = false;
    for (const Ref<QVBuildingModel>& building : game->town()->buildings())
        cottageKept = cottageKept || (dynamicRefCast<QVHousingModel>(building) && !building->activeTask());
    EXPECT_TRUE(cottageKept) << "the cottage survives the round trip";
    fs::remove_all(home);
}

TEST_F(Model_SaveProbe, AContentPackWithoutATuningSingletonIsAReportedErrorNotACrash)
{
    fs::path home = fs::path(platform::Paths::dataRoot()) / "probe-home-missing";
    fs::path content = home / "content";
    fs::remove_all(home);
    fs::create_directories(content);
    // The definitions file may be plain JSON; this one has no "GameplayDefaultDef".
    std::ofstream(content / "GameplayResources.json.gz")
        << R"([{"def_type": "PlayerDefaultDef", "def_identifier": "default", "initial_soft_currency": 5}])";
    int status = -1;
    std::string output = testsupport::runShellCommand("QUILLVALE_HOME=" + testsupport::shellQuoted(home.string()) + " "
            + testsupport::shellQuoted(QV_SAVE_PROBE) + " --content " + testsupport::shellQuoted(content.string())
            + " 2>&1",
        &status);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal, not an error exit\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("missing record GameplayDefaultDef:default"), std::string::npos) << output;
    EXPECT_EQ(output.find("terminate"), std::string::npos) << output;
    fs::remove_all(home);
}

#endif
