#pragma once

// "+", "-", "*", "/" in single precision. Division by zero is not checked: it
// gives an infinity, and 0 / 0 a not-a-number.

#include "base/core/expression/LXBinaryExpressionNode.h"

class LXArithmeticExpressionNode : public LXBinaryExpressionNode {
public:
    using LXBinaryExpressionNode::LXBinaryExpressionNode;

    platform::Value value() override { return platform::Value(floatValue()); }
    bool boolValue() override { return floatValue() != 0.0f; }
    int32_t integerValue() override { return LXIntegerFromFloat(floatValue()); }
    float floatValue() override;
    // Content compares this text with literals: it is the boolean's, not the number's.
    std::optional<std::string> stringValue() override { return LXBooleanText(boolValue()); }

    // The four operations on floats, shared with compound assignment.
    static float combine(int32_t operation, float left, float right);
};
