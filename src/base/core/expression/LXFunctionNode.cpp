/*
 * Keeps a call's name and arguments, and gives the subclasses checked access to them by index.
 */
#include "base/core/expression/LXFunctionNode.h"

LXFunctionNode::LXFunctionNode(std::string name, std::vector<Ref<LXExpressionNode>> arguments)
    : m_name(std::move(name))
    , m_arguments(std::move(arguments))
{
}

LXExpressionNode& LXFunctionNode::argumentAtIndex(size_t index) const
{
    // An empty slot counts as missing too, because the return below dereferences it.
    if (index >= m_arguments.size() || !m_arguments[index])
        fail("missing function argument");
    return *m_arguments[index];
}

void LXFunctionNode::appendDescriptionToString(std::string& text) const
{
    text += m_name;
    text += '(';
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        if (i)
            text += ',';
        // An empty slot is handed on as a null pointer.
        appendDescriptionOf(m_arguments[i].get(), text);
    }
    text += ')';
}
