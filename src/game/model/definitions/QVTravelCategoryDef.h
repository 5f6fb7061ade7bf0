#pragma once

// A category of the train screen ("TravelCategoryDef"); the town and the pet book open
// the screen at "available_missions".

#include "game/model/definitions/QVCategoryDisplayDef.h"
#include "game/model/definitions/QVGameDef.h"

class QVTravelCategoryDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTravelCategoryDef, "TravelCategoryDef")
public:
    static LDefinitionProxy<QVTravelCategoryDef> availableMissions();

    bool initWithDictionary(const platform::Value& record) override;
    const Ref<QVCategoryDisplayDef>& displayDef() const { return m_displayDef; }

private:
    Ref<QVCategoryDisplayDef> m_displayDef;
};
