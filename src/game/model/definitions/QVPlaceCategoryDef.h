#pragma once

// A game category a place is shown as ("PlaceCategory"): its number, the building skin
// whose sprite is its picture, and its localized name.

#include "game/model/definitions/QVGameDef.h"

#include <cstdint>
#include <string>

class QVPlaceCategoryDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVPlaceCategoryDef, "PlaceCategory")
public:
    bool initWithDictionary(const platform::Value& record) override;

    // The registered category of that identifier, or none.
    static Ref<QVPlaceCategoryDef> categoryDefByName(std::string_view identifier);

    int32_t categoryIdx() const { return m_categoryIdx; }
    // The lazy reference to the skin ("SkinDef"); none when the record names none.
    const Ref<LGameDefinitionProxy>& skinDef() const { return m_skinDef; }
    std::string name() const { return localizedStringWithKey("name"); }

private:
    int32_t m_categoryIdx = 0;
    Ref<LGameDefinitionProxy> m_skinDef;
};
