/*
 * Rebuilds one nested check-in record from its saved dictionary, or gives none and logs why. The
 * kind is checked before the object is built, and the typed template in the header casts the
 * result. The number reader beside it keeps NaN and infinity out of loaded fields.
 */
#include "game/model/saved/QVCheckinRecordLoading.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

#include <cmath>

Ref<platform::Object> QVLoadCheckinRecord(
    const platform::Value* entry, std::string_view className, std::string_view key)
{
    if (!entry)
        return {};
    // Comparing the class name first means that a record of another kind is never constructed.
    if (!entry->isDictionary() || entry->get("__class__").stringValue() != className) {
        LLOG_ERROR(LogGroup::Checkins, "Dropped the saved check-in entry %@: not a %@ record", std::string(key),
            std::string(className));
        return {};
    }
    platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(*entry);
    // Loading can fail outright or succeed with a value that is no object; both drop the entry,
    // with different log text.
    if (!loaded.hasValue() || !loaded.value().isObject()) {
        LLOG_ERROR(LogGroup::Checkins, "Dropped the damaged saved check-in entry %@ (%@)", std::string(key),
            loaded.hasValue() ? std::string("no object") : loaded.error().description());
        return {};
    }
    return loaded.value().objectValue();
}

double QVCheckinRecordTime(const platform::Value& entry)
{
    if (!entry.isNumber())
        return 0;
    double time = entry.doubleValue();
    return std::isfinite(time) ? time : 0;
}
