/*
 * Keeps keyframe animations in a map by name, behind one shared instance made on demand. A mutex
 * covers making, handing out and dropping that instance, not the map inside it.
 */
#include "view/world/anim/LGAnimationCache.h"
#include "platform/foundation/SharedSlot.h"

#include <mutex>

namespace {

std::mutex& keyframeCacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the slot itself, so callers hold the mutex while they use it.
Ref<LGAnimationCache>& keyframeCacheSlot()
{
    static platform::SharedSlot<Ref<LGAnimationCache>> slot;
    return slot.value();
}

} // namespace

Ref<LGAnimationCache> LGAnimationCache::sharedCache()
{
    std::lock_guard lock(keyframeCacheMutex());
    Ref<LGAnimationCache>& shared = keyframeCacheSlot();
    if (!shared)
        shared = makeRef<LGAnimationCache>();
    return shared;
}

void LGAnimationCache::resetSharedCache()
{
    std::lock_guard lock(keyframeCacheMutex());
    // Only the slot's reference goes: whoever still holds the old cache keeps it alive, and the
    // next sharedCache call makes a new one.
    keyframeCacheSlot() = nullptr;
}

LGAnimationCache::LGAnimationCache()
{
    m_animations.reserve(128);
}

uint32_t LGAnimationCache::addAnimationsFromInfoArray(const platform::Value& array)
{
    uint32_t stored = 0;
    for (const platform::Value& info : array.arrayItems()) {
        Ref<LGAnimation> animation = makeRef<LGAnimation>();
        if (!animation->initFromInfoDictionary(info))
            continue;
        const std::string name = animation->name();
        m_animations[name] = std::move(animation);
        // Counts entries, not names: two entries with the same name give 2 but leave one
        // animation.
        ++stored;
    }
    return stored;
}

// The map keeps ownership, so a caller that needs the animation beyond a replacement or purgeData
// takes its own Ref.
LGAnimation* LGAnimationCache::animationForKey(const std::string& name) const
{
    auto found = m_animations.find(name);
    return found == m_animations.end() ? nullptr : found->second.get();
}

Ref<CCAnimation> LGAnimationCache::engineAnimationForKey(const std::string& name) const
{
    LGAnimation* animation = animationForKey(name);
    return animation ? animation->getEngineAnimation() : nullptr;
}

void LGAnimationCache::setAnimation_forKey(const Ref<LGAnimation>& animation, const std::string& name)
{
    m_animations[name] = animation;
}
