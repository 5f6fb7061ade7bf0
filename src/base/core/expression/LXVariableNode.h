#pragma once

// A name or dotted path ("player.town.level"). It reads and stores through the
// expression that owns the tree, which resolves the path against its data
// source or, for "self." paths, its self object.

#include "base/core/expression/LXExpressionNode.h"

#include <string>

class LXExpression;

class LXVariableNode : public LXExpressionNode {
public:
    // `expression` owns the tree this node is in (not retained: no cycle).
    LXVariableNode(std::string name, LXExpression* expression);

    const std::string& name() const { return m_name; }
    LXExpression* expression() const { return m_expression; }

    // Readings: the looked-up object, converted.
    platform::Value value() override;
    bool boolValue() override { return booleanReading(value()); }
    int32_t integerValue() override { return integerReading(value()); }
    float floatValue() override { return floatReading(value()); }
    std::optional<std::string> stringValue() override { return textReading(value()); }
    void appendDescriptionToString(std::string& text) const override { text += m_name; }

    // Stores through the owning expression; the typed setters store a number.
    void setValue(const platform::Value& value);
    void setBoolValue(bool value) { setValue(platform::Value(value)); }
    void setIntegerValue(int32_t value) { setValue(platform::Value(value)); }
    void setFloatValue(float value) { setValue(platform::Value(value)); }

    // Conversions of a looked-up object: numbers as numbers, texts by the text
    // readings, nothing as false / 0 / 0.0 / no text. Any other object must
    // answer the reading itself (an expression, or a class declaring the
    // property "boolValue", "intValue" or "integerValue", "floatValue",
    // "stringValue", as the store's amounts do), else the evaluation fails.
    static bool booleanReading(const platform::Value& object);
    static int32_t integerReading(const platform::Value& object);
    static float floatReading(const platform::Value& object);
    static std::optional<std::string> textReading(const platform::Value& object);

private:
    friend class LXExpression;
    // The expression is going away; the node, if someone still holds it, then fails.
    void detachFromExpression() { m_expression = nullptr; }
    LXExpression& owningExpression() const;

    std::string m_name;
    LXExpression* m_expression;
};
