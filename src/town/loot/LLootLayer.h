#pragma once

// The layer reward loot drops into, over the town's world. Until the loot objects
// exist, a drop is recorded and granted at once: nothing lies in the town, so the
// layer never takes a touch. The town screen drops into it; a state asks it first
// whether a tap was a loot pick-up.

#include "engine/layers/CCLayer.h"

#include <cstdint>
#include <vector>

class LLootLayer : public CCLayer {
public:
    struct Drop {
        CGPoint gridPoint;
        bool aroundWindowCentre = false;
        bool staggered = false;
        size_t lootCount = 0;
    };

    void initAtVertexZ(uint32_t vertexZ);
    uint32_t vertexZ() const { return m_vertexZ; }

    // Whether the current touch hit a loot item.
    virtual bool isEatingTouches() const { return m_eatingTouches; }
    void setEatingTouches(bool eating) { m_eatingTouches = eating; }
    // Every loot item lying in the town collected at once (with or without the animation).
    virtual void harvestAllLootItems() { }
    virtual void autoCollectAllLootItems() { }

    // What has been dropped, oldest first.
    void recordDrop(const Drop& drop) { m_drops.push_back(drop); }
    const std::vector<Drop>& drops() const { return m_drops; }

private:
    uint32_t m_vertexZ = 0;
    bool m_eatingTouches = false;
    std::vector<Drop> m_drops;
};
