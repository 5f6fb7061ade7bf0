/*
 * Gives LXExpressionNode its defaults and holds the number and text conversions. A reading that a
 * subclass does not override throws through fail, while printing adds nothing by default.
 * description starts one string and passes it down the tree, so each node only appends its part.
 */
#include "base/core/expression/LXExpressionNode.h"

#include <cmath>
#include <cstdio>
#include <limits>

QV_DEFINE_CLASS(LXExpressionNode, platform::Object, builder)
{
}

platform::Value LXExpressionNode::value()
{
    fail("the node has no value");
}

bool LXExpressionNode::boolValue()
{
    fail("the node has no boolean");
}

int32_t LXExpressionNode::integerValue()
{
    fail("the node has no integer");
}

float LXExpressionNode::floatValue()
{
    fail("the node has no float");
}

std::optional<std::string> LXExpressionNode::stringValue()
{
    fail("the node has no text");
}

std::string LXExpressionNode::description() const
{
    std::string text;
    appendDescriptionToString(text);
    return text;
}

void LXExpressionNode::appendDescriptionToString(std::string&) const
{
}

std::optional<std::string> LXExpressionNode::stringValueOf(LXExpressionNode* node)
{
    if (!node)
        return std::nullopt;
    return node->stringValue();
}

void LXExpressionNode::appendDescriptionOf(const LXExpressionNode* node, std::string& text)
{
    if (node)
        node->appendDescriptionToString(text);
}

void LXExpressionNode::fail(const char* reason)
{
    // The exception keeps just the pointer, so the reason must outlive the throw; string literals
    // do.
    throw LXEvaluationFailure(reason);
}

int32_t LXIntegerFromFloat(float value)
{
    // Comparisons with a not-a-number are false, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in single precision; every float below it and at or above
    // -2^31 converts without overflow.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::string LXFloatText(float value)
{
    // The largest float prints with 39 digits before the point.
    char buffer[64];
    // The longest text is a sign, 39 digits, the point and 6 decimals: 47 characters plus the NUL.
    int length = std::snprintf(buffer, sizeof buffer, "%f", double(value));
    return std::string(buffer, length > 0 ? size_t(length) : 0);
}

std::string LXBooleanText(bool value)
{
    return value ? "true" : "false";
}
