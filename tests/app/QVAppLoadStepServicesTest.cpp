// The game's answers to the load steps reach the subsystems that are built: the UI
// animation file fills the widgets' animation cache, and the purchase store is asked
// only when there is something to ask.

#include "app/QVAppLoadStepServices.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/Value.h"
#include "view/widgets/QVUIKitAnimation.h"

#include <gtest/gtest.h>

using platform::Value;

TEST(App_LoadStepServices, TheAnimationFileFillsTheWidgetsCacheAndTheStoreCallsNeedNoSavedGame)
{
    // Before the game registers its answers the neutral default drops the file.
    Value infos = Value::array({
        Value::dictionary(
            { { "name", Value("loadstep_hop") }, { "frameRate", Value(int64_t(12)) }, { "frames", Value::array({}) } }),
        Value::dictionary({ { "frameRate", Value(int64_t(12)) } }), // no name: refused
    });
    EXPECT_EQ(platform::Services::get<QVLoadStepServices>()->addUIKitAnimationsFromInfoArray(infos), 0u);
    EXPECT_EQ(QVUIKitAnimationCache::cache().animForKey("loadstep_hop"), nullptr);

    QVAppLoadStepServices::registerServices();
    Ref<QVLoadStepServices> services = platform::Services::get<QVLoadStepServices>();
    EXPECT_EQ(services->addUIKitAnimationsFromInfoArray(infos), 1u);
    ASSERT_NE(QVUIKitAnimationCache::cache().animForKey("loadstep_hop"), nullptr);

    // No saved game in use and no products: nothing to observe or ask, and no failure.
    services->startObservingStore();
    services->requestAppStoreProducts({});
}
