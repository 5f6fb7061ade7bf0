// The server's store against a second writer on its database file, as the analytics
// store is one: the replay guard waits for the other writer instead of refusing fresh
// message ids, and a store that cannot answer is a failure, not a replay.

#include "gameserver/ServerStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace gameserver {
namespace {

class GameServer_Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = std::filesystem::temp_directory_path() / ("qv-store-" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(m_path);
        ASSERT_TRUE(m_store->open(m_path.string()));
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &m_other), SQLITE_OK);
    }
    void TearDown() override
    {
        sqlite3_close(m_other);
        m_store = nullptr;
        std::filesystem::remove(m_path);
    }
    // The other connection takes the file's write lock and keeps it until commit().
    void beginOtherWrite()
    {
        ASSERT_EQ(sqlite3_exec(m_other,
                      "BEGIN IMMEDIATE; INSERT INTO reports (arrived_at, peer, body) VALUES (1, 'other', 'x')", nullptr,
                      nullptr, nullptr),
            SQLITE_OK);
    }
    void commitOtherWrite() { ASSERT_EQ(sqlite3_exec(m_other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }

    std::filesystem::path m_path;
    Ref<ServerStore> m_store = makeRef<ServerStore>();
    sqlite3* m_other = nullptr;
};

TEST_F(GameServer_Store, FreshMessageIdsWaitForAnotherWriterAndAFailureIsNoReplay)
{
    using Use = ServerStore::MessageIdUse;
    EXPECT_EQ(m_store->useMessageId("session", 10), Use::Fresh);

    // A short write elsewhere (an analytics batch): the next id waits for it and is fresh.
    beginOtherWrite();
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        commitOtherWrite();
    });
    EXPECT_EQ(m_store->useMessageId("session", 11), Use::Fresh);
    release.join();
    EXPECT_EQ(m_store->useMessageId("session", 11), Use::Repeated);

    // Held for longer than the store waits: the store failed, and the id is still unused.
    beginOtherWrite();
    EXPECT_EQ(m_store->useMessageId("session", 12), Use::StoreFailed);
    commitOtherWrite();
    EXPECT_EQ(m_store->useMessageId("session", 12), Use::Fresh);
    EXPECT_EQ(m_store->useMessageId("session", 12), Use::Repeated);
}

} // namespace
} // namespace gameserver
