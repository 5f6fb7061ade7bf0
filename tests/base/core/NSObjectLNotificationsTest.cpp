/*
 * Checks queued notifications between a sender and an observer. Posts wait until the main run loop
 * is turned, equal ones are merged, and delivery is filtered by name and sender. The fixture sets
 * the queue up before a test, then resets it and removes the watcher, so that nothing carries over
 * into the next test.
 */
#include "base/core/NSObjectLNotifications.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

namespace {

class Model : public platform::Object { };

// Records the sender of each notification as a bare pointer, in order of arrival. The pointers are
// compared for identity and own nothing; the fixture's references keep the models alive.
class Watcher : public platform::Object {
public:
    void changed(platform::Notification& notification) { received.push_back(notification.object().get()); }
    std::vector<const platform::Object*> received;
};

class Core_LNotifications : public ::testing::Test {
protected:
    void SetUp() override { NSObject::setupLNotifications(); }
    void TearDown() override
    {
        NSObject::resetLNotifications();
        platform::NotificationCenter::defaultCenter().removeObserver(*m_watcher);
    }

    // Posts are delivered from the main run loop, which does not run by itself in a test, so it is
    // turned by hand.
    void runUntilIdle()
    {
        for (int i = 0; i < 3; ++i)
            platform::RunLoop::main().runOnce();
    }

    Ref<Model> m_model = makeRef<Model>();
    Ref<Model> m_other = makeRef<Model>();
    Ref<Watcher> m_watcher = makeRef<Watcher>();
};

} // namespace

TEST_F(Core_LNotifications, PostsOfOneNameAndSenderCoalesceUntilTheLoopIsIdle)
{
    NSObject::addLObserver_selector_name(*m_model, *m_watcher, &Watcher::changed, "qv_game_model_marked_dirty");
    NSObject::enqueueNotificationWithName(*m_model, "qv_game_model_marked_dirty");
    NSObject::enqueueNotificationWithName(*m_model, "qv_game_model_marked_dirty");
    EXPECT_TRUE(m_watcher->received.empty()); // nothing before the loop is idle
    runUntilIdle();
    EXPECT_EQ(m_watcher->received, std::vector<const platform::Object*> { m_model.get() });

    // Merging ends with delivery: a post made afterwards is a new one, so the count rises from 1
    // to 2.
    NSObject::enqueueNotificationWithName(*m_model, "qv_game_model_marked_dirty");
    runUntilIdle();
    EXPECT_EQ(m_watcher->received.size(), 2u);
}

TEST_F(Core_LNotifications, ObserverHearsOnlyItsOwnSender)
{
    NSObject::addLObserver_selector_name(*m_model, *m_watcher, &Watcher::changed, "qv_game_model_marked_dirty");
    // Of these three posts the first has the wrong sender and the last the wrong name, so one
    // arrives.
    NSObject::enqueueNotificationWithName(*m_other, "qv_game_model_marked_dirty");
    NSObject::enqueueNotificationWithName(*m_model, "qv_game_model_marked_dirty");
    NSObject::enqueueNotificationWithName(*m_model, "another_name");
    runUntilIdle();
    EXPECT_EQ(m_watcher->received, std::vector<const platform::Object*> { m_model.get() });

    NSObject::removeLObserver_name(*m_model, *m_watcher, "qv_game_model_marked_dirty");
    NSObject::enqueueNotificationWithName(*m_model, "qv_game_model_marked_dirty");
    runUntilIdle();
    EXPECT_EQ(m_watcher->received.size(), 1u);
}

TEST_F(Core_LNotifications, NothingIsQueuedBeforeSetup)
{
    // Undoes the fixture's setup. TearDown resets again after this test, so a second reset in a
    // row has to be harmless.
    NSObject::resetLNotifications();
    NSObject::addLObserver_selector_name(*m_model, *m_watcher, &Watcher::changed, "qv_game_model_marked_dirty");
    NSObject::enqueueNotificationWithName(*m_model, "qv_game_model_marked_dirty");
    runUntilIdle();
    EXPECT_TRUE(m_watcher->received.empty());
}
