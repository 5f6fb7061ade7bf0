#pragma once

// The base of every node of a parsed content expression, and of LXExpression
// itself, so that an expression can stand where a node is expected.
//
// A node answers the readings of its kind (value, boolean, integer, float,
// text); asking for one it has none of ends the evaluation, which then gives
// the caller's default. An empty operand is a null node pointer: it reads as
// nothing, false, 0 and 0.0, is not numeric and prints as nothing; the static
// `...Of` readings below take care of it.

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

// Ends one evaluation; the expression catches it and returns the caller's default.
class LXEvaluationFailure : public std::exception {
public:
    explicit LXEvaluationFailure(const char* reason) noexcept
        : m_reason(reason)
    {
    }
    const char* what() const noexcept override { return m_reason; }

private:
    const char* m_reason;
};

class LXExpressionNode : public platform::Object {
    QV_DECLARE_CLASS(LXExpressionNode)
public:
    // Readings (they may evaluate assignments, so they are not const)
    virtual platform::Value value();
    virtual bool boolValue();
    virtual int32_t integerValue();
    virtual float floatValue();
    // The node's text, or nothing when it has none.
    virtual std::optional<std::string> stringValue();
    // Whether comparisons treat the node as a number.
    virtual bool isNumericValue() const { return true; }

    // Printed form: "(a + (b * 2))"
    std::string description() const override;
    virtual void appendDescriptionToString(std::string& text) const;

    // The readings of an operand that may be empty.
    static platform::Value valueOf(LXExpressionNode* node) { return node ? node->value() : platform::Value(); }
    static bool boolValueOf(LXExpressionNode* node) { return node && node->boolValue(); }
    static int32_t integerValueOf(LXExpressionNode* node) { return node ? node->integerValue() : 0; }
    static float floatValueOf(LXExpressionNode* node) { return node ? node->floatValue() : 0.0f; }
    static std::optional<std::string> stringValueOf(LXExpressionNode* node);
    static bool isNumericValueOf(const LXExpressionNode* node) { return node && node->isNumericValue(); }
    static void appendDescriptionOf(const LXExpressionNode* node, std::string& text);

protected:
    [[noreturn]] static void fail(const char* reason);
};

// Float to integer as the language converts: truncation toward zero, the nearest
// end of the 32-bit range beyond it, and 0 for a not-a-number.
int32_t LXIntegerFromFloat(float value);
// The "%f" text of a float ("3.500000").
std::string LXFloatText(float value);
// The "true" / "false" text of a boolean.
std::string LXBooleanText(bool value);
