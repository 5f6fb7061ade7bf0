/*
 * Declares a single-step dream, with no progress count, that adds forced states and a reset on
 * petWasDestroyed to the base dream's life cycle.
 */
#pragma once

// A dream of a house: complete once the pet lives in its dream house.

#include "game/model/saved/QVDreamModel.h"

class QVDreamHouseModel : public QVDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamHouseModel)
public:
    // Saved dreams are known by this name, so changing it would cut off existing saves.
    static std::string classNameToPersist() { return "QVDreamHouseModel"; }
    void petWasDestroyed() override;
    void applySpecialPendingDreamState(std::optional<int32_t> state) override;

protected:
    std::string activeCallToActionKey() const override { return "petbio.upgrade"; }
    std::string analyticsAction() const override { return "HouseUpgrade"; }
    void addAnalyticsFields(QVAnalyticsEventFields& fields) const override;
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
    void applyRetroactiveProgress(QVPetModel& pet) override;
};
