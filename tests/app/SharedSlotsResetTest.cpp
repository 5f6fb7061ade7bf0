// The data reset empties the game's singletons of every library (engine, world, view
// system, UI library) and keeps what belongs to the process: the application object.
#include "platform/foundation/SharedSlot.h"
#include "platform/ui/Application.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCTouchDispatcher.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/sprites/CCAnimationCache.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/nodes/LGFrameData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct SharedCase {
    std::string name;
    std::function<platform::Object*()> shared;
};

TEST(App_SharedSlotsReset, TheDataResetDropsEveryGameSingletonAndKeepsTheApplication)
{
    const std::vector<SharedCase> cases = {
        { "scheduler", [] { return static_cast<platform::Object*>(CCScheduler::sharedScheduler()); } },
        { "action manager", [] { return static_cast<platform::Object*>(CCActionManager::sharedManager()); } },
        { "touch dispatcher", [] { return static_cast<platform::Object*>(&CCTouchDispatcher::sharedDispatcher()); } },
        { "texture cache", [] { return static_cast<platform::Object*>(CCTextureCache::sharedTextureCache().get()); } },
        { "sprite frame cache",
            [] { return static_cast<platform::Object*>(CCSpriteFrameCache::sharedSpriteFrameCache().get()); } },
        { "animation cache",
            [] { return static_cast<platform::Object*>(CCAnimationCache::sharedAnimationCache().get()); } },
        { "frame data cache", [] { return static_cast<platform::Object*>(LGFrameDataCache::sharedCache().get()); } },
        { "keyframe animation cache",
            [] { return static_cast<platform::Object*>(LGAnimationCache::sharedCache().get()); } },
    };
    std::vector<platform::Weak<platform::Object>> before;
    for (const SharedCase& c : cases)
        before.emplace_back(c.shared());
    platform::Weak<platform::Application> application(&platform::Application::sharedApplication());

    platform::SharedSlots::resetAll();

    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_FALSE(before[i].lock()) << cases[i].name << " outlived the data reset";
        EXPECT_TRUE(cases[i].shared()) << cases[i].name << " is made afresh on its next use";
    }
    EXPECT_EQ(application.lock().get(), &platform::Application::sharedApplication())
        << "the application (its delegate and window) belongs to the process";
    platform::Application::reset();
    platform::SharedSlots::resetAll();
}

} // namespace
