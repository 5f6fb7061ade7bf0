#pragma once

// The application bundle's files (share/quillvale beside the executable): files by
// name and type, layout files with the tablet's "~iPad" variant, and the bundle's
// facts. Names come from bundle data and code; a name that climbs out of the bundle
// ("..", an absolute path) finds nothing.

#include "platform/foundation/Value.h"

#include <string>

namespace platform {

class Bundle {
public:
    // The path of <folder>/<name>.<type> inside the bundle (type may be empty, or
    // already part of the name); empty when there is no such file.
    static std::string pathForResource_ofType(
        const std::string& name, const std::string& type, const std::string& folder = {});
    // layouts/<name>~iPad.json on the tablet profile when it exists, else layouts/<name>.json.
    static std::string pathForLayout(const std::string& name);
    static std::string bundlePath();

    // "CFBundleExecutable" (this program's file name), "CFBundleIdentifier",
    // "CFBundleShortVersionString" and "CFBundleVersion".
    static Value infoDictionary();
    static std::string executableName();
};

} // namespace platform
