#include "base/core/expression/LXRandFunctionNode.h"

#include "platform/foundation/Random.h"
#include <cstdlib>

float LXRandFunctionNode::floatValue()
{
    float scale = arguments().empty() ? 1.0f : argumentAtIndex(0).floatValue();
    // The draw is 0 to 2^31 - 1; in single precision the largest ones round to 2^31.
    float unit = static_cast<float>(platform::Random::nextInt31()) * 0x1p-31f;
    return scale * unit;
}
