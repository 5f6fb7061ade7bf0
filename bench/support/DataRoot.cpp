// Linked into every benchmark program. A benchmark saves games, preferences and caches
// like the game does, so without QUILLVALE_HOME its runs would write into the user's own
// data root: each run gets a fresh private one under the temporary folder instead,
// removed when the program ends. A data root set in the environment is used as it is
// (and kept).
#include "platform/foundation/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::string s_root;
pid_t s_owner = 0;

void removeDataRoot()
{
    // A child that forked and exits without exec'ing shares this handler: only the
    // program that made the folder removes it.
    if (s_root.empty() || ::getpid() != s_owner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(s_root, ignored);
}

// Set before main, so no code of the game has read the data root yet.
const bool dataRootSet = [] {
    const char* configured = std::getenv("QUILLVALE_HOME");
    if (configured && *configured)
        return false;
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        temporary = "/tmp";
    std::string root = (temporary / "qv-bench-home-XXXXXX").string();
    if (!::mkdtemp(root.data())) {
        std::fprintf(stderr, "cannot make a data root for the benchmark under %s\n", temporary.c_str());
        std::exit(1);
    }
    s_root = root;
    s_owner = ::getpid();
    ::setenv("QUILLVALE_HOME", s_root.c_str(), 1);
    platform::Paths::reset();
    // Registered before anything of the game's: it runs after the game's own exit-time
    // writes (the preferences) have been made.
    std::atexit(removeDataRoot);
    return true;
}();

} // namespace
