#pragma once

// One amount of a reward definition (experience, soft or hard currency): a static
// value and number of loot pieces, each optionally computed by an expression over
// the reward's context.

#include "base/core/expression/LXExpression.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class LRewardValueDef {
public:
    // A missing record (null) is value 0, units 0. False, with the reason, for a
    // record that is not an object, an amount that is not an unsigned 32-bit integer
    // or an expression that is not text.
    bool initWithDictionary(const platform::Value& record, std::string& reason);

    uint32_t value() const { return m_value; }
    uint32_t units() const { return m_units; }

    // The amount and the pieces in that context (expressions see the context plus
    // "value" or "units", the static number).
    uint32_t generateValue(const platform::Value& context) const;
    uint32_t generateUnits(const platform::Value& context) const;

private:
    static uint32_t evaluate(
        const Ref<LXExpression>& expression, uint32_t fallback, const platform::Value& context, const char* key);

    uint32_t m_value = 0;
    uint32_t m_units = 0;
    Ref<LXExpression> m_valueExpression;
    Ref<LXExpression> m_unitsExpression;
};
