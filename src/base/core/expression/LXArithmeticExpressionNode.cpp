/*
 * Evaluates both operands as floats and combines them by the operator's token code.
 */
#include "base/core/expression/LXArithmeticExpressionNode.h"

#include "base/core/expression/LXExpressionToken.h"

float LXArithmeticExpressionNode::floatValue()
{
    // Separate statements fix the order, left before right, which matters when an operand itself
    // stores a value.
    float left = floatValueOf(leftOperand());
    float right = floatValueOf(rightOperand());
    return combine(operation(), left, right);
}

float LXArithmeticExpressionNode::combine(int32_t operation, float left, float right)
{
    // Compound codes share the plain cases, so "x -= 2" with x at 5 gives 3 here.
    switch (operation) {
    case LXTokenPlus:
    case LXTokenPlusAssign:
        return left + right;
    case LXTokenMinus:
    case LXTokenMinusAssign:
        return left - right;
    case LXTokenMultiply:
    case LXTokenMultiplyAssign:
        return left * right;
    case LXTokenDivide:
    case LXTokenDivideAssign:
        return left / right;
    default:
        fail("unknown arithmetic operation");
    }
}
