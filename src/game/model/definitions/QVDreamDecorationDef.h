#pragma once

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVIncrementalDreamDef.h"
#include "game/model/definitions/QVPetDef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVDreamDecorationDef : public QVIncrementalDreamDef {
    QV_DECLARE_DEFINITION(QVDreamDecorationDef, "DreamDecorationDef")
public:
    static constexpr uint32_t kDreamType = 8;
    uint32_t dreamType() const override { return kDreamType; }
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;
    const std::set<std::string>& decorationGroups() const { return m_groups; }
    const std::vector<Ref<LGameDefinitionProxy>>& decorationDefIds() const { return m_decorations; }
    // The first explicit decoration, else the first decoration of the first group that
    // has one; kept once found (none: searched again on the next call).
    Ref<LGameDefinitionProxy> firstMatchingDef() const;
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override;

private:
    std::set<std::string> m_groups;
    std::vector<Ref<LGameDefinitionProxy>> m_decorations;
    mutable Ref<LGameDefinitionProxy> m_firstMatching;
};
