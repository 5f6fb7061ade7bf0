#pragma once

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVPetDef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVDreamVacationDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamVacationDef, "DreamVacationDef")
public:
    static constexpr uint32_t kDreamType = 4;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    // A proxy for the "CourierMissionDef" (the missions are defined by the trains).
    Ref<LGameDefinitionProxy> vacationDef() const;
    platform::Value replacements() const override;
    // The mission's pet-book backdrop; none (with a log line) while the mission is
    // missing or its class does not answer the mission protocol.
    Ref<platform::Image> dreamGoalImage() const override;
};
