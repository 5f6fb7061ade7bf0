// The helper that starts the local server for tests and tools: the content folders it
// makes in the temporary folder.

#include "GameServerFixture.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string contentFolderName(long long pid, const std::string& rest)
{
    return GameServerProcess::kContentFolderPrefix + std::to_string(pid) + "-" + rest;
}

// A process id that was in use a moment ago and is no longer (its child, ended and reaped).
pid_t endedProcessId()
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

// A run killed by a signal leaves its empty content folder behind; the next start removes
// the folders of processes that have ended and keeps those of running ones (and anything
// not named like them), and its own folder goes when it is done with.
TEST(GameServer_Process, ContentFoldersOfEndedRunsAreRemovedAtTheNextStart)
{
    const fs::path temporary = fs::temp_directory_path();
    const fs::path endedRun = temporary / contentFolderName(endedProcessId(), "123456");
    const fs::path impossibleRun = temporary / contentFolderName(2147483646, "7");
    const fs::path runningRun = temporary / contentFolderName(::getppid(), "99");
    const fs::path notOurs = temporary / (std::string(GameServerProcess::kContentFolderPrefix) + "notapid-1");
    for (const fs::path& folder : { endedRun, impossibleRun, runningRun, notOurs }) {
        fs::create_directories(folder / "nested");
        std::ofstream(folder / "nested" / "left.json") << "{}";
    }

    std::string made;
    {
        GameServerProcess server;
        ASSERT_TRUE(server.start()) << server.error();
        made = server.contentFolder();
        EXPECT_EQ(fs::path(made).filename().string().rfind(contentFolderName(::getpid(), ""), 0), 0u) << made;
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_FALSE(fs::exists(endedRun));
        EXPECT_FALSE(fs::exists(impossibleRun));
        EXPECT_TRUE(fs::exists(runningRun / "nested" / "left.json"));
        EXPECT_TRUE(fs::exists(notOurs / "nested" / "left.json"));

        // A second server of this same process keeps the first one's folder.
        GameServerProcess second;
        ASSERT_TRUE(second.start()) << second.error();
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_NE(second.contentFolder(), made);
    }
    EXPECT_FALSE(fs::exists(made)) << "a server's own folder goes with it";
    fs::remove_all(runningRun);
    fs::remove_all(notOurs);
}

// The server says where it listens before it opens its store: start() waits for its word
// that the store and content are open, so a server that cannot open its store (its path
// lies under a plain file, which no user can write through) fails to start, with its exit
// status, instead of starting and refusing every connection. A good start still answers.
TEST(GameServer_Process, StartWaitsUntilTheServerIsReadyOrHasExited)
{
    testsupport::TemporaryFolder folder("server-store");
    std::ofstream(folder / "plain-file") << "not a folder";
    struct Case {
        const char* name;
        fs::path store;
        bool starts;
    };
    const Case cases[] = {
        { "a store it cannot open", folder / "plain-file" / "store.db", false },
        { "a store it can open", folder / "store.db", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameServerProcess::Options options;
        options.extraArguments = { "--db", c.store.string() };
        options.logFile = (folder / "server.log").string();
        GameServerProcess server(options);
        EXPECT_EQ(server.start(), c.starts) << server.error();
        EXPECT_EQ(server.running(), c.starts);
        if (!c.starts) {
            EXPECT_NE(server.error().find("exited before it was ready, with exit status 1"), std::string::npos)
                << server.error();
            continue;
        }
        httplib::Client client("127.0.0.1", server.port());
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        httplib::Result reply = client.Get("/res/no-such-resource.json");
        ASSERT_TRUE(reply) << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, 404);
        EXPECT_TRUE(fs::exists(c.store));
    }
}
