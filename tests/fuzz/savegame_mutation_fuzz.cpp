// Fuzzes the saved game with structured damage: the input picks up to four nodes of
// a played save (the tree qv-town saves, tests/game/model/saved/fixtures/played-save.json)
// and what happens to each (removed, nulled, made huge, negative or of the wrong
// type). The damaged save is played as the game plays it (see SaveMutation.h): read
// at start, finished, run for two hours of game time and saved again, and the save
// must read back. Nothing may abort.
//
// The definitions and store data are the repository's sample content.

#include "SaveMutation.h"

#include "base/core/LLogger.h"
#include "platform/foundation/Clock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

platform::Value g_playedSave;
std::vector<savemutation::Path> g_paths;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string root
        = (fs::temp_directory_path() / ("qv-savegame-mutation-fuzz-" + std::to_string(::getpid()))).string();
    fs::create_directories(root);
    ::setenv("QUILLVALE_HOME", root.c_str(), 1);
    // Every damaged save logs its repairs: nothing to see there.
    LLogger::sharedLogger().removeReporterNamed("Console");
    platform::Clock::setShared(*new platform::ManualClock);
    if (!savemutation::startWorld(fs::path(QV_SOURCE_DIR) / "content")) {
        std::fprintf(stderr, "the sample content does not load\n");
        std::abort();
    }
    platform::Expected<std::string> text
        = platform::readTextFile(fs::path(QV_SOURCE_DIR) / "tests/game/model/saved/fixtures/played-save.json");
    platform::Expected<platform::Value> tree
        = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
    if (!tree) {
        std::fprintf(stderr, "the played save does not read\n");
        std::abort();
    }
    g_playedSave = *tree;
    g_paths = savemutation::nodePaths(g_playedSave);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    platform::Value tree = g_playedSave;
    for (int count = 0; count < 4 && input.remaining_bytes() >= 3; ++count) {
        const savemutation::Path& path = g_paths[input.ConsumeIntegral<uint16_t>() % g_paths.size()];
        auto mutation = savemutation::kAllMutations[input.ConsumeIntegral<uint8_t>()
            % (sizeof savemutation::kAllMutations / sizeof savemutation::kAllMutations[0])];
        savemutation::mutate(tree, path, mutation);
    }
    std::string why;
    if (savemutation::playSave(platform::toJSON(tree), why) == savemutation::Outcome::Failed) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    return 0;
}
