#pragma once

// The experience needed for every level: the "LevelCurveDef" record
// "default_level_curve". Entry n describes level index n (0 is the starting level).

#include "game/model/definitions/QVGameDef.h"
#include "game/model/definitions/QVLevelEntryDef.h"

#include <cstdint>
#include <vector>

class QVLevelCurveDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVLevelCurveDef, "LevelCurveDef")
public:
    static constexpr const char* kDefaultIdentifier = "default_level_curve";
    // The registered default curve itself (a registry lookup), or none.
    static Ref<QVLevelCurveDef> defaultLevelCurve();
    // The default curve's entry at that index, or none past the end or without a curve.
    static Ref<QVLevelEntryDef> getLevelEntryForLevel(uint32_t level);

    // A record without entries (missing, empty or not a list) is refused.
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    const std::vector<Ref<QVLevelEntryDef>>& levels() const { return m_levels; }

private:
    std::vector<Ref<QVLevelEntryDef>> m_levels;
};
