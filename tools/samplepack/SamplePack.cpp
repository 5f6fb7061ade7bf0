/*
 * Supplies probes with a packed copy of the sample content in a temporary folder. It prefers
 * copying the pack the build already made and falls back to running the content tool into the same
 * folder. The process id in the folder's name lets a later run tell which folders were left by
 * ended processes. ProbeContent wraps this for one probe and removes what it packed when
 * destroyed.
 */
#include "SamplePack.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace samplepack {

bool copyBuiltSamplePack([[maybe_unused]] const std::string& packDir, [[maybe_unused]] const std::string& bundleDir)
{
#ifdef QV_SAMPLE_PACK_DIR
    namespace fs = std::filesystem;
    const fs::path built = QV_SAMPLE_PACK_DIR;
    std::error_code error;
    // Checked before anything is created, so a pack that was never built leaves packDir untouched.
    if (!fs::is_regular_file(built / "manifest.json", error))
        return false;
    fs::create_directories(packDir, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(built, error)) {
        if (error)
            return false;
        // Subfolders are copied too. No overwrite option is given, so a file already present in
        // packDir counts as a failure.
        fs::copy(entry.path(), fs::path(packDir) / entry.path().filename(), fs::copy_options::recursive, error);
        if (error)
            return false;
    }
    // The error also covers a pack folder that could not be opened, where the loop above runs zero
    // times.
    if (!error && !bundleDir.empty()) {
        if (!fs::is_regular_file(fs::path(QV_SAMPLE_BUNDLE_DIR) / "manifest.json", error))
            return false;
        fs::copy(QV_SAMPLE_BUNDLE_DIR, bundleDir, fs::copy_options::recursive, error);
    }
    return !error;
#else
    return false;
#endif
}

void removeFoldersLeftByEndedRuns(const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        // "<prefix><pid>-<anything>": left when the process that made it is gone.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        // For "4321-aB3xYz" the dash and the first non-digit are both at 4, so it passes; "-x",
        // "4321" and "12a-x" are skipped.
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
            continue;
        const long long pid = std::atoll(rest.substr(0, dash).c_str());
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it
        // gone; a refusal such as EPERM means it still runs, so its folder stays. The range test
        // keeps the value a single process id that fits pid_t.
        if (pid <= 0 || pid > INT32_MAX || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        // is_directory follows links, so links are ruled out first.
        if (!entry.is_symlink(ignored) && entry.is_directory(ignored))
            fs::remove_all(entry.path(), ignored);
    }
}

std::string packSampleContent([[maybe_unused]] const std::string& toolName, [[maybe_unused]] bool withBundle)
{
#ifdef QV_CONTENT_TOOL
    namespace fs = std::filesystem;
    // A run ended by a signal cannot remove its folder; the next run does.
    const std::string prefix = toolName + "-content-";
    removeFoldersLeftByEndedRuns(prefix);
    std::string folder = (fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the X's inside the string itself, so folder holds the real name from here
    // on.
    if (!::mkdtemp(folder.data()))
        return {};
    if (copyBuiltSamplePack(folder, withBundle ? folder + "/bundle" : std::string()))
        return folder;
    // Packed here instead, into an emptied folder.
    std::error_code cleared;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, cleared))
        fs::remove_all(entry.path(), cleared);
    // The folder is ours (mkdtemp made it) and the tool path comes from the build.
    std::string command = std::string("'") + QV_CONTENT_TOOL + "' --out '" + folder + "'";
    if (withBundle) {
        // The bundle's pictures draw text: fontconfig's caches live until exit, which a
        // sanitizer build's leak check would report as the tool's failure.
        command = "ASAN_OPTIONS=detect_leaks=0 " + command + " --bundle '" + folder + "/bundle'";
    }
    command += " > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return {};
    }
    return folder;
#else
    return {};
#endif
}

ProbeContent::~ProbeContent()
{
    // Empty when the caller named a folder or packing failed: nothing here to remove.
    if (m_packed.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_packed, ignored);
}

bool ProbeContent::prepare(const std::string& toolName, std::string& content)
{
    if (!content.empty())
        return true;
    m_packed = packSampleContent(toolName, true);
    if (m_packed.empty())
        return false;
    content = m_packed;
    if (platform::Settings::string("QUILLVALE_BUNDLE").empty()) {
        ::setenv("QUILLVALE_BUNDLE", (std::filesystem::path(m_packed) / "bundle").c_str(), 1);
        platform::Paths::reset();
    }
    return true;
}

} // namespace samplepack
