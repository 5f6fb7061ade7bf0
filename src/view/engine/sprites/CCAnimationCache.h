#pragma once

// The process-wide dictionary of frame animations by name, filled from animation
// property lists whose frames are looked up in the shared frame cache.

#include "platform/foundation/Value.h"
#include "view/engine/sprites/CCAnimation.h"

#include <map>
#include <string>

class CCAnimationCache : public platform::Object {
public:
    // The shared cache (made on first use; a second one while it exists is a programming error)
    CCAnimationCache();
    static Ref<CCAnimationCache> sharedAnimationCache();
    static void purgeSharedAnimationCache();
    std::string description() const override;

    void addAnimation_name(const Ref<CCAnimation>& animation, const std::string& name);
    void removeAnimationByName(const std::string& name);
    Ref<CCAnimation> animationByName(const std::string& name) const;
    size_t count() const { return m_animations.size(); }

    // Entries whose frames are all missing are left out; missing frames shorten an entry.
    void addAnimationsWithDictionary(const platform::Value& dictionary);
    // False (logged, nothing added) when the file cannot be read.
    bool addAnimationsWithFile(const std::string& plist);

private:
    std::map<std::string, Ref<CCAnimation>> m_animations;
};
