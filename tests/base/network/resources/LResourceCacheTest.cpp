// The resource cache against the local server: manifests merged and pruned, files
// downloaded four at a time and checked against their digests, damaged or refused
// data never reaching the cache folder or anything outside it.

#include "base/network/resources/ResourceCacheFixture.h"

#include "base/network/resources/LAudioResourceCacheServices.h"
#include "base/network/resources/LResourceConnectionServices.h"
#include "base/network/resources/LResourceURLCache.h"

#include "base/core/LZip.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace network_test;
namespace fs = std::filesystem;

namespace {

// Drives LResourceCache through whole fetches: a test serves bytes, which files their digest in
// m_served, writes a server manifest from them, merges it into m_cache, then fetches by name and
// compares paths, file contents, log lines and the server's request counts. The order matters,
// since a served file means nothing to the cache until writeServerManifest and mergeServerManifest
// have run, and a rule must be in place before the request it shapes. Results come back through
// blocks run by the main loop, so tests turn that loop until a flag or a count is reached. Folder,
// cache, log and server are shared through the fixture.
class Network_LResourceCache : public ResourceCacheFixture { };

// Makes test bytes that depend on length and seed alone. The step of 7 repeats after 256 bytes,
// and i / 251 shifts the pattern by one every 251 bytes, so neighbouring stretches differ: byte
// 251 is seed + 1757 + 1, which is seed + 222 once cut to 8 bits, where the step alone would give
// seed + 221. Misplaced or missing blocks therefore change the digest. A length of 0 gives an
// empty string.
std::string bytesOfLength(size_t length, char seed)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = char(seed + i * 7 + i / 251);
    return bytes;
}

// Packs text the way a ".gz" resource is served. A failed compression comes back as an empty
// string rather than an error, so it would show up later, when the inflated data is compared with
// the text.
std::string gzipped(const std::string& text)
{
    platform::Expected<std::vector<uint8_t>> packed
        = NSData::deflate(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return packed ? std::string(packed->begin(), packed->end()) : std::string();
}

} // namespace

// Ten files are fetched in one batch under slowed transfers. The test watches the overlap from the
// progress reports, then checks for each file its place on disk, its digest and its inflated
// contents.
TEST_F(Network_LResourceCache, BatchRunsAtMostFourTransfersAtOnceAndVerifiesEveryFile)
{
    std::map<std::string, std::string> inflated;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        // Every third file is compressed: i = 0, 3, 6 and 9, the four that the ".json.gz" suffix
        // query below must find.
        std::string name = "art/part" + std::to_string(i) + (i % 3 == 0 ? ".json.gz" : ".bin");
        // Both length and seed vary with i, so no two files have the same bytes. Equal bytes would
        // have equal digests and would share one cache file, which would break the file count at
        // the end.
        std::string bytes = bytesOfLength(24 * 1024 + size_t(i), char('a' + i));
        // The plain text is kept apart from m_served, which holds the digest of what went over the
        // wire, compressed or not.
        inflated[name] = bytes;
        serve(name, name.ends_with(".gz") ? gzipped(bytes) : bytes);
        names.push_back(name);
        // Slow enough that the transfers overlap.
        addRule("{\"match\": {\"path\": \"res/" + name + "\"}, \"action\": {\"rate\": 131072}}");
    }
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    // Clears the server's counters after the set-up calls and the manifest download, so that the
    // connection bound below covers the batch and not what came before it.
    control("DELETE", "stats");

    std::set<std::string> receiving;
    size_t mostAtOnce = 0;
    // A name is in the set from its first partial report until the report where received reaches
    // expected. A file that arrives in a single report never enters it, so the peak is what the
    // main thread saw and can be lower than the real overlap; that is why it is checked as an
    // upper bound only.
    m_cache->setProgressBlock([&](const std::string& name, uint32_t received, uint32_t expected) {
        if (received < expected)
            receiving.insert(name);
        else
            receiving.erase(name);
        mostAtOnce = std::max(mostAtOnce, receiving.size());
    });
    EXPECT_EQ(m_cache->manifest().namesWithPathPrefix("art/").size(), names.size());
    EXPECT_EQ(m_cache->manifest().namesWithPathSuffix(".json.gz").size(), 4u);
    LResourceCache::PathTable paths = fetchAll(names);

    ASSERT_EQ(paths.size(), names.size());
    EXPECT_LE(mostAtOnce, size_t(LResourceCache::kMaxConcurrentDownloads));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Stored as fetched, under the digest (".gz" kept), and read back inflated.
        std::string stored = m_served[name] + (name.ends_with(".gz") ? ".gz" : "");
        EXPECT_EQ(paths[name], cacheFolder() + "/" + stored);
        EXPECT_EQ(md5(fileText(paths[name])), m_served[name]);
        EXPECT_TRUE(m_cache->isVerified(name));
        // Reading through the cache inflates a ".gz" resource, while fileText on the same path
        // gives the stored, compressed bytes. The digest covers the stored form.
        std::optional<std::vector<uint8_t>> data = m_cache->dataForCachedResource(name);
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->begin(), data->end()), inflated[name]);
    }
    // Every file over pooled connections: never more connections than transfers at once,
    // plus the one this question comes on.
    EXPECT_LE(control("GET", "stats")["connectionsAccepted"].unsignedLongLongValue(),
        uint64_t(LResourceCache::kMaxConcurrentDownloads + 1));
    EXPECT_EQ(cacheFiles().size(), names.size()) << "no partial download left behind";
}

// A batch still finishes when some of its names cannot be fetched: the block gets a table of the
// successes, and a failed name is told by its absence.
TEST_F(Network_LResourceCache, BatchAnswersEveryNameAndLeavesOutTheOnesThatFailed)
{
    serve("a.txt", "alpha");
    serve("b.txt", "beta");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());

    // The flag is checked without turning the run loop, so an empty batch has to call its block
    // before the fetch call returns. A block posted for later would leave the flag false.
    bool answeredAtOnce = false;
    m_cache->fetchResources_didFinishBlock(
        {}, [&](const LResourceCache::PathTable& paths) { answeredAtOnce = paths.empty(); });
    EXPECT_TRUE(answeredAtOnce);

    // Four names go in and two entries come out: "missing.txt" is not in the manifest, and the
    // second "a.txt" falls together with the first.
    LResourceCache::PathTable paths = fetchAll({ "a.txt", "missing.txt", "b.txt", "a.txt" });
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(fileText(paths["a.txt"]), "alpha");
    EXPECT_EQ(fileText(paths["b.txt"]), "beta");
    EXPECT_TRUE(m_log->contains("Failed to fetch unknown resource: missing.txt"));
    EXPECT_EQ(requestsFor("a.txt"), 1u) << "a name asked for twice is downloaded once";
}

TEST_F(Network_LResourceCache, DownloadsRunToTheirEndWhileTheMainThreadIsBusy)
{
    // The main thread may spend a long time on a frame: the network thread hands each
    // download's progress and outcome over to it and goes on without waiting.
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        // Eight files of 96 KiB, each with its own seed and so its own cache file.
        names.push_back("busy/file" + std::to_string(i) + ".bin");
        serve(names.back(), bytesOfLength(96 * 1024, char('k' + i)));
    }
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    int progressCalls = 0;
    bool progressOnMainThread = true;
    m_cache->setProgressBlock([&](const std::string&, uint32_t, uint32_t) {
        progressOnMainThread &= platform::isMainThread();
        ++progressCalls;
    });
    bool done = false;
    LResourceCache::PathTable paths;
    // The block writes to locals by reference, so the test has to stay in this scope until done is
    // set.
    m_cache->fetchResources_didFinishBlock(names, [&](const LResourceCache::PathTable& result) {
        paths = result;
        done = true;
    });

    // Busy: the main loop does not turn until every transfer has ended.
    platform::OperationQueue& queue = LResourceCache::networkQueue();
    // Sleeps instead of turning the main loop, which keeps posted blocks waiting. If a transfer
    // needed the main thread, the operation count would stay above zero; the 20 second limit then
    // turns a hang into a failed check.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queue.operationCount() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(queue.operationCount(), 0u) << "a transfer waited for the main thread";
    // The reports are queued for the main loop, which has not turned yet, so none can have run
    // although all the transfers are over.
    EXPECT_EQ(progressCalls, 0);

    ASSERT_TRUE(runUntil([&done] { return done; }));
    EXPECT_EQ(paths.size(), names.size());
    // With the loop turning, the waiting reports run before or with the outcome. At least one per
    // file is expected, so 8 or more; the exact number depends on how the data was split up on its
    // way.
    EXPECT_GE(progressCalls, int(names.size()));
    EXPECT_TRUE(progressOnMainThread);
    for (const std::string& name : names)
        EXPECT_EQ(md5(fileText(paths[name])), m_served[name]) << name;
}

// A second fetch made while the first is still running joins its download, yet each caller's block
// is called.
TEST_F(Network_LResourceCache, TwoFetchesOfOneNameShareOneDownload)
{
    serve("shared.bin", bytesOfLength(64 * 1024, 's'));
    writeServerManifest();
    // The slowed rate keeps the first download going while the second fetch is made. The rule
    // comes before the fetches, as it has to be there when the request arrives.
    addRule("{\"match\": {\"path\": \"res/shared.bin\"}, \"action\": {\"rate\": 262144}}");
    ASSERT_TRUE(mergeServerManifest());

    std::vector<std::optional<std::string>> results;
    for (int i = 0; i < 2; ++i)
        m_cache->fetchResource_didFinishBlock(
            "shared.bin", [&](const std::optional<std::string>& path) { results.push_back(path); });
    // Waits for two results, not for one download: a cache that dropped the second caller's block
    // would time out here.
    ASSERT_TRUE(runUntil([&] { return results.size() == 2; }));

    ASSERT_TRUE(results[0] && results[1]);
    EXPECT_EQ(*results[0], *results[1]);
    EXPECT_EQ(requestsFor("shared.bin"), 1u);
}

// removeOrphanedCacheFiles deletes what the manifest does not list. A download in progress has not
// yet become a listed file, so it must be spared, while a real orphan in the same folder must go.
TEST_F(Network_LResourceCache, OrphanRemovalDuringADownloadLeavesTheDownloadAlone)
{
    std::string bytes = bytesOfLength(64 * 1024, 'o');
    serve("slow.bin", bytes);
    serve("stale.bin", "old");
    writeServerManifest();
    addRule("{\"match\": {\"path\": \"res/slow.bin\"}, \"action\": {\"rate\": 131072}}");
    ASSERT_TRUE(mergeServerManifest());
    // Fetched while still listed, so that its file is on disk. The erase and second merge that
    // follow drop the name from the manifest and turn that file into an orphan.
    ASSERT_TRUE(fetch("stale.bin"));
    m_served.erase("stale.bin");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());

    // The download writes beside the cache's files while the orphans are removed.
    bool removed = false;
    // Progress reports arrive while the transfer is being delivered, which puts the removal
    // between the start of the fetch and its outcome. The flag limits it to the first report.
    m_cache->setProgressBlock([&](const std::string&, uint32_t, uint32_t) {
        if (!removed) {
            m_cache->removeOrphanedCacheFiles();
            removed = true;
        }
    });
    std::optional<std::string> path = fetch("slow.bin");
    // The block refers to the local flag, so it is taken off the cache once the fetch is over.
    m_cache->setProgressBlock(nullptr);
    EXPECT_TRUE(removed);
    ASSERT_TRUE(path);
    EXPECT_EQ(fileText(*path), bytes);
    // One exact set checks both sides: the stale file is gone, and the finished download lies
    // under its digest with no partial file beside it.
    EXPECT_EQ(cacheFiles(), std::set<std::string>({ m_served["slow.bin"] }));
}

// The bundle holds two files: one has the digest the server lists and is used where it lies, the
// other differs and is downloaded into the cache folder.
TEST_F(Network_LResourceCache, BundleCopyWithTheServersDigestIsNeverDownloaded)
{
    fs::path bundle = m_root / "Resources.bundle";
    fs::create_directories(bundle);
    ASSERT_TRUE(platform::writeFileAtomically(bundle / "strings_EN.json.gz", std::string_view("shipped strings")));
    ASSERT_TRUE(platform::writeFileAtomically(bundle / "buildinfo.json", std::string_view("old build")));
    // The bundle has a manifest of the same shape as the server's, with each name mapped to a path
    // and an md5. The ".gz" file holds plain text, which does no harm here because only its path
    // is asked for and nothing inflates it.
    std::string bundleManifest = "{\"strings_EN.json.gz\": {\"path\": \"strings_EN.json.gz\", \"md5\": \""
        + md5("shipped strings") + "\"}, \"buildinfo.json\": {\"path\": \"buildinfo.json\", \"md5\": \""
        + md5("old build") + "\"}}";
    ASSERT_TRUE(platform::writeFileAtomically(bundle / "manifest.json", bundleManifest));
    m_cache->addResourcesFromBundle(bundle.string());
    // Before any login the shipped files are there to read.
    ASSERT_TRUE(m_cache->dataForCachedResource("buildinfo.json"));

    serve("strings_EN.json.gz", "shipped strings");
    serve("buildinfo.json", "new build");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());

    std::optional<std::string> strings = fetch("strings_EN.json.gz");
    std::optional<std::string> build = fetch("buildinfo.json");
    ASSERT_TRUE(strings && build);
    // The expected path is built from the canonical bundle folder, because the cache answers with
    // links resolved and the test's own folder may be reached through one.
    EXPECT_EQ(*strings, fs::canonical(bundle).string() + "/strings_EN.json.gz");
    EXPECT_EQ(fileText(*build), "new build");
    EXPECT_EQ(requestsFor("strings_EN.json.gz"), 0u);
    EXPECT_EQ(requestsFor("buildinfo.json"), 1u);
    EXPECT_EQ(fileText((bundle / "buildinfo.json").string()), "old build") << "the bundle is never written";
}

// A file in the cache folder that fails its check is deleted so that it can be fetched again. A
// bundle file belongs to the installed game, so the fetch fails and the file stays.
TEST_F(Network_LResourceCache, BundleFileThatFailsItsCheckIsLeftWhereItLies)
{
    fs::path bundle = m_root / "Resources.bundle";
    fs::create_directories(bundle);
    ASSERT_TRUE(platform::writeFileAtomically(bundle / "movie.mov", std::string_view("altered")));
    // The digest of "original" is listed for a file that holds "altered", and "gone.txt" is listed
    // without being written, giving one failed check and one failed read.
    ASSERT_TRUE(platform::writeFileAtomically(bundle / "manifest.json",
        "{\"movie.mov\": {\"path\": \"movie.mov\", \"md5\": \"" + md5("original")
            + "\"}, \"gone.txt\": {\"path\": \"gone.txt\", \"md5\": \"" + md5("gone") + "\"}}"));
    m_cache->addResourcesFromBundle(bundle.string());

    EXPECT_FALSE(fetch("movie.mov"));
    EXPECT_TRUE(m_log->contains("Failed to verify resource: movie.mov"));
    EXPECT_EQ(fileText((bundle / "movie.mov").string()), "altered");
    // A listed bundle file that is missing is not read through a file URL.
    EXPECT_FALSE(fetch("gone.txt"));
    bool logged = false;
    // Only the start of the line is compared, since the reason after the colon comes from the
    // failure itself.
    for (const std::string& line : m_log->lines())
        logged |= line.starts_with("Failed to fetch gone.txt: ");
    EXPECT_TRUE(logged);
}

// Takes a name out in two steps: merging a manifest without it removes the name, and orphan
// removal then deletes the file it had.
TEST_F(Network_LResourceCache, PrunedNameLeavesTheManifestAndOrphanRemovalDeletesItsFile)
{
    serve("kept.txt", "kept");
    serve("dropped.txt", "dropped");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    EXPECT_EQ(backupTag(), "<unreadable>") << "no download yet";
    ASSERT_TRUE(fetch("kept.txt") && fetch("dropped.txt"));
    // Downloads mark their folder for backup tools, which leave it out.
    const std::string tag = backupTag();
    // Kept so that the same text can be compared after removeAllCacheFiles, which must empty the
    // folder without taking its mark.
    EXPECT_TRUE(tag.starts_with("Signature: 8a477f597d28d172789f06886806bc55")) << tag;
    std::string droppedFile = m_served["dropped.txt"];

    m_served.erase("dropped.txt");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    EXPECT_FALSE(m_cache->manifest().entryForName("dropped.txt"));
    // Checked before the orphan removal: a path is looked up through the manifest, so a pruned
    // name has none whether or not its file is still on disk.
    EXPECT_FALSE(m_cache->pathForCachedResource("dropped.txt"));
    m_cache->removeOrphanedCacheFiles();

    EXPECT_EQ(cacheFiles(), std::set<std::string>({ m_served["kept.txt"] }));
    EXPECT_FALSE(fetch("dropped.txt"));

    // Emptying forgets what was present and checked; the manifest stays.
    m_cache->removeAllCacheFiles();
    EXPECT_TRUE(cacheFiles().empty());
    EXPECT_FALSE(m_cache->pathForCachedResource("kept.txt"));
    EXPECT_FALSE(m_cache->isVerified("kept.txt"));
    EXPECT_TRUE(m_cache->manifest().entryForName("kept.txt"));
    EXPECT_EQ(backupTag(), tag) << "the folder stays marked";
}

// Needs no server, so it uses a plain TEST. Folders cannot be created under /proc, which makes the
// constructor fail whatever rights the test runs with.
TEST(Network_LResourceCacheFolder, FolderThatCannotBeMadeRaises)
{
    try {
        makeRef<LResourceCache>("/proc/self/no-such-folder/Resources");
        ADD_FAILURE() << "no exception";
    } catch (const platform::NamedException& exception) {
        EXPECT_EQ(exception.name(), "NSGenericException");
        // The text after the line break describes the system's error, so only the part before it
        // is fixed.
        EXPECT_TRUE(
            exception.reason().starts_with("Failed to create resource cache: /proc/self/no-such-folder/Resources\n"))
            << exception.reason();
    }
}

TEST_F(Network_LResourceCache, TamperedCachedFileIsDeletedAndFetchedAgain)
{
    serve("defs.json", "{\"defs\": []}");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    std::optional<std::string> path = fetch("defs.json");
    ASSERT_TRUE(path);

    // The next run of the game checks the file again, and finds it altered.
    ASSERT_TRUE(platform::writeFileAtomically(*path, std::string_view("{\"defs\": [\"forged\"]}")));
    // A second cache over the same folder stands in for the next run. m_cache has already marked
    // the name as verified, and that mark lives in the object, not in the folder, so only a new
    // object checks the file again.
    Ref<LResourceCache> nextRun = makeRef<LResourceCache>(cacheFolder());
    ASSERT_TRUE(mergeServerManifest(*nextRun));
    // Presence does not mean checked: the altered file still has the right name, so its path is
    // given out until a fetch verifies it.
    ASSERT_EQ(nextRun->pathForCachedResource("defs.json"), path);

    // The fetch that finds the damage deletes the file and reports failure without downloading in
    // its place. The fetch after it finds nothing present and goes to the server, which makes two
    // requests in all, counting the very first.
    EXPECT_FALSE(fetch(*nextRun, "defs.json"));
    EXPECT_TRUE(m_log->contains("Failed to verify resource: defs.json"));
    EXPECT_FALSE(fs::exists(*path));
    EXPECT_FALSE(nextRun->pathForCachedResource("defs.json"));

    std::optional<std::string> again = fetch(*nextRun, "defs.json");
    ASSERT_TRUE(again);
    EXPECT_EQ(fileText(*again), "{\"defs\": []}");
    EXPECT_EQ(requestsFor("defs.json"), 2u);
}

// The verified mark holds for a name together with its digest. When a merge changes the digest the
// mark is lost, and a file already lying under the new digest has to pass the check like any
// other.
TEST_F(Network_LResourceCache, NameWhoseDigestChangesIsVerifiedAgain)
{
    serve("buildinfo.json", "build 1");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    ASSERT_TRUE(fetch("buildinfo.json"));

    // A file under the new digest is already in the folder, but it is not what the digest says.
    std::string next = serve("buildinfo.json", "build 2");
    // The file is placed before the merge under the exact name the cache will look for, the digest
    // of "build 2", so the next fetch finds it present instead of downloading.
    ASSERT_TRUE(platform::writeFileAtomically(fs::path(cacheFolder()) / next, std::string_view("forged build")));
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    EXPECT_FALSE(m_cache->isVerified("buildinfo.json"));

    EXPECT_FALSE(fetch("buildinfo.json"));
    EXPECT_TRUE(m_log->contains("Failed to verify resource: buildinfo.json"));
    std::optional<std::string> fetched = fetch("buildinfo.json");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fileText(*fetched), "build 2");
}

// Manifest entries come from outside, and both fields end up in file names or URLs. A bad entry is
// refused by itself, while the good entries beside it still merge.
TEST_F(Network_LResourceCache, ManifestEntriesThatWouldNameOtherFilesAreRefused)
{
    ASSERT_TRUE(platform::writeFileAtomically(m_root / "secret.txt", std::string_view("secret")));
    std::string good = serve("good.txt", "good");
    struct Case {
        const char* name;
        std::string path;
        std::string md5;
    };
    // Each row spoils one field and keeps the other valid, so a refusal can only come from the
    // spoilt one. The row with a separator has 31 digits plus "/", which is the right length of
    // 32, so a length check alone would let it through.
    const Case cases[] = {
        { "md5 climbs out", "good.txt", "../../secret.txt" },
        { "md5 upper case", "good.txt", "ABCDEF0123456789ABCDEF0123456789" },
        { "md5 too short", "good.txt", good.substr(1) },
        { "md5 with a separator", "good.txt", good.substr(0, 31) + "/" },
        { "path climbs out", "../secret.txt", good },
        { "path climbs out midway", "art/../../secret.txt", good },
        { "path absolute", "/etc/passwd", good },
        { "path with a scheme", "file:///etc/passwd", good },
        { "path to another host", "//example.com/x", good },
        { "path with an encoded dot segment", "%2e%2e/secret.txt", good },
        { "path with a backslash", "..\\secret.txt", good },
        { "path with an empty segment", "art//good.txt", good },
    };
    std::string extra;
    for (const Case& c : cases) {
        std::string path = c.path;
        // The path goes into JSON text, where a backslash must be doubled. The search resumes two
        // characters on, past the pair just written: in "..\secret.txt" the find gives 2 and the
        // next search starts at 4. Resuming earlier would find the new backslash again and never
        // end.
        for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 2))
            path.replace(at, 1, "\\\\");
        extra += "\"" + std::string(c.name) + "\": {\"path\": \"" + path + "\", \"md5\": \"" + c.md5 + "\"},";
    }
    writeServerManifest(extra);
    // The merge as a whole succeeds; refused entries are logged and left out.
    ASSERT_TRUE(mergeServerManifest());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_cache->manifest().entryForName(c.name));
        EXPECT_FALSE(fetch(c.name));
        bool logged = false;
        for (const std::string& line : m_log->lines())
            logged |= line.starts_with("Manifest entry " + std::string(c.name) + " refused");
        EXPECT_TRUE(logged);
    }
    EXPECT_TRUE(fetch("good.txt"));
    m_cache->removeOrphanedCacheFiles();
    EXPECT_EQ(cacheFiles(), std::set<std::string>({ good }));
    EXPECT_EQ(fileText((m_root / "secret.txt").string()), "secret");
}

// A failed manifest download or parse must not touch what was merged before. Each round checks
// that "a.txt" is still the one entry.
TEST_F(Network_LResourceCache, ManifestThatCannotBeUsedFailsAndLeavesTheMergedOneAlone)
{
    serve("a.txt", "alpha");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());

    struct Case {
        const char* name;
        std::string action;
        const char* domain;
    };
    // A null domain means that the test expects a failure but does not fix which error domain
    // reports it.
    const Case cases[] = {
        { "missing", "{\"status\": 404, \"body\": \"\"}", "LNetworkErrorDomain" },
        { "not JSON", "{\"status\": 200, \"body\": \"{\"}", nullptr },
        { "an array", "{\"status\": 200, \"body\": \"[]\"}", "LResourceManifestErrorDomain" },
        { "cut off", "{\"drop\": \"mid-body\"}", "LHTTPErrorDomain" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addRule("{\"match\": {\"path\": \"res/manifest.json\"}, \"action\": " + c.action + "}");
        platform::Expected<void> outcome = mergeServerManifest();
        ASSERT_FALSE(outcome);
        if (c.domain) {
            EXPECT_EQ(outcome.error().domain, c.domain);
        }
        EXPECT_TRUE(m_cache->manifest().entryForName("a.txt"));
        EXPECT_EQ(m_cache->manifest().entries().size(), 1u);
    }

    // Only http and https are fetched, for the manifest and for what it lists.
    for (const auto& [manifestURL, baseURL] :
        { std::pair<std::string, std::string>("file:///etc/manifest.json", resourceBaseURL()),
            std::pair<std::string, std::string>(resourceBaseURL() + "manifest.json", "file:///etc/") }) {
        bool done = false;
        platform::Expected<void> outcome;
        // One address of each pair is a file URL and the other is valid, so both are checked
        // separately. The refusal arrives through the block like any other outcome, hence the
        // wait.
        m_cache->addResourcesFromManifest_withDownloadURL_didFinishBlock(
            manifestURL, baseURL, [&](const platform::Expected<void>& result) {
                outcome = result;
                done = true;
            });
        ASSERT_TRUE(runUntil([&done] { return done; }));
        EXPECT_FALSE(outcome) << manifestURL << " " << baseURL;
        EXPECT_EQ(m_cache->manifest().entries().size(), 1u);
    }
}

// Four files are fetched in one batch and three fail in different ways, so one path comes back and
// one file is in the folder.
TEST_F(Network_LResourceCache, ServerFaultsInABatchLeaveNoHalfWrittenFile)
{
    std::string large = bytesOfLength(256 * 1024, 'x');
    serve("cut.bin", large);
    serve("missing.bin", "gone");
    serve("garbage.bin", "expected bytes");
    serve("fine.bin", "fine");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    addRule("{\"match\": {\"path\": \"res/cut.bin\"}, \"action\": {\"drop\": \"mid-body\"}}");
    addRule("{\"match\": {\"path\": \"res/missing.bin\"}, \"action\": {\"status\": 404, \"body\": \"not here\"}}");
    // The transfer itself succeeds with status 200, so only the digest check can catch this one.
    // That is why its log line says verify, where the other two say fetch.
    addRule("{\"match\": {\"path\": \"res/garbage.bin\"}, \"action\": {\"status\": 200, \"body\": \"garbage\"}}");

    LResourceCache::PathTable paths = fetchAll({ "cut.bin", "missing.bin", "garbage.bin", "fine.bin" });

    EXPECT_EQ(paths.size(), 1u);
    EXPECT_EQ(fileText(paths["fine.bin"]), "fine");
    EXPECT_EQ(cacheFiles(), std::set<std::string>({ m_served["fine.bin"] }));
    bool cutLogged = false, missingLogged = false;
    for (const std::string& line : m_log->lines()) {
        cutLogged |= line.starts_with("Failed to fetch cut.bin: ");
        missingLogged |= line.starts_with("Failed to fetch missing.bin: ");
    }
    EXPECT_TRUE(cutLogged);
    EXPECT_TRUE(missingLogged);
    EXPECT_TRUE(m_log->contains("Failed to verify resource: garbage.bin"));

    // Nothing is retried by itself; the next fetch downloads again.
    EXPECT_EQ(fileText(fetch("cut.bin").value_or("")), large);
}

TEST_F(Network_LResourceCache, FailedDownloadLeavesThePreviousGoodFileInPlace)
{
    // Two names with the same bytes share one cache file.
    std::string bytes = bytesOfLength(128 * 1024, 't');
    serve("twin/a.bin", bytes);
    serve("twin/b.bin", bytes);
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    std::optional<std::string> first = fetch("twin/a.bin");
    ASSERT_TRUE(first);

    // The three ways a download can fail: cut off, refused by status, and complete but wrong. The
    // file "a.bin" depends on has the very name "b.bin" would be stored under, so new bytes may
    // replace it only after they have arrived in full and passed their check.
    for (const char* action : { "{\"drop\": \"mid-body\"}", "{\"status\": 500, \"body\": \"broken\"}",
             "{\"status\": 200, \"body\": \"garbage\"}" }) {
        SCOPED_TRACE(action);
        addRule(std::string("{\"match\": {\"path\": \"res/twin/b.bin\"}, \"action\": ") + action + "}");
        EXPECT_FALSE(fetch("twin/b.bin"));
        EXPECT_EQ(fileText(*first), bytes);
        EXPECT_EQ(fetch("twin/a.bin"), first);
    }
    EXPECT_EQ(cacheFiles(), std::set<std::string>({ m_served["twin/a.bin"] }));
}

// With test "7" and group "2", a request for "art/anim.json.gz" is served from
// "art/anim_7_2.json.gz" when the manifest lists it. "buildinfo.json" has no variant and falls
// back to the plain file. The result table keeps the names that were asked for.
TEST_F(Network_LResourceCache, SplitTestVariantIsFetchedAndFiledUnderTheRequestedName)
{
    serve("art/anim.json.gz", gzipped("[\"plain\"]"));
    serve("art/anim_7_2.json.gz", gzipped("[\"variant\"]"));
    serve("buildinfo.json", "plain only");
    writeServerManifest();
    // The connection services work on the shared cache, so it is set before they are configured.
    LResourceCache::setSharedCache(m_cache);
    LResourceConnectionServices::registerShared()->configureWithBaseURL_manifestURL_testId_testGroup(
        resourceBaseURL(), "", std::string("7"), std::string("2"));
    ASSERT_TRUE(mergeServerManifest());

    LResourceCache::PathTable paths = fetchAll({ "art/anim.json.gz", "buildinfo.json" });
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths["art/anim.json.gz"], cacheFolder() + "/" + m_served["art/anim_7_2.json.gz"] + ".gz");
    EXPECT_EQ(fileText(paths["buildinfo.json"]), "plain only");
    EXPECT_EQ(requestsFor("art/anim.json.gz"), 0u);

    // A login without a split test looks names up as asked.
    LResourceConnectionServices::shared()->configureWithBaseURL_manifestURL_testId_testGroup(
        resourceBaseURL(), "", std::nullopt, std::string("2"));
    // fileText does not inflate, so the expected value is the compressed text.
    EXPECT_EQ(fileText(fetch("art/anim.json.gz").value_or("")), gzipped("[\"plain\"]"));
    // The shared cache is global to the process; it is cleared so that later tests do not see this
    // test's cache.
    LResourceCache::setSharedCache({});
}

// The suffix goes before the first dot of the last path component, so "pets.rigAnimSet.gz" keeps
// both extensions and the dot in "folder.v2/file" is passed over.
TEST(Network_LResourceConnectionServices, SplitTestNamesKeepEveryExtension)
{
    struct Case {
        const char* name;
        const char* variant;
    };
    const Case cases[] = {
        { "art/anim_frame_data.json.gz", "art/anim_frame_data_7_2.json.gz" },
        { "buildinfo.json", "buildinfo_7_2.json" },
        { "pets.rigAnimSet.gz", "pets_7_2.rigAnimSet.gz" },
        { "noextension", "noextension_7_2" },
        { "folder.v2/file", "folder.v2/file_7_2" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LResourceConnectionServices::splitTestName(c.name, "7", "2"), c.variant) << c.name;
    }
}

TEST_F(Network_LResourceCache, FetchedDataOfACompressedResourceIsInflated)
{
    serve("strings_EN.json.gz", gzipped("{\"hello\": \"Hello\"}"));
    serve("broken.json.gz", "not gzip at all");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());

    std::map<std::string, std::optional<std::string>> data;
    // The name is captured by value, since the blocks run after the loop variable has moved on.
    for (const char* name : { "strings_EN.json.gz", "broken.json.gz", "unknown.json.gz" })
        m_cache->fetchResourceData_didFinishBlock(
            name, [&data, name](const std::optional<std::vector<uint8_t>>& bytes) {
                data[name] = bytes ? std::optional(std::string(bytes->begin(), bytes->end())) : std::nullopt;
            });
    // Read once, not kept in the system's file cache: the same bytes.
    m_cache->fetchResourceData_withOptions_didFinishBlock("strings_EN.json.gz", LResourceReadingOptions::Uncached,
        [&data](const std::optional<std::vector<uint8_t>>& bytes) {
            data["uncached"] = bytes ? std::optional(std::string(bytes->begin(), bytes->end())) : std::nullopt;
        });
    // Three names plus the "uncached" key make four. Failures are stored as empty optionals and
    // count too, so the wait ends whether or not a resource could be read.
    ASSERT_TRUE(runUntil([&] { return data.size() == 4; }));

    EXPECT_EQ(data["strings_EN.json.gz"], "{\"hello\": \"Hello\"}");
    EXPECT_EQ(data["uncached"], data["strings_EN.json.gz"]);
    platform::Expected<std::vector<uint8_t>> present
        = m_cache->dataForCachedResource_withOptions_error("strings_EN.json.gz", LResourceReadingOptions::None);
    ASSERT_TRUE(present);
    EXPECT_EQ(std::string(present->begin(), present->end()), *data["uncached"]);
    // Its digest matches the bytes served, so the download and the check pass and only the
    // inflating fails. The unknown name fails earlier, as the manifest does not list it.
    EXPECT_EQ(data["broken.json.gz"], std::nullopt);
    EXPECT_EQ(data["unknown.json.gz"], std::nullopt);
    bool logged = false;
    for (const std::string& line : m_log->lines())
        logged |= line.starts_with("Failed to fetch data from " + cacheFolder() + "/" + m_served["broken.json.gz"]);
    EXPECT_TRUE(logged);
}

TEST_F(Network_LResourceCache, SynchronousManifestDownloadMergesOnTheMainThread)
{
    serve("a.txt", "alpha");
    writeServerManifest();
    // The outer optional tells whether the call returned at all, the inner Expected how it ended,
    // so the checks below test the two separately.
    std::optional<platform::Expected<void>> merged;
    std::optional<platform::Expected<void>> refused;
    // The results are read here only once the loader says it is done.
    std::atomic<bool> loaderDone = false;
    // Runs the blocking call off the main thread, first for a manifest that does not exist and
    // then for the real one.
    std::thread loader([&] {
        refused = m_cache->addResourcesFromManifest_withDownloadURL_error(
            resourceBaseURL() + "missing.json", resourceBaseURL());
        merged = m_cache->addResourcesFromManifest_withDownloadURL_error(
            resourceBaseURL() + "manifest.json", resourceBaseURL());
        loaderDone = true;
    });
    // The merge waits for the main run loop, which turns here.
    platform::RunLoop& loop = platform::RunLoop::main();
    // Turns the loop in short steps until the loader is done or 30 seconds have passed. Joining
    // straight away would deadlock, because the loader waits for a merge that only this thread's
    // loop can run.
    for (double end = loop.now() + 30; !loaderDone && loop.now() < end;)
        loop.runOnce(0.01);
    loader.join();

    ASSERT_TRUE(refused && merged);
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error().domain, "LNetworkErrorDomain");
    EXPECT_TRUE(*merged);
    EXPECT_TRUE(m_cache->manifest().entryForName("a.txt"));
}

// As every operation of the cache, the synchronous download is called on the main thread,
// which it blocks until the answer is in.
TEST_F(Network_LResourceCache, SynchronousManifestDownloadBlocksTheMainThreadThatCallsIt)
{
    serve("a.txt", "alpha");
    writeServerManifest();
    // Nothing here turns the loop, so both the outcome and the merge have to be complete when the
    // call returns; the manifest is read directly afterwards.
    platform::Expected<void> refused = m_cache->addResourcesFromManifest_withDownloadURL_error(
        resourceBaseURL() + "missing.json", resourceBaseURL());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().domain, "LNetworkErrorDomain");
    EXPECT_FALSE(m_cache->manifest().entryForName("a.txt"));
    EXPECT_TRUE(m_cache->addResourcesFromManifest_withDownloadURL_error(
        resourceBaseURL() + "manifest.json", resourceBaseURL()));
    EXPECT_TRUE(m_cache->manifest().entryForName("a.txt"));
}

TEST_F(Network_LResourceCache, URLRequestsAreAnsweredFromPresentResources)
{
    serve("web/help.html", "<p>help</p>");
    serve("web/later.css", "p {}");
    writeServerManifest();
    ASSERT_TRUE(mergeServerManifest());
    ASSERT_TRUE(fetch("web/help.html"));

    LResourceURLCache urls(m_cache);
    std::optional<LCachedURLResponse> help = urls.cachedResponseForRequest("http://game.local/web/help.html?v=2");
    ASSERT_TRUE(help);
    EXPECT_EQ(std::string(help->data.begin(), help->data.end()), "<p>help</p>");
    EXPECT_EQ(help->MIMEType, "text/html");
    // "<p>help</p>" is 3 + 4 + 4 = 11 bytes.
    EXPECT_EQ(help->expectedContentLength, 11u);
    EXPECT_EQ(help->URL, "http://game.local/web/help.html?v=2");
    // Listed but not fetched yet: not present, and the URL cache does not download.
    EXPECT_FALSE(urls.cachedResponseForRequest("http://game.local/web/later.css"));
    EXPECT_EQ(requestsFor("web/later.css"), 0u);

    // The type follows from the extension of the last path component. An extension without an
    // entry gives no type, and neither does "f.d/noextension", whose only dot is in the folder
    // name.
    const std::pair<const char*, std::optional<std::string>> types[] = {
        { "a/b.js", "application/javascript" },
        { "b.png", "image/png" },
        { "c.css", "text/css" },
        { "d.html", "text/html" },
        { "e.json", std::nullopt },
        { "f.d/noextension", std::nullopt },
    };
    for (const auto& [path, type] : types) {
        EXPECT_EQ(LResourceURLCache::mimeTypeForPath(path), type) << path;
    }
}

// The audio system reaches the cache through a registered service, so this checks that its lookups
// and fetches end up in the shared cache and give the same paths.
TEST_F(Network_LResourceCache, TheAudioSystemFindsItsSoundsInTheSharedCache)
{
    const std::string sound = fileText(std::string(QV_CONTENT_DIR) + "/audio/button_click.caf");
    ASSERT_FALSE(sound.empty());
    serve("audio/button_click.caf", sound);
    writeServerManifest();
    LResourceCache::setSharedCache(m_cache);
    ASSERT_TRUE(mergeServerManifest());
    LAudioResourceCacheServices::registerShared();
    Ref<LAudioResourceServices> sounds = platform::Services::get<LAudioResourceServices>();
    EXPECT_FALSE(sounds->pathForCachedResource("audio/button_click.caf")) << "not fetched yet";

    std::optional<std::string> fetched;
    bool done = false;
    sounds->fetchResource_didFinishBlock("audio/button_click.caf", [&](const std::optional<std::string>& path) {
        fetched = path;
        done = true;
    });
    ASSERT_TRUE(runUntil([&done] { return done; }));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fileText(*fetched), sound);
    EXPECT_EQ(sounds->pathForCachedResource("audio/button_click.caf"), fetched);

    std::map<std::string, std::string> paths;
    // Reset before the second fetch; left true, it would end the next wait at once, before the
    // batch had answered.
    done = false;
    sounds->fetchResources_didFinishBlock(
        { "audio/button_click.caf", "audio/none.caf" }, [&](const std::map<std::string, std::string>& result) {
            paths = result;
            done = true;
        });
    ASSERT_TRUE(runUntil([&done] { return done; }));
    EXPECT_EQ(paths, (std::map<std::string, std::string> { { "audio/button_click.caf", *fetched } }));
    LResourceCache::setSharedCache({});
}
