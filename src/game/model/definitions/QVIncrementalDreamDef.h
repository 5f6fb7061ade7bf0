/*
 * Marks a dream as one that counts towards a required number, which it reads from its record.
 */
#pragma once

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVPetDef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVIncrementalDreamDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVIncrementalDreamDef, "IncrementalDreamDef")
public:
    bool isIncremental() const override { return true; }
    /* The optional always holds a value here: a missing key gives 0, not an empty optional. */
    std::optional<int32_t> numRequired() const override { return property("num_required").intValue(); }
    platform::Value replacements() const override;
};
