/*
 * Builds the window's root, a black landscape view holding the navigation stack with the loading
 * screen as its root, and runs the optional intro movie over it. viewDidLoad() decides whether
 * there is a movie and prepares it; advanceToApplication() then either plays it or starts loading.
 * The end of playback leads through stopMovieAndAdvance() back to advanceToApplication(), which
 * this time finds no player and loads. Whether m_moviePlayer is set is what tells the two phases
 * apart.
 */
#include "app/QVRootViewController.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LLogMacro.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/saved/QVUserDefaults.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Screen.h"

namespace {

// The game is played in landscape: the window's landscape frame.
platform::Rect landscapeFrame()
{
    return platform::Screen::mainScreen().landscapeBounds();
}

} // namespace

// The navigation stack

QVNavStackViewController::QVNavStackViewController()
{
    setTransitionType(kLStackTransitionStyleHorizontalPush);
    setAppearsAtRoot(true);
}

// Nests two views of the same frame: the outer one becomes the controller's view, the inner one
// the port handed to the stack class. Both resize with their parent, and neither clips what
// reaches past its edges.
void QVNavStackViewController::loadView()
{
    platform::Rect frame = landscapeFrame();
    auto view = makeRef<platform::View>(frame);
    view->setBackgroundColor(platform::blackColor());
    view->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    view->setClipsToBounds(false);
    auto port = makeRef<platform::View>(frame);
    port->setBackgroundColor(platform::blackColor());
    port->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    port->setClipsToBounds(false);
    view->addSubview(*port);
    view->sendSubviewToBack(*port);
    setViewPort(port.get());
    setView(view.get());
}

void QVNavStackViewController::resetProperties()
{
    LStackViewController::resetProperties();
    // A raw pointer that owns nothing, so it is dropped with the rest of the state instead of
    // outliving the reset.
    m_delegate = nullptr;
}

// The root controller

QVRootViewController::QVRootViewController(QVLoadingViewController& loadingVC)
    : m_loadingVC(&loadingVC)
    , m_navStackController(makeRef<QVNavStackViewController>())
{
    // Joins the controllers as parent and child now; the stack's view is added later, in
    // viewDidLoad().
    safeAddChildViewController(*m_navStackController);
    setModalMenusEnabled(true);
}

QVRootViewController::~QVRootViewController()
{
    // Covers a controller that goes while its movie is still waiting or playing; after a finished
    // movie stopMovieAndAdvance() has already removed the observer.
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVRootViewController::loadView()
{
    auto view = makeRef<platform::View>(landscapeFrame());
    view->setBackgroundColor(platform::blackColor());
    view->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    setView(view.get());
}

void QVRootViewController::viewDidLoad()
{
    LViewController::viewDidLoad();
    // The loading screen is the stack's root; it must not start loading as it appears.
    m_loadingVC->setDisableLoad(true);
    m_navStackController->setRootController(m_loadingVC.get());
    m_navStackController->safeAddChildViewController(*m_loadingVC);
    platform::View* stackView = m_navStackController->view();
    view()->addSubview(*stackView);
    view()->sendSubviewToBack(*stackView);
    // Appearance is signalled by hand once the stack's view is in place. Loading has to be
    // disabled before this point.
    m_loadingVC->viewWillAppear(false);
    m_loadingVC->viewDidAppear(false);

    // Both early returns, the flag being off and the movie not being in the cache, leave
    // m_moviePlayer null, which advanceToApplication() takes as "no movie".
    if (!QVUserDefaults::showIntroMovie())
        return;
    std::optional<std::string> movie = LResourceCache::sharedCache()->pathForCachedResource(kIntroMovieResource);
    if (!movie)
        return;
    // Stays hidden behind the movie until stopMovieAndAdvance() shows it again.
    m_loadingVC->view()->setHidden(true);
    // The movie's sound plays on the game's sound output, open from here on as a phone's
    // always is (a recording of it then starts with the movie).
    LAudioSystem::sharedSystem();
    m_moviePlayer = makeRef<platform::MoviePlayerController>(*movie);
    m_moviePlayer->setControlStyle(0);
    // Preparing and playing are separate steps: playback waits for advanceToApplication(), which
    // first lays the skip button over the picture.
    m_moviePlayer->setShouldAutoplay(false);
    m_moviePlayer->setScalingMode(platform::MovieScalingMode::AspectFill);
    platform::View& movieView = m_moviePlayer->view();
    movieView.setFrame(landscapeFrame());
    view()->addSubview(movieView);
    // Bound to this one player, so the end of some other movie does not start the loading.
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(*this,
        &QVRootViewController::movieDidFinish, platform::MoviePlayerPlaybackDidFinishNotification, m_moviePlayer.get());
    m_moviePlayer->prepareToPlay();
}

void QVRootViewController::advanceToApplication()
{
    view(); // the movie is decided as the view loads
    if (!m_moviePlayer) {
        // Reached with no movie or after it has ended. viewDidLoad() switched loading off, so it
        // is switched on again before loadApplication().
        m_loadingVC->setDisableLoad(false);
        m_loadingVC->loadApplication();
        return;
    }
    platform::View& movieView = m_moviePlayer->view();
    view()->bringSubviewToFront(movieView);
    // A transparent button as large as the movie view, so a tap anywhere on the picture skips it.
    m_skipButton = makeRef<platform::Button>(movieView.bounds());
    m_skipButton->setBackgroundColor(platform::Color { 0, 0, 0, 0 });
    m_skipButton->addTarget_action_forControlEvents(
        *this, &QVRootViewController::skipMovieClicked, platform::ControlEventTouchUpInside);
    movieView.addSubview(*m_skipButton);
    // The local reference keeps the player alive through play(), even if playback ends at once and
    // stopMovieAndAdvance() empties the member meanwhile.
    Ref<platform::MoviePlayerController> player = m_moviePlayer;
    player->play();
}

void QVRootViewController::skipMovieClicked()
{
    // Stops the player without advancing; the way on to loading is through movieDidFinish(). The
    // local reference protects the player during stop(), as in advanceToApplication().
    if (Ref<platform::MoviePlayerController> player = m_moviePlayer)
        player->stop();
}

void QVRootViewController::movieDidFinish()
{
    stopMovieAndAdvance();
}

void QVRootViewController::stopMovieAndAdvance()
{
    // A second finish for the same movie ends here, so loading is not started twice.
    if (!m_moviePlayer)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
    // Cleared when the movie ends, not when it starts: a launch that breaks off halfway leaves the
    // flag set.
    QVUserDefaults::setShowIntroMovie(false);
    // Emptying the member has to come before advanceToApplication(), which would otherwise play
    // the movie again. The local reference keeps the player until this method returns.
    Ref<platform::MoviePlayerController> player = std::move(m_moviePlayer);
    player->view().removeFromSuperview();
    m_skipButton = nullptr;
    m_loadingVC->view()->setHidden(false);
    advanceToApplication();
}

void QVRootViewController::displayTwitterUIWithText_image_reason(
    const std::string& text, const Ref<platform::Image>& image, const std::string& reason)
{
    (void)text;
    (void)image;
    LLOG_INFO(LogGroup::Share, "No tweet composer on this platform (%@)", reason);
}
