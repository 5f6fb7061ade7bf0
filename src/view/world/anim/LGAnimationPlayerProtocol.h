#pragma once

// What every animation player of the world offers (the keyframe player, the rig
// player and the game's behaviour players): play a named animation looping or
// once, stop, and a per-tick hook for the owner.

#include "platform/foundation/Object.h"

#include <functional>
#include <string>

class CCNode;

class LGAnimationPlayerProtocol {
public:
    // Called with the player when a one-shot animation ends.
    using FinishBlock = std::function<void(LGAnimationPlayerProtocol& player)>;

    virtual void initWithTarget(const Ref<CCNode>& target) = 0;
    virtual void stopAnimation() = 0;
    virtual bool animationExists(const std::string& name) const = 0;
    virtual void playAnimation(const std::string& name) = 0;
    virtual void playOneShotAnimation_didFinishBlock(const std::string& name, FinishBlock block) = 0;
    virtual void update(float seconds) = 0;

protected:
    ~LGAnimationPlayerProtocol() = default;
};
