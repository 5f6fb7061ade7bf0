#pragma once

// A call: min, max, log, rand or count (the subclasses). Arguments are not
// counted when parsing; a missing one fails the evaluation, extra ones are
// ignored. A call has no value; its boolean and integer go through its float.

#include "base/core/expression/LXExpressionNode.h"

#include <string>
#include <vector>

class LXFunctionNode : public LXExpressionNode {
public:
    LXFunctionNode(std::string name, std::vector<Ref<LXExpressionNode>> arguments);

    const std::string& name() const { return m_name; }
    const std::vector<Ref<LXExpressionNode>>& arguments() const { return m_arguments; }
    // The argument node; an index beyond the list fails the evaluation.
    LXExpressionNode& argumentAtIndex(size_t index) const;

    bool boolValue() override { return integerValue() != 0; }
    int32_t integerValue() override { return LXIntegerFromFloat(floatValue()); }
    float floatValue() override { return 0.0f; }
    std::optional<std::string> stringValue() override { return LXFloatText(floatValue()); }
    // "name(a,b)"
    void appendDescriptionToString(std::string& text) const override;

private:
    std::string m_name;
    std::vector<Ref<LXExpressionNode>> m_arguments;
};
