/*
 * Reads one amount record and turns it into the numbers a reward pays. Reading checks all four
 * fields before storing anything, so a refused record leaves the members as they were. Generating
 * runs both the value and the units through one shared evaluation, which returns the static number
 * or computes one from the context and forces it into the unsigned 32-bit range.
 */
#include "game/store/rewards/LRewardValueDef.h"

#include <cmath>
#include <limits>

namespace {

// Amounts are unsigned 32-bit; anything else in a downloaded record is refused.
bool rewardAmountFits(const platform::Value& amount)
{
    if (amount.isNull())
        return true;
    if (!amount.isInteger())
        return false;
    // The sign is tested on the signed reading, before the amount is read as unsigned for the
    // upper limit.
    if (amount.type() == platform::Value::Type::Int && amount.longLongValue() < 0)
        return false;
    return amount.unsignedLongLongValue() <= std::numeric_limits<uint32_t>::max();
}

} // namespace

bool LRewardValueDef::initWithDictionary(const platform::Value& record, std::string& reason)
{
    if (record.isNull())
        return true;
    if (!record.isDictionary()) {
        reason = "value record is not an object";
        return false;
    }
    for (const char* key : { "value", "units" })
        if (!rewardAmountFits(record[key])) {
            reason = std::string("\"") + key + "\" is not an unsigned 32-bit integer";
            return false;
        }
    for (const char* key : { "value_expression", "units_expression" })
        if (!record[key].isNull() && !record[key].isString()) {
            reason = std::string("\"") + key + "\" is not text";
            return false;
        }
    m_value = record["value"].unsignedIntValue();
    m_units = record["units"].unsignedIntValue();
    if (record["value_expression"].isString())
        m_valueExpression = LXExpression::expressionWithExpressionString(record["value_expression"].stringValue());
    if (record["units_expression"].isString())
        m_unitsExpression = LXExpression::expressionWithExpressionString(record["units_expression"].stringValue());
    return true;
}

uint32_t LRewardValueDef::generateValue(const platform::Value& context) const
{
    return evaluate(m_valueExpression, m_value, context, "value");
}

uint32_t LRewardValueDef::generateUnits(const platform::Value& context) const
{
    return evaluate(m_unitsExpression, m_units, context, "units");
}

// The static number serves three ways: as the result when there is no expression, as an input the
// expression can read under the key, and as the default handed to the evaluation. An expression
// that computes 12.5 pays 13, and one that computes -3 pays 0.
uint32_t LRewardValueDef::evaluate(
    const Ref<LXExpression>& expression, uint32_t fallback, const platform::Value& context, const char* key)
{
    if (!expression)
        return fallback;
    platform::Value values = context.isDictionary() ? context : platform::Value::dictionary();
    // Replaces an entry the context already holds under this key, so the expression sees this
    // record's own number.
    values.set(key, platform::Value(fallback));
    // The arithmetic is in float, which holds whole numbers exactly only up to 16,777,216; amounts
    // without an expression returned above and keep full precision.
    float computed = expression->floatValueWithDefault_dataSource(static_cast<float>(fallback), LXDataSource(values));
    // Halves away from zero; negatives and NaN pay nothing, and nothing pays past the
    // 32-bit range.
    double rounded = std::round(static_cast<double>(computed));
    if (!(rounded > 0))
        return 0;
    // The limit is applied before the cast because converting an out-of-range double to an integer
    // is undefined. Infinity ends here too.
    if (rounded >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(rounded);
}
