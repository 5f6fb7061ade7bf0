/*
 * Computes in double, then narrows; zero gives minus infinity, a negative argument NaN.
 */
#include "base/core/expression/LXLogFunctionNode.h"

#include <cmath>

float LXLogFunctionNode::floatValue()
{
    return static_cast<float>(std::log10(static_cast<double>(argumentAtIndex(0).floatValue())));
}
