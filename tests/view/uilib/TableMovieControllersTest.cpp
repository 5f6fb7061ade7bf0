// The table screen and the movie screen.

#include "view/uilib/LMovieViewController.h"
#include "view/uilib/LStackViewController.h"
#include "view/uilib/LTableViewController.h"
#include "view/uilib/QVFontLabel.h"

#include "UilibTestSupport.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "support/LayoutFiles.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

// Gives the table screen three plain rows, enough for a selection to be made and then kept or
// cleared.
class ScreensRows : public LTableViewController {
public:
    int32_t tableView_numberOfRowsInSection(platform::TableView&, int32_t) override { return 3; }
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView& t, platform::IndexPath) override
    {
        // Takes a returned cell when there is one and makes a new one otherwise; both use the
        // identifier "Row", without which no cell would be found again.
        if (Ref<platform::TableViewCell> cell = t.dequeueReusableCellWithIdentifier("Row"))
            return cell;
        return makeRef<platform::TableViewCell>(platform::TableViewCellStyle::Default, "Row");
    }
};

// Counts the dismissals and keeps the time reported by the latest. The cast is unchecked, so this
// listener may be attached only to movie controllers.
class ScreensDismissals : public platform::Object, public LViewControllerDelegate {
public:
    int dismissed = 0;
    // Starts at -1, a time no movie reports, so a reported 0 can be told from no report at all.
    double playbackTime = -1;
    void viewControllerDismissed(LViewController& controller) override
    {
        ++dismissed;
        playbackTime = static_cast<LMovieViewController&>(controller).playbackTime();
    }
};

class UILib_TableMovieScreens : public uilibtest::VirtualTime {
protected:
    void SetUp() override
    {
        VirtualTime::SetUp();
        // Controllers are presented from the root controller of this window, so it exists and is
        // visible before a test body runs.
        window = platform::Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The window goes first, while the virtual clock is still in place, and the pinned device
        // profile is reset so that the next test does not inherit a system version.
        window = nullptr;
        platform::DeviceProfile::reset();
        VirtualTime::TearDown();
    }
    // A movie file of the stand-in player, playing `seconds`.
    std::string movieOf(double seconds)
    {
        // The file name is fixed, so a second call in the same test overwrites the first movie.
        // Ask for a new one only when the earlier has been opened or has finished.
        std::string path = (folder / "intro.json").string();
        EXPECT_TRUE(platform::writeFileAtomically(path, "{\"duration\": " + std::to_string(seconds) + "}"));
        return "file://" + path;
    }
    void pinSystemVersion(const char* version)
    {
        // Works on a copy of the phone profile and changes the version alone. Tests pin it before
        // making the controller whose behaviour depends on it.
        platform::DeviceProfile profile = platform::DeviceProfile::phone();
        profile.systemVersion = version;
        platform::DeviceProfile::pin(profile);
    }
    // Installs an empty root controller for a movie screen to be presented on; the test keeps the
    // returned reference to ask what is presented.
    Ref<LViewController> presenter()
    {
        auto root = makeRef<LViewController>();
        window->setRootViewController(root.get());
        return root;
    }

    testsupport::SourceLayoutsBundle bundle;
    testsupport::TemporaryFolder folder { "movies" };
    Ref<platform::Window> window;
};

TEST_F(UILib_TableMovieScreens, TheTableTakesThePlaceTheScreenWillOccupy)
{
    auto stack = makeRef<LStackViewController>();
    auto port = makeRef<platform::View>(Rect::make(0, 20, 480, 300));
    stack->setViewPort(port.get());
    auto onStack = makeRef<ScreensRows>();
    onStack->setStackController(stack.get());
    // The first call to view() loads the table, so the stack controller has to be set before it.
    // The frame is the port's size at origin 0, 0 and not the port's own position of 0, 20,
    // because the table will sit inside the port.
    EXPECT_EQ(onStack->view()->frame(), Rect::make(0, 0, 480, 300));
    EXPECT_EQ(onStack->tableView(), onStack->view());

    auto alone = makeRef<ScreensRows>();
    // Without a stack the table takes the application frame.
    EXPECT_EQ(alone->view()->frame(), platform::Screen::mainScreen().applicationFrame());
    EXPECT_EQ(alone->tableView()->backgroundColor(), (platform::Color { 206 / 255.0f, 237 / 255.0f, 224 / 255.0f, 1 }));
    auto full = makeRef<ScreensRows>();
    // Must also come before the view is loaded; it turns the application frame into the whole
    // screen.
    full->setWantsFullScreenLayout(true);
    EXPECT_EQ(full->view()->frame(), platform::Screen::mainScreen().bounds());
}

TEST_F(UILib_TableMovieScreens, ComingBackClearsTheSelectionUnlessToldNotTo)
{
    for (bool clears : { true, false }) {
        SCOPED_TRACE(clears ? "clears" : "keeps");
        auto screen = makeRef<ScreensRows>();
        screen->setClearsSelectionOnViewWillAppear(clears);
        // Loads the view, which is what creates the table fetched on the next line.
        screen->view();
        platform::TableView& table = *screen->tableView();
        // The table needs to know its rows before row 1 of section 0 can be selected.
        table.reloadData();
        table.selectRowAtIndexPath_animated_scrollPosition(
            platform::IndexPath { 0, 1 }, false, platform::TableViewScrollPosition::None);
        screen->viewWillAppear(false);
        // The selection survives the appearance exactly when clearing was switched off.
        EXPECT_EQ(table.indexPathForSelectedRow().has_value(), !clears);
    }
}

TEST_F(UILib_TableMovieScreens, MovieLayoutsLoadAgainstTheirController)
{
    // The movie is never shown here, so its name does not matter; the controller only serves as
    // the owner that the layouts connect to.
    auto movie = makeRef<LMovieViewController>("none.m4v");
    for (const char* layout : { "LMovieView", "LMovieView~iPad" }) {
        SCOPED_TRACE(layout);
        EXPECT_TRUE(testsupport::layoutLoads(layout, movie.get()));
        EXPECT_TRUE(movie->movieWindow() && movie->navigationBar() && movie->activityIndicator() && movie->statusLabel()
            && movie->doneButton());
    }
}

TEST_F(UILib_TableMovieScreens, OldSystemsPlayFullScreenNewOnesPresentTheScreen)
{
    // On 3.1.3 the controller hands the movie to the player's own full-screen mode: nothing is
    // presented and the controller's view is never even loaded.
    pinSystemVersion("3.1.3");
    auto root = presenter();
    auto old = makeRef<LMovieViewController>(movieOf(30));
    EXPECT_FALSE(old->useMovieView());
    old->showInViewController(*root);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(old->isViewLoaded());
    EXPECT_TRUE(old->moviePlayer()->isFullscreen());
    EXPECT_EQ(old->moviePlayer()->playbackState(), platform::MoviePlaybackState::Playing);

    // From here the controller shows its own screen. The version has to change before the second
    // controller is made; the first keeps playing and does not disturb the checks on root.
    pinSystemVersion("4.2.1");
    auto current = makeRef<LMovieViewController>(movieOf(30));
    ASSERT_TRUE(current->useMovieView());
    current->showInViewController(*root);
    EXPECT_EQ(root->presentedViewController(), current.get());
    platform::View& player = current->moviePlayer()->view();
    EXPECT_EQ(player.superview(), current->movieWindow().get());
    // The player's view fills the movie area using its bounds, since it is a subview of that area.
    EXPECT_EQ(player.frame(), current->movieWindow()->bounds());
    // Loading finishes only as virtual time advances, so this state can be checked reliably before
    // the clock moves to 0.1.
    EXPECT_EQ(current->statusLabel()->text(), "Loading...");
    EXPECT_TRUE(current->activityIndicator()->isAnimating());
    runTo(0.1);
    EXPECT_TRUE(current->movieLoaded());
    EXPECT_EQ(current->moviePlayer()->playbackState(), platform::MoviePlaybackState::Playing);
    EXPECT_EQ(current->statusLabel()->text(), "");
    EXPECT_FALSE(current->activityIndicator()->isAnimating());
}

TEST_F(UILib_TableMovieScreens, DoneMeasuresTheTimeWatchedAndTellsTheDelegateOnce)
{
    pinSystemVersion("4.2.1");
    auto root = presenter();
    auto listener = makeRef<ScreensDismissals>();
    auto movie = makeRef<LMovieViewController>(movieOf(60));
    movie->setShowDismissDelegate(listener.get());
    movie->showInViewController(*root);
    // Gives the movie time to load, so that the press below ends a movie that is really playing.
    runTo(0.5);
    ASSERT_TRUE(movie->movieLoaded());
    runTo(12.5);
    movie->doneButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(listener->dismissed, 1);
    // The screen was shown at 0 and the button pressed at 12.5, so that is the time reported, not
    // the movie's length of 60.
    EXPECT_NEAR(listener->playbackTime, 12.5, 1e-6);
    EXPECT_EQ(movie->moviePlayer(), nullptr);
    // Runs past the 60 seconds the movie would have lasted, when a player still alive would report
    // its end.
    runTo(70);
    EXPECT_EQ(listener->dismissed, 1) << "the stopped player's end is not heard again";

    // A movie that ends by itself dismisses the screen; one never preloaded reports 0.
    auto ending = makeRef<LMovieViewController>(movieOf(3));
    ending->setShowDismissDelegate(listener.get());
    // The listener does not take the screen down itself, so the test dismisses the old one before
    // root presents the next.
    root->dismissModalViewControllerAnimated(false);
    ending->showInViewController(*root);
    // The movie starts at 70 and lasts 3 seconds, so its own end at about 73 falls well inside
    // this run.
    runTo(80);
    EXPECT_EQ(listener->dismissed, 2);
    EXPECT_NEAR(listener->playbackTime, 3, 0.05);
    auto never = makeRef<LMovieViewController>("not a movie");
    never->setShowDismissDelegate(listener.get());
    // Dismissed without ever being shown: the delegate is still told, which makes this the third
    // call, and the time is 0.
    never->dismissMovie();
    EXPECT_EQ(listener->playbackTime, 0);

    // A file that is not there ends the movie at once; its done button, still on screen, then
    // tells the delegate nothing more (nor a time that was never watched).
    auto missing = makeRef<LMovieViewController>("file://" + (folder / "gone.json").string());
    missing->setShowDismissDelegate(listener.get());
    root->dismissModalViewControllerAnimated(false);
    missing->showInViewController(*root);
    runTo(90);
    const int heard = listener->dismissed;
    // Four in all: the done button, the movie that ended by itself, the one never shown and the
    // missing file.
    EXPECT_EQ(heard, 4);
    // The button must exist, or pressing it would prove nothing about a repeated dismissal.
    ASSERT_TRUE(missing->doneButton());
    missing->doneButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(listener->dismissed, heard);
    EXPECT_EQ(listener->playbackTime, 0);
}

} // namespace
