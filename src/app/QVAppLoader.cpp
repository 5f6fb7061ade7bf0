/*
 * Runs the game's start-up as a chain of steps and times them. loadApp() passes the guard, routes
 * download progress to the delegate and starts the base machine; as the machine moves on, each
 * step's enterState() and exitState() open and close a timing event on the loader. The events
 * gather in one batch, which finishing, cancelling or failing writes out and empties. The guard
 * compares against the app delegate's current loader, so a loader must be installed there before
 * loadApp() or loadStatus() is called.
 */
#include "app/QVAppLoader.h"

#include "app/QVAppDelegate.h"
#include "app/QVAppLoaderStates.h"
#include "base/core/LLogMacro.h"
#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkRequest.h"
#include "base/network/LServerLog.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/events/QVLoadStepServices.h"
#include "game/model/saved/QVUserDefaults.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"

#include <map>

namespace {

// The path of a URL: what follows the host, without query or fragment.
std::string pathOfURL(std::string_view url)
{
    size_t start = 0;
    if (size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        size_t slash = url.find('/', scheme + 3);
        if (slash == std::string_view::npos)
            return "/";
        start = slash;
    }
    size_t end = url.find_first_of("?#", start);
    return std::string(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

constexpr const char* kSavedGameRequestPath = "data/get";

} // namespace

// QVAppLoader

Ref<QVAppLoader> QVAppLoader::create()
{
    Ref<QVAppLoader> loader = makeRef<QVAppLoader>();
    loader->init();
    return loader;
}

QVAppLoader::~QVAppLoader()
{
    // The call is qualified because a destructor runs this class's version anyway: the part of a
    // derived class is already gone. It also takes the progress block off the shared cache.
    if (isLoading())
        QVAppLoader::cancelAppLoad();
}

void QVAppLoader::init()
{
    LAppLoader::init();
    m_diagnostics.clear();
    // Room for the thirteen steps and an error entry without growing.
    m_diagnostics.reserve(16);
    m_currentDiagnostic = nullptr;
}

std::vector<LAppLoaderStateClass> QVAppLoader::getStateClasses() const
{
    // The list gives the order of the steps. Each name also has a text in statusForClassName(), so
    // a step added here needs an entry there, or its status is empty and an error is logged.
    return {
        LAppLoaderStateClass::of<QVAppLoaderStateLogin>("QVAppLoaderStateLogin"),
        LAppLoaderStateClass::of<QVAppLoaderStateManifest>("QVAppLoaderStateManifest"),
        LAppLoaderStateClass::of<QVAppLoaderStateBuildInfo>("QVAppLoaderStateBuildInfo"),
        LAppLoaderStateClass::of<QVAppLoaderStateStrings>("QVAppLoaderStateStrings"),
        LAppLoaderStateClass::of<QVAppLoaderStateDefinitions>("QVAppLoaderStateDefinitions"),
        LAppLoaderStateClass::of<QVAppLoaderStateRigModels>("QVAppLoaderStateRigModels"),
        LAppLoaderStateClass::of<QVAppLoaderStateStoreData>("QVAppLoaderStateStoreData"),
        LAppLoaderStateClass::of<QVAppLoaderStateAnimations>("QVAppLoaderStateAnimations"),
        LAppLoaderStateClass::of<QVAppLoaderStateUIAssets>("QVAppLoaderStateUIAssets"),
        LAppLoaderStateClass::of<QVAppLoaderStateTextures>("QVAppLoaderStateTextures"),
        LAppLoaderStateClass::of<QVAppLoaderStateAudio>("QVAppLoaderStateAudio"),
        LAppLoaderStateClass::of<QVAppLoaderStateGameModel>("QVAppLoaderStateGameModel"),
        LAppLoaderStateClass::of<QVAppLoaderStateFinalize>("QVAppLoaderStateFinalize"),
    };
}

Ref<LAppLoaderStateError> QVAppLoader::createErrorStateWithError(const platform::Error& error)
{
    Ref<QVAppLoaderStateError> state = makeRef<QVAppLoaderStateError>();
    state->initWithAppLoader(*this);
    state->setError(error);
    return state;
}

bool QVAppLoader::isValidAppLoader() const
{
    // Tested before the checks that throw, so a late call on a cancelled loader that has already
    // been replaced returns false instead of raising.
    if (progress() == Cancelled)
        return false;
    if (QVAppDelegate::theAppDelegate()->currentAppLoader().get() != this)
        throw platform::NamedException(
            kInvalidAppLoaderException, "Invalid app loader that is not the current app loader attempting to execute.");
    if (!platform::isMainThread())
        throw platform::NamedException(
            kInvalidAppLoaderException, "Invalid app loader that is attempting to execute on a non-main thread.");
    return true;
}

void QVAppLoader::loadApp()
{
    if (!isValidAppLoader())
        return;
    m_startLoadTimestamp = QVUserDefaults::deviceAbsoluteTime();
    // The resource cache is shared and can outlive this loader, so the block holds it weakly. The
    // delegate is read at each report, which means that clearing it stops the reports at once.
    Weak<QVAppLoader> weakSelf { *this };
    LResourceCache::sharedCache()->setProgressBlock(
        [weakSelf](const std::string& name, uint32_t received, uint32_t total) {
            LLOG_DEBUG(
                LogGroup::Load, "Downloading %@: %lu / %lu bytes", name, (unsigned long)received, (unsigned long)total);
            Ref<QVAppLoader> loader = weakSelf.lock();
            if (loader && loader->m_delegate)
                loader->m_delegate->appLoader_loadingFile_receivedBytes_totalBytes(*loader, name, received, total);
        });
    executeAppLoad();
}

void QVAppLoader::cancelAppLoad()
{
    LAppLoader::cancelAppLoad();
    // The cache is shared by all loaders, so cancel an old loader before a new one calls
    // loadApp(); the other way round, this would remove the new loader's block.
    LResourceCache::sharedCache()->setProgressBlock({});
    sendLoadDiagnostics(false);
}

std::optional<std::string> QVAppLoader::loadStatus() const
{
    if (!isValidAppLoader())
        return std::nullopt;
    // The error step does not derive from QVAppLoaderState, hence the second cast. With no current
    // state both casts give null and the status is an empty string, as distinct from the nullopt
    // of a cancelled loader.
    LAppLoaderState* state = currentState();
    if (auto* step = dynamic_cast<QVAppLoaderState*>(state))
        return step->status();
    if (auto* errorStep = dynamic_cast<QVAppLoaderStateError*>(state))
        return errorStep->status();
    return std::string();
}

bool QVAppLoader::shouldIgnoreFault_fromRequest(const LNetworkFault& fault, const LNetworkRequest& request) const
{
    (void)fault;
    if (!isValidAppLoader())
        return false;
    // Matches anywhere in the path, so "/v1/data/get" counts too, while "/other?next=data/get"
    // does not, because the query has been cut off.
    return pathOfURL(request.http().url()).find(kSavedGameRequestPath) != std::string::npos;
}

bool QVAppLoader::shouldIgnoreNetworkError(const platform::Error& error) const
{
    if (!isValidAppLoader())
        return false;
    const platform::Value& url = error.userInfo["NSURL"];
    // An error that carries no URL text cannot be tied to the saved game request, so it is not
    // ignored.
    if (!url.isString())
        return false;
    return pathOfURL(url.stringValue()).find(kSavedGameRequestPath) != std::string::npos;
}

void QVAppLoader::initLocationManagers()
{
    platform::Services::get<QVLoadStepServices>()->initLocationManagers();
    QVUserDefaults::setLocationServicesEnabled(true);
}

void QVAppLoader::willStartStep(LAppLoaderState& state)
{
    LAppLoader::willStartStep(state);
    if (m_delegate)
        m_delegate->appLoaderDidChangeState(*this);
}

void QVAppLoader::didFinishLoading()
{
    // The delegate may let go of the loader inside its callback; this reference keeps it alive
    // until the method returns.
    Ref<QVAppLoader> protect { *this };
    LAppLoader::didFinishLoading();
    double seconds = QVUserDefaults::deviceAbsoluteTime() - m_startLoadTimestamp;
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "Time", "Load", {}, platform::stringWithFormat("%g", seconds));
    // Sent before the delegate hears of the end, while the loader is still sure to be in use. Not
    // forced, so only a slow step brings the batch to the server log.
    sendLoadDiagnostics(false);
    if (m_delegate)
        m_delegate->appLoaderDidFinish(*this);
}

void QVAppLoader::appLoaderState_didEncounterError(LAppLoaderState& state, const platform::Error& error)
{
    Ref<QVAppLoader> protect { *this };
    LAppLoader::appLoaderState_didEncounterError(state, error);
    // The error entry has to join the batch before the forced send, which empties it.
    errorDiagnosticEvent(platform::stringWithFormat("%@", error));
    sendLoadDiagnostics(true);
}

// Diagnostics

void QVAppLoader::startNewDiagnosticEvent(const std::string& desc)
{
    Ref<QVAppLoadDiagnostic> diagnostic = makeRef<QVAppLoadDiagnostic>(desc);
    diagnostic->setLoadStartTimestamp(QVUserDefaults::deviceAbsoluteTime());
    // The batch and m_currentDiagnostic share one object, so the completion time set later shows
    // up in the batch as well.
    m_diagnostics.push_back(diagnostic);
    m_currentDiagnostic = diagnostic;
}

void QVAppLoader::completeCurrentDiagnosticEvent()
{
    // There is no current event after an error or a send, so a step that exits then changes
    // nothing.
    if (!m_currentDiagnostic)
        return;
    m_currentDiagnostic->setLoadCompleteTimestamp(QVUserDefaults::deviceAbsoluteTime());
    m_currentDiagnostic = nullptr;
}

void QVAppLoader::errorDiagnosticEvent(const std::string& desc)
{
    // The interrupted step stays in the batch without a completion time. The error entry starts
    // and ends at the same moment, so it reports a duration of 0.
    m_currentDiagnostic = nullptr;
    Ref<QVAppLoadDiagnostic> diagnostic = makeRef<QVAppLoadDiagnostic>(desc);
    double now = QVUserDefaults::deviceAbsoluteTime();
    diagnostic->setLoadStartTimestamp(now);
    diagnostic->setLoadCompleteTimestamp(now);
    m_diagnostics.push_back(diagnostic);
}

double QVAppLoader::diagnosticsThreshold()
{
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    // A load that fails before the definitions are in has no gameplay definition to ask and uses
    // the default.
    if (gameplay.hasValidGameDefinition())
        return double(gameplay->loadTimeDiagThreshold());
    return kDefaultDiagnosticsThresholdSeconds;
}

std::string QVAppLoader::diagnosticsText(
    const std::vector<Ref<QVAppLoadDiagnostic>>& batch, double threshold, bool& slow)
{
    std::string text;
    slow = false;
    for (const Ref<QVAppLoadDiagnostic>& diagnostic : batch) {
        double duration = diagnostic->loadCompleteTimestamp() - diagnostic->loadStartTimestamp();
        // A step that never completed still has 0 as its end: started at 1200, it would come to
        // -1200. It is shown as 0 instead.
        if (duration <= 0)
            duration = 0;
        if (duration >= threshold)
            slow = true;
        // Three significant digits: a step from 10 to 12.3456 seconds prints as 2.35. The
        // threshold test above uses the unrounded value, and a step of exactly the threshold
        // counts as slow.
        text += platform::stringWithFormat("%@:%.3g\n", diagnostic->desc(), duration);
    }
    return text;
}

void QVAppLoader::sendLoadDiagnostics(bool force)
{
    // Since each send empties the batch, a cancel after a finished or failed load does not report
    // the same steps twice.
    if (m_diagnostics.empty())
        return;
    bool slow = false;
    std::string text = diagnosticsText(m_diagnostics, diagnosticsThreshold(), slow);
    // A load that went well is reported by whoever shows it (the loading screen, the
    // load-only report); its timings are a debug line. A slow or failed one says so.
    if (slow || force) {
        LLOG_INFO(LogGroup::Load, "Load diagnostics:\n%@", text);
        LServerLogPost(text);
    } else {
        LLOG_DEBUG(LogGroup::Load, "Load diagnostics:\n%@", text);
    }
    // Let go together with the batch; otherwise a later exitState() would time an event that is no
    // longer listed.
    m_currentDiagnostic = nullptr;
    m_diagnostics.clear();
}

// QVAppLoaderState

Ref<QVAppLoader> QVAppLoaderState::qvAppLoader() const
{
    Ref<LAppLoader> loader = appLoader();
    return Ref<QVAppLoader>(dynamic_cast<QVAppLoader*>(loader.get()));
}

std::string QVAppLoaderState::statusForClassName(const std::string& className)
{
    static const std::map<std::string, std::string, std::less<>> texts = {
        { "QVAppLoaderStateLogin", "Freeing the birds ..." },
        { "QVAppLoaderStateManifest", "Emptying litter box ..." },
        { "QVAppLoaderStateBuildInfo", "Marking territory ..." },
        { "QVAppLoaderStateStrings", "Chasing tails ..." },
        { "QVAppLoaderStateDefinitions", "Spreading wings ..." },
        { "QVAppLoaderStateRigModels", "Gathering nuts ..." },
        { "QVAppLoaderStateStoreData", "Begging for treats ..." },
        { "QVAppLoaderStateAnimations", "Getting mud bath ..." },
        { "QVAppLoaderStateUIAssets", "Manicuring paws ..." },
        { "QVAppLoaderStateTextures", "Fluffing tails ..." },
        { "QVAppLoaderStateAudio", "Singing songs ..." },
        { "QVAppLoaderStateGameModel", "Herding cats ..." },
        { "QVAppLoaderStateFinalize", "Done!" },
    };
    auto found = texts.find(className);
    if (found == texts.end()) {
        LLOG_ERROR(LogGroup::Load, "Unable to find status string for class %@!", className);
        return {};
    }
    return found->second;
}

std::string QVAppLoaderState::status() const
{
    return statusForClassName(className());
}

void QVAppLoaderState::enterState()
{
    // The event opens after the base entry and closes after the base exit, so the time covers the
    // step's base exit work but not its base entry work.
    LAppLoaderState::enterState();
    if (Ref<QVAppLoader> loader = qvAppLoader())
        loader->startNewDiagnosticEvent(className());
}

void QVAppLoaderState::exitState()
{
    LAppLoaderState::exitState();
    if (Ref<QVAppLoader> loader = qvAppLoader())
        loader->completeCurrentDiagnosticEvent();
}

// QVAppLoaderStateError

void QVAppLoaderStateError::executeState()
{
    LAppLoaderStateError::executeState();
    // Holding the reference keeps the loader alive through the delegate's callback, even if the
    // delegate drops it there. A loader of another type, or one without a delegate, is passed
    // over.
    Ref<LAppLoader> loader = appLoader();
    auto* gameLoader = dynamic_cast<QVAppLoader*>(loader.get());
    if (gameLoader && gameLoader->delegate())
        gameLoader->delegate()->appLoaderDidEncounterError_error(*gameLoader, error());
}
