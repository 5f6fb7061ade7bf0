/*
 * Hands both default archive hooks to NSObject's key-value loading, together with the object they
 * belong to.
 */
#include "base/core/LArchiveLoadable.h"

#include "base/core/KeyValueLoading.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Object.h"

bool LArchiveLoadable::initWithArchiveInfo(const platform::Value& info)
{
    return NSObject::defaultInitWithArchiveInfo(archiveObject(), info);
}

void LArchiveLoadable::loadValue_forUndefinedKey(const platform::Value& value, const std::string& key)
{
    NSObject::defaultLoadValue_forUndefinedKey(archiveObject(), value, key);
}

platform::Object& LArchiveLoadable::archiveObject()
{
    // The two base classes are unrelated, so only a run-time cast on the complete object gets from
    // one to the other.
    auto* object = dynamic_cast<platform::Object*>(this);
    QV_ASSERT(object, "LArchiveLoadable is implemented by platform::Object subclasses only");
    return *object;
}
