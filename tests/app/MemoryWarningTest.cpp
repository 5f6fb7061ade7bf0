// The memory warning as F7 and the run script's "memory-warning" give it (the application's
// receiveMemoryWarning): the delegate hears it, then the platform's notification reaches the
// pools and caches, which let go of what they can make again.
#include "app/QVAppDelegate.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/ui/Application.h"
#include "screens/town/objects/QVPetAvatar.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRigModel.h"

#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// (The image cache and the audio system, which listen too, are tested where they live.)
TEST(App_MemoryWarning, TheDelegateHearsItAndThePetsSpritePoolLetsGo)
{
    platform::SharedSlots::resetAll();
    Ref<QVAppDelegate> delegate = QVAppDelegate::theAppDelegate();
    platform::Application& application = platform::Application::sharedApplication();
    application.setDelegate(delegate.get());
    Ref<QVPetAvatar> avatar = QVPetAvatar::avatarForPet(nullptr);
    auto rig = makeRef<LGRigModel>();
    avatar->rigModel_finishedWithSprites(*rig, { makeRef<LGSprite>() });
    ASSERT_EQ(QVPetAvatar::spritePoolSize(), 1u);
    testsupport::TraceCapture capture;

    application.receiveMemoryWarning();

    EXPECT_EQ(QVPetAvatar::spritePoolSize(), 0u);
    const std::vector<std::string> lines = capture.lines();
    auto said = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(said("I [QVAppDelegate] QVAppDelegate:applicationDidReceiveMemoryWarning"));
    EXPECT_TRUE(said("I [LObjectPool] LObjectPool:didReceiveMemoryWarning - dumping all objects"));

    platform::Application::reset();
    QVAppDelegate::releaseAppDelegate();
    platform::SharedSlots::resetAll();
}
