/*
 * Resolves resource names in stages: isAcceptableResourceName checks the name, bundlePathFor looks
 * for it in the bundle folder, and getPath_forSuffix looks for the variant that suits the screen.
 * The existence queries run the same stages but report only whether the last one gave a path. The
 * two suffixes are shared by the whole process, so a setter affects every later lookup until
 * reset. ccLoadFileIntoMemory takes no part in this and hands its filename straight to the
 * platform's reader.
 */
#include "view/engine/support/CCFileUtils.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "view/engine/support/ccMacros.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kDefaultRetinaSuffix = "-hd";
const char* const kDefaultiPadSuffix = "-ipad";

// A function-local static is built on first use, so static initialisers elsewhere can already call
// this. The reference is mutable because the setters and reset assign through it.
std::string& retinaSuffixStorage()
{
    static std::string suffix = kDefaultRetinaSuffix;
    return suffix;
}

std::string& iPadSuffixStorage()
{
    static std::string suffix = kDefaultiPadSuffix;
    return suffix;
}

// Index where the last path component starts.
size_t lastComponentStart(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string lastComponent(const std::string& path)
{
    return path.substr(lastComponentStart(path));
}

// The extension of the last component ("" when it has none); a leading dot names a
// hidden file, not an extension.
std::string pathExtension(const std::string& path)
{
    size_t start = lastComponentStart(path);
    size_t dot = path.find_last_of('.');
    // A dot before the last component belongs to a folder: "dir.d/name" has no extension.
    if (dot == std::string::npos || dot <= start)
        return {};
    return path.substr(dot + 1);
}

std::string deletingPathExtension(const std::string& path)
{
    std::string extension = pathExtension(path);
    // The extra 1 is the dot: "a.png" has 5 characters, less 3, less 1, leaves "a". A name ending
    // in a dot has an empty extension and comes back whole.
    return extension.empty() ? path : path.substr(0, path.size() - extension.size() - 1);
}

// Whether `path` (absolute, normalized) lies inside `folder`.
bool isInside(const fs::path& path, const fs::path& folder)
{
    fs::path base = folder.lexically_normal();
    // Compares whole path elements, not text, so "/data/app2" is not inside "/data/app". The
    // folder itself counts as inside.
    auto baseEnd = std::mismatch(base.begin(), base.end(), path.begin(), path.end()).first;
    // A trailing separator in the folder shows up as an empty last element.
    return baseEnd == base.end() || (std::next(baseEnd) == base.end() && baseEnd->empty());
}

bool isPad()
{
    return platform::DeviceProfile::current().idiom == platform::UserInterfaceIdiom::Pad;
}

} // namespace

bool CCFileUtils::isAcceptableResourceName(const std::string& relPath)
{
    // C file calls stop at a NUL, so a name containing one could open a different file from the
    // one checked here.
    if (relPath.empty() || relPath.find('\0') != std::string::npos)
        return false;
    fs::path normal = fs::path(relPath).lexically_normal();
    if (normal.is_absolute()) {
        return isInside(normal, platform::Paths::bundleDirectory()) || isInside(normal, platform::Paths::dataRoot());
    }
    // Normalising moves any climb to the front, so the first element is enough: "a/../../b"
    // becomes "../b" and is refused, while "a/../b" becomes "b" and passes.
    return normal.empty() || *normal.begin() != "..";
}

std::string CCFileUtils::bundlePathFor(const std::string& relPath)
{
    if (fs::path(relPath).is_absolute())
        return relPath;
    std::string name = fs::path(relPath).lexically_normal().string();
    std::string inBundle = platform::Paths::join(platform::Paths::bundleDirectory(), name);
    // A name not found in the bundle comes back as it was given, not joined to the bundle folder.
    return platform::fileExists(inBundle) ? inBundle : relPath;
}

std::string CCFileUtils::fullPathFromRelativePath_resolutionType(const std::string& relPath, int* resolutionType)
{
    QV_ASSERT(!relPath.empty(), "CCFileUtils: Invalid path");
    // A refused name yields an empty path but still this type, so callers must test the path to
    // notice a refusal.
    int type = kCCResolutioniPhone;
    std::string result;
    if (isAcceptableResourceName(relPath)) {
        result = bundlePathFor(relPath);
        // A scale-2 screen never takes the tablet variant, and the tablet never the "-hd" one.
        if (CC_CONTENT_SCALE_FACTOR() == 2) {
            std::string retina = getPath_forSuffix(result, retinaSuffixStorage());
            // Empty means there is no variant, and the ordinary path and type stand. A name that
            // already carries the suffix comes back unchanged and still counts as the "-hd" type.
            if (!retina.empty()) {
                result = retina;
                type = kCCResolutioniPhoneRetinaDisplay;
            }
        } else if (isPad()) {
            std::string pad = getPath_forSuffix(result, iPadSuffixStorage());
            if (!pad.empty()) {
                result = pad;
                type = kCCResolutioniPad;
            }
        }
    }
    if (resolutionType)
        *resolutionType = type;
    return result;
}

std::string CCFileUtils::fullPathFromRelativePath(const std::string& relPath)
{
    return fullPathFromRelativePath_resolutionType(relPath, nullptr);
}

std::string CCFileUtils::getPath_forSuffix(const std::string& path, const std::string& suffix)
{
    if (suffix.empty())
        return path;
    std::string name = deletingPathExtension(path);
    // Only the last component counts, so a folder called "x-hd" does not. The search covers the
    // whole name because in "a-hd.pvr.ccz" the suffix is not at the end of "a-hd.pvr".
    if (lastComponent(name).find(suffix) != std::string::npos)
        return path;

    std::string extension = pathExtension(path);
    // Compressed files keep their inner extension: the variant of a.pvr.ccz is a-hd.pvr.ccz.
    if (extension == "ccz" || extension == "gz") {
        // Without an inner extension the name is left as it is: "a.gz" gives "a-hd.gz".
        std::string inner = pathExtension(name);
        name = deletingPathExtension(name);
        if (!inner.empty())
            extension = inner + "." + extension;
    }
    std::string candidate = name + suffix;
    if (!extension.empty())
        candidate += "." + extension;
    return platform::fileExists(candidate) ? candidate : std::string();
}

std::string CCFileUtils::removeSuffix_fromPath(const std::string& suffix, const std::string& path)
{
    size_t start = lastComponentStart(path);
    // An empty suffix would match at once and erase nothing, so the loop below would never end.
    if (suffix.empty() || path.find(suffix, start) == std::string::npos)
        return path;
    std::string component = path.substr(start);
    // Searching on from the erased spot catches copies in a row: "a-hd-hd.png" becomes "a.png".
    for (size_t at = component.find(suffix); at != std::string::npos; at = component.find(suffix, at))
        component.erase(at, suffix.size());
    return path.substr(0, start) + component;
}

std::string CCFileUtils::removeSuffixFromFile(const std::string& path)
{
    // Tests in the same order as the resolution, so it strips only the suffix that this device
    // would have added; elsewhere a "-hd" in the name stays.
    if (CC_CONTENT_SCALE_FACTOR() == 2)
        return removeSuffix_fromPath(retinaSuffixStorage(), path);
    if (isPad())
        return removeSuffix_fromPath(iPadSuffixStorage(), path);
    return path;
}

void CCFileUtils::setRetinaDisplaySuffix(const std::string& suffix)
{
    retinaSuffixStorage() = suffix;
}

void CCFileUtils::setiPadSuffix(const std::string& suffix)
{
    iPadSuffixStorage() = suffix;
}

const std::string& CCFileUtils::retinaDisplaySuffix()
{
    return retinaSuffixStorage();
}

const std::string& CCFileUtils::iPadSuffix()
{
    return iPadSuffixStorage();
}

bool CCFileUtils::fileExistsAtPath_withSuffix(const std::string& relPath, const std::string& suffix)
{
    if (!isAcceptableResourceName(relPath))
        return false;
    // getPath_forSuffix gives back the path itself when the suffix is empty or already in the
    // name, so these cases answer true.
    return !getPath_forSuffix(bundlePathFor(relPath), suffix).empty();
}

bool CCFileUtils::iPadFileExistsAtPath(const std::string& relPath)
{
    return fileExistsAtPath_withSuffix(relPath, iPadSuffixStorage());
}

bool CCFileUtils::retinaDisplayFileExistsAtPath(const std::string& relPath)
{
    return fileExistsAtPath_withSuffix(relPath, retinaSuffixStorage());
}

void CCFileUtils::reset()
{
    retinaSuffixStorage() = kDefaultRetinaSuffix;
    iPadSuffixStorage() = kDefaultiPadSuffix;
}

int32_t ccLoadFileIntoMemory(const char* filename, unsigned char** out)
{
    QV_ASSERT(out, "ccLoadFileIntoMemory: invalid 'out' parameter");
    *out = nullptr;
    if (!filename)
        return -1;
    // The length is reported in 32 bits: a larger file cannot be described, so it is refused.
    platform::Expected<std::vector<uint8_t>> bytes
        = platform::readFile(filename, static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    if (!bytes)
        return -1;
    // malloc(0) may return null, which would look like a failure; at least one byte lets an empty
    // file return 0 with a valid buffer.
    auto* buffer = static_cast<unsigned char*>(std::malloc(std::max<size_t>(bytes->size(), 1)));
    if (!buffer)
        return -1;
    std::copy(bytes->begin(), bytes->end(), buffer);
    *out = buffer;
    // The limit given to readFile keeps the size within int32_t, so the length cannot turn
    // negative and pass for an error.
    return static_cast<int32_t>(bytes->size());
}
