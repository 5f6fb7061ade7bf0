/*
 * Checks that the game time is the last server time stamp plus the device seconds counted since,
 * and plain device time until a stamp arrives. The date is a singleton shared by the tests, so
 * each one starts and ends with a reset. A manual clock replaces the device clock, which makes the
 * expected times exact.
 */
#include "base/core/LSynchronizedDate.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

namespace {

class Core_LSynchronizedDate : public ::testing::Test {
protected:
    void SetUp() override { LSynchronizedDate::sharedDate().reset(); }
    void TearDown() override { LSynchronizedDate::sharedDate().reset(); }

    platform::ManualClock m_clock { 500.0, 1700000000.0 };
    // Declared after the clock it refers to, so it is destroyed first and never outlives it.
    platform::Clock::ScopedOverride m_override { m_clock };
};

} // namespace

TEST_F(Core_LSynchronizedDate, BeforeAnySynchronisationItIsTheDeviceTime)
{
    LSynchronizedDate& date = LSynchronizedDate::sharedDate();
    EXPECT_EQ(date.timeIntervalSince1970(), 1700000000.0);
    m_clock.advance(12);
    EXPECT_EQ(date.timeIntervalSince1970(), 1700000012.0);
    EXPECT_EQ(date.date(), platform::Date { 1700000012.0 });
}

TEST_F(Core_LSynchronizedDate, FollowsTheServerTimePlusTheDeviceSecondsSince)
{
    LSynchronizedDate& date = LSynchronizedDate::sharedDate();
    date.synchronizeWithTimestamp(1000000);
    EXPECT_EQ(date.remoteTimestamp(), 1000000.0);
    EXPECT_EQ(date.lastSynchronization(), 1700000000.0);
    m_clock.advance(30);
    EXPECT_EQ(date.timeIntervalSinceSynchronization(), 30.0);
    EXPECT_EQ(date.timeIntervalSince1970(), 1000030.0);
    EXPECT_EQ(date.date(), platform::Date { 1000030.0 });

    // A later synchronisation starts from the new time stamp.
    date.synchronizeWithTimestamp(2000000);
    m_clock.advance(0.5);
    EXPECT_EQ(date.timeIntervalSince1970(), 2000000.5);
}

TEST_F(Core_LSynchronizedDate, ChangingTheDeviceDateDoesNotMoveTheGameTime)
{
    LSynchronizedDate& date = LSynchronizedDate::sharedDate();
    date.synchronizeWithTimestamp(1000000);
    m_clock.advance(10);
    m_clock.setWallTime(1800000000.0); // the player sets the device a few years ahead
    m_clock.advance(5);
    // 1000000 + 10 + 5: the jump of the wall time between the two advances adds nothing.
    EXPECT_EQ(date.timeIntervalSince1970(), 1000015.0);
}

TEST_F(Core_LSynchronizedDate, ResetReturnsToTheDeviceTime)
{
    LSynchronizedDate& date = LSynchronizedDate::sharedDate();
    date.synchronizeWithTimestamp(1000000);
    m_clock.advance(30);
    date.reset();
    EXPECT_EQ(date.remoteTimestamp(), 0.0);
    EXPECT_EQ(date.lastSynchronization(), 0.0);
    // 1700000000 + 30: the reset forgets the server's stamp, not the seconds the device clock has
    // moved.
    EXPECT_EQ(date.timeIntervalSince1970(), 1700000030.0);
}
