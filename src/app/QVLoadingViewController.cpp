/*
 * Runs the load and handles session errors from one screen. Its appearance starts a loader, whose
 * callbacks move the bar and the label and at the end push the town. Faults and connection errors
 * are turned into an answer by the rules and carried out by one handler, which may reset the data,
 * pop back here and show an alert; a tap on the login alert calls login(), which loads again.
 * Between the two, m_disableLoad keeps an appearance from loading and m_reloading holds back
 * further errors.
 */
#include "app/QVLoadingViewController.h"

#include "app/QVAppDelegate.h"
#include "app/QVRootViewController.h"
#include "app/QVSessionFaultRules.h"
#include "app/QVTownScreenServices.h"
#include "base/core/LAudioSystem.h"
#include "base/core/LLogMacro.h"
#include "base/core/LProfiler.h"
#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkRequest.h"
#include "base/network/LUserConnection.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "base/network/resources/LResourceManifest.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVUserDefaults.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Images.h"
#include "platform/ui/Screen.h"
#include "view/uilib/LStackViewController.h"

namespace {

constexpr const char* kLoadingImagePathKey = "loadingImagePath";
constexpr QVUISound kLoadingFinishedSound = 1;

std::string localized(const std::string& key, const std::string& fallback)
{
    return LStringTable::sharedStrings()->stringForKey_withDefault(key, fallback);
}

// The progress bar's look: a menu content frame whose fill is one flat green, no ticks.
void setupLoadingProgressFrame(LProgressFrame& bar)
{
    bar.borderWidth = 1;
    bar.borderColor = platform::blackColor();
    bar.setCornerRadius(10);
    // The 255.0f keeps the division in floating point; 237 / 255 in integers would be 0.
    bar.setFrameBackgroundColor(platform::colorWithRed_green_blue_alpha(237 / 255.0f, 237 / 255.0f, 237 / 255.0f, 1));
    bar.setupAsType(0);
    bar.isShadowed = false;
    platform::Color fill = platform::colorWithRed_green_blue_alpha(1 / 255.0f, 200 / 255.0f, 67 / 255.0f, 1);
    bar.progressTopColor = fill;
    bar.progressBottomColor = fill;
    bar.setProgress(0);
    if (bar.topFrame())
        bar.topFrame()->tickSubdivision = 0;
}

} // namespace

// The outlets are registered under string names, which have to match those in the layout. An
// outlet may stay null, so the code below tests it before use.
QV_DEFINE_CLASS(QVLoadingViewController, LViewController, builder)
{
    using C = QVLoadingViewController;
    builder.property("backgroundImageView", &C::backgroundImageView, &C::setBackgroundImageView);
    builder.property("logoImageView", &C::logoImageView, &C::setLogoImageView);
    builder.property("loadingStatusLabel", &C::loadingStatusLabel, &C::setLoadingStatusLabel);
    builder.property("progressFrame", &C::progressFrame, &C::setProgressFrame);
}

QVLoadingViewController::QVLoadingViewController()
    : LViewController(kLayoutName)
{
    // The layout names them before anything else asked for them.
    platform::registerClasses<QVFontLabel, LProgressFrame, LProgressTopFrame>();
}

QVLoadingViewController::~QVLoadingViewController()
{
    // Another reference may keep the loader alive past this screen, so it is left with no delegate
    // to call.
    if (m_appLoader)
        m_appLoader->setDelegate(nullptr);
}

// Screen

void QVLoadingViewController::viewDidLoad()
{
    LViewController::viewDidLoad();
    // Comes before the record is read below, so that a path whose file has gone is first looked up
    // anew in the resource cache.
    if (shouldReloadLoadingDefaults())
        setupLoadingInfoDefaults();

    Ref<platform::Image> background;
    platform::Value record = loadingImages();
    // If the record still has no path, or the file cannot be read as an image, the background
    // stays null and the view is given no image.
    if (record[kLoadingImagePathKey].isString()) {
        if (auto image = platform::Images::imageWithContentsOfFile(record[kLoadingImagePathKey].stringValue()))
            background = *image;
    }
    Ref<platform::Image> logo = platform::Images::imageNamed("LoadingScreen_LogoName.png");
    if (m_progressFrame)
        setupLoadingProgressFrame(*m_progressFrame);
    if (m_loadingStatusLabel)
        m_loadingStatusLabel->setTextColor(platform::colorWithWhite_alpha(1, 1));
    // A saved game can be read only once its classes are known.
    QVSaveGameClasses::registerAll();
    if (m_backgroundImageView)
        m_backgroundImageView->setImage(background);
    if (m_logoImageView)
        m_logoImageView->setImage(logo);
}

void QVLoadingViewController::viewDidAppear(bool animated)
{
    LViewController::viewDidAppear(animated);
    // Runs on each appearance, including a return from the town, so code that pops back here
    // without wanting a load has to set the flag first.
    if (!m_disableLoad)
        loadApplication();
}

// Loading

void QVLoadingViewController::dropLoader()
{
    if (!m_appLoader)
        return;
    // The member is emptied before the cancel. A callback made while cancelling then fails the
    // current-loader check and leaves the screen alone.
    Ref<QVAppLoader> loader = std::move(m_appLoader);
    loader->cancelAppLoad();
    loader->setDelegate(nullptr);
}

void QVLoadingViewController::loadApplication()
{
    // The earlier loader is cancelled and detached first, so two loads never report to this screen
    // at once.
    dropLoader();
    m_appLoader = QVAppLoader::create();
    m_appLoader->setDelegate(this);
    // Keeps the loader alive until loadApp() returns, even if a callback within it drops
    // m_appLoader.
    Ref<QVAppLoader> loader = m_appLoader;
    loader->loadApp();
}

bool QVLoadingViewController::isApplicationLoaded() const
{
    return m_appLoader && m_appLoader->isLoaded();
}

LStackViewController* QVLoadingViewController::navigationStack() const
{
    return dynamic_cast<LStackViewController*>(stackController());
}

bool QVLoadingViewController::isTopOfStack() const
{
    // No stack counts as being on top: there is nothing to pop, so login() has to load directly.
    LStackViewController* stack = navigationStack();
    return !stack || stack->isControllerTopOfStack(this);
}

void QVLoadingViewController::login()
{
    // Both flags are cleared before anything else. With m_disableLoad still set, the appearance
    // after the pop would not load, and with m_reloading set, errors of the new load would be
    // ignored.
    m_reloading = false;
    m_disableLoad = false;
    resetLoadingVC();
    // A screen already on top will not appear again, so the load is started here.
    if (isTopOfStack()) {
        loadApplication();
        return;
    }
    // Popping back makes this screen appear, which starts loading.
    QVAppDelegate::theAppDelegate()->resetTutorialOverlay();
    if (LStackViewController* stack = navigationStack())
        stack->popToViewControllerAnimated_animated(*this, false);
}

// Leaves the screen with no loader, a reset connection and no alert. It starts nothing itself, so
// login() can follow it with a load and cancelLoad() can use it as it is.
void QVLoadingViewController::resetLoadingVC()
{
    dropLoader();
    QVUserConnection::instance()->reset();
    dismissErrorAlertView();
}

void QVLoadingViewController::popToLoadingVC()
{
    LStackViewController* stack = navigationStack();
    if (!stack || stack->isControllerTopOfStack(this))
        return;
    // Returns here without loading: the flag is set while the pop makes this screen appear. The
    // old value is put back, not just false, because a waiting reload alert may have set it
    // already.
    bool disabled = m_disableLoad;
    m_disableLoad = true;
    stack->popToViewControllerAnimated_animated(*this, false);
    m_disableLoad = disabled;
}

void QVLoadingViewController::progressToGame()
{
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    if (!audio->isBackgroundMusicPlaying())
        audio->playBackgroundMusic();
    // The service creates the screen and keeps hold of it, so the later call for the pets reaches
    // the same town that is pushed here.
    Ref<QVTownScreenServices> town = platform::Services::get<QVTownScreenServices>();
    Ref<LViewController> townScreen = town->makeTownScreen();
    if (platform::View* view = townScreen->view())
        view->setBackgroundColor(platform::colorWithRed_green_blue_alpha(1, 1, 0, 1));
    if (LStackViewController* stack = navigationStack())
        stack->pushViewController_animated(*townScreen, true);
    platform::DeviceQueue::shared()->record("loadingScreen", "townScreen",
        platform::Value::dictionary({ { "class", platform::classOf(*townScreen).name() } }));
    // Comes after the view was asked for and pushed, because the town service skips this call
    // while the town has no world view controller.
    town->addPetModelsToGrid();
    LProfiler::theProfiler().flushAndPrintTimes();
}

void QVLoadingViewController::updateProgressFrame(float progress)
{
    if (!m_progressFrame)
        return;
    m_progressFrame->setProgress(progress);
    m_progressFrame->setNeedsDisplay();
}

void QVLoadingViewController::updateStatusLabel(const std::string& text)
{
    if (m_loadingStatusLabel)
        m_loadingStatusLabel->setText(text);
}

// The loader's calls

void QVLoadingViewController::appLoaderDidChangeState(QVAppLoader& loader)
{
    // A loader that has been dropped or replaced must not overwrite what the current one shows.
    if (&loader != m_appLoader.get())
        return;
    std::string status = loader.loadStatus().value_or("");
    updateStatusLabel(status);
    // The last step says "Done!": its bar is full. At its share of the steps (12 of 13) the
    // screen rested on "Done!" at 92% while the town was made.
    const bool lastStep = loader.isLoading() && size_t(loader.stepIndex()) + 1 == loader.stateClasses().size();
    // With 13 steps the last has index 12, as 12 + 1 equals 13, and shows 1.0; the other steps
    // show the loader's own fraction.
    const float progress = lastStep ? 1.0f : loader.loadProgress();
    updateProgressFrame(progress);
    platform::DeviceQueue::shared()->record("loadingScreen", "state",
        platform::Value::dictionary({ { "status", status }, { "progress", double(progress) } }));
}

void QVLoadingViewController::appLoaderDidFinish(QVAppLoader& loader)
{
    if (&loader != m_appLoader.get())
        return;
    // Keeps this screen alive to the end of the method, whatever the calls below release.
    Ref<QVLoadingViewController> protect { *this };
    // The bar last showed the final step starting; it ends full.
    updateProgressFrame(loader.loadProgress());
    if (QVUserDefaults::locationServicesEnabled())
        QVAppLoader::initLocationManagers();
    // Refreshes the image for a later start; the one on screen now is not changed.
    updateLoadingImageDefaults();
    LAudioSystem::sharedSystem()->playUISound(kLoadingFinishedSound);
    platform::Value loaded = platform::Value::dictionary();
    // A missing game, player, town or stable just leaves its entry out of the record.
    if (Ref<QVSaveGame> game = QVSaveGame::localSaveGame()) {
        if (Ref<QVPlayerModel> player = game->player())
            loaded.set("level", int64_t(player->level()));
        if (Ref<QVTownModel> town = game->town())
            loaded.set("buildings", int64_t(town->buildings().size()));
        if (Ref<QVPetStableModel> stable = game->stable())
            loaded.set("pets", int64_t(stable->pets().size()));
    }
    platform::DeviceQueue::shared()->record("loadingScreen", "loaded", loaded);
    progressToGame();
    // The save is sent last, once the town has been made and pushed, so changes made to it on the
    // way are included.
    if (Ref<QVSaveGame> game = QVSaveGame::localSaveGame())
        game->persistToServer();
}

void QVLoadingViewController::appLoaderDidEncounterError_error(QVAppLoader& loader, const platform::Error& error)
{
    if (&loader != m_appLoader.get())
        return;
    LLOG_ERROR(LogGroup::Loading, "Loading failed: %@", error.description());
    // A server fault behind the failure (maintenance, an upgrade) reaches the screen in the
    // next pass of the main loop; it goes first, so the player reads the server's reason
    // rather than the generic one, which the reloading flag then holds back.
    Weak<QVLoadingViewController> weakSelf { this };
    // Held weakly and compared again later: before the next pass a login may have replaced the
    // loader or the screen may have gone, and the failure is then stale and dropped.
    Weak<QVAppLoader> failed { &loader };
    platform::RunLoop::main().perform([weakSelf, failed] {
        Ref<QVLoadingViewController> self = weakSelf.lock();
        Ref<QVAppLoader> loader = failed.lock();
        if (!self || !loader || loader != self->m_appLoader)
            return;
        // These arguments are placeholders. As the application is not loaded, the handler turns
        // them into a reload with the generic message.
        self->handleErrorWithAutoLogon_reloadApplication_errorMsg_alertViewDelegate(
            false, false, std::nullopt, nullptr);
    });
}

// Errors

void QVLoadingViewController::dismissErrorAlertView()
{
    if (!m_errorAlertView)
        return;
    // The alert is taken out of the member and loses its delegate before it is dismissed.
    // Otherwise closing it with button 0 could count as the player's tap and start a login.
    Ref<platform::AlertView> alert = std::move(m_errorAlertView);
    alert->setDelegate(nullptr);
    alert->dismissWithClickedButtonIndex_animated(0, true);
}

// Carries out an answer in a fixed order: save and reset the data, renew the session, pop back to
// this screen, then show the alert. Steps the arguments do not ask for are skipped, and a call
// without a message shows nothing.
void QVLoadingViewController::handleErrorWithAutoLogon_reloadApplication_errorMsg_alertViewDelegate(
    bool autoLogon, bool reloadApplication, std::optional<std::string> message, platform::Object* alertDelegate)
{
    // Set by an earlier reload and cleared in login(), so the first error's alert stands until the
    // player acts on it.
    if (m_reloading)
        return;
    Ref<QVLoadingViewController> protect { *this };
    // Before loading has ended there is no game to go on with, so a milder answer becomes a
    // reload. For example, a silent new session (autoLogon true, reloadApplication false) ends up
    // as false and true with the generic message in place of its own.
    if (!isApplicationLoaded() && !reloadApplication) {
        reloadApplication = true;
        autoLogon = false;
        message = localized("error.genericErrorDuringLogin",
            "We encountered an error while loading the application.  Click OK to try again.");
    }
    if (reloadApplication) {
        // Without a message no alert appears, so there would be no tap to call login() and clear
        // the flags set below.
        QV_ASSERT(message.has_value(), "Expected error message with reload application signal");
        // The save has to be persisted before the reset below drops the game's data. An
        // application that is not loaded skips this.
        if (isApplicationLoaded()) {
            if (Ref<QVSaveGame> game = QVSaveGame::localSaveGame())
                game->persist();
        }
        QVAppDelegate::theAppDelegate()->resetApplicationData();
        // Set before the pop further down, whose appearance would otherwise start loading while
        // the alert still waits for the player.
        m_disableLoad = true;
        m_reloading = true;
        // A caller that names no delegate gets the login one, so that the tap starts the new load.
        if (!alertDelegate)
            alertDelegate = QVErrorHandlerLoginDelegate::sharedDelegate();
    }
    if (autoLogon) {
        Ref<QVUserConnection> connection = QVUserConnection::instance();
        // The old session is cleared first, and then a new one is requested.
        connection->reset();
        connection->refreshSessionId();
    }
    if (reloadApplication && !isTopOfStack()) {
        if (LStackViewController* stack = navigationStack())
            stack->popToViewControllerAnimated_animated(*this, true);
    }
    if (message) {
        auto alert = makeRef<platform::AlertView>(localized("error.errorTitle", "Error"), *message, alertDelegate,
            localized("global.okButton", "OK"), std::vector<std::string> {});
        alert->show();
        platform::DeviceQueue::shared()->record("loadingScreen", "alert",
            platform::Value::dictionary({ { "message", *message }, { "reload", reloadApplication } }));
        // The earlier alert is dismissed before the member takes the new one. In the other order
        // dismissErrorAlertView() would close the alert just shown.
        dismissErrorAlertView();
        m_errorAlertView = alert;
    }
}

void QVLoadingViewController::encounteredNetworkFault(const platform::Value& faultAndRequest)
{
    Ref<LNetworkFault> fault = faultAndRequest["fault"].objectAs<LNetworkFault>();
    Ref<LNetworkRequest> request = faultAndRequest["request"].objectAs<LNetworkRequest>();
    // A fault is required, but the request is optional: without one the start time below is 0 and
    // the loader is not asked whether it ignores the fault.
    if (!fault)
        return;
    Ref<QVUserConnection> connection = QVUserConnection::instance();
    QVSessionFaultFacts facts;
    facts.errorCode = fault->errorCode();
    // When the transfer began: the request's own operation only starts once the transfer has
    // ended, which can be after its failure has been handed over.
    facts.requestStartTime = request ? request->http().startTime() : 0;
    facts.applicationLoaded = isApplicationLoaded();
    // With no loader these facts read false and 0, so the rules need no pointer to it.
    facts.hasLoader = bool(m_appLoader);
    facts.loaderLoading = m_appLoader && m_appLoader->isLoading();
    facts.loaderStartTime = m_appLoader ? m_appLoader->startLoadTimestamp() : 0;
    facts.loaderIgnoresFault = m_appLoader && request && m_appLoader->shouldIgnoreFault_fromRequest(*fault, *request);
    facts.lastLoginAttemptTime = connection->lastLoginAttemptTime();
    facts.lastLoginSuccessTime = connection->lastLoginSuccessTime();
    facts.connectionState = connection->state();

    // The rules see just the copied facts. What they answer is carried out below, and an ignored
    // fault is still recorded first.
    QVSessionFaultAnswer answer = QVSessionFaultRules::answerForFault(facts);
    platform::DeviceQueue::shared()->record("loadingScreen", "fault",
        platform::Value::dictionary({ { "code", int64_t(facts.errorCode) }, { "ignored", answer.ignored } }));
    if (answer.ignored)
        return;
    std::optional<std::string> message;
    // An empty key means that the rules want no alert, which the handler sees as a missing
    // message.
    if (!answer.messageKey.empty())
        message = localized(answer.messageKey, answer.defaultMessage);
    platform::Object* delegate = nullptr;
    if (answer.alert == QVSessionFaultAnswer::Alert::Upgrade) {
        // This fault's URL: another fault (a request in flight failing its signature check)
        // can follow before the player taps.
        QVErrorHandlerUpgradeDelegate::sharedDelegate()->setUpgradeURL(fault->URL());
        delegate = QVErrorHandlerUpgradeDelegate::sharedDelegate();
    } else if (answer.alert == QVSessionFaultAnswer::Alert::Login)
        delegate = QVErrorHandlerLoginDelegate::sharedDelegate();
    // For an alert that is neither an upgrade nor a login the delegate is still null here; the
    // handler fills in the login one if it reloads.
    handleErrorWithAutoLogon_reloadApplication_errorMsg_alertViewDelegate(
        answer.autoLogon, answer.reloadApplication, message, delegate);
}

// A connection failure carries no fault code, so the answer depends on one fact, whether the
// application is loaded.
void QVLoadingViewController::encounteredNetworkError(const platform::Error& error)
{
    LLOG_INFO(LogGroup::Loading, "Network error: %@", error.description());
    QVSessionFaultAnswer answer = QVSessionFaultRules::answerForNetworkError(isApplicationLoaded());
    std::optional<std::string> message;
    if (!answer.messageKey.empty())
        message = localized(answer.messageKey, answer.defaultMessage);
    // Without a reload the tap just closes the alert, as nothing has been reset and no login is
    // due.
    handleErrorWithAutoLogon_reloadApplication_errorMsg_alertViewDelegate(answer.autoLogon, answer.reloadApplication,
        message, answer.reloadApplication ? QVErrorHandlerLoginDelegate::sharedDelegate() : nullptr);
}

// The loading image

std::string QVLoadingViewController::loadingScreenImagePath()
{
    bool pad = platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    std::string folder = pad ? UIImage::sdAssetPath() : UIImage::hdAssetPath();
    // A pad gets "LoadingScreen_iPad.png" in the sd folder, other devices "LoadingScreen.png" in
    // the hd folder.
    return platform::stringWithFormat("%@.png", folder + "LoadingScreen" + (pad ? "_iPad" : ""));
}

platform::Value QVLoadingViewController::loadingImages() const
{
    return QVUserDefaults::loadingImagesInfo();
}

bool QVLoadingViewController::shouldReloadLoadingDefaults() const
{
    // True if there is no record, if it holds no path, or if the file it names no longer exists,
    // as after the cache has been emptied.
    platform::Value record = loadingImages();
    if (!record.isDictionary() || !record[kLoadingImagePathKey].isString())
        return true;
    return !platform::fileExists(record[kLoadingImagePathKey].stringValue());
}

void QVLoadingViewController::setupLoadingInfoDefaults()
{
    // The record is built afresh, so when the cache has no file for the image the old path is
    // erased. An empty record makes shouldReloadLoadingDefaults() true, and the next viewDidLoad()
    // tries again.
    platform::Value record = platform::Value::dictionary();
    if (std::optional<std::string> path
        = LResourceCache::sharedCache()->pathForCachedResource(loadingScreenImagePath()))
        record.set(kLoadingImagePathKey, platform::Value(*path));
    QVUserDefaults::setLoadingImagesInfo(record);
}

void QVLoadingViewController::updateLoadingImageDefaults()
{
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    std::string name = loadingScreenImagePath();
    // The cache fetches by path. The manifest's entry supplies it, and a name without an entry is
    // used as the path itself.
    std::string path = name;
    if (Ref<LResourceManifestEntry> entry = cache->manifest().entryForName(name))
        path = entry->path();
    // The fetch may end after this screen has gone, and must not keep it alive.
    Weak<QVLoadingViewController> weakSelf { this };
    // The record is rewritten when the fetch ends. The block has no use for the table it is
    // handed, because setupLoadingInfoDefaults() asks the cache for the path by name.
    cache->fetchResources_didFinishBlock({ path }, [weakSelf](const LResourceCache::PathTable&) {
        if (Ref<QVLoadingViewController> self = weakSelf.lock())
            self->setupLoadingInfoDefaults();
    });
}

// The fault handler seam

QVLoadingScreenFaultHandler::QVLoadingScreenFaultHandler(QVLoadingViewController& screen)
    : m_screen(&screen)
{
}

void QVLoadingScreenFaultHandler::encounteredNetworkFault(const platform::Value& faultAndRequest)
{
    // The handler does not own the screen; once the screen has gone, faults are dropped.
    if (Ref<QVLoadingViewController> screen = m_screen.lock())
        screen->encounteredNetworkFault(faultAndRequest);
}

void QVLoadingScreenFaultHandler::encounteredNetworkError(const platform::Error& error)
{
    if (Ref<QVLoadingViewController> screen = m_screen.lock())
        screen->encounteredNetworkError(error);
}

// The alert delegates

QVErrorHandlerLoginDelegate* QVErrorHandlerLoginDelegate::sharedDelegate()
{
    // Stateless and never released: an alert may still name it after a data reset.
    static platform::SharedSlot<Ref<QVErrorHandlerLoginDelegate>> slot(platform::SharedSlotScope::Process);
    // Made on first use. The slot keeps its reference, so the plain pointer returned stays valid
    // for alerts that hold it.
    if (!slot.value())
        slot.value() = makeRef<QVErrorHandlerLoginDelegate>();
    return slot.value().get();
}

// Whichever button was tapped, the answer is a new login. If there is no root controller the tap
// does nothing.
void QVErrorHandlerLoginDelegate::alertView_clickedButtonAtIndex(platform::AlertView&, int32_t)
{
    if (Ref<QVRootViewController> root = QVAppDelegate::theAppDelegate()->rootVC())
        root->loadingVC()->login();
}

// Unlike the login delegate this one carries state: the URL set last is the one opened, so it is
// set just before its alert is shown.
QVErrorHandlerUpgradeDelegate* QVErrorHandlerUpgradeDelegate::sharedDelegate()
{
    static platform::SharedSlot<Ref<QVErrorHandlerUpgradeDelegate>> slot(platform::SharedSlotScope::Process);
    if (!slot.value())
        slot.value() = makeRef<QVErrorHandlerUpgradeDelegate>();
    return slot.value().get();
}

void QVErrorHandlerUpgradeDelegate::alertView_clickedButtonAtIndex(platform::AlertView&, int32_t)
{
    // A fault that brought no URL leaves this empty, and the tap then just closes the alert.
    if (!m_upgradeURL)
        return;
    // A fault's URL is outside input: only a web page is opened.
    const std::string& url = *m_upgradeURL;
    // Searching backwards from position 0 can match only at the very start, so a scheme further
    // along in the text does not count. The comparison is case-sensitive.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        LLOG_ERROR(LogGroup::Loading, "Upgrade URL refused: %@", url);
        return;
    }
    platform::URLOpener::shared()->openURL(url);
}
