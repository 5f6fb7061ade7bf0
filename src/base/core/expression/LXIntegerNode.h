/*
 * Answers the tree's readings from one 32-bit integer set at construction, without any lookup.
 */
#pragma once

// An integer literal.

#include "base/core/expression/LXExpressionNode.h"

class LXIntegerNode : public LXExpressionNode {
public:
    explicit LXIntegerNode(int32_t integerValue)
        : m_integerValue(integerValue)
    {
    }

    platform::Value value() override;
    bool boolValue() override { return m_integerValue != 0; }
    int32_t integerValue() override { return m_integerValue; }
    // Above 2^24 a float cannot hold every integer: 16777217 reads as 16777216.
    float floatValue() override { return static_cast<float>(m_integerValue); }
    std::optional<std::string> stringValue() override;
    void appendDescriptionToString(std::string& text) const override;

private:
    int32_t m_integerValue;
};
