/*
 * Builds a string literal and prints it between quotes; quotes inside the text are not escaped.
 */
#include "base/core/expression/LXStringNode.h"

LXStringNode::LXStringNode(std::string stringValue)
    : m_text(std::move(stringValue))
{
}

void LXStringNode::appendDescriptionToString(std::string& text) const
{
    text += '"';
    text += m_text.stringValue();
    text += '"';
}
