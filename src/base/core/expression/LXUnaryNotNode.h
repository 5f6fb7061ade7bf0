#pragma once

// "!": the negation of the operand's boolean. It binds more loosely than
// comparison and arithmetic (!a == b is !(a == b)).

#include "base/core/expression/LXUnaryExpressionNode.h"

class LXUnaryNotNode : public LXUnaryExpressionNode {
public:
    using LXUnaryExpressionNode::LXUnaryExpressionNode;

    platform::Value value() override { return platform::Value(boolValue()); }
    bool boolValue() override { return !boolValueOf(operand()); }
    int32_t integerValue() override { return boolValue() ? 1 : 0; }
    float floatValue() override { return boolValue() ? 1.0f : 0.0f; }
    std::optional<std::string> stringValue() override { return LXBooleanText(boolValue()); }
    void appendDescriptionToString(std::string& text) const override;
};
