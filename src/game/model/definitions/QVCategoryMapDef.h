#pragma once

// The map from a server place category to a game one ("L2QVCategoryMapDef", one record
// per server category, named by it): the game category it maps to, else its parent
// server category, whose mapping then holds.

#include "game/model/definitions/QVGameDef.h"
#include "game/model/definitions/QVPlaceCategoryDef.h"

#include <string>

class QVCategoryMapDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVCategoryMapDef, "L2QVCategoryMapDef")
public:
    // Parent steps followed before the chain is taken for a loop.
    static constexpr int kMaxParentSteps = 1000;

    bool initWithDictionary(const platform::Value& record) override;

    static Ref<QVCategoryMapDef> getCategoryMapDefForID(std::string_view serverCategory);
    // The game category of a server category through the chain of parents; none when
    // the chain ends without one (or loops).
    static Ref<QVPlaceCategoryDef> getQVPlaceCategoryForLCategory(std::string_view serverCategory);

    const std::string& mappedPlaceCategoryName() const { return m_mappedPlaceCategoryName; }
    const std::string& parentLCategoryName() const { return m_parentLCategoryName; }

private:
    std::string m_mappedPlaceCategoryName;
    std::string m_parentLCategoryName;
};
