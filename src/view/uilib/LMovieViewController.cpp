/*
 * Plays one movie, either embedded in this screen or in the player's own full-screen mode, as
 * decided once from the system version in the constructor. Player notifications drive the rest:
 * the end of preloading starts the clock, the first playing state clears the spinner and status,
 * and the end of playback dismisses. The done button and the end of playback meet in
 * dismissMovie(), which works once, settles the watched time and tells the delegate.
 */
#include "view/uilib/LMovieViewController.h"

#include "view/uilib/QVFontLabel.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"

#include <cstdlib>

QV_DEFINE_CLASS(LMovieViewController, LViewController, builder)
{
    builder.property(
        "activityIndicator", &LMovieViewController::activityIndicator, &LMovieViewController::setActivityIndicator);
    builder.property("navigationBar", &LMovieViewController::navigationBar, &LMovieViewController::setNavigationBar);
    builder.property("movieWindow", &LMovieViewController::movieWindow, &LMovieViewController::setMovieWindow);
    builder.property("statusLabel", &LMovieViewController::statusLabel, &LMovieViewController::setStatusLabel);
    builder.property("doneButton", &LMovieViewController::doneButton, &LMovieViewController::setDoneButton);
}

LMovieViewController::LMovieViewController()
    : LMovieViewController(std::string())
{
}

// Parsing stops at the first character that is not a digit, so "4.3" gives 4 and selects the
// embedded player, while "3.1.3" gives 3 and does not. A version without a leading number gives 0
// and also selects full screen.
LMovieViewController::LMovieViewController(const std::string& homeUrlString)
    : LViewController("LMovieView")
{
    QVFontLabel::staticClass();
    declareLayoutAction("doneClicked", &LMovieViewController::doneClicked);
    // The number before the system version's first point.
    m_useMovieView = std::atoi(platform::Device::currentDevice().systemVersion().c_str()) >= 4;
    platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
    // The null object means no filter by sender: these notifications are taken from any movie
    // player, not just the one created below.
    centre.addObserver_selector_name_object(*this, &LMovieViewController::moviePlayerPreloadFinished,
        platform::MoviePlayerContentPreloadDidFinishNotification, nullptr);
    centre.addObserver_selector_name_object(*this, &LMovieViewController::moviePlayerPlaybackFinished,
        platform::MoviePlayerPlaybackDidFinishNotification, nullptr);
    m_moviePlayer = makeRef<platform::MoviePlayerController>(homeUrlString);
    if (m_useMovieView) {
        centre.addObserver_selector_name_object(*this, &LMovieViewController::moviePlayerPlaybackChangedState,
            platform::MoviePlayerPlaybackStateDidChangeNotification, nullptr);
        m_moviePlayer->setShouldAutoplay(true);
        m_moviePlayer->view().setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin
            | platform::ViewAutoresizingFlexibleRightMargin | platform::ViewAutoresizingFlexibleTopMargin
            | platform::ViewAutoresizingFlexibleBottomMargin | platform::ViewAutoresizingFlexibleWidth
            | platform::ViewAutoresizingFlexibleHeight);
        m_moviePlayer->setControlStyle(0);
    }
}

LMovieViewController::~LMovieViewController()
{
    // The notification centre must not call into a destroyed controller, so observing ends before
    // anything else is released.
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
    releaseOutlets();
    m_moviePlayer = nullptr;
}

void LMovieViewController::showInViewController(platform::ViewController& presenting)
{
    if (m_useMovieView) {
        presenting.presentModalViewController_animated(*this, false);
        return;
    }
    // Full-screen mode never presents this controller, so its layout is not needed. The player is
    // null after a dismissal or resetProperties(), and then nothing happens.
    if (m_moviePlayer) {
        m_moviePlayer->setFullscreen(true);
        m_moviePlayer->play();
    }
}

void LMovieViewController::setStatus(const std::string& text)
{
    // The label exists only once the layout is loaded, and a player notification can arrive
    // earlier.
    if (m_statusLabel)
        m_statusLabel->setText(text);
}

void LMovieViewController::viewDidLoad()
{
    LViewController::viewDidLoad();
    // Preloading may already be over when the view loads; the spinner is then not started.
    if (!m_movieLoaded && m_activityIndicator)
        m_activityIndicator->startAnimating();
    if (m_useMovieView && m_moviePlayer) {
        if (m_movieWindow) {
            // The movie window's bounds, not its frame, because the player's view becomes its
            // child and is placed in its coordinates.
            m_moviePlayer->view().setFrame(m_movieWindow->bounds());
            m_movieWindow->addSubview(m_moviePlayer->view());
        }
        setStatus("Loading...");
        // With autoplay on, the player starts loading once it has a place on screen.
        m_moviePlayer->prepareToPlay();
    }
}

void LMovieViewController::moviePlayerPreloadFinished(platform::Notification&)
{
    // Taken once only: a later preload notification would restart the clock and shorten the
    // measured time.
    platform::NotificationCenter::defaultCenter().removeObserver_name_object(
        *this, platform::MoviePlayerContentPreloadDidFinishNotification, nullptr);
    m_movieLoaded = true;
    m_playbackStart = platform::Clock::shared().now();
    m_playbackTime = 0;
    if (m_useMovieView)
        setStatus("Buffering...");
}

void LMovieViewController::moviePlayerPlaybackChangedState(platform::Notification&)
{
    // Other states are ignored, so pausing does not bring the spinner or the status text back.
    if (m_moviePlayer && m_moviePlayer->playbackState() == platform::MoviePlaybackState::Playing) {
        if (m_activityIndicator)
            m_activityIndicator->stopAnimating();
        setStatus("");
    }
}

void LMovieViewController::moviePlayerPlaybackFinished(platform::Notification&)
{
    platform::NotificationCenter::defaultCenter().removeObserver_name_object(
        *this, platform::MoviePlayerPlaybackDidFinishNotification, nullptr);
    // Stopping the player inside dismissMovie() can itself report the end of playback; the flag
    // keeps that from starting a second dismissal.
    if (!m_dismissing)
        dismissMovie();
}

void LMovieViewController::doneClicked()
{
    // In full-screen mode the dismissal comes from the end of playback instead.
    if (m_useMovieView)
        dismissMovie();
}

void LMovieViewController::dismissMovie()
{
    // Once: a movie that ended by itself may still have its done button on screen.
    if (m_dismissed)
        return;
    m_dismissed = true;
    // The delegate may let go of the last reference when told, and m_dismissing is still written
    // after that call.
    Ref<LMovieViewController> keep(*this);
    m_dismissing = true;
    if (m_moviePlayer)
        m_moviePlayer->stop();
    // Preloading finished at 100.0 and dismissal at 130.5 give 30.5 seconds. Pauses count as well,
    // since only the two clock readings are used.
    m_playbackTime = m_playbackStart ? platform::Clock::shared().now() - *m_playbackStart : 0;
    if (m_useMovieView && m_moviePlayer)
        m_moviePlayer->view().removeFromSuperview();
    m_moviePlayer = nullptr;
    // Told near the end, so the delegate finds playbackTime() final and moviePlayer() already
    // null. Nothing here undoes the modal presentation.
    if (LViewControllerDelegate* told = showDismissDelegate())
        told->viewControllerDismissed(*this);
    m_dismissing = false;
}

void LMovieViewController::releaseOutlets()
{
    // Only the layout's objects are dropped. The player is kept, so viewDidLoad() can place it in
    // a newly loaded movie window.
    m_activityIndicator = nullptr;
    m_navigationBar = nullptr;
    m_movieWindow = nullptr;
    m_statusLabel = nullptr;
    m_doneButton = nullptr;
}

void LMovieViewController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    releaseOutlets();
}

void LMovieViewController::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    releaseOutlets();
}

void LMovieViewController::resetProperties()
{
    LViewController::resetProperties();
    // The other methods test for a null player, so a later dismissal still settles the time and
    // tells the delegate.
    m_moviePlayer = nullptr;
}
