/*
 * Gives a float literal's boxed value and its printed form, both from the stored float.
 */
#include "base/core/expression/LXFloatNode.h"

platform::Value LXFloatNode::value()
{
    return platform::Value(m_floatValue);
}

void LXFloatNode::appendDescriptionToString(std::string& text) const
{
    text += LXFloatText(m_floatValue);
}
