/*
 * Provides two test fixtures. One replaces the platform clock with a manual one and lets a test
 * run the main loop to a chosen moment. The other rebuilds the shared definitions, strings and
 * store lists around each test and makes sure that a soft and a hard currency exist, so that tests
 * can load their own JSON and create amounts.
 */
#pragma once

// What the game widgets' tests share: the definitions, strings and currencies of a
// small store loaded fresh for each test.

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreCurrency.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"

#include <gtest/gtest.h>

#include <string_view>

namespace widgetstest {

// Virtual time on the main run loop, animations dropped after each test.
class VirtualTime : public ::testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main().reset(); }
    // Animations, the run loop and the application are shared by the whole process, so whatever a
    // test leaves running would carry over into the next.
    void TearDown() override
    {
        platform::Layer::resetAnimations();
        platform::ViewAnimation::reset();
        platform::RunLoop::main().reset();
        platform::Application::reset();
    }
    // Runs the main loop until `seconds` after the start.
    void runTo(double seconds) { platform::RunLoop::main().runUntilDate(kStart + seconds); }
    double now() const { return clock.now() - kStart; }

    // Times in tests count from here: runTo(0.29) runs the loop until 100.29.
    static constexpr double kStart = 100;
    // Must be declared before the override, which refers to it: members are built in this order
    // and destroyed in reverse.
    platform::ManualClock clock { kStart };
    platform::Clock::ScopedOverride useClock { clock };
};

class StoreDefinitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        for (const char* name : { "soft_currency", "hard_currency" }) {
            // A currency that already exists is kept, so repeated set-ups make no duplicates.
            // Giving the new one its identifier is the only step taken here to make it findable by
            // name.
            if (!LStoreCurrency::currencyWithName(name)) {
                auto currency = makeRef<LStoreCurrency>();
                currency->setIdentifier(name);
            }
        }
    }
    void TearDown() override { reset(); }

    // Clears first and then runs both set-ups, so that they start from nothing. It also runs after
    // a test, which leaves the definitions set up rather than empty.
    static void reset()
    {
        LGameDefinition::clearDefinitions();
        LStringTable::setSharedStrings({});
        QVStoreDefinitions::resetLoadedLists();
        QVDefinitions::definitionSetup();
        QVStoreDefinitions::definitionSetup();
    }
    static void loadRecords(std::string_view json)
    {
        platform::Expected<platform::Value> records = platform::parseJSON(json);
        // A failed ASSERT returns from this helper alone: the calling test goes on without the
        // records.
        ASSERT_TRUE(records.hasValue()) << json;
        LGameDefinition::loadDefinitions(*records);
    }
    static void useStrings(std::string_view json)
    {
        platform::Expected<platform::Value> strings = platform::parseJSON(json);
        ASSERT_TRUE(strings.hasValue()) << json;
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    }
    // Depends on the currency made in SetUp, as does the hard one below.
    static Ref<LStoreAmount> soft(int32_t value)
    {
        return LStoreAmount::initWithValue_currency(value, LStoreCurrency::currencyWithName("soft_currency"));
    }
    static Ref<LStoreAmount> hard(int32_t value)
    {
        return LStoreAmount::initWithValue_currency(value, LStoreCurrency::currencyWithName("hard_currency"));
    }
};

} // namespace widgetstest
