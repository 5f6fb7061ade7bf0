/*
 * Looks a variable up through its owning expression and converts the object found to the reading
 * asked for. The readings share one path: plain values convert themselves, a held expression node
 * is evaluated, and another object answers through a property its class declares. What fits none
 * of these ends the evaluation with an LXEvaluationFailure. The conversions are static and use no
 * node state.
 */
#include "base/core/expression/LXVariableNode.h"

#include "base/core/expression/LXExpression.h"

#include <charconv>
#include <initializer_list>

using platform::Value;

namespace {

// A reading the object's class declares as a property, e.g. an amount's "intValue".
std::optional<Value> declaredReading(const Value& object, std::string_view property)
{
    // A value that holds no object gives no reading, which lets the caller try its next property
    // or fail.
    const Ref<platform::Object>& held = object.objectValue();
    if (!held)
        return std::nullopt;
    return platform::valueForKey(*held, property);
}

LXExpressionNode* heldNode(const Value& object)
{
    // Null when the value holds no object or one that is not a node, so callers can test the
    // result directly.
    return dynamic_cast<LXExpressionNode*>(object.objectValue().get());
}

// A number's decimal form, as a number object prints itself.
std::string numberText(const Value& number)
{
    switch (number.type()) {
    case Value::Type::Bool:
        return number.boolValue() ? "1" : "0";
    case Value::Type::Int:
        return std::to_string(number.longLongValue());
    case Value::Type::UInt:
        return std::to_string(number.unsignedLongLongValue());
    default: {
        // to_chars writes the shortest text that reads back as the same double, without a
        // terminator: 0.5 gives "0.5" and 3.0 gives "3". The buffer is longer than any double
        // needs.
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number.doubleValue());
        return std::string(buffer, result.ptr);
    }
    }
}

[[noreturn]] void unreadable(const char* reason)
{
    throw LXEvaluationFailure(reason);
}

// The number readings differ only in what they ask for: a plain value converts itself, an
// expression node answers, an object answers by the first property it declares of those
// named; anything else (data, dates, lists, dictionaries) has no such number.
template <typename Number>
Number numberReading(const Value& object, Number (Value::*plain)() const noexcept,
    Number (LXExpressionNode::*fromNode)(), std::initializer_list<std::string_view> properties, const char* reason)
{
    switch (object.type()) {
    case Value::Type::Null:
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::UInt:
    case Value::Type::Double:
    case Value::Type::String:
        return (object.*plain)();
    case Value::Type::Object:
        // Tried before the properties, so a variable bound to an expression is evaluated in turn.
        if (LXExpressionNode* node = heldNode(object))
            return (node->*fromNode)();
        // The order of the names is the order of preference; the first one declared wins, even if
        // its value is null.
        for (std::string_view property : properties) {
            if (auto reading = declaredReading(object, property))
                return ((*reading).*plain)();
        }
        break;
    default:
        break;
    }
    unreadable(reason);
}

} // namespace

LXVariableNode::LXVariableNode(std::string name, LXExpression* expression)
    : m_name(std::move(name))
    , m_expression(expression)
{
}

LXExpression& LXVariableNode::owningExpression() const
{
    // Set to null by detachFromExpression(), after which both reading and storing fail here.
    if (!m_expression)
        fail("the variable's expression is gone");
    return *m_expression;
}

Value LXVariableNode::value()
{
    return owningExpression().valueForVariable(m_name);
}

void LXVariableNode::setValue(const Value& value)
{
    owningExpression().setValue_forVariable(value, m_name);
}

bool LXVariableNode::booleanReading(const Value& object)
{
    return numberReading(
        object, &Value::boolValue, &LXExpressionNode::boolValue, { "boolValue" }, "the object has no boolean");
}

int32_t LXVariableNode::integerReading(const Value& object)
{
    // An object declaring both properties answers with "intValue", which is listed first.
    return numberReading(object, &Value::intValue, &LXExpressionNode::integerValue, { "intValue", "integerValue" },
        "the object has no integer");
}

float LXVariableNode::floatReading(const Value& object)
{
    return numberReading(
        object, &Value::floatValue, &LXExpressionNode::floatValue, { "floatValue" }, "the object has no float");
}

std::optional<std::string> LXVariableNode::textReading(const Value& object)
{
    // Null gives no text rather than a failure, so a comparison can still treat it as unequal.
    switch (object.type()) {
    case Value::Type::Null:
        return std::nullopt;
    case Value::Type::String:
        return object.stringValue();
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::UInt:
    case Value::Type::Double:
        return numberText(object);
    case Value::Type::Object:
        if (LXExpressionNode* node = heldNode(object))
            return node->stringValue();
        // A declared "stringValue" that is not a string is not converted; it falls through to the
        // failure.
        if (auto reading = declaredReading(object, "stringValue"); reading && reading->isString())
            return reading->stringValue();
        break;
    default:
        break;
    }
    unreadable("the object has no text");
}
