#pragma once

// The drop tables rewards draw random pets, houses and businesses from: per
// definition type and weight type, one QVDropWeightEntry. Definitions enter them as
// they are built from the definitions file; the data reset drops them.
//
// Content decides what enters, so nothing here asserts: a definition given twice
// (the registry keeps the later record) replaces its earlier entry, and a weight that
// is not a positive integer is left out with a log line.

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVDropWeightEntry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QVDropWeightSystem {
public:
    struct Entry {
        std::string type; // the definition's type name
        std::string identifier;
        int32_t weight = 0;
        bool operator==(const Entry&) const = default;
    };

    // `weights` is the record's "drop_weight" object (weight type name to weight).
    static void recordDropWeight_def(const platform::Value& weights, const LGameDefinitionProtocol& definition);
    // A lazy reference to a definition drawn from the table, or none (no table, or
    // nothing left to draw).
    static Ref<LGameDefinitionProxy> randomProxy_type(std::string_view gameDefType, std::string_view weightType);
    // The table of a definition type and weight type, or none.
    static Ref<QVDropWeightEntry> entryForType_weightType(std::string_view gameDefType, std::string_view weightType);
    // The recorded entries of one weight type (every definition type) in the order they first entered.
    static std::vector<Entry> entriesForWeightType(std::string_view weightType);
    static void reset();
};
