/*
 * Keeps animations by name in one shared cache and fills it from property lists.
 * addAnimationsWithFile resolves and reads the list, then hands the dictionary to
 * addAnimationsWithDictionary, which looks up each frame name in the shared frame cache. The
 * sprite frames therefore have to be in that cache before the animations are added. Adding a name
 * a second time replaces the earlier animation.
 */
#include "view/engine/sprites/CCAnimationCache.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SharedSlot.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/ccMacros.h"

namespace {

struct SharedAnimationCache {
    Ref<CCAnimationCache> cache;
    bool exists = false;
};

SharedAnimationCache& sharedAnimationCacheSlot()
{
    static platform::SharedSlot<SharedAnimationCache> slot;
    return slot.value();
}

} // namespace

CCAnimationCache::CCAnimationCache()
{
    QV_ASSERT(!sharedAnimationCacheSlot().exists, "Attempted to allocate a second instance of a singleton.");
}

Ref<CCAnimationCache> CCAnimationCache::sharedAnimationCache()
{
    if (!sharedAnimationCacheSlot().cache) {
        sharedAnimationCacheSlot().cache = makeRef<CCAnimationCache>();
        // Set after the object is made, because the constructor asserts that the flag is still
        // false. Setting it first would trip that assertion on the very first use.
        sharedAnimationCacheSlot().exists = true;
    }
    return sharedAnimationCacheSlot().cache;
}

void CCAnimationCache::purgeSharedAnimationCache()
{
    // The old reference moves to a local, so the slot is already empty and open for a new cache by
    // the time this reference is dropped at the end. Code still holding the old cache keeps it
    // alive, and the next sharedAnimationCache call makes an empty one.
    Ref<CCAnimationCache> old = std::move(sharedAnimationCacheSlot().cache);
    sharedAnimationCacheSlot().cache = nullptr;
    sharedAnimationCacheSlot().exists = false;
}

std::string CCAnimationCache::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | num of animations =  %i>", ccClassName(*this), uintptr_t(this), int32_t(m_animations.size()));
}

void CCAnimationCache::addAnimation_name(const Ref<CCAnimation>& animation, const std::string& name)
{
    QV_ASSERT(animation, "CCAnimationCache: animation must be non-nil");
    m_animations[name] = animation;
}

void CCAnimationCache::removeAnimationByName(const std::string& name)
{
    m_animations.erase(name);
}

// Gives an empty reference for an unknown name, so callers have to test the result before using
// it.
Ref<CCAnimation> CCAnimationCache::animationByName(const std::string& name) const
{
    auto found = m_animations.find(name);
    return found == m_animations.end() ? Ref<CCAnimation>() : found->second;
}

void CCAnimationCache::addAnimationsWithDictionary(const platform::Value& dictionary)
{
    const platform::Value& animations = dictionary["animations"];
    Ref<CCSpriteFrameCache> frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const platform::Value::Entry& entry : animations.dictionaryEntries()) {
        const platform::Value* names = entry.value.find("frames");
        if (!names)
            continue;
        CCAnimation::Frames frames;
        for (const platform::Value& name : names->arrayItems()) {
            // Missing names shorten the animation (no fallback picture inside an animation).
            if (Ref<CCSpriteFrame> frame = frameCache->existingSpriteFrameByName(name.stringValue()))
                frames.push_back(frame);
        }
        if (frames.empty())
            continue;
        // An entry without a delay gets 0. The delay is per frame, so when one of three names is
        // missing at 0.2 seconds, the two frames left take 0.4 seconds instead of 0.6.
        const platform::Value* delay = entry.value.find("delay");
        addAnimation_name(
            CCAnimation::animationWithFrames_delay(frames, delay ? delay->floatValue() : 0), std::string(entry.key));
    }
}

bool CCAnimationCache::addAnimationsWithFile(const std::string& plist)
{
    QV_ASSERT(!plist.empty(), "Invalid texture file name");
    std::string path = CCFileUtils::fullPathFromRelativePath(plist);
    // An unresolved path becomes an error value without a read, so the single check below covers a
    // missing file, an unreadable one and a list whose root is not a dictionary.
    platform::Expected<platform::Value> value = path.empty()
        ? platform::Expected<platform::Value>(
            platform::Error(platform::PropertyListErrorDomain, platform::PropertyListReadCorruptError))
        : platform::readPropertyListFile(path);
    if (!value || !value->isDictionary()) {
        LLOG_ERROR(LogGroup::Sprites, "CCAnimationCache: File could not be found: %@", plist);
        return false;
    }
    addAnimationsWithDictionary(*value);
    return true;
}
