#pragma once

// The drop tables rewards draw random pets, houses and businesses from: per weight
// type, each definition's weight. Definitions enter them as they are built from the
// definitions file; the data reset drops them.
//
// Content decides what enters, so nothing here asserts: a definition given twice
// (the registry keeps the later record) replaces its earlier entry, and a weight that
// is not a positive integer is left out with a log line.

#include "model/definitions/LGameDefinition.h"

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
    static void recordDropWeight_def(const platform::Value& weights, const LGameDefinition& definition);
    // The entries of one weight type in the order they first entered.
    static std::vector<Entry> entriesForWeightType(std::string_view weightType);
    static void reset();
};
