#pragma once

// The layer reward loot drops into, over the town's world. A drop bursts its items out
// of a point: each icon jumps and bounces away, then lies in the town until the player
// taps it, its own timer collects it, the edit mode collects everything, or the game
// goes to the background (harvested at once, without animation). Collecting shows a
// rising text and a coin burst where the icon lay and flies the icon to its HUD
// counter; the item grants itself when taken. A rising text that would start over one
// still rising (several items collected at once lie close together) starts just above
// it instead, so the texts stack into readable lines. For half a second after a drop or a tap
// on loot the layer eats the town's taps, so a quick second tap does not select the
// house behind the coin.
//
//   layer->dropLoot_aroundPoint_stagger(items, worldPoint, true);
//
// Points are in the layer's (the world's) coordinates. Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "screens/town/loot/LLootLayerProtocol.h"
#include "view/engine/layers/CCLayer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LGBatchPool;
class LGSprite;
namespace platform {
class Timer;
}

class LLootLayer : public CCLayer, public platform::GestureRecognizerDelegate {
public:
    static constexpr uint32_t kBatchCapacity = 200;
    static constexpr int32_t kFirstTag = 100;
    static constexpr float kTouchEatSeconds = 0.5f;
    static constexpr float kHitSquare = 30;
    static constexpr const char* kCoinExplosionFile = "coin_explosion.plist";

    LLootLayer() = default;
    ~LLootLayer() override;

    // A fresh explosion record from the gameplay definition's loot constants.
    static LLootLayerExplosionData defaultData();

    void initAtVertexZ(uint32_t vertexZ);
    uint32_t vertexZ() const { return m_vertexZ; }
    void setContentSize(CGSize size) override;

    // Drops
    void dropLoot_aroundPoint_withLootExplosionData_stagger(const std::vector<Ref<LLootLayerProtocol>>& items,
        CGPoint point, const LLootLayerExplosionData& data, bool stagger);
    void dropLoot_aroundPoint_stagger(const std::vector<Ref<LLootLayerProtocol>>& items, CGPoint point, bool stagger)
    {
        dropLoot_aroundPoint_withLootExplosionData_stagger(items, point, defaultData(), stagger);
    }
    void dropLoot_aroundPoint(const std::vector<Ref<LLootLayerProtocol>>& items, CGPoint point)
    {
        dropLoot_aroundPoint_stagger(items, point, false);
    }
    void dropLoot_aroundPoint_withLootExplosionData(
        const std::vector<Ref<LLootLayerProtocol>>& items, CGPoint point, const LLootLayerExplosionData& data)
    {
        dropLoot_aroundPoint_withLootExplosionData_stagger(items, point, data, false);
    }

    // Collecting
    void collectLootForNode_lootItem_autoCollected(CCNode& sprite, LLootLayerProtocol& item, bool autoCollected);
    bool collectLootForNode_autoCollected(CCNode* sprite, bool autoCollected);
    void autoCollectLootItem(LLootLayerProtocol& item);
    void autoCollectAllLootItems();
    void harvestAllLootItems();

    // Hit testing: the lying icons under the 30 x 30 square around a point, the one
    // added last first.
    std::vector<Ref<CCNode>> nodesForWorldPoint(CGPoint point) const;

    // Touch eating
    bool isEatingTouches() const { return m_touchEatTimer != nullptr || m_eatingTouchesHeld; }
    void refreshTouchEater();
    void freeTouchEater();
    // Holds the layer eating touches until released, loot or not (tests of the town's states).
    void setEatingTouches(bool eating) { m_eatingTouchesHeld = eating; }

    // The lying items by the decimal text of their sprite's tag.
    const std::map<std::string, Ref<LLootLayerProtocol>>& loot() const { return m_loot; }
    platform::TapGestureRecognizer* tap() const { return m_tap.get(); }
    LGBatchPool* batchNode() const { return m_batchNode.get(); }
    uint32_t lootIndex() const { return m_lootIndex; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;
    bool gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer, platform::Touch& touch) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::GestureRecognizer& recognizer, platform::GestureRecognizer& other) override;
    void handleTap(platform::GestureRecognizer& recognizer);
    // What a tap at a point of the layer does: every icon under it collected, last added first.
    bool collectLootAtPoint(CGPoint point);
    // A window point in the layer's (the world's) coordinates, where the engine draws it:
    // through the scene view that shows the director's GL view (turned by the director's
    // orientation), then the director's GL coordinates, as the engine's own touches go.
    CGPoint layerPointForWindowPoint(platform::Point window);

    // Where a rising text meant for `at` starts: `at`, or above every text still rising
    // that it would cover there (they rise at the same speed, so they stay apart).
    CGPoint clearSpotForRisingText(CCNode& text, CGPoint at);

    // The actions a drop gives an item's icon: the delay (stagger) and the jumps, as
    // (duration, offset, height) — for tests of the burst's shape.
    struct Jump {
        float duration;
        CGPoint offset;
        float height;
    };
    struct DropPlan {
        float delay = 0;
        std::vector<Jump> jumps;
    };
    // The plan of item `index` of `count` (draws three random fractions).
    static DropPlan planDrop(const LLootLayerExplosionData& data, size_t index, size_t count, bool stagger);

private:
    void removeGestureHandler();
    bool isShownWithAncestors() const;

    Ref<LGBatchPool> m_batchNode;
    uint32_t m_vertexZ = 0;
    uint32_t m_lootIndex = 0;
    std::map<std::string, Ref<LLootLayerProtocol>> m_loot;
    Ref<platform::TapGestureRecognizer> m_tap;
    Ref<platform::Timer> m_touchEatTimer;
    std::vector<Ref<CCNode>> m_tappedNodes;
    std::vector<Ref<CCNode>> m_risingTexts;
    bool m_eatingTouchesHeld = false;
};
