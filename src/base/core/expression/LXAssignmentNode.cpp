/*
 * Computes the new value first, then stores it through the left operand. Each reading goes through
 * floatValue and stores again, so reading "x += 1" twice adds 2.
 */
#include "base/core/expression/LXAssignmentNode.h"

#include "base/core/expression/LXArithmeticExpressionNode.h"
#include "base/core/expression/LXExpressionToken.h"
#include "base/core/expression/LXVariableNode.h"

float LXAssignmentNode::floatValue()
{
    float result;
    if (operation() == LXTokenAssign) {
        result = floatValueOf(rightOperand());
    } else {
        float left = floatValueOf(leftOperand());
        float right = floatValueOf(rightOperand());
        result = LXArithmeticExpressionNode::combine(operation(), left, right);
    }
    if (!leftOperand())
        return result;
    auto* variable = dynamic_cast<LXVariableNode*>(leftOperand());
    // Checked only after the right side was evaluated, so stores made there remain.
    if (!variable)
        fail("assignment to something that is not a variable");
    variable->setFloatValue(result);
    return result;
}
