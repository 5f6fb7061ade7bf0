/*
 * Gives the kept boolean as a value and as text.
 */
#include "base/core/expression/LXBooleanNode.h"

platform::Value LXBooleanNode::value()
{
    return platform::Value(m_boolValue);
}

void LXBooleanNode::appendDescriptionToString(std::string& text) const
{
    text += LXBooleanText(m_boolValue);
}
