/*
 * Counts the entries of its first argument's value; the float reading goes through the same count.
 */
#include "base/core/expression/LXCountFunctionNode.h"

#include <limits>

int32_t LXCountFunctionNode::integerValue()
{
    platform::Value object = argumentAtIndex(0).value();
    switch (object.type()) {
    case platform::Value::Type::Array:
    case platform::Value::Type::Dictionary: {
        size_t count = object.size();
        // Larger counts stop at 2147483647, since a plain cast could turn them negative.
        constexpr size_t limit = std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(count > limit ? limit : count);
    }
    case platform::Value::Type::Object:
        if (auto count = platform::valueForKey(*object.objectValue(), "count"))
            return count->intValue();
        // An object without a "count" property counts as 0 and does not fail.
        return 0;
    default:
        return 0;
    }
}
