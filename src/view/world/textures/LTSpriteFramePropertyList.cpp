/*
 * Fills a caller's map of sprite frames from a property list, leaving the engine's shared frame
 * cache alone. The file version parses the list and passes it to the dictionary version, which
 * does the work.
 */
#include "view/world/textures/LTSpriteFramePropertyList.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/PropertyList.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"

namespace {

} // namespace

namespace NSMutableDictionary {

platform::Expected<void> addSpriteFramesWithDictionary(SpriteFramesByName& frames, const platform::Value& propertyList)
{
    const uint32_t format = CCSpriteFrameCache::formatOfDictionary(propertyList);
    // Formats 0 to 3 pass. Others are refused before the map is touched.
    if (format > 3) {
        const std::string message
            = "engine: WARNING: format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:texture:";
        LLOG_ERROR(LogGroup::Textures, "%@", message);
        return platform::Error(LTSpriteFramePropertyListErrorDomain, 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
    }
    // Aliases are not read here.
    for (const platform::Value::Entry& entry : propertyList["frames"].dictionaryEntries()) {
        // Assignment replaces a frame already stored under the name, so the list added last wins.
        // The frames are built with an empty texture argument.
        frames[std::string(entry.key)]
            = CCSpriteFrameCache::spriteFrameWithDictionary_format_texture(entry.value, format, {});
    }
    return {};
}

platform::Expected<void> addSpriteFramesWithContentsOfFile(SpriteFramesByName& frames, const std::string& path)
{
    platform::Expected<platform::Value> propertyList = platform::readPropertyListFile(path);
    // An unreadable file is logged and its error passed on, with the map unchanged.
    if (!propertyList) {
        LLOG_ERROR(LogGroup::Textures, "sprite frames of %@ could not be read: %@", path,
            propertyList.error().localizedDescription());
        return propertyList.error();
    }
    return addSpriteFramesWithDictionary(frames, *propertyList);
}

} // namespace NSMutableDictionary
