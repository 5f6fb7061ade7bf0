/*
 * Holds the two operands and the operator code, and writes them as text for the subclasses.
 */
#include "base/core/expression/LXBinaryExpressionNode.h"

#include "base/core/expression/LXExpressionToken.h"

LXBinaryExpressionNode::LXBinaryExpressionNode(
    Ref<LXExpressionNode> leftOperand, Ref<LXExpressionNode> rightOperand, int32_t operation)
    : m_leftOperand(std::move(leftOperand))
    , m_rightOperand(std::move(rightOperand))
    , m_operation(operation)
{
}

void LXBinaryExpressionNode::appendDescriptionToString(std::string& text) const
{
    // The brackets keep the grouping visible: a product inside a sum reads "(a + (b * c))".
    text += '(';
    appendDescriptionOf(m_leftOperand.get(), text);
    text += ' ';
    text += LXStringForExpressionToken(m_operation);
    text += ' ';
    appendDescriptionOf(m_rightOperand.get(), text);
    text += ')';
}
