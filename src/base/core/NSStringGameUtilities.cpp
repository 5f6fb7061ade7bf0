/*
 * Turns 32-bit and 64-bit integers into decimal text, casting int64_t so that it matches %lld.
 */
#include "base/core/NSStringGameUtilities.h"

#include "platform/foundation/Format.h"

namespace NSString {

std::string stringForInt(int32_t value)
{
    return platform::stringWithFormat("%d", value);
}

std::string stringForLongLong(int64_t value)
{
    return platform::stringWithFormat("%lld", static_cast<long long>(value));
}

} // namespace NSString
