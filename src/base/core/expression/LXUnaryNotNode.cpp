/*
 * Prints the operator directly before its operand, adding no parentheses.
 */
#include "base/core/expression/LXUnaryNotNode.h"

void LXUnaryNotNode::appendDescriptionToString(std::string& text) const
{
    text += '!';
    appendDescriptionOf(operand(), text);
}
