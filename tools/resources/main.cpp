// qv-resources: fetches resources from a game server as the game does.
//
//   QUILLVALE_HOME=/tmp/q qv-resources --server http://127.0.0.1:8080/ --fetch buildinfo.json strings_EN.json.gz
//
// logs in (registering this device on a first run), downloads and merges the server's
// manifest, removes cache files it no longer lists, fetches the named resources (four
// at a time, each checked against its digest) and prints one line per resource:
//   <name>  <local path>  <size in bytes>  <md5>
// Without --server the setting QUILLVALE_SERVER_URL (else the local default) is used;
// --bundle merges a bundle folder's manifest first, as the game does at launch.
// On a terminal it shows how many have arrived while it fetches.
// Exits 0 when every name was fetched, 1 when any failed (each named on standard
// error), 2 on wrong usage.

#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "base/network/resources/LResourceConnectionServices.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kTimeLimitSeconds = 120;
constexpr const char* kResourcesProgram = "qv-resources";

struct Arguments {
    std::string server;
    std::string bundle;
    std::vector<std::string> names;
};

// Turns the main run loop until `done`; false after the time limit.
bool waitFor(const bool& done)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    return loop.runUntil([&done] { return done; }, loop.now() + kTimeLimitSeconds);
}

int fail(const std::string& message)
{
    return platform::CommandLine::fail(kResourcesProgram, message);
}

bool logIn()
{
    bool done = false;
    bool loggedIn = false;
    QVUserConnection::instance()->loginWithFinishedBlock_failedBlock(
        [&](const platform::Value&) {
            loggedIn = true;
            done = true;
        },
        [&](const platform::Error& error) {
            std::fprintf(
                stderr, "qv-resources: login failed: %s\n", LNetworkRedaction::redact(error.description()).c_str());
            done = true;
        });
    return waitFor(done) && loggedIn;
}

int run(const Arguments& arguments, const std::string& baseURL)
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", baseURL));
    manager.useServer("Production");
    Ref<QVNetworkRequests> requests = QVNetworkRequests::instance();
    manager.setDelegate(requests.get());
    Ref<LResourceConnectionServices> locations = LResourceConnectionServices::registerShared();
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    if (!arguments.bundle.empty())
        cache->addResourcesFromBundle(arguments.bundle);

    if (!logIn())
        return fail("no login at " + baseURL);

    bool done = false;
    platform::Expected<void> manifestOutcome;
    cache->addResourcesFromManifest_withDownloadURL_didFinishBlock(
        locations->manifestURL(), locations->baseURL(), [&](const platform::Expected<void>& outcome) {
            manifestOutcome = outcome;
            done = true;
        });
    if (!waitFor(done))
        return fail("no manifest from " + locations->manifestURL() + " in time");
    if (!manifestOutcome)
        return fail("manifest " + locations->manifestURL() + ": " + manifestOutcome.error().description());
    cache->removeOrphanedCacheFiles();

    // One name at a time as fetchResources does (the cache runs four downloads at
    // once), so that each arrival can be counted.
    LResourceCache::PathTable paths;
    size_t outcomes = 0;
    bool allArrived = false;
    platform::TerminalProgress progress("fetching", arguments.names.size());
    for (const std::string& name : arguments.names) {
        cache->fetchResource_didFinishBlock(name, [&, name](const std::optional<std::string>& path) {
            if (path)
                paths[name] = *path;
            progress.advance(name);
            allArrived = ++outcomes == arguments.names.size();
        });
    }
    bool arrived = waitFor(allArrived);
    progress.finish();
    if (!arrived)
        return fail("the resources did not arrive in time");

    int status = 0;
    for (const std::string& name : arguments.names) {
        auto found = paths.find(name);
        if (found == paths.end()) {
            std::fprintf(stderr, "qv-resources: %s: not fetched\n", name.c_str());
            status = 1;
            continue;
        }
        std::error_code error;
        uintmax_t size = std::filesystem::file_size(found->second, error);
        std::optional<std::string> digest
            = LResourceCreateMD5HashForPath(found->second, LResourceCache::kHashChunkSize);
        std::printf("%s  %s  %ju  %s\n", name.c_str(), found->second.c_str(), error ? uintmax_t(0) : size,
            digest.value_or("?").c_str());
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    CLI::App app("Fetches resources from a game server as the game does, and prints each file's local path, size "
                 "and digest.",
        kResourcesProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--server", arguments.server, "the game server's base URL (default: QUILLVALE_SERVER_URL)");
    app.add_option("--bundle", arguments.bundle, "a bundle folder whose manifest.json is merged first");
    app.add_option("--fetch", arguments.names, "resource names to fetch")->required()->expected(1, -1);
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;

    std::string baseURL;
    if (arguments.server.empty()) {
        baseURL = LNetworkSettings::baseURLForServer("Production");
    } else {
        platform::Expected<std::string> parsed = LNetworkSettings::baseURLFromSettingText(arguments.server);
        if (!parsed)
            return platform::CommandLine::usageError(
                app, "--server " + arguments.server + ": " + parsed.error().localizedDescription());
        baseURL = *parsed;
    }
    if (baseURL.empty())
        return fail("no server address");
    int status = run(arguments, baseURL);
    std::fflush(stdout);
    platform::UserDefaults::standardUserDefaults()->synchronize();
    return status;
}
