/*
 * Maps resource names to files on disk and downloads those that are absent. Merging a manifest
 * fills m_manifest and rebuilds m_contents, the names whose file is present, so a merge has to
 * come before a name can be fetched. A fetch answers from m_contents once the file's MD5 has been
 * checked, which m_verified remembers; otherwise it downloads to a partial file, checks that and
 * renames it to its digest. Callers waiting for the same name share one entry in m_pending. Digest
 * checks run on the background queue and return to the main run loop before they touch these
 * tables.
 */
#include "base/network/resources/LResourceCache.h"

#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkManager.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LLogMacro.h"
#include "base/core/LZip.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/FolderContents.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/crypto/Digest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kPartialPrefix = ".partial-";
// The signature line is what backup tools look for.
constexpr std::string_view kCacheDirectoryTag = "Signature: 8a477f597d28d172789f06886806bc55\n"
                                                "# This file marks the game's downloaded resources, which it fetches\n"
                                                "# again when they are missing: backups need not hold them.\n";

// Guards only which cache is the shared one. The tables inside a cache have no lock and rely on
// being changed on the main thread.
std::mutex s_sharedCacheLock;
Ref<LResourceCache>& sharedCacheSlot()
{
    // The process's: the data reset keeps the bundle's manifest merged at launch and the files
    // known to be present; the next load merges the server's manifest again.
    static platform::SharedSlot<Ref<LResourceCache>> slot(platform::SharedSlotScope::Process);
    return slot.value();
}

// The folder a "file://" base URL names, ending in "/"; empty for any other base.
std::string localFolderOfBaseURL(const std::string& baseURL)
{
    if (!baseURL.starts_with(kFileScheme))
        return {};
    std::string folder = baseURL.substr(kFileScheme.size());
    if (folder.empty() || folder.front() != '/')
        return {};
    if (folder.back() != '/')
        folder.resize(folder.rfind('/') + 1);
    return folder;
}

// The codes in use are 1 for a URL that is not http or https, 2 for a manifest that came too late,
// 3 for a bundle file that is absent and 4 for a name with no cached file.
platform::Error resourceError(int code, const std::string& description)
{
    return platform::Error(
        "LResourceCacheErrorDomain", code, platform::Value::dictionary({ { "NSLocalizedDescription", description } }));
}

platform::Expected<std::vector<uint8_t>> readResourceFile(
    const std::string& path, LResourceReadingOptions options = LResourceReadingOptions::MappedIfSafe)
{
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(path, platform::kMaxContentFileBytes);
    // Uncached takes effect after the read: the pages just read are dropped from the system's
    // cache. It is the one option looked at here, so None and MappedIfSafe read alike.
    if (bytes && (uint32_t(options) & uint32_t(LResourceReadingOptions::Uncached)))
        platform::dropFileFromSystemCache(path);
    // The suffix alone decides whether to inflate. cachePathForEntry gives compressed downloads
    // the ".gz" ending for this reason, and a bundle file named that way is inflated too.
    if (!bytes || !path.ends_with(".gz"))
        return bytes;
    return NSData::inflate(*bytes);
}

bool hasWebScheme(std::string_view url)
{
    auto startsWith = [url](std::string_view scheme) {
        if (url.size() < scheme.size())
            return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// The process id keeps two processes apart and the counter keeps the downloads of one process
// apart: the third download of process 412 writes ".partial-412-3". The leading dot matters as
// well, because removeAllCacheFiles skips names that start with one.
std::string newPartialName()
{
    static std::atomic<uint64_t> counter { 0 };
    return std::string(kPartialPrefix) + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

} // namespace

// Hashes the file piece by piece, so memory use follows chunkSize and not the file's size. A file
// that cannot be read gives nullopt, which equals no digest string, so callers comparing the
// result treat it as a failed check.
std::optional<std::string> LResourceCreateMD5HashForPath(const std::string& path, size_t chunkSize)
{
    platform::Digest digest(platform::Digest::Algorithm::MD5);
    platform::Expected<void> read = platform::readFileInChunks(
        path, chunkSize, [&digest](std::span<const uint8_t> chunk) { digest.update(chunk); });
    if (!read)
        return std::nullopt;
    return digest.finishHex();
}

// Creation

Ref<LResourceCache> LResourceCache::sharedCache()
{
    std::lock_guard lock(s_sharedCacheLock);
    Ref<LResourceCache>& shared = sharedCacheSlot();
    // Made under the lock, so callers racing here share one cache. If the constructor throws, the
    // slot stays empty and the next call tries again.
    if (!shared)
        shared = initWithDiskPath(std::nullopt);
    return shared;
}

void LResourceCache::setSharedCache(Ref<LResourceCache> cache)
{
    // Declared outside the locked block so that the old cache, if this was its last reference, is
    // destroyed after the lock is released. Teardown that came back to sharedCache() under the
    // lock would deadlock.
    Ref<LResourceCache> previous;
    {
        std::lock_guard lock(s_sharedCacheLock);
        previous = std::exchange(sharedCacheSlot(), std::move(cache));
    }
}

std::string LResourceCache::defaultDiskPath()
{
    return platform::Paths::join(platform::Paths::cachesDirectory(), "Resources");
}

Ref<LResourceCache> LResourceCache::initWithDiskPath(const std::optional<std::string>& folder)
{
    return makeRef<LResourceCache>(folder ? *folder : defaultDiskPath());
}

LResourceCache::LResourceCache(std::string diskPath)
    : m_diskPath(std::move(diskPath))
    , m_manifest(makeRef<LResourceManifest>())
{
    // A cache without its folder is never handed out: failure throws. Files already in the folder
    // stay unknown to m_contents until the first manifest is merged.
    platform::Expected<void> made = platform::createDirectories(m_diskPath);
    if (!made) {
        throw platform::NamedException("NSGenericException",
            platform::stringWithFormat(
                "Failed to create resource cache: %@\n%@", m_diskPath, made.error().localizedDescription()));
    }
}

LResourceCache::~LResourceCache() = default;

// Since every cache uses this queue, kMaxConcurrentDownloads limits their downloads together, not
// per cache.
platform::OperationQueue& LResourceCache::networkQueue()
{
    // One for the process: made once and kept, so no cache ever waits for its workers.
    static platform::OperationQueue* queue
        = new platform::OperationQueue("org.quillvale.resource.network", kMaxConcurrentDownloads);
    return *queue;
}

// Manifests

platform::Expected<void> LResourceCache::mergeManifestData(
    const std::vector<uint8_t>& data, const std::string& baseURL, bool prune)
{
    platform::Expected<LResourceManifestEntry::Table> entries
        = LResourceManifestEntry::entriesFromJSONData_withBaseURL_error(data, baseURL);
    // Parsing comes before any change, so unreadable manifest data leaves the entries and
    // m_contents as they were.
    if (!entries)
        return entries.error();
    m_manifest->addEntries_prune(*entries, prune);
    // Has to follow the merge, because it walks the manifest's entries. m_verified needs no reset:
    // isVerified compares its digests with the new entries.
    updateCacheContents();
    return {};
}

void LResourceCache::addResourcesFromBundle(const std::string& bundleFolder)
{
    QV_ASSERT_MAIN_THREAD();
    platform::Expected<fs::path> resolved = platform::canonicalPath(bundleFolder);
    if (!resolved) {
        LLOG_DEBUG(LogGroup::Resources, "No bundle resources at %@", bundleFolder);
        return;
    }
    const fs::path& folder = *resolved;
    platform::Expected<std::vector<uint8_t>> data
        = platform::readFile(folder / "manifest.json", platform::kMaxDocumentFileBytes);
    if (!data) {
        LLOG_DEBUG(LogGroup::Resources, "No bundle manifest: %@", data.error());
        return;
    }
    // The closing slash is needed because localFolderOfBaseURL cuts back to the last one: without
    // it, "/app/res" would become "/app/" and the files would be looked for one folder too high.
    std::string baseURL = std::string(kFileScheme) + folder.string() + "/";
    if (platform::Expected<void> merged = mergeManifestData(*data, baseURL, false); !merged)
        LLOG_ERROR(LogGroup::Resources, "Failed to read the bundle manifest: %@", merged.error());
}

void LResourceCache::addResourcesFromManifest_withDownloadURL_didFinishBlock(
    const std::string& manifestURL, const std::string& baseURL, ErrorBlock block)
{
    QV_ASSERT_MAIN_THREAD();
    if (!hasWebScheme(manifestURL) || !hasWebScheme(baseURL)) {
        block(resourceError(1, "manifest and resource URLs must be http or https"));
        return;
    }
    Ref<LHTTPOperation> http = newHTTPOperationForURL(manifestURL);
    // A plain pointer for the block below: the block is stored in the operation, and a Ref
    // captured there would make the operation hold itself.
    LHTTPOperation* operation = http.get();
    Ref<LResourceCache> protect { *this };
    http->setFinishedBlock([protect, operation, baseURL, block] {
        // An HTTP error status arrives through the finished block, not the failed one, so it is
        // tested here before the body is taken for a manifest.
        if (operation->responseStatusCode() >= 300) {
            block(platform::Error(LNetworkErrorDomain, LNetworkErrorBadStatus, operation->errorDetails()));
            return;
        }
        platform::Expected<void> merged = protect->mergeManifestData(operation->responseData(), baseURL, true);
        block(merged);
    });
    http->setFailedBlock([block](const platform::Error& error) { block(error); });
    queueHTTPOperation(std::move(http));
}

// Blocks the calling thread until the manifest has arrived and been merged, or until the timeout.
// It may be called on the main thread or on another one; the merge itself takes place on the main
// thread in both cases.
platform::Expected<void> LResourceCache::addResourcesFromManifest_withDownloadURL_error(
    const std::string& manifestURL, const std::string& baseURL)
{
    if (!hasWebScheme(manifestURL) || !hasWebScheme(baseURL))
        return resourceError(1, "manifest and resource URLs must be http or https");

    struct Answer {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
        platform::Expected<void> outcome;
        uint32_t status = 0;
        platform::Value details;
        std::vector<uint8_t> body;
    };
    // Shared with the blocks and not kept on the stack, because after a timeout this method
    // returns while a block may still run and write its answer.
    auto answer = std::make_shared<Answer>();
    // The blocks run on a queue of this request's own, since the main thread may be busy.
    auto callbacks = platform::OperationQueue::serialQueue("org.quillvale.resource.manifest");
    Ref<LHTTPOperation> http = newHTTPOperationForURL(manifestURL);
    http->setDispatchQueue(callbacks.get());
    LHTTPOperation* operation = http.get();
    // Fills in the answer and sets done under one lock, so the waiting thread cannot see done
    // without the data that belongs to it.
    auto finish = [answer](auto fill) {
        std::lock_guard lock(answer->mutex);
        fill(*answer);
        answer->done = true;
        answer->condition.notify_all();
    };
    http->setFinishedBlock([finish, operation] {
        finish([operation](Answer& a) {
            a.status = operation->responseStatusCode();
            a.details = operation->errorDetails();
            a.body = operation->responseData();
        });
    });
    http->setFailedBlock(
        [finish](const platform::Error& error) { finish([&error](Answer& a) { a.outcome = error; }); });
    // Started directly and not through networkQueue(), so the blocked caller does not also wait
    // for a free download place.
    http->start();
    {
        std::unique_lock lock(answer->mutex);
        // The predicate covers an answer that came before the wait began, as well as wake-ups
        // without one.
        if (!answer->condition.wait_for(lock, std::chrono::duration<double>(kSynchronousManifestTimeoutSeconds),
                [&answer] { return answer->done; })) {
            // Released before cancelling: should the cancel run the failed block, that block takes
            // this same mutex.
            lock.unlock();
            http->cancel();
            return resourceError(2, "the manifest did not arrive within 30 seconds");
        }
    }
    // Only the failed block sets an error here. A bad HTTP status leaves the outcome a success and
    // is caught by the next test.
    QV_TRY(answer->outcome);
    if (answer->status >= 300)
        return platform::Error(LNetworkErrorDomain, LNetworkErrorBadStatus, answer->details);
    if (platform::isMainThread())
        return mergeManifestData(answer->body, baseURL, true);
    // The manifest is the main thread's: another caller merges there.
    platform::Expected<void> merged = platform::Error();
    Ref<LResourceCache> protect { *this };
    // Capturing by reference works because the call returns after the block has run. For the same
    // reason the main thread must not be waiting for this caller, or both would stand still.
    platform::RunLoop::main().performAndWait([&] { merged = protect->mergeManifestData(answer->body, baseURL, true); });
    return merged;
}

// Fetching

void LResourceCache::fetchResource_didFinishBlock(const std::string& requestedName, PathBlock block)
{
    QV_ASSERT_MAIN_THREAD();
    // From here on the mapped name is used: for the lookups, the key in m_pending and the progress
    // reports.
    std::string name = m_nameFunction ? m_nameFunction(requestedName) : requestedName;
    auto present = m_contents.find(name);
    Ref<LResourceManifestEntry> entry = m_manifest->entryForName(name);
    // A file already checked is answered at once, so the block runs before this method returns.
    // Callers must not count on a later turn of the run loop.
    if (present != m_contents.end() && isVerified(name)) {
        block(present->second);
        return;
    }
    if (present == m_contents.end() && !entry) {
        LLOG_ERROR(LogGroup::Resources, "Failed to fetch unknown resource: %@", name);
        block(std::nullopt);
        return;
    }
    // A second fetch of the name waits for the first instead of racing it on one file.
    auto [pending, first] = m_pending.try_emplace(name);
    // With two fetches of one name, the first starts the work and the second only adds its block;
    // finishFetch then gives both the same result.
    pending->second.push_back(std::move(block));
    if (!first)
        return;
    // The file is there but its digest has not been checked against the current entry. If the
    // check fails, the waiting blocks get nullopt and the name leaves m_contents, so a later fetch
    // goes to startDownload.
    if (present != m_contents.end()) {
        std::string path = present->second;
        Ref<LResourceCache> protect { *this };
        verifyContentsAtPath_forName_resultBlock(path, name,
            [protect, name](const std::optional<std::string>& result) { protect->finishFetch(name, result); });
        return;
    }
    startDownload(name, entry);
}

void LResourceCache::finishFetch(const std::string& name, const std::optional<std::string>& path)
{
    auto pending = m_pending.find(name);
    if (pending == m_pending.end())
        return;
    // The blocks are moved out and the entry erased before any of them runs. A block may fetch the
    // same name again; with the old entry still in place, it would be added to a list already
    // being worked through and start nothing.
    std::vector<PathBlock> blocks = std::move(pending->second);
    m_pending.erase(pending);
    for (const PathBlock& block : blocks)
        block(path);
}

void LResourceCache::startDownload(const std::string& name, const Ref<LResourceManifestEntry>& entry)
{
    if (entry->isLocal()) {
        // Bundle files are used where they lie; a missing one cannot be fetched.
        failDownload(name, {}, resourceError(3, "the bundle has no file " + entry->path()));
        return;
    }
    std::string partial = platform::Paths::join(m_diskPath, newPartialName());
    // Noted before the request starts, so that removeOrphanedCacheFiles spares the file while it
    // is written and checked. placeDownload or failDownload takes it out again.
    m_partialFiles.insert(partial);
    Ref<LHTTPOperation> http = newHTTPOperationForURL(entry->URL());
    http->setDestinationPath(partial);
    // The partial file is private and checked against its digest before it is used, so
    // the network thread writes it without waiting for the disk; the one sync a file
    // needs comes with its check, off the network thread (see below).
    http->setSyncsDownloadToDisk(false);
    LHTTPOperation* operation = http.get();
    Ref<LResourceCache> protect { *this };
    if (m_progressBlock) {
        http->setProgressBlock([protect, name](uint32_t received, uint32_t expected) {
            // Tested again at each report, since the block may have been cleared after the
            // download began. A download started with no progress block reports nothing, even if
            // one is set later.
            if (protect->m_progressBlock)
                protect->m_progressBlock(name, received, expected);
        });
    }
    http->setFinishedBlock([protect, operation, name, entry, partial] {
        if (operation->responseStatusCode() >= 300) {
            protect->failDownload(
                name, partial, platform::Error(LNetworkErrorDomain, LNetworkErrorBadStatus, operation->errorDetails()));
            return;
        }
        // The bytes are checked before they replace anything. A file that passes is
        // written out to the disk before it takes its digest's name: whoever finds a
        // file under that name (also a reader that does not check it, after a power cut)
        // finds it whole. A process killed at any moment leaves at worst a partial file,
        // which the next orphan removal deletes.
        platform::OperationQueue::backgroundQueue().addOperation([protect, name, entry, partial] {
            std::optional<std::string> digest = LResourceCreateMD5HashForPath(partial, kHashChunkSize);
            // Compared with the entry the download began with, even if the manifest has changed
            // since. The sync is spent only on a file that matches, and a failed sync is passed on
            // as a missing digest, which placeDownload treats like a failed check.
            if (digest == entry->MD5()) {
                if (platform::Expected<void> synced = platform::syncFileData(partial); !synced)
                    digest = std::nullopt; // not on the disk: not to be trusted after a power cut
            }
            platform::RunLoop::main().perform(
                [protect, name, entry, partial, digest] { protect->placeDownload(name, entry, partial, digest); });
        });
    });
    http->setFailedBlock(
        [protect, name, partial](const platform::Error& error) { protect->failDownload(name, partial, error); });
    queueHTTPOperation(std::move(http));
}

// Last step of a download, run on the main thread. Each way out calls finishFetch; without that
// call the waiting blocks would stay in m_pending and later fetches of the name would only join
// them.
void LResourceCache::placeDownload(const std::string& name, const Ref<LResourceManifestEntry>& entry,
    const std::string& partial, const std::optional<std::string>& digest)
{
    m_partialFiles.erase(partial);
    if (digest != entry->MD5()) {
        LLOG_ERROR(LogGroup::Resources, "Failed to verify resource: %@", name);
        (void)platform::removeFile(partial);
        finishFetch(name, std::nullopt);
        return;
    }
    std::string path = cachePathForEntry(*entry);
    // The rename need not be durable: undone by a power cut, it costs one download.
    if (platform::Expected<void> moved = platform::moveFileIntoPlace(partial, path, false); !moved) {
        (void)platform::removeFile(partial);
        LLOG_ERROR(LogGroup::Resources, "Failed to fetch %@: %@", name, moved.error());
        finishFetch(name, std::nullopt);
        return;
    }
    // A manifest merged meanwhile may have given the name another digest: the file is
    // still good for this fetch, but not what the name stands for now.
    markDownloadsExcludedFromBackup();
    Ref<LResourceManifestEntry> current = m_manifest->entryForName(name);
    // For example, digest A was fetched and the manifest now says B: the waiting blocks get A's
    // path, but m_contents is left alone, so A is not taken for B. The next orphan removal deletes
    // A unless another entry uses it.
    if (current && current->MD5() == entry->MD5()) {
        m_contents[name] = path;
        m_verified[name] = entry->MD5();
    }
    finishFetch(name, path);
}

void LResourceCache::failDownload(const std::string& name, const std::string& partial, const platform::Error& error)
{
    LLOG_ERROR(LogGroup::Resources, "Failed to fetch %@: %@", name, error);
    // An empty partial path means that nothing was written, as for a bundle entry.
    if (!partial.empty()) {
        m_partialFiles.erase(partial);
        (void)platform::removeFile(partial);
    }
    finishFetch(name, std::nullopt);
}

void LResourceCache::fetchResourceData_didFinishBlock(const std::string& name, DataBlock block)
{
    fetchResourceData_withOptions_didFinishBlock(name, LResourceReadingOptions::None, std::move(block));
}

void LResourceCache::fetchResourceData_withOptions_didFinishBlock(
    const std::string& name, LResourceReadingOptions options, DataBlock block)
{
    // The block gets nullopt both when the fetch fails and when the file cannot be read or
    // inflated; only the log tells the two apart. Reading happens on the background queue, and its
    // result is delivered on the main run loop.
    fetchResource_didFinishBlock(name, [block, options](const std::optional<std::string>& path) {
        if (!path) {
            block(std::nullopt);
            return;
        }
        platform::OperationQueue::backgroundQueue().addOperation([block, options, path = *path] {
            platform::Expected<std::vector<uint8_t>> bytes = readResourceFile(path, options);
            std::optional<std::vector<uint8_t>> data;
            if (bytes)
                data = std::move(*bytes);
            else
                LLOG_ERROR(LogGroup::Resources, "Failed to fetch data from %@: %@", path, bytes.error());
            platform::RunLoop::main().perform([block, data = std::move(data)] { block(data); });
        });
    });
}

void LResourceCache::fetchResources_didFinishBlock(const std::vector<std::string>& names, PathTableBlock block)
{
    QV_ASSERT_MAIN_THREAD();
    // Answered here because with no names no outcome would ever be counted, and the block would
    // never run.
    if (names.empty()) {
        block({});
        return;
    }
    struct Batch {
        PathTable paths;
        size_t outcomes = 0;
        size_t expected = 0;
        PathTableBlock block;
    };
    auto batch = std::make_shared<Batch>();
    // Set before the loop, because a fetch can answer at once, while later names are still to be
    // asked for. Outcomes are counted, not paths: three names with one unknown end at 3 outcomes
    // and 2 paths, and a name given twice counts twice but fills one place.
    batch->expected = names.size();
    batch->block = std::move(block);
    for (const std::string& name : names) {
        fetchResource_didFinishBlock(name, [batch, name](const std::optional<std::string>& path) {
            if (path)
                batch->paths[name] = *path;
            if (++batch->outcomes == batch->expected)
                platform::RunLoop::main().perform([batch] { batch->block(batch->paths); });
        });
    }
}

// Looks the name up as given: unlike a fetch, it neither applies m_nameFunction nor checks the
// digest, and it starts no download.
std::optional<std::string> LResourceCache::pathForCachedResource(std::string_view name) const
{
    auto found = m_contents.find(name);
    return found == m_contents.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::vector<uint8_t>> LResourceCache::dataForCachedResource(std::string_view name) const
{
    platform::Expected<std::vector<uint8_t>> data = dataForCachedResource_error(name);
    return data ? std::optional(std::move(*data)) : std::nullopt;
}

platform::Expected<std::vector<uint8_t>> LResourceCache::dataForCachedResource_error(std::string_view name) const
{
    return dataForCachedResource_withOptions_error(name, LResourceReadingOptions::MappedIfSafe);
}

platform::Expected<std::vector<uint8_t>> LResourceCache::dataForCachedResource_withOptions_error(
    std::string_view name, LResourceReadingOptions options) const
{
    std::optional<std::string> path = pathForCachedResource(name);
    if (!path)
        return resourceError(4, "no cached resource " + std::string(name));
    return readResourceFile(*path, options);
}

// Files

std::string LResourceCache::cachePathForEntry(const LResourceManifestEntry& entry) const
{
    // A bundle entry lies at its base folder plus its path, or gives an empty string if the base
    // names no local folder. A download with digest "ab12" lies in the cache folder as "ab12", or
    // "ab12.gz" if compressed, so names with equal content and compression share one file.
    if (entry.isLocal()) {
        std::string folder = localFolderOfBaseURL(entry.baseURL());
        return folder.empty() ? std::string() : folder + entry.path();
    }
    return platform::Paths::join(m_diskPath, entry.isCompressed() ? entry.MD5() + ".gz" : entry.MD5());
}

void LResourceCache::markDownloadsExcludedFromBackup()
{
    if (m_backupExclusionMarked)
        return;
    std::string tag = platform::Paths::join(m_diskPath, kCacheDirectoryTagName);
    if (!platform::isRegularFile(tag)) {
        if (platform::Expected<void> written = platform::writeFileAtomically(tag, kCacheDirectoryTag); !written) {
            LLOG_ERROR(LogGroup::Resources, "Failed to mark the cache for backups: %@", written.error());
            return;
        }
    }
    // Set only once the tag file is known to exist, so a failed write is tried again after the
    // next download. Later calls then skip the look at the disk.
    m_backupExclusionMarked = true;
}

bool LResourceCache::isInsideCacheFolder(const std::string& path) const
{
    // Compares the direct parent only, which fits because downloads are stored flat in the cache
    // folder.
    return fs::path(path).parent_path() == fs::path(m_diskPath);
}

void LResourceCache::updateCacheContents()
{
    // One listing of the folder replaces a disk lookup for each download. If it fails, the set
    // stays empty and downloads count as absent, while bundle files are still looked up one by
    // one.
    std::set<std::string> listing;
    if (platform::Expected<std::vector<std::string>> names = platform::listFolderEntries(m_diskPath))
        listing.insert(names->begin(), names->end());
    // Rebuilt from nothing, so a name whose digest changed no longer points at its old file: its
    // path now ends in the new digest, which must itself be in the listing.
    m_contents.clear();
    for (const auto& [name, entry] : m_manifest->entries()) {
        std::string path = cachePathForEntry(*entry);
        if (path.empty())
            continue;
        bool present
            = entry->isLocal() ? platform::isRegularFile(path) : listing.contains(fs::path(path).filename().string());
        if (present)
            m_contents.emplace(name, std::move(path));
    }
}

// Deletes what neither the manifest nor a running download accounts for. Call it after the
// manifests are merged: with an empty manifest, every finished download would count as an orphan.
void LResourceCache::removeOrphanedCacheFiles()
{
    QV_ASSERT_MAIN_THREAD();
    std::set<std::string> keep { kCacheDirectoryTagName };
    for (const auto& [name, entry] : m_manifest->entries())
        if (!entry->isLocal())
            keep.insert(fs::path(cachePathForEntry(*entry)).filename().string());
    // A download in progress writes its partial file through a temporary of its own
    // (".<partial name>.tmp-..."): both stay.
    std::vector<std::string> inProgress;
    // For ".partial-412-3" the prefix is "..partial-412-3.tmp-", with two dots, since the partial
    // name already starts with one.
    for (const std::string& partial : m_partialFiles)
        inProgress.push_back("." + fs::path(partial).filename().string() + ".tmp-");
    auto isDownloading = [this, &inProgress](const std::string& name) {
        if (m_partialFiles.contains(platform::Paths::join(m_diskPath, name)))
            return true;
        return std::any_of(inProgress.begin(), inProgress.end(),
            [&name](const std::string& prefix) { return name.starts_with(prefix); });
    };
    platform::Expected<std::vector<std::string>> names = platform::listFolderEntries(m_diskPath);
    if (!names)
        return;
    for (const std::string& name : *names) {
        if (!keep.contains(name) && !isDownloading(name))
            (void)platform::removeTree(platform::Paths::join(m_diskPath, name));
    }
}

void LResourceCache::removeAllCacheFiles()
{
    QV_ASSERT_MAIN_THREAD();
    if (platform::Expected<std::vector<std::string>> names = platform::listFolderEntries(m_diskPath)) {
        for (const std::string& name : *names)
            if (!name.starts_with(".") && name != kCacheDirectoryTagName)
                (void)platform::removeTree(platform::Paths::join(m_diskPath, name));
    }
    m_verified.clear();
    m_contents.clear();
}

bool LResourceCache::isVerified(std::string_view name) const
{
    auto verified = m_verified.find(name);
    if (verified == m_verified.end())
        return false;
    Ref<LResourceManifestEntry> entry = m_manifest->entryForName(name);
    // A digest is stored for each checked name, not just a flag: if a merge changes the entry from
    // A to B, the stored A no longer matches and the file is checked again.
    return entry && entry->MD5() == verified->second;
}

void LResourceCache::verifyContentsAtPath_forName_resultBlock(
    const std::string& path, const std::string& name, PathBlock block)
{
    QV_ASSERT_MAIN_THREAD();
    if (isVerified(name)) {
        block(path);
        return;
    }
    Ref<LResourceManifestEntry> entry = m_manifest->entryForName(name);
    if (!entry) {
        LLOG_ERROR(LogGroup::Resources, "Failed to verify unknown resource: %@", name);
        block(std::nullopt);
        return;
    }
    Ref<LResourceCache> protect { *this };
    // Copied now, so the file is judged by the digest valid when the check was asked for. If a
    // merge changes it meanwhile, the old digest goes into m_verified, where isVerified will not
    // accept it.
    std::string expected = entry->MD5();
    platform::OperationQueue::backgroundQueue().addOperation([protect, path, name, expected, block] {
        std::optional<std::string> digest = LResourceCreateMD5HashForPath(path, kHashChunkSize);
        platform::RunLoop::main().perform([protect, path, name, expected, block, digest] {
            if (digest == expected) {
                protect->m_verified[name] = expected;
                block(path);
                return;
            }
            LLOG_ERROR(LogGroup::Resources, "Failed to verify resource: %@", name);
            // Bundle files are read-only resources of the game; only our own files go.
            if (protect->isInsideCacheFolder(path))
                (void)platform::removeFile(path);
            auto present = protect->m_contents.find(name);
            // The name is dropped only if it still points at the file just checked; while the
            // digest was computed, a merge may have given it another path.
            if (present != protect->m_contents.end() && present->second == path)
                protect->m_contents.erase(present);
            block(std::nullopt);
        });
    });
}

Ref<LHTTPOperation> LResourceCache::newHTTPOperationForURL(const std::string& url) const
{
    Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
    http->setUrl(url);
    http->setMethod("GET");
    http->setAllowCompressedResponse(true);
    http->setShouldAttemptPersistentConnection(true);
    http->setRunThread(LNetworkManager::sharedManager().networkThread());
    // The network thread drives every download of the game: it never waits for the main
    // thread, which may be drawing a frame.
    http->setWaitsForBlocks(false);
    return http;
}

void LResourceCache::queueHTTPOperation(Ref<LHTTPOperation> http) const
{
    LNetworkManager::addHTTPOperationToQueue(networkQueue(), std::move(http));
}

std::string LResourceCache::description() const
{
    return platform::stringWithFormat(
        "<LResourceCache %@: %zu entries, %zu present>", m_diskPath, m_manifest->entries().size(), m_contents.size());
}
