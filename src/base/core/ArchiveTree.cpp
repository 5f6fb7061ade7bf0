/*
 * Gives the platform class name of a value for use in error texts: plain kinds have fixed names,
 * while an object is asked at run time.
 */
#include "base/core/ArchiveTree.h"

#include "base/core/LPersistableObject.h"
#include "platform/foundation/Class.h"

namespace ArchiveTree {

std::string platformClassName(const platform::Value& value)
{
    switch (value.type()) {
    case platform::Value::Type::Null:
        return "NSNull";
    case platform::Value::Type::Bool:
    case platform::Value::Type::Int:
    case platform::Value::Type::UInt:
    case platform::Value::Type::Double:
        return "NSNumber";
    case platform::Value::Type::String:
        return "NSString";
    case platform::Value::Type::Data:
        return "NSData";
    case platform::Value::Type::Date:
        return "NSDate";
    case platform::Value::Type::Array:
        return "NSArray";
    case platform::Value::Type::Dictionary:
        return "NSDictionary";
    case platform::Value::Type::Object:
        // Persistable objects are tested first because the name they are saved under may differ
        // from their runtime class name, which is what other objects report.
        if (auto* persistable = dynamic_cast<const LPersistableObject*>(value.objectValue().get()))
            return persistable->persistableClass().classNameToPersist;
        return platform::classOf(*value.objectValue()).name();
    }
    return "unknown";
}

} // namespace ArchiveTree
