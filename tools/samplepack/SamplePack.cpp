#include "SamplePack.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace samplepack {

std::string packSampleContent([[maybe_unused]] const std::string& toolName)
{
#ifdef QV_CONTENT_TOOL
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / (toolName + "-content-XXXXXX")).string();
    if (!::mkdtemp(folder.data()))
        return {};
    // The folder is ours (mkdtemp made it) and the tool path comes from the build.
    std::string command = std::string("'") + QV_CONTENT_TOOL + "' --out '" + folder + "' > /dev/null";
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
