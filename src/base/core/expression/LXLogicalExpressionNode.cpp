/*
 * Evaluates the left operand first; an operation other than LXTokenAnd is taken as "or".
 */
#include "base/core/expression/LXLogicalExpressionNode.h"

#include "base/core/expression/LXExpressionToken.h"

bool LXLogicalExpressionNode::boolValue()
{
    bool left = boolValueOf(leftOperand());
    if (operation() == LXTokenAnd)
        return left && boolValueOf(rightOperand());
    return left || boolValueOf(rightOperand());
}
