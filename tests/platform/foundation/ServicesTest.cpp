#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

namespace {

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

TEST(Foundation_Services, AnAbstractSeamWithNothingRegisteredIsEmpty)
{
    EXPECT_FALSE(platform::Services::get<AbstractSeam>());
}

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
