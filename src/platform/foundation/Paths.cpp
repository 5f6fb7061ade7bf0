#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

struct PathState {
    std::mutex mutex;
    std::optional<std::string> root;
    std::optional<std::string> bundle;
};

PathState& pathState()
{
    // Never destroyed: user defaults are written at exit and still need the root.
    static PathState* s = new PathState;
    return *s;
}

std::string homeDirectory()
{
    std::string home = Settings::string("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string resolveRoot()
{
    std::string root = Settings::string("QUILLVALE_HOME");
    if (!root.empty())
        return fs::absolute(root).lexically_normal().string();
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    std::string xdg = Settings::string("XDG_DATA_HOME");
    if (!xdg.empty() && fs::path(xdg).is_absolute())
        return (fs::path(xdg) / "quillvale").lexically_normal().string();
    std::string home = homeDirectory();
    if (!home.empty())
        return (fs::path(home) / ".local" / "share" / "quillvale").lexically_normal().string();
    // No home at all (a bare service account): a private folder under the system's temporary one.
    return (fs::temp_directory_path() / ("quillvale-" + std::to_string(::getuid()))).string();
}

std::string resolveBundle()
{
    std::string bundle = Settings::string("QUILLVALE_BUNDLE");
    if (!bundle.empty())
        return fs::absolute(bundle).lexically_normal().string();
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    fs::path exeDir = error ? fs::current_path(error) : exe.parent_path();
    fs::path beside = (exeDir / ".." / "share" / "quillvale").lexically_normal();
    fs::path inside = (exeDir / "share" / "quillvale").lexically_normal();
    if (!fs::is_directory(beside, error) && fs::is_directory(inside, error))
        return inside.string();
    return beside.string();
}

// Under the state's lock.
const std::string& rootLocked(PathState& s)
{
    if (!s.root)
        s.root = resolveRoot();
    return *s.root;
}

// The folder below the root, made when missing (also when something removed it
// during the run). A folder that cannot be made is still returned: the write that
// needs it fails with a clear error of its own.
std::string folder(const char* relative)
{
    PathState& s = pathState();
    std::lock_guard lock(s.mutex);
    std::string path = relative[0] ? (fs::path(rootLocked(s)) / relative).string() : rootLocked(s);
    std::error_code error;
    if (!fs::is_directory(path, error))
        fs::create_directories(path, error);
    return path;
}

} // namespace

std::string Paths::dataRoot()
{
    return folder("");
}

std::string Paths::documentsDirectory()
{
    return folder("Documents");
}

std::string Paths::libraryDirectory()
{
    return folder("Library");
}

std::string Paths::cachesDirectory()
{
    return folder("Library/Caches");
}

std::string Paths::preferencesDirectory()
{
    return folder("Library/Preferences");
}

std::string Paths::temporaryDirectory()
{
    return folder("tmp");
}

std::string Paths::bundleDirectory()
{
    PathState& s = pathState();
    std::lock_guard lock(s.mutex);
    if (!s.bundle)
        s.bundle = resolveBundle();
    return *s.bundle;
}

void Paths::reset()
{
    PathState& s = pathState();
    std::lock_guard lock(s.mutex);
    s.root.reset();
    s.bundle.reset();
}

std::string Paths::join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    bool folderEnds = folder.back() == '/';
    bool nameStarts = name.front() == '/';
    if (folderEnds && nameStarts)
        return folder + name.substr(1);
    if (folderEnds || nameStarts)
        return folder + name;
    return folder + "/" + name;
}

} // namespace platform
