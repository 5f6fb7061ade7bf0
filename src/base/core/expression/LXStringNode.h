#pragma once

// A string literal. Its number readings are the text readings (leading blanks,
// sign, digits); it is not numeric, so comparisons with it compare texts.

#include "base/core/expression/LXExpressionNode.h"

class LXStringNode : public LXExpressionNode {
public:
    explicit LXStringNode(std::string stringValue);

    platform::Value value() override { return m_text; }
    bool boolValue() override { return m_text.boolValue(); }
    int32_t integerValue() override { return m_text.intValue(); }
    float floatValue() override { return m_text.floatValue(); }
    std::optional<std::string> stringValue() override { return m_text.stringValue(); }
    bool isNumericValue() const override { return false; }
    void appendDescriptionToString(std::string& text) const override;

private:
    platform::Value m_text; // a string Value, so value() shares it instead of copying
};
