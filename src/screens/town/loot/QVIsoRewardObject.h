#pragma once

// The town's reward loot: soft currency, hard currency, experience and store items, each
// granting itself when taken from the loot layer and flying to its counter on the HUD.
// A dropped item collects itself after the loot constants' seconds to auto-collect.
//
//   Ref<QVIsoRewardObject> coin = QVIsoSoftRewardObject::withAmount(50);
//   coin->setSpriteName("Loot_Coin");
//   coin->setAnalyticsSource("reward_level_up");
//
// The plain loot pieces a reward hands out ({"kind", "amount", "sprite", "source",
// "store_item_id"}) become these objects through `lootObjectsFromPieces`.

#include "base/core/LGameTimerListener.h"
#include "platform/foundation/Value.h"
#include "screens/town/loot/LLootLayerProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

class LStoreItem;

class QVIsoRewardObject : public LLootLayerProtocol, public LGameTimerListener {
public:
    ~QVIsoRewardObject() override;

    // The town's objects for a reward's loot pieces; pieces of an unknown kind, or a
    // store item the catalogue does not hold, are credited at once and logged.
    static std::vector<Ref<LLootLayerProtocol>> lootObjectsFromPieces(const platform::Value& pieces);

    void lootItemDropped() override;
    void lootItemTaken() override;
    void timerFired(float elapsedSeconds) override;
    platform::Point flyToPoint() const override { return {}; }
    platform::View* viewToUnhide() const override { return nullptr; }
    int32_t nodeTag() const override { return m_nodeTag; }
    void setNodeTag(int32_t tag) override { m_nodeTag = tag; }
    std::string spriteName() const override { return m_spriteName; }
    void setSpriteName(std::string name) override { m_spriteName = std::move(name); }
    ccColor3B fadeUpStringColor() const override { return ccWHITE; }
    LLootLayer* lootLayer() const override { return m_lootLayer; }
    void setLootLayer(LLootLayer* layer) override { m_lootLayer = layer; }
    void setAutoCollected(bool autoCollected) override { m_autoCollected = autoCollected; }
    bool autoCollected() const { return m_autoCollected; }

    const std::string& analyticsSource() const { return m_analyticsSource; }
    void setAnalyticsSource(std::string source) { m_analyticsSource = std::move(source); }
    virtual uint32_t analyticsItemAmount() const;
    virtual std::string analyticsItemName() const = 0;

protected:
    // The kind's grant, after the analytics event.
    virtual void grant() = 0;

private:
    int32_t m_nodeTag = 0;
    std::string m_spriteName;
    std::string m_analyticsSource;
    bool m_autoCollected = false;
    LLootLayer* m_lootLayer = nullptr;
};

class QVIsoSoftRewardObject final : public QVIsoRewardObject {
public:
    static Ref<QVIsoSoftRewardObject> withAmount(uint32_t amount);
    uint32_t softAmount = 0;
    std::string fadeUpString() const override;
    platform::View* viewToUnhide() const override;
    platform::Point flyToPoint() const override;
    uint32_t analyticsItemAmount() const override { return softAmount; }
    std::string analyticsItemName() const override { return "QVIsoSoftRewardObject"; }

protected:
    void grant() override;
};

class QVIsoHardRewardObject final : public QVIsoRewardObject {
public:
    static Ref<QVIsoHardRewardObject> withAmount(uint32_t amount);
    uint32_t hardAmount = 0;
    std::string fadeUpString() const override;
    platform::View* viewToUnhide() const override;
    platform::Point flyToPoint() const override;
    uint32_t analyticsItemAmount() const override { return hardAmount; }
    std::string analyticsItemName() const override { return "QVIsoHardRewardObject"; }

protected:
    void grant() override;
};

class QVIsoXPRewardObject final : public QVIsoRewardObject {
public:
    static Ref<QVIsoXPRewardObject> withAmount(uint32_t amount);
    uint32_t xpAmount = 0;
    std::string fadeUpString() const override;
    platform::View* viewToUnhide() const override;
    platform::Point flyToPoint() const override;
    uint32_t analyticsItemAmount() const override { return xpAmount; }
    std::string analyticsItemName() const override { return "QVIsoXPRewardObject"; }

protected:
    void grant() override;
};

class QVIsoStoreItemObject final : public QVIsoRewardObject {
public:
    static Ref<QVIsoStoreItemObject> withStoreItem(Ref<LStoreItem> storeItem);
    Ref<LStoreItem> storeItem;
    std::string fadeUpString() const override;
    uint32_t analyticsItemAmount() const override { return 1; }
    std::string analyticsItemName() const override { return "QVIsoStoreItemObject"; }

protected:
    void grant() override;
};
