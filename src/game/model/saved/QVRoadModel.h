#pragma once

// A piece of road: a decoration that keeps its orientation (its picture follows its
// neighbours instead).

#include "game/model/saved/QVBuildingModel.h"

class QVRoadModel : public QVDecorationBaseModel {
    QV_PERSISTABLE_CLASS(QVRoadModel)
public:
    static std::string classNameToPersist() { return "QVRoadModel"; }
    void setGridOrientation(int32_t) override { }
};
