// The data reset empties the game's singletons of every library (engine, world, view
// system, UI library, model, store, town) and keeps what belongs to the process: the
// application object, the resource cache, the image cache (emptied), the analytics client
// and the keychain's error delegate.
#include "app/QVAppDelegate.h"
#include "base/core/LKeychainItemErrorDelegate.h"
#include "base/core/LKeychainItemWrapper.h"
#include "base/network/LMessageCenter.h"
#include "base/network/resources/LImageCache.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/definitions/QVQuillvaleActivityCenter.h"
#include "game/model/definitions/QVUniqueGameDefQuery.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/town/objects/QVPetAvatar.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCTouchDispatcher.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/sprites/CCAnimationCache.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRigModel.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Holds a function rather than a pointer, so the same row can fetch the singleton before the reset
// and again after it.
struct SharedCase {
    std::string name;
    std::function<platform::Object*()> shared;
};

TEST(App_SharedSlotsReset, TheDataResetDropsEveryGameSingletonAndKeepsTheApplication)
{
    // The rows return raw pointers, so the table never keeps a singleton alive; a strong reference
    // here would make it outlive the reset.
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
        { "message center", [] { return static_cast<platform::Object*>(LMessageCenter::defaultCenter().get()); } },
        { "unique definition query",
            [] { return static_cast<platform::Object*>(QVUniqueGameDefQuery::getInstance().get()); } },
        { "tutorial", [] { return static_cast<platform::Object*>(QVTutorial::sharedTutorial().get()); } },
    };
    // Weak references, which notice the end of an object without delaying it.
    std::vector<platform::Weak<platform::Object>> before;
    // Asking for each singleton also creates it if needed, so the reset has something to drop in
    // every row.
    for (const SharedCase& c : cases)
        before.emplace_back(c.shared());
    platform::Weak<platform::Application> application(&platform::Application::sharedApplication());

    platform::SharedSlots::resetAll();

    for (size_t i = 0; i < cases.size(); ++i) {
        // Checked before the singleton is asked for again, and through the weak reference rather
        // than by comparing addresses, since a new object may land where the old one was.
        EXPECT_FALSE(before[i].lock()) << cases[i].name << " outlived the data reset";
        EXPECT_TRUE(cases[i].shared()) << cases[i].name << " is made afresh on its next use";
    }
    EXPECT_EQ(application.lock().get(), &platform::Application::sharedApplication())
        << "the application (its delegate and window) belongs to the process";
    // The slots' reset leaves the application alone, so the test lets go of it explicitly. The
    // second reset drops the singletons that the loop above made afresh.
    platform::Application::reset();
    platform::SharedSlots::resetAll();
}

// Loads one gameplay default record with the two pet limits. The record types are registered
// first, so that the loader knows the def_type it meets.
void loadTuning(int32_t maxActive, int32_t maxOnGrid)
{
    QVDefinitions::definitionSetup();
    std::string records = "[{\"def_type\": \"GameplayDefaultDef\", \"def_identifier\": \"default\", "
                          "\"max_active_pets\": "
        + std::to_string(maxActive) + ", \"max_pets_on_grid\": " + std::to_string(maxOnGrid) + "}]";
    platform::Expected<platform::Value> parsed = platform::parseJSON(records);
    // A fatal assertion needs a function returning void, and it leaves only this helper, not the
    // test that called it.
    ASSERT_TRUE(parsed.hasValue());
    LGameDefinition::loadDefinitions(*parsed);
}

// The two that used to escape the reset: the pets' shared sprites and their activity counts.
TEST(App_SharedSlotsReset, TheNextGameMeetsNeitherTheLastGamesPetSpritesNorItsPetCounts)
{
    // Starts with an empty pool, because the size checked below is exact.
    platform::SharedSlots::resetAll();
    // No pet is needed: the avatar serves only to hand a finished sprite to the pool that all
    // avatars share.
    Ref<QVPetAvatar> avatar = QVPetAvatar::avatarForPet(nullptr);
    auto rig = makeRef<LGRigModel>();
    auto sprite = makeRef<LGSprite>();
    platform::Weak<LGSprite> pooled(sprite.get());
    avatar->rigModel_finishedWithSprites(*rig, { sprite });
    // Drops the test's own reference. From here only the pool can keep the sprite alive, which is
    // what the weak reference then tells.
    sprite = nullptr;
    ASSERT_EQ(QVPetAvatar::spritePoolSize(), 1u);
    ASSERT_TRUE(pooled.lock()) << "the pool keeps a finished sprite for the next rig";

    // With a limit of one active pet, the move from "home" to "wander" fills it. The next request
    // for "social" is therefore turned into "idle".
    loadTuning(1, 2);
    QVQuillvaleActivityCenter::sharedActivityCenter().updatePetActivity_currentActivity("home", "wander");
    ASSERT_EQ(QVQuillvaleActivityCenter::sharedActivityCenter().currentActivePets(), 1);
    EXPECT_EQ(QVQuillvaleActivityCenter::sharedActivityCenter().getModifiedActivity("social"), "idle");

    platform::SharedSlots::resetAll();

    // The avatar is still held by this test, so the pool was emptied by the reset and not by the
    // avatar's end.
    EXPECT_EQ(QVPetAvatar::spritePoolSize(), 0u);
    EXPECT_FALSE(pooled.lock()) << "the last game's sprite outlived the data reset";
    // Limits other than the 1 and 2 used before, so a value left from the last game would show.
    // They are loaded before the new center is first asked for.
    loadTuning(4, 5);
    QVQuillvaleActivityCenter& center = QVQuillvaleActivityCenter::sharedActivityCenter();
    EXPECT_EQ(center.maxActivePets(), 4) << "the limits come from the definitions the new game loaded";
    EXPECT_EQ(center.maxPetsOnGrid(), 5);
    EXPECT_EQ(center.currentActivePets(), 0) << "the last game's pets are not counted";
    EXPECT_EQ(center.currentPetsOnGrid(), 0);
    // The same request that gave "idle" before: with 0 of 4 pets active it passes unchanged.
    EXPECT_EQ(center.getModifiedActivity("social"), "social");
    platform::SharedSlots::resetAll();
}

// Notes the domain of each keychain error it is told about, so a test can count the reports that
// reached it.
struct KeychainErrorsHeard final : platform::Object, LKeychainItemErrorDelegate {
    void keychainItem_didEncounterError(LKeychainItemWrapper&, const platform::Error& error) override
    {
        domains.push_back(error.domain);
    }
    std::vector<std::string> domains;
};

// What the launch set up is there after a reset as after the launch: the image cache's cost
// limit (it came back without one and grew without bound), the resource cache with the
// bundle's manifest (it came back without it), the analytics client with the events waiting
// in its batch (a new client lost them) and the keychain's error delegate (it was dropped).
TEST(App_SharedSlotsReset, TheDataResetKeepsWhatTheLaunchSetUp)
{
    // The folder lives as long as this variable, and the resource cache finds its files there
    // until the end of the test.
    const testsupport::TemporaryFolder bundle("qv-reset-bundle");
    ASSERT_TRUE(platform::writeFileAtomically(bundle / "strings.json", std::string_view("{}")));
    // The md5 in the manifest goes with the content written to strings.json just above; change one
    // and the other must follow.
    ASSERT_TRUE(platform::writeFileAtomically(bundle / "manifest.json",
        std::string_view(R"({"strings.json": {"path": "strings.json", "md5": "99914b932bd37a50b983c778c5ecb0c9"}})")));
    LResourceCache::sharedCache()->addResourcesFromBundle(bundle.string());
    LImageCache::sharedCache().setTotalCostLimit(LImageCache::kHighResolutionCostLimit);
    // The 16 bytes are 2 x 2 pixels of 4 bytes each.
    LImageCache::sharedCache().setImage_forKey(*makeRef<platform::Image>(2, 2, std::vector<uint8_t>(16)), "tile");
    auto heard = makeRef<KeychainErrorsHeard>();
    LKeychainItemWrapper::setErrorDelegate(heard);
    Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
    analytics->setEnabled(true);
    analytics->addEvent_action_name_value("Button", "Click", "Play", {}); // no session: it waits
    // The number is remembered instead of expected to be 1, since the batch may hold other events;
    // what matters is that the reset doesn't change it.
    const size_t waiting = analytics->defaultBatch().count();
    ASSERT_GE(waiting, 1u);

    // Goes through the application delegate, the game's own way to reset, and not just through the
    // slots as the tests above do.
    QVAppDelegate::theAppDelegate()->resetApplicationData();

    // The cache object and its limit stay while its contents go, which is why the image stored
    // above must be missing afterwards.
    EXPECT_EQ(LImageCache::sharedCache().totalCostLimit(), LImageCache::kHighResolutionCostLimit);
    EXPECT_FALSE(LImageCache::sharedCache().objectForKey("tile")) << "the last game's images are gone";
    EXPECT_TRUE(LResourceCache::sharedCache()->manifest().entryForName("strings.json"));
    // Goes a step further than the manifest entry: the file behind the name must still be found as
    // well.
    EXPECT_TRUE(LResourceCache::sharedCache()->pathForCachedResource("strings.json"));
    // Compares the object itself, because a new client would have an empty batch.
    EXPECT_EQ(QVAnalyticsManager::getInstance(), analytics);
    EXPECT_EQ(analytics->defaultBatch().count(), waiting) << "the waiting events go out at the next session";
    Ref<LKeychainItemWrapper> item
        = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName("qv.reset.test", std::nullopt, std::nullopt);
    // Reports a made-up failure directly, so no real keychain error is needed. The item was
    // created after the reset, so the report can only reach a delegate that is kept outside the
    // items.
    item->reportError_keychainFunction_code("writeToKeychain", "SecItemAdd", -34018);
    EXPECT_EQ(heard->domains.size(), 1u) << "the keychain's error delegate outlived the reset";

    // What this test set up is meant to survive a reset, so resetting the slots would not undo it.
    // Each piece is taken back by hand, or later tests would inherit the delegate, the waiting
    // events, the cost limit and a resource cache pointing into a folder that is about to
    // disappear.
    LKeychainItemWrapper::setErrorDelegate(nullptr);
    LAnalytics::resetSharedAnalytics();
    LResourceCache::setSharedCache(nullptr);
    LImageCache::sharedCache().setTotalCostLimit(0);
    QVAppDelegate::releaseAppDelegate();
    platform::SharedSlots::resetAll();
}

} // namespace
