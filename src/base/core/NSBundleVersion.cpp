#include "base/core/NSBundleVersion.h"

#include "platform/foundation/Paths.h"

namespace NSBundle {

const platform::Value& infoDictionary()
{
    static const platform::Value info = platform::Value::dictionary({
        { "CFBundleDisplayName", "Quillvale" },
        { "CFBundleName", "Quillvale" },
        { "CFBundleShortVersionString", "1.0" },
        { "CFBundleVersion", "29" },
    });
    return info;
}

std::string shortVersionNumber()
{
    return infoDictionary()["CFBundleShortVersionString"].stringValue();
}

std::string longVersionNumber()
{
    return infoDictionary()["CFBundleVersion"].stringValue();
}

} // namespace NSBundle

// Paths looks the folder up once and keeps it (until a test points the data root
// elsewhere and resets it).
std::string LDocumentsPath()
{
    return platform::Paths::documentsDirectory();
}
