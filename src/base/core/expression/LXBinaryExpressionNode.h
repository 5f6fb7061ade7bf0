#pragma once

// A binary operation; either operand may be empty. The subclasses give the
// readings: logical, relational, arithmetic and assignment.

#include "base/core/expression/LXExpressionNode.h"

class LXBinaryExpressionNode : public LXExpressionNode {
public:
    LXBinaryExpressionNode(Ref<LXExpressionNode> leftOperand, Ref<LXExpressionNode> rightOperand, int32_t operation);

    LXExpressionNode* leftOperand() const { return m_leftOperand.get(); }
    LXExpressionNode* rightOperand() const { return m_rightOperand.get(); }
    // The operator's token code (LXExpressionToken).
    int32_t operation() const { return m_operation; }

    // "(left op right)"
    void appendDescriptionToString(std::string& text) const override;

private:
    Ref<LXExpressionNode> m_leftOperand;
    Ref<LXExpressionNode> m_rightOperand;
    int32_t m_operation;
};
