#pragma once

// The shared keyframe animations by name, filled once at start-up from the
// keyframe animation file and emptied by the data reset.

#include "view/world/anim/LGAnimation.h"

#include <unordered_map>

class LGAnimationCache : public platform::Object {
public:
    static Ref<LGAnimationCache> sharedCache();
    // Tests start from an empty cache.
    static void resetSharedCache();
    LGAnimationCache();

    // Each entry is built and stored under its "name", a later one replacing an
    // earlier one; entries the game cannot play are skipped (logged). Returns how many were stored.
    uint32_t addAnimationsFromInfoArray(const platform::Value& array);
    LGAnimation* animationForKey(const std::string& name) const;
    Ref<CCAnimation> engineAnimationForKey(const std::string& name) const;
    void setAnimation_forKey(const Ref<LGAnimation>& animation, const std::string& name);
    void purgeData() { m_animations.clear(); }
    size_t count() const { return m_animations.size(); }

private:
    std::unordered_map<std::string, Ref<LGAnimation>> m_animations;
};
