#pragma once

// "&&" and "||". The right operand is evaluated only when it decides the result.

#include "base/core/expression/LXBinaryExpressionNode.h"

class LXLogicalExpressionNode : public LXBinaryExpressionNode {
public:
    using LXBinaryExpressionNode::LXBinaryExpressionNode;

    platform::Value value() override { return platform::Value(boolValue()); }
    bool boolValue() override;
    int32_t integerValue() override { return boolValue() ? 1 : 0; }
    float floatValue() override { return boolValue() ? 1.0f : 0.0f; }
    std::optional<std::string> stringValue() override { return LXBooleanText(boolValue()); }
};
