#pragma once

// A dream of a friend: complete once the wanted pet has moved in.

#include "game/model/saved/QVDreamModel.h"

class QVDreamAcquirePetModel : public QVDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamAcquirePetModel)
public:
    static std::string classNameToPersist() { return "QVDreamAcquirePetModel"; }

protected:
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
    void applyRetroactiveProgress(QVPetModel& pet) override;
};
