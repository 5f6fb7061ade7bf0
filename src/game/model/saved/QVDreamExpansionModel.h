#pragma once

// A dream of room: a step for each plot cleared.

#include "game/model/saved/QVIncrementalDreamModel.h"

class QVDreamExpansionModel : public QVIncrementalDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamExpansionModel)
public:
    static std::string classNameToPersist() { return "QVDreamExpansionModel"; }

protected:
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
    void applyRetroactiveProgress(QVPetModel& pet) override;
};
