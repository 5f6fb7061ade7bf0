#pragma once

// A resource cache over a private folder, fed by the local server's "/res/" folder.
// Tests put files into the server's content folder and write its manifest; every wait
// turns the main run loop.

#include "base/network/NetworkServerFixture.h"

#include "base/network/resources/LResourceCache.h"

#include "base/core/Hash.h"
#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "platform/foundation/FileUtil.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

namespace network_test {

// Every message logged in the "Resources" group while it is installed.
class ResourceLogCapture final : public LLogReporter {
public:
    void reportWithGroup_level_location_message(
        std::string_view group, LLogLevel, const LLogLocation&, std::string_view message) override
    {
        if (group != "Resources")
            return;
        std::lock_guard lock(m_lock);
        m_lines.emplace_back(message);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }
    bool contains(const std::string& line) const
    {
        for (const std::string& logged : lines())
            if (logged == line)
                return true;
        return false;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

class ResourceCacheFixture : public NetworkServerFixture {
protected:
    void SetUp() override
    {
        NetworkServerFixture::SetUp();
        m_pack = m_server.contentFolder();
        m_cache = makeRef<LResourceCache>((m_root / "cache").string());
        m_log = makeRef<ResourceLogCapture>();
        LLogger::sharedLogger().addReporter_withName(*m_log, "resource-test");
    }

    void TearDown() override
    {
        // Downloads and checks still under way end before the folders go.
        // Nothing wakes the main loop when a worker ends, so it looks every few milliseconds.
        platform::RunLoop& loop = platform::RunLoop::main();
        for (double end = loop.now() + 10; LResourceCache::networkQueue().operationCount() > 0 && loop.now() < end;)
            loop.runOnce(0.01);
        drainMainLoop();
        LLogger::sharedLogger().removeReporterNamed("resource-test");
        NetworkServerFixture::TearDown();
    }

    std::string resourceBaseURL() const { return m_server.baseURL() + "res/"; }
    std::string cacheFolder() const { return m_cache->diskPath(); }

    // Puts the file into the server's folder; its digest goes into the next manifest.
    std::string serve(const std::string& name, const std::string& bytes)
    {
        std::filesystem::path file = std::filesystem::path(m_pack) / name;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(platform::writeFileAtomically(file, std::string_view(bytes)));
        std::string digest = md5(bytes);
        m_served[name] = digest;
        return digest;
    }

    static std::string md5(const std::string& bytes)
    {
        return NSData::MD5(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }

    // The served files by their names, and `extra` entries as raw JSON text.
    void writeServerManifest(const std::string& extra = {})
    {
        std::string json = "{";
        for (const auto& [name, digest] : m_served)
            json += "\"" + name + "\": {\"path\": \"" + name + "\", \"md5\": \"" + digest + "\"},";
        json += extra;
        if (json.back() == ',')
            json.pop_back();
        json += "}";
        writeRawServerManifest(json);
    }

    void writeRawServerManifest(const std::string& json)
    {
        EXPECT_TRUE(platform::writeFileAtomically(std::filesystem::path(m_pack) / "manifest.json", json));
    }

    // Downloads and merges the server's manifest; the outcome the block got.
    platform::Expected<void> mergeServerManifest(LResourceCache& cache)
    {
        bool done = false;
        platform::Expected<void> outcome;
        cache.addResourcesFromManifest_withDownloadURL_didFinishBlock(
            resourceBaseURL() + "manifest.json", resourceBaseURL(), [&](const platform::Expected<void>& result) {
                outcome = result;
                done = true;
            });
        EXPECT_TRUE(runUntil([&done] { return done; }));
        return outcome;
    }
    platform::Expected<void> mergeServerManifest() { return mergeServerManifest(*m_cache); }

    std::optional<std::string> fetch(LResourceCache& cache, const std::string& name)
    {
        bool done = false;
        std::optional<std::string> path;
        cache.fetchResource_didFinishBlock(name, [&](const std::optional<std::string>& result) {
            path = result;
            done = true;
        });
        EXPECT_TRUE(runUntil([&done] { return done; })) << name;
        return path;
    }
    std::optional<std::string> fetch(const std::string& name) { return fetch(*m_cache, name); }

    LResourceCache::PathTable fetchAll(const std::vector<std::string>& names)
    {
        bool done = false;
        LResourceCache::PathTable paths;
        m_cache->fetchResources_didFinishBlock(names, [&](const LResourceCache::PathTable& result) {
            paths = result;
            done = true;
        });
        EXPECT_TRUE(runUntil([&done] { return done; }));
        return paths;
    }

    // The file names in the cache folder, hidden ones included, the backup tag aside.
    std::set<std::string> cacheFiles() const
    {
        std::set<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(cacheFolder()))
            if (file.path().filename() != LResourceCache::kCacheDirectoryTagName)
                names.insert(file.path().filename().string());
        return names;
    }

    std::string backupTag() const { return fileText(cacheFolder() + "/" + LResourceCache::kCacheDirectoryTagName); }

    static std::string fileText(const std::string& path)
    {
        platform::Expected<std::string> text = platform::readTextFile(path);
        return text ? *text : std::string("<unreadable>");
    }

    // Body bytes the server sent for the resource, cut-off replies included.
    uint64_t bytesSent(const std::string& name)
    {
        platform::Value sent = control("GET", "stats")["bytesSentPerResource"];
        const platform::Value* bytes = sent.find(name);
        return bytes ? bytes->unsignedLongLongValue() : 0;
    }

    // Requests the server answered for the resource.
    uint64_t requestsFor(const std::string& name)
    {
        platform::Value perPath = control("GET", "stats")["requestsPerPath"];
        const platform::Value* count = perPath.find("res/" + name);
        return count ? count->unsignedLongLongValue() : 0;
    }

    testsupport::TemporaryFolder m_root { "qv-resources" };
    std::string m_pack;
    std::map<std::string, std::string> m_served; // name -> MD5
    Ref<LResourceCache> m_cache;
    Ref<ResourceLogCapture> m_log;
};

} // namespace network_test
