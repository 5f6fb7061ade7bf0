#pragma once

// A dream of a business: complete once the pet works in its dream business.

#include "game/model/saved/QVDreamModel.h"

class QVDreamBusinessModel : public QVDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamBusinessModel)
public:
    static std::string classNameToPersist() { return "QVDreamBusinessModel"; }
    void petWasDestroyed() override;

protected:
    std::string activeCallToActionKey() const override;
    std::string analyticsAction() const override { return "Business"; }
    void addAnalyticsFields(QVAnalyticsEventFields& fields) const override;
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
    void applyRetroactiveProgress(QVPetModel& pet) override;
};
