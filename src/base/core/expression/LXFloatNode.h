/*
 * Answers the tree's readings from one float set at construction, so evaluating the node needs no
 * data source.
 */
#pragma once

// A float literal, kept in single precision.

#include "base/core/expression/LXExpressionNode.h"

class LXFloatNode : public LXExpressionNode {
public:
    explicit LXFloatNode(float floatValue)
        : m_floatValue(floatValue)
    {
    }

    platform::Value value() override;
    // Both zeros are false; a NaN is unequal to zero and so reads as true.
    bool boolValue() override { return m_floatValue != 0.0f; }
    int32_t integerValue() override { return LXIntegerFromFloat(m_floatValue); }
    float floatValue() override { return m_floatValue; }
    std::optional<std::string> stringValue() override { return LXFloatText(m_floatValue); }
    void appendDescriptionToString(std::string& text) const override;

private:
    float m_floatValue;
};
