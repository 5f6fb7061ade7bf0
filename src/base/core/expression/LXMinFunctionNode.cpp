/*
 * Evaluates both arguments, then compares; if either is NaN the second is returned.
 */
#include "base/core/expression/LXMinFunctionNode.h"

float LXMinFunctionNode::floatValue()
{
    float a = argumentAtIndex(0).floatValue();
    float b = argumentAtIndex(1).floatValue();
    return a < b ? a : b;
}
