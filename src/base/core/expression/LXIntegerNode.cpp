/*
 * Boxes and prints an integer literal; the text reading and the description are the same decimal
 * digits.
 */
#include "base/core/expression/LXIntegerNode.h"

platform::Value LXIntegerNode::value()
{
    return platform::Value(m_integerValue);
}

std::optional<std::string> LXIntegerNode::stringValue()
{
    return std::to_string(m_integerValue);
}

void LXIntegerNode::appendDescriptionToString(std::string& text) const
{
    text += std::to_string(m_integerValue);
}
