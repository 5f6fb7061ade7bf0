/*
 * Passes its value to LXBooleanNode, which does all the work.
 */
#include "base/core/expression/LXBooleanConstantNode.h"

LXBooleanConstantNode::LXBooleanConstantNode(bool value)
    : LXBooleanNode(value)
{
}
