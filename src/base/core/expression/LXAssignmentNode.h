#pragma once

// "=", "+=", "-=", "*=", "/=": computes the float and stores it as a number
// under the left operand's path. A left operand that is not a variable fails
// the evaluation; an empty one only yields the value.

#include "base/core/expression/LXBinaryExpressionNode.h"

class LXAssignmentNode : public LXBinaryExpressionNode {
public:
    using LXBinaryExpressionNode::LXBinaryExpressionNode;

    platform::Value value() override { return platform::Value(floatValue()); }
    bool boolValue() override { return floatValue() != 0.0f; }
    int32_t integerValue() override { return LXIntegerFromFloat(floatValue()); }
    float floatValue() override;
    std::optional<std::string> stringValue() override { return LXBooleanText(boolValue()); }
};
