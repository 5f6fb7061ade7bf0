#pragma once

// A dream of decorations: a step for each decoration of the wanted ones or groups built.

#include "game/model/saved/QVIncrementalDreamModel.h"

class QVBuildingModel;

class QVDreamDecorationModel : public QVIncrementalDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamDecorationModel)
public:
    static std::string classNameToPersist() { return "QVDreamDecorationModel"; }
    bool canApply(const QVBuildingModel& building) const;

protected:
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
    void applyRetroactiveProgress(QVPetModel& pet) override;
};
