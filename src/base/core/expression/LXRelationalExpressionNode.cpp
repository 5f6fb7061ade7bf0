/*
 * Decides a comparison by floats when both operands are numeric, and otherwise by their texts.
 */
#include "base/core/expression/LXRelationalExpressionNode.h"

#include "base/core/expression/LXExpressionToken.h"

bool LXRelationalExpressionNode::boolValue()
{
    // One operand that is not numeric is enough to switch to texts, so 1 == "1.0" compares "1"
    // with "1.0" and is false.
    if (!isNumericValueOf(leftOperand()) || !isNumericValueOf(rightOperand()))
        return compareTexts();
    float left = floatValueOf(leftOperand());
    float right = floatValueOf(rightOperand());
    switch (operation()) {
    case LXTokenLess:
        return left < right;
    case LXTokenGreater:
        return left > right;
    case LXTokenLessOrEqual:
        return left <= right;
    case LXTokenGreaterOrEqual:
        return left >= right;
    case LXTokenEqual:
        return left == right;
    case LXTokenNotEqual:
        return left != right;
    default:
        fail("unknown comparison");
    }
}

bool LXRelationalExpressionNode::compareTexts()
{
    // Texts have no order here: "a" < "b" is false, and so is "a" >= "b".
    if (operation() != LXTokenEqual && operation() != LXTokenNotEqual)
        return false;
    std::optional<std::string> left = stringValueOf(leftOperand());
    std::optional<std::string> right = stringValueOf(rightOperand());
    // No text on either side is never equal.
    bool equal = left && right && *left == *right;
    // With a text missing on either side, == gives false and != gives true.
    return operation() == LXTokenEqual ? equal : !equal;
}
