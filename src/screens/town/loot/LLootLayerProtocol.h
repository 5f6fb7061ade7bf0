#pragma once

// What a piece of loot lying in the town answers to the loot layer: the icon it shows,
// the text that rises when it is picked up, where on the HUD it flies, and what happens
// when it lands (`lootItemTaken` grants it). The layer sets the tag and itself.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "view/engine/support/ccTypes.h"

#include <cstdint>
#include <string>

class LLootLayer;
namespace platform {
class View;
}

class LLootLayerProtocol : public platform::Object {
public:
    virtual void lootItemDropped() = 0;
    virtual void lootItemTaken() = 0;
    // Top-left-origin view coordinates of the HUD target.
    virtual platform::Point flyToPoint() const = 0;
    // The HUD view the item flies to; none, or a hidden one, and the icon just vanishes.
    virtual platform::View* viewToUnhide() const = 0;
    virtual int32_t nodeTag() const = 0;
    virtual void setNodeTag(int32_t tag) = 0;
    // The world engine's node key of the icon.
    virtual std::string spriteName() const = 0;
    virtual void setSpriteName(std::string name) = 0;
    virtual std::string fadeUpString() const = 0;
    virtual ccColor3B fadeUpStringColor() const = 0;
    virtual LLootLayer* lootLayer() const = 0;
    virtual void setLootLayer(LLootLayer* layer) = 0;
    // Collected by its own timer (or the edit mode) rather than by a tap.
    virtual void setAutoCollected(bool autoCollected) = 0;
};

// How a drop bursts out of its point (see LLootLayer::defaultData).
struct LLootLayerExplosionData {
    float initialJumpHeight = 0; // a first, special jump; 0 = none
    float minJumpHeight = 0;
    float maxJumpHeight = 0;
    platform::Point minJumpDistance;
    platform::Point maxJumpDistance;
    float jumpDistanceIncrease = 0; // added to the maximum x travel per two items
    int32_t numBounces = 1;
    float bounceDuration = 0; // seconds of the first jump
    float speedIncrease = 1; // factor on the jump duration after each jump
    float friction = 1; // factor on the travel of each later jump
    bool alternateX = true; // every second item jumps to the other side
    float bounciness = 1; // factor on the jump height after each jump
};
