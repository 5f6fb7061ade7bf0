#pragma once

// Check-in records inside a saved game are read defensively: a record of another kind
// than expected, or one damaged inside, is dropped with a log line and the rest of the
// saved game loads (the record is rebuilt on its own, so its damage stays with it).

#include "base/core/LPersistableObjectLoader.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string_view>

// The entry rebuilt as an object of the persisted class `className`; none for a
// missing entry (silently) or a damaged one (logged under `key`).
Ref<platform::Object> QVLoadCheckinRecord(
    const platform::Value* entry, std::string_view className, std::string_view key);

template <typename T> Ref<T> QVLoadCheckinRecord(LPersistableObjectLoader& loader, std::string_view key)
{
    return dynamicRefCast<T>(QVLoadCheckinRecord(loader.dictionary().find(key), T::classNameToPersist(), key));
}

// A finite number read from the entry; 0 for anything else.
double QVCheckinRecordTime(const platform::Value& entry);
