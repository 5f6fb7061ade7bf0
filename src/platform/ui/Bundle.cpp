/*
 * Finds files inside the application bundle and reports facts about the program. Lookups build a
 * relative name, refuse it if it could leave the bundle, then test the disk. A failed lookup comes
 * back as an empty string, which the layout lookup uses to fall back from the tablet file to the
 * common one.
 */
#include "platform/ui/Bundle.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// A relative name of plain components: no "..", no root, no empty name.
bool bundleNameIsSafe(const std::string& name)
{
    if (name.empty())
        return false;
    std::filesystem::path path(name);
    if (path.is_absolute() || path.has_root_name())
        return false;
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : path) {
        if (part == "..")
            return false;
    }
    return true;
}

bool bundleFileExists(const std::string& path)
{
    // With the error code overload a missing or unreadable path gives false instead of throwing; a
    // directory gives false too.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string Bundle::bundlePath()
{
    return Paths::bundleDirectory();
}

std::string Bundle::pathForResource_ofType(const std::string& name, const std::string& type, const std::string& folder)
{
    std::string file = name;
    // The type counts as present only with something before its dot: "a.json" stays, ".json"
    // becomes ".json.json".
    if (!type.empty() && !(file.size() > type.size() + 1 && file.ends_with("." + type)))
        file += "." + type;
    std::string relative = folder.empty() ? file : Paths::join(folder, file);
    // Checked after joining, so the folder is held to the same rule as the name.
    if (!bundleNameIsSafe(relative))
        return {};
    std::string path = Paths::join(bundlePath(), relative);
    return bundleFileExists(path) ? path : std::string {};
}

std::string Bundle::pathForLayout(const std::string& name)
{
    if (DeviceProfile::current().idiom == UserInterfaceIdiom::Pad) {
        std::string tablet = pathForResource_ofType(name + "~iPad", "json", "layouts");
        if (!tablet.empty())
            return tablet;
    }
    return pathForResource_ofType(name, "json", "layouts");
}

std::string Bundle::executableName()
{
    // The link names the running binary; if it can't be read, a fixed name stands in.
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("quillvale") : self.filename().string();
}

Value Bundle::infoDictionary()
{
    return Value::dictionary({
        { "CFBundleExecutable", executableName() },
        { "CFBundleIdentifier", "org.quillvale.game" },
        { "CFBundleShortVersionString", "1.0" },
        { "CFBundleVersion", "29" },
    });
}

} // namespace platform
