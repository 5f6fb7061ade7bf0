#pragma once

// A rig animation set: one downloaded binary file of skeletal animations, read in
// place. Building the set registers each of its animations as an LGRigAnimDef
// under its own name; the caller registers the set.
//
// Rig sets are downloaded data: every count, index and offset is checked when the
// set is built, and a damaged file is refused as a whole (nothing registered) with
// an error in LRigAnimSetErrorDomain. After that, sampling reads without checks.

#include "game/model/definitions/LGameDefinition.h"
#include "view/world/rig/LGFileStringTable.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr const char* LRigAnimSetErrorDomain = "LRigAnimSetErrorDomain";
// The error every refusal of a damaged rig set file carries (code 1).
platform::Error LRigAnimSetError(const std::string& message);

class LRigAnimSetDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LRigAnimSetDef, "LRigAnimSetDef")
public:
    // Reads the inflated file bytes: the string table, the set's name (its
    // identifier) and every animation, which it registers. A damaged file registers
    // nothing and returns the reason.
    platform::Expected<void> initWithData(std::vector<uint8_t> bytes);

    const std::shared_ptr<const std::vector<uint8_t>>& data() const { return m_data; }
    const Ref<LGFileStringTable>& stringTable() const { return m_stringTable; }
    // The animation names in file order.
    const std::vector<std::string>& animationNames() const { return m_animationNames; }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_data;
    Ref<LGFileStringTable> m_stringTable;
    std::vector<std::string> m_animationNames;
};
