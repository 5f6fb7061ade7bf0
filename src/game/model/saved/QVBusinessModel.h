#pragma once

// A business: one owner pet, and products only while it has one. A pet runs at most
// one business, and a business changing hands loses its running product.

#include "game/model/saved/QVBuildingModel.h"

class QVPetModel;

class QVBusinessModel : public QVBuildingModel {
    QV_PERSISTABLE_CLASS(QVBusinessModel)
public:
    int64_t ownerId() const { return m_ownerId; }
    bool hasOwner() const { return m_ownerId != 0; }
    Ref<QVPetModel> owner() const;
    void assignOwner(const Ref<QVPetModel>& pet);

    bool canStartProductTask() const override { return hasOwner(); }
    void cleanupOnSale() override;
    Ref<platform::Object> bonusRewardForTask(QVTaskModel&) override { return {}; }
    platform::Value rewardContext() override;
    int32_t isoAccessoryToDisplay() override;

    static std::string classNameToPersist() { return "QVBusinessModel"; }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;

private:
    int64_t m_ownerId = 0;
};
