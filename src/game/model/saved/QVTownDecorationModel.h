#pragma once

// A decoration of the town. Its construction task must complete by itself: one that
// does not is a content error, reported when the decoration joins the town.

#include "game/model/saved/QVBuildingModel.h"

class QVTownDecorationModel : public QVDecorationBaseModel {
    QV_PERSISTABLE_CLASS(QVTownDecorationModel)
public:
    static std::string classNameToPersist() { return "QVTownDecorationModel"; }
    void setupIdentifier_buildingId(int64_t townId, int64_t buildingId) override;
};
