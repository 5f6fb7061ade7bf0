#pragma once

// A prefix operation on one operand, which may be empty.

#include "base/core/expression/LXExpressionNode.h"

class LXUnaryExpressionNode : public LXExpressionNode {
public:
    explicit LXUnaryExpressionNode(Ref<LXExpressionNode> operand);

    LXExpressionNode* operand() const { return m_operand.get(); }

private:
    Ref<LXExpressionNode> m_operand;
};
