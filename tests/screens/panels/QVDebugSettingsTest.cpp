/*
 * Drives the shared debug flags through their singleton and reads them back through the service
 * the models ask, so both must see one state; the steps build on each other, and their order
 * matters.
 */
#include "screens/panels/debug/QVDebugSettings.h"

#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

TEST(Screens_QVDebugSettings, FlagsStartOffAndAnswerTheModelsService)
{
    Ref<QVDebugSettings> settings = QVDebugSettings::instance();
    EXPECT_EQ(QVDebugSettings::instance(), settings);
    for (int32_t flag = 0; flag < 8; ++flag)
        EXPECT_FALSE(settings->test(flag)) << flag;

    // Toggling a flag that is off turns it on, so this one and the next must read true as 7 and 2
    // while 3 stays false.
    settings->toggle(QVDebugFlagFrequentServerSynch);
    settings->set(QVDebugFlagShortPetCheckins);
    EXPECT_TRUE(platform::Services::get<QVDebugSettingsServices>()->test(7u));
    EXPECT_TRUE(platform::Services::get<QVDebugSettingsServices>()->test(2u));
    EXPECT_FALSE(platform::Services::get<QVDebugSettingsServices>()->test(3u));
    settings->toggle(QVDebugFlagFrequentServerSynch);
    EXPECT_FALSE(settings->test(QVDebugFlagFrequentServerSynch));

    // Numbers without a bit read false and change nothing.
    for (int32_t outside : { -1, 32, 40 }) {
        settings->set(outside);
        settings->toggle(outside);
        EXPECT_FALSE(settings->test(outside)) << outside;
        EXPECT_EQ(QVDebugSettings::displayNameForFlag(outside), std::nullopt);
    }
    EXPECT_EQ(QVDebugSettings::displayNameForFlag(7), "Synchronize to server every 1 minutes");
    EXPECT_EQ(QVDebugSettings::displayNameForFlag(0), "Display scheduled pet checkins");

    // The data reset forgets the flags.
    platform::Services::reset();
    // This flag was set above and never toggled back, so the reset alone accounts for its reading
    // false.
    EXPECT_FALSE(QVDebugSettings::instance()->test(QVDebugFlagShortPetCheckins));
}
