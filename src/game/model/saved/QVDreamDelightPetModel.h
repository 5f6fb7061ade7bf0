#pragma once

// A dream of delight: a step each time the pet is fully delighted.

#include "game/model/saved/QVIncrementalDreamModel.h"

class QVDreamDelightPetModel : public QVIncrementalDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamDelightPetModel)
public:
    static std::string classNameToPersist() { return "QVDreamDelightPetModel"; }
    platform::Value replacements() const override;
    // A delight dream has no picture of its own: the pet's head icon stands for it.
    Ref<platform::Image> dreamGoalImage() const override;

protected:
    std::string activeCallToActionKey() const override { return "pet.delight"; }
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
};
