// A resource load killed at any step (qv-resources, which fetches as the game does, run
// as a child and killed with SIGKILL as soon as the step shows in its cache folder):
// every file under a digest's name holds exactly those bytes, and the next load removes
// what the killed one left half done and fetches the rest.

#include "base/network/resources/ResourceCacheFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace network_test;
namespace fs = std::filesystem;

#if defined(QV_RESOURCES_PROBE)

namespace {

// The step of a download at which the child is killed, as its cache folder shows it.
struct KillPoint {
    const char* name;
    uint32_t event; // IN_CREATE or IN_MOVED_TO
    const char* fileName; // a regular expression of the file's name
    int occurrence; // the n-th such event
};

const std::regex kDigestName("[0-9a-f]{32}(\\.gz)?");

class Network_ResourceKill : public ResourceCacheFixture {
protected:
    // Starts qv-resources fetching `names` into the cache of `home`.
    pid_t spawnLoad(const fs::path& home, const std::vector<std::string>& names)
    {
        std::vector<std::string> arguments { QV_RESOURCES_PROBE, "--server", m_server.baseURL(), "--fetch" };
        arguments.insert(arguments.end(), names.begin(), names.end());
        std::vector<std::string> environment { "QUILLVALE_HOME=" + home.string(), "ASAN_OPTIONS=detect_leaks=0" };
        for (char** entry = environ; *entry; ++entry)
            if (!std::string_view(*entry).starts_with("QUILLVALE_HOME=")
                && !std::string_view(*entry).starts_with("ASAN_OPTIONS="))
                environment.emplace_back(*entry);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << std::strerror(spawned);
        return spawned == 0 ? child : -1;
    }

    // Waits (at most 30 s) for the point's event in `folder`; true when it came.
    static bool waitForPoint(int watch, const KillPoint& point)
    {
        const std::regex fileName(point.fileName);
        int seen = 0;
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        alignas(inotify_event) char buffer[16 * 1024];
        while (std::chrono::steady_clock::now() < giveUp) {
            pollfd ready { watch, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            ssize_t length = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if ((event->mask & point.event) && event->len && std::regex_match(event->name, fileName)
                    && ++seen == point.occurrence)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_F(Network_ResourceKill, ALoadKilledAtAnyStepLeavesNoDamagedFileTakenAsValid)
{
    std::vector<std::string> names;
    std::map<std::string, std::string> bytesOf;
    for (int i = 0; i < 12; ++i) {
        std::string name = "kill/part" + std::to_string(i) + (i % 4 == 0 ? ".json.gz" : ".bin");
        std::string bytes(40 * 1024, '\0');
        for (size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = char((b * 31 + size_t(i) * 7 + b / 97) & 0xFF);
        bytesOf[name] = bytes;
        serve(name, bytes);
        names.push_back(name);
        // Slow enough that the steps of several downloads are under way at any moment.
        addRule("{\"match\": {\"path\": \"res/" + name + "\"}, \"action\": {\"rate\": 160000}}");
    }
    writeServerManifest();

    const KillPoint points[] = {
        { "WhileABodyArrives", IN_CREATE, "\\.\\.partial-.*\\.tmp-.*", 1 },
        { "OnceABodyHasArrivedBeforeItsCheck", IN_MOVED_TO, "\\.partial-[0-9]+-[0-9]+", 1 },
        { "OnceAFileHasItsDigestsName", IN_MOVED_TO, "[0-9a-f]{32}(\\.gz)?", 1 },
        { "WithHalfTheFilesInPlace", IN_MOVED_TO, "[0-9a-f]{32}(\\.gz)?", 6 },
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        const fs::path home = m_root / (std::string("home-") + point.name);
        const fs::path cacheFolder = home / "Library/Caches/Resources";
        fs::create_directories(cacheFolder);
        int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, cacheFolder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
        pid_t child = spawnLoad(home, names);
        ASSERT_GT(child, 0);
        bool reached = waitForPoint(watch, point);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(watch);
        ASSERT_TRUE(reached) << "the load never reached the step";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the load ended before it was killed";

        // Whatever lies under a digest's name is whole.
        for (const auto& file : fs::directory_iterator(cacheFolder)) {
            std::string fileName = file.path().filename().string();
            if (!std::regex_match(fileName, kDigestName))
                continue;
            EXPECT_EQ(md5(fileText(file.path().string())), fileName.substr(0, 32)) << fileName;
        }

        // The next load clears what was left half done and fetches the rest, each file
        // with the bytes the server has.
        Ref<LResourceCache> next = makeRef<LResourceCache>(cacheFolder.string());
        ASSERT_TRUE(mergeServerManifest(*next));
        next->removeOrphanedCacheFiles();
        for (const auto& file : fs::directory_iterator(cacheFolder))
            EXPECT_TRUE(std::regex_match(file.path().filename().string(), kDigestName)
                || file.path().filename() == LResourceCache::kCacheDirectoryTagName)
                << "left behind: " << file.path().filename();
        for (const std::string& name : names) {
            std::optional<std::string> path = fetch(*next, name);
            ASSERT_TRUE(path) << name;
            EXPECT_EQ(fileText(*path), bytesOf[name]) << name;
        }
    }
}

#endif
