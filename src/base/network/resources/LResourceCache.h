#pragma once

// The game's downloaded content on disk. The cache merges the bundle's manifest with
// the server's, knows which resources are present, downloads missing ones into its
// folder under names made of their digests (the MD5, plus ".gz" for compressed
// resources, which stay compressed and are inflated on read), and checks every file
// against its digest once per process before handing it out.
//
//   Ref<LResourceCache> cache = LResourceCache::sharedCache();
//   cache->addResourcesFromManifest_withDownloadURL_didFinishBlock(manifestURL, baseURL, [](auto outcome) { ... });
//   cache->fetchResources_didFinishBlock({ "buildinfo.json", "art/anim.json.gz" },
//       [](const LResourceCache::PathTable& paths) { ... });   // missing names failed
//
// Main thread only; every block runs on the main thread, synchronously when nothing
// had to be downloaded or checked. At most four downloads run at once. A download goes
// to a private file and is checked before it is moved into place, so a failed or
// damaged download never replaces a good file, and two fetches of one name share one
// download. Only files inside the cache folder are ever deleted.

#include "base/network/resources/LResourceManifest.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class LHTTPOperation;

namespace platform {
class OperationQueue;
}

// The file's MD5 as 32 lower-case hexadecimal digits, read in chunks of `chunkSize`
// bytes; none when it cannot be opened or read.
std::optional<std::string> LResourceCreateMD5HashForPath(const std::string& path, size_t chunkSize);

// How a resource's file is read. Either way the bytes are read whole into memory.
enum class LResourceReadingOptions : uint32_t {
    None = 0,
    // The platform may map the file instead of reading it (a plain read here).
    MappedIfSafe = 1u << 0,
    // Read once and not kept in the system's file cache (a large file read at start-up).
    Uncached = 1u << 1,
};

class LResourceCache final : public platform::Object {
public:
    using NameFunction = std::function<std::string(const std::string& name)>;
    using ProgressBlock = std::function<void(const std::string& name, uint32_t received, uint32_t expected)>;
    using PathBlock = std::function<void(const std::optional<std::string>& path)>;
    using DataBlock = std::function<void(const std::optional<std::vector<uint8_t>>& data)>;
    using PathTable = std::map<std::string, std::string>;
    using PathTableBlock = std::function<void(const PathTable& paths)>;
    using ErrorBlock = std::function<void(const platform::Expected<void>& outcome)>;

    static constexpr int kMaxConcurrentDownloads = 4;
    static constexpr size_t kHashChunkSize = 4096;
    static constexpr double kSynchronousManifestTimeoutSeconds = 30;
    // Marks the folder for backup tools as one whose files can be fetched again
    // (written with the first download; orphan removal and emptying keep it).
    static constexpr const char* kCacheDirectoryTagName = "CACHEDIR.TAG";

    // The shared cache, made over the default folder on first use; setSharedCache
    // replaces it (none: the next call makes a new one).
    static Ref<LResourceCache> sharedCache();
    static void setSharedCache(Ref<LResourceCache> cache);
    // "Resources" under the caches folder.
    static std::string defaultDiskPath();

    // Creates the folder (and its parents); none means the default folder. When it cannot
    // be made, raises "NSGenericException" ("Failed to create resource cache: <folder>\n<reason>").
    static Ref<LResourceCache> initWithDiskPath(const std::optional<std::string>& folder);
    explicit LResourceCache(std::string diskPath);
    ~LResourceCache() override;

    // Manifests
    // Merges "manifest.json" of the folder (entries based at the folder), without
    // pruning. A missing or unreadable file adds nothing.
    void addResourcesFromBundle(const std::string& bundleFolder);
    // Downloads the server's manifest and merges it with pruning. The block gets the
    // transfer error, "LNetworkErrorDomain" 1 for a status of 300 or more, or the parse
    // error; the merged manifest is then unchanged.
    void addResourcesFromManifest_withDownloadURL_didFinishBlock(
        const std::string& manifestURL, const std::string& baseURL, ErrorBlock block);
    // The same, waiting for the answer (at most 30 seconds) and blocking its caller, the main
    // thread as every operation of the cache; called from another thread, it merges on the
    // main thread, whose run loop must then turn.
    platform::Expected<void> addResourcesFromManifest_withDownloadURL_error(
        const std::string& manifestURL, const std::string& baseURL);

    // Fetching
    // A verified local path, or none (after one log line).
    void fetchResource_didFinishBlock(const std::string& name, PathBlock block);
    // The fetched file's bytes, inflated when its path ends in ".gz"; read off the main thread.
    void fetchResourceData_didFinishBlock(const std::string& name, DataBlock block);
    void fetchResourceData_withOptions_didFinishBlock(
        const std::string& name, LResourceReadingOptions options, DataBlock block);
    // Paths by requested name, given once every fetch has ended; a failed name is missing.
    void fetchResources_didFinishBlock(const std::vector<std::string>& names, PathTableBlock block);

    // Present files only: no download, no check.
    std::optional<std::string> pathForCachedResource(std::string_view name) const;
    std::optional<std::vector<uint8_t>> dataForCachedResource(std::string_view name) const;
    platform::Expected<std::vector<uint8_t>> dataForCachedResource_error(std::string_view name) const;
    platform::Expected<std::vector<uint8_t>> dataForCachedResource_withOptions_error(
        std::string_view name, LResourceReadingOptions options) const;

    // Files
    // Rebuilds the table of present names from the manifest and one listing of the folder.
    void updateCacheContents();
    // Deletes every file of the folder that no downloaded manifest entry names.
    void removeOrphanedCacheFiles();
    // Deletes every file of the folder (but hidden ones) and forgets what was present or verified.
    void removeAllCacheFiles();
    // Where the entry's file lives: inside its bundle folder, or the cache folder's
    // MD5 (or MD5.gz) file.
    std::string cachePathForEntry(const LResourceManifestEntry& entry) const;
    // Checks the file against the name's digest (on a background queue the first time);
    // a mismatch deletes it when it lies in the cache folder.
    void verifyContentsAtPath_forName_resultBlock(const std::string& path, const std::string& name, PathBlock block);
    // "GET", compressed replies allowed, a persistent connection, driven by the network
    // thread, blocks handed to the main thread without the network thread waiting for
    // them; no game headers.
    Ref<LHTTPOperation> newHTTPOperationForURL(const std::string& url) const;

    // Properties
    const std::string& diskPath() const { return m_diskPath; }
    LResourceManifest& manifest() { return *m_manifest; }
    const LResourceManifest& manifest() const { return *m_manifest; }
    // Shared by every cache of the process: it bounds the downloads to four at once.
    static platform::OperationQueue& networkQueue();
    const NameFunction& nameFunction() const { return m_nameFunction; }
    void setNameFunction(NameFunction function) { m_nameFunction = std::move(function); }
    const ProgressBlock& progressBlock() const { return m_progressBlock; }
    void setProgressBlock(ProgressBlock block) { m_progressBlock = std::move(block); }
    // Names present, and names whose file passed its check (for the digest they have now).
    const std::map<std::string, std::string, std::less<>>& contents() const { return m_contents; }
    bool isVerified(std::string_view name) const;

    std::string description() const override;

private:
    bool isInsideCacheFolder(const std::string& path) const;
    void markDownloadsExcludedFromBackup();
    void startDownload(const std::string& name, const Ref<LResourceManifestEntry>& entry);
    void placeDownload(const std::string& name, const Ref<LResourceManifestEntry>& entry, const std::string& partial,
        const std::optional<std::string>& digest);
    void failDownload(const std::string& name, const std::string& partial, const platform::Error& error);
    void finishFetch(const std::string& name, const std::optional<std::string>& path);
    void queueHTTPOperation(Ref<LHTTPOperation> http) const;
    platform::Expected<void> mergeManifestData(
        const std::vector<uint8_t>& data, const std::string& baseURL, bool prune);

    std::string m_diskPath;
    Ref<LResourceManifest> m_manifest;
    std::map<std::string, std::string, std::less<>> m_contents;
    std::map<std::string, std::string, std::less<>> m_verified; // name -> the digest it passed with
    // Fetches under way by looked-up name, with every block waiting for them.
    std::map<std::string, std::vector<PathBlock>> m_pending;
    std::set<std::string> m_partialFiles; // downloads in progress, spared by orphan removal
    NameFunction m_nameFunction;
    ProgressBlock m_progressBlock;
    bool m_backupExclusionMarked = false;
};
