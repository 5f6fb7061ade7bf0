#pragma once

// Turns the name of an engine resource (image, property list, font) into the full
// path of the best variant in the application bundle: "-hd" on screens of scale 2,
// "-ipad" on the tablet at scale 1, else the ordinary file. The suffix goes before
// the extension; a ".gz" or ".ccz" stays after the inner extension (a-hd.pvr.ccz).
//
// Resource names are outside data: a relative name that climbs out of the bundle
// folder is refused (an empty path), and so is an absolute path that lies neither in
// the bundle nor under the game's data root (where downloaded resources live).

#include <cstdint>
#include <string>

enum : int {
    kCCResolutioniPhone = 1, // the ordinary file
    kCCResolutioniPhoneRetinaDisplay = 2, // the "-hd" variant
    kCCResolutioniPad = 3, // the "-ipad" variant
};

class CCFileUtils {
public:
    // Resolution.
    static std::string fullPathFromRelativePath_resolutionType(const std::string& relPath, int* resolutionType);
    static std::string fullPathFromRelativePath(const std::string& relPath);

    // Variants: the suffixed path when that file exists, the path itself when the
    // suffix is empty or already there, else empty.
    static std::string getPath_forSuffix(const std::string& path, const std::string& suffix);
    static std::string removeSuffix_fromPath(const std::string& suffix, const std::string& path);
    static std::string removeSuffixFromFile(const std::string& path);

    // Suffixes ("-hd" and "-ipad" until changed).
    static void setRetinaDisplaySuffix(const std::string& suffix);
    static void setiPadSuffix(const std::string& suffix);
    static const std::string& retinaDisplaySuffix();
    static const std::string& iPadSuffix();

    // Existence of a variant, after the bundle lookup.
    static bool fileExistsAtPath_withSuffix(const std::string& relPath, const std::string& suffix);
    static bool iPadFileExistsAtPath(const std::string& relPath);
    static bool retinaDisplayFileExistsAtPath(const std::string& relPath);

    // Whether a resource name may be resolved at all (see the header comment).
    static bool isAcceptableResourceName(const std::string& relPath);
    // Restores the default suffixes (for tests and the data reset).
    static void reset();

private:
    static std::string bundlePathFor(const std::string& relPath);
};

// Reads the whole file into a new buffer (freed by the caller with free()). Returns
// the length, or -1 with *out set to null when the file cannot be read whole.
int32_t ccLoadFileIntoMemory(const char* filename, unsigned char** out);
