/*
 * Computes the operand's signed float once per reading and derives the boxed value, boolean,
 * integer and text from it.
 */
#pragma once

// A prefix "-" (negates the operand's float) or "+" (passes it on).

#include "base/core/expression/LXUnaryExpressionNode.h"

class LXUnarySignNode : public LXUnaryExpressionNode {
public:
    LXUnarySignNode(Ref<LXExpressionNode> operand, int32_t operation);

    int32_t operation() const { return m_operation; }

    platform::Value value() override { return platform::Value(floatValue()); }
    bool boolValue() override { return floatValue() != 0.0f; }
    // Going through float costs digits above 2^24: the negation of 16777217 reads as -16777216.
    int32_t integerValue() override { return LXIntegerFromFloat(floatValue()); }
    float floatValue() override;
    std::optional<std::string> stringValue() override { return LXFloatText(floatValue()); }
    void appendDescriptionToString(std::string& text) const override;

private:
    int32_t m_operation;
};
