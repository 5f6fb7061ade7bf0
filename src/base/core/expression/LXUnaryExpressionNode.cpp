/*
 * Takes over the operand's reference, so the node keeps its subtree alive.
 */
#include "base/core/expression/LXUnaryExpressionNode.h"

LXUnaryExpressionNode::LXUnaryExpressionNode(Ref<LXExpressionNode> operand)
    : m_operand(std::move(operand))
{
}
