/*
 * Applies a prefix sign to the operand's float and prints the sign before the operand.
 */
#include "base/core/expression/LXUnarySignNode.h"

#include "base/core/expression/LXExpressionToken.h"

LXUnarySignNode::LXUnarySignNode(Ref<LXExpressionNode> operand, int32_t operation)
    : LXUnaryExpressionNode(std::move(operand))
    , m_operation(operation)
{
}

float LXUnarySignNode::floatValue()
{
    float value = floatValueOf(operand());
    // Any operation other than LXTokenMinus leaves the value as it is.
    return m_operation == LXTokenMinus ? -value : value;
}

void LXUnarySignNode::appendDescriptionToString(std::string& text) const
{
    text += LXStringForExpressionToken(m_operation);
    appendDescriptionOf(operand(), text);
}
