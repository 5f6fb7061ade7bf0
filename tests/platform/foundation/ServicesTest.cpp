/*
 * Looks up shared implementations by interface type and checks what is found before a
 * registration, after it, and once it is removed or reset. Registrations belong to the process,
 * not to a test, so one left behind would reach the next test unless the test main clears it.
 */
#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

namespace {

// Can be constructed, so get has a default to hand out; its empty greeting tells it apart from
// LoudGreeter.
struct Greeter : platform::Object {
    virtual std::string greeting() const { return ""; }
};

struct LoudGreeter : Greeter {
    std::string greeting() const override { return "hello"; }
};

struct AbstractSeam : platform::Object {
    virtual int answer() const = 0;
};

TEST(Foundation_Services, AnUnfilledSeamAnswersItsNeutralDefaultAndKeepsIt)
{
    platform::Ref<Greeter> first = platform::Services::get<Greeter>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->greeting(), "");
    // The same address twice: the default is made once and kept, yet the next check shows it does
    // not count as registered.
    EXPECT_EQ(platform::Services::get<Greeter>().get(), first.get());
    EXPECT_FALSE(platform::Services::registered<Greeter>());
}

TEST(Foundation_Services, ARegisteredImplementationWinsUntilRemovedOrReset)
{
    platform::Services::set<Greeter>(platform::makeRef<LoudGreeter>());
    EXPECT_EQ(platform::Services::get<Greeter>()->greeting(), "hello");
    platform::Services::remove<Greeter>();
    EXPECT_EQ(platform::Services::get<Greeter>()->greeting(), "");

    platform::Services::set<Greeter>(platform::makeRef<LoudGreeter>());
    platform::Services::reset();
    EXPECT_EQ(platform::Services::get<Greeter>()->greeting(), "");
}

// A holder that keeps its seam between calls still sees every registration, removal and reset.
TEST(Foundation_Services, ACachedSeamFollowsEveryChangeOfRegistration)
{
    platform::Services::Cached<Greeter> cached;
    EXPECT_EQ(cached.get()->greeting(), "");
    EXPECT_EQ(cached.get(), platform::Services::get<Greeter>().get());

    platform::Ref<LoudGreeter> loud = platform::makeRef<LoudGreeter>();
    platform::Services::set<Greeter>(loud);
    EXPECT_EQ(cached.get(), loud.get());
    platform::Services::remove<Greeter>();
    EXPECT_EQ(cached.get()->greeting(), "");

    platform::Services::set<Greeter>(platform::makeRef<LoudGreeter>());
    EXPECT_EQ(cached.get()->greeting(), "hello");
    platform::Services::reset();
    EXPECT_EQ(cached.get()->greeting(), "");

    platform::Services::Cached<AbstractSeam> abstract;
    // No default can be made of an abstract type, so the holder gives null and callers have to
    // check.
    EXPECT_EQ(abstract.get(), nullptr);
}

TEST(Foundation_Services, AnAbstractSeamWithNothingRegisteredIsEmpty)
{
    EXPECT_FALSE(platform::Services::get<AbstractSeam>());
}

// Leaves its registration in place on purpose for the next test to look for. The pair depends on
// running in the order written.
TEST(Foundation_Services, TheTestMainClearsRegistrationsBetweenTests_Register)
{
    platform::Services::set<Greeter>(platform::makeRef<LoudGreeter>());
    SUCCEED();
}

TEST(Foundation_Services, TheTestMainClearsRegistrationsBetweenTests_Check)
{
    EXPECT_FALSE(platform::Services::registered<Greeter>());
}

} // namespace
