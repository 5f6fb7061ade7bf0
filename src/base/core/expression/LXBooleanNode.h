#pragma once

// A boolean value node. The parser makes the constants true and false as
// LXBooleanConstantNode, which behaves the same.

#include "base/core/expression/LXExpressionNode.h"

class LXBooleanNode : public LXExpressionNode {
public:
    explicit LXBooleanNode(bool boolValue)
        : m_boolValue(boolValue)
    {
    }

    platform::Value value() override;
    bool boolValue() override { return m_boolValue; }
    int32_t integerValue() override { return m_boolValue ? 1 : 0; }
    float floatValue() override { return m_boolValue ? 1.0f : 0.0f; }
    std::optional<std::string> stringValue() override { return LXBooleanText(m_boolValue); }
    void appendDescriptionToString(std::string& text) const override;

private:
    bool m_boolValue;
};
