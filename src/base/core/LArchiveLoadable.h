#pragma once

// Implemented (beside platform::Object) by classes that load from archive info
// in their own way: an expression parses its text instead of reading entries,
// the store item keeps entries that have no property. Key-value loading asks
// every object it fills whether it implements this.

#include <string>

namespace platform {
class Object;
class Value;
} // namespace platform

class LArchiveLoadable {
public:
    // Fills the object from its archive info; false refuses the info. The default
    // stores every dictionary entry into the property of its standardized key.
    virtual bool initWithArchiveInfo(const platform::Value& info);
    // A key without a property. The default logs it.
    virtual void loadValue_forUndefinedKey(const platform::Value& value, const std::string& key);

protected:
    LArchiveLoadable() = default;
    LArchiveLoadable(const LArchiveLoadable&) = default;
    LArchiveLoadable& operator=(const LArchiveLoadable&) = default;
    virtual ~LArchiveLoadable() = default;

    // The object this is part of.
    platform::Object& archiveObject();
};
