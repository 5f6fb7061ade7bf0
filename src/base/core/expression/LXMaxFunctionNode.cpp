/*
 * Evaluates both arguments, then compares; if either is NaN the first is returned.
 */
#include "base/core/expression/LXMaxFunctionNode.h"

float LXMaxFunctionNode::floatValue()
{
    float a = argumentAtIndex(0).floatValue();
    float b = argumentAtIndex(1).floatValue();
    return a < b ? b : a;
}
