/*
 * Runs one start-up load to its end, an error or a time limit, and turns what happened into a
 * Report. connect prepares the process-wide network manager and cache, so it comes before run.
 * During run the loader calls a LoadRecorder from the main run loop, and the recorder writes into
 * the Report that the loop's end condition reads. After the loop, run adds the totals and the
 * saved game, and print only formats the result.
 */
#include "app/LoadOnlyRun.h"

#include "app/QVAppDelegate.h"
#include "app/QVAppLoader.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/resources/LAudioResourceCacheServices.h"
#include "base/network/resources/LResourceCache.h"
#include "base/network/resources/LResourceConnectionServices.h"
#include "base/network/resources/UIImageAssetServices.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Bundle.h"
#include "view/world/textures/LTResourcePath.h"

#include <filesystem>

namespace {

// Records what the loader tells its delegate.
class LoadRecorder final : public QVAppLoaderDelegate {
public:
    // Keeps a reference, so the report must outlive the recorder; run declares the report first
    // for that.
    explicit LoadRecorder(LoadOnlyRun::Report& report)
        : m_report(report)
        , m_lastChange(platform::Clock::shared().now())
    {
    }

    void appLoaderDidChangeState(QVAppLoader& loader) override
    {
        // The previous step gets its duration before the new one is appended, since closeStep
        // always writes to the last entry.
        closeStep();
        m_report.steps.push_back({ loader.loadStatus().value_or(""), loader.loadProgress(), 0 });
    }
    void appLoaderDidFinish(QVAppLoader& loader) override
    {
        closeStep();
        m_report.finished = true;
        m_report.endProgress = loader.loadProgress();
    }
    void appLoaderDidEncounterError_error(QVAppLoader& loader, const platform::Error& error) override
    {
        closeStep();
        m_report.error = error;
        m_report.endProgress = loader.loadProgress();
    }
    void appLoader_loadingFile_receivedBytes_totalBytes(
        QVAppLoader&, const std::string& name, uint32_t received, uint32_t) override
    {
        // Overwrites instead of adding: reports of 100 and then 250 bytes for one name leave 250.
        m_report.downloads[name] = received;
    }

private:
    // Gives the last step the time since the previous change: changes at 10.0 and 12.5 s make it
    // 2.5 s. Before the first step there is no entry to fill, and only the mark moves.
    void closeStep()
    {
        double now = platform::Clock::shared().now();
        if (!m_report.steps.empty())
            m_report.steps.back().seconds = now - m_lastChange;
        m_lastChange = now;
    }

    LoadOnlyRun::Report& m_report;
    double m_lastChange;
};

} // namespace

void LoadOnlyRun::connect(const std::string& baseURL)
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", baseURL));
    // Selects the server by the name it was just added under, so the two calls keep this order.
    manager.useServer("Production");
    manager.setDelegate(QVNetworkRequests::instance().get());
    // What the launch registers before the first login: the login answer's resource
    // URLs for the cache, sounds and textures from the cache.
    LResourceConnectionServices::registerShared();
    LAudioResourceCacheServices::registerShared();
    UIImageAssetServices::registerShared();
    LTResourceCacheTextureServices::registerShared();
    std::string bundle = platform::Paths::join(platform::Bundle::bundlePath(), "Resources.bundle");
    if (std::filesystem::exists(platform::Paths::join(bundle, "manifest.json")))
        LResourceCache::sharedCache()->addResourcesFromBundle(bundle);
}

LoadOnlyRun::Report LoadOnlyRun::run(double limitSeconds)
{
    Report report;
    LoadRecorder recorder(report);
    Ref<QVAppLoader> loader = QVAppLoader::create();
    Ref<QVAppDelegate> delegate = QVAppDelegate::theAppDelegate();
    // The source below captures a weak reference, so the app delegate does not keep the loader
    // alive through it.
    Weak<QVAppLoader> current { loader };
    delegate->setAppLoaderSource([current] { return current.lock(); });
    // The recorder and the loader source are in place before loadApp, so that callbacks made
    // during that call are recorded too.
    loader->setDelegate(&recorder);
    platform::RunLoop& loop = platform::RunLoop::main();
    double start = platform::Clock::shared().now();
    loader->loadApp();
    // The deadline is counted on the loop's own clock, while the reported seconds come from
    // platform::Clock. An error ends the wait just as finishing does.
    bool ended = loop.runUntil([&report] { return report.finished || report.error; }, loop.now() + limitSeconds);
    report.timedOut = !ended;
    report.seconds = platform::Clock::shared().now() - start;
    // Reached with a load still running, for instance after the time limit, this cancels it.
    if (loader->isLoading())
        loader->cancelAppLoad();
    // The recorder lives on this stack frame, so the loader must let go of its pointer before run
    // returns.
    loader->setDelegate(nullptr);
    delegate->setAppLoaderSource({});
    // Summed once at the end from the last count of each resource, in 64 bits although each count
    // has 32.
    for (const auto& [name, bytes] : report.downloads)
        report.bytesDownloaded += bytes;
    // The text stays empty when there is no local saved game or the loader reports no choice, and
    // print then leaves the line out.
    if (Ref<QVSaveGame> game = QVSaveGame::localSaveGame(); game && !loader->saveGameChoice().empty())
        report.saveGame = platform::stringWithFormat("%@, player %lld, revision %lld", loader->saveGameChoice(),
            (long long)game->playerId(), (long long)game->storageRevision());
    return report;
}

void LoadOnlyRun::print(const Report& report, std::FILE* out)
{
    for (size_t i = 0; i < report.steps.size(); ++i) {
        const Step& step = report.steps[i];
        // Progress is a fraction, so 0.25 prints as 25.0%.
        std::fprintf(out, "step %2zu  %-26s progress %5.1f%%  %8.3f s\n", i, step.status.c_str(),
            double(step.progress) * 100, step.seconds);
    }
    // Where the loading bar ends: full once every step has run.
    if (report.finished || report.error)
        std::fprintf(out, "end      %-26s progress %5.1f%%\n", report.finished ? "loaded" : "failed",
            double(report.endProgress) * 100);
    std::fprintf(out, "downloaded: %llu bytes in %zu files\n", (unsigned long long)report.bytesDownloaded,
        report.downloads.size());
    if (!report.saveGame.empty())
        std::fprintf(out, "saved game: %s\n", report.saveGame.c_str());
    // Exactly one outcome line is printed. The last case shows the time that really passed,
    // rounded to whole seconds: 120.3 prints as 120.
    if (report.finished)
        std::fprintf(out, "loaded in %.3f s\n", report.seconds);
    else if (report.error)
        std::fprintf(out, "load failed after %.3f s: %s\n", report.seconds, report.error->description().c_str());
    else
        std::fprintf(out, "load did not end within %.0f s\n", report.seconds);
}
