#include "SamplePack.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace samplepack {

std::string packSampleContent([[maybe_unused]] const std::string& toolName, [[maybe_unused]] bool withBundle)
{
#ifdef QV_CONTENT_TOOL
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / (toolName + "-content-XXXXXX")).string();
    if (!::mkdtemp(folder.data()))
        return {};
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

} // namespace samplepack
