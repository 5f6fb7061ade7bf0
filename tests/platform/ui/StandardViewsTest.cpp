/*
 * Drives page controls, image views, spinners, labels and movie players on the fixture's clock and
 * checks what they show, how far they step and which notifications they send. Time passes in
 * amounts given to runFor, so the expected frame and spoke numbers follow from the durations. The
 * spinner and frame animation tests also count the main run loop's timers, since a view out of
 * sight must hold none. MovieWatcher joins the movie notifications into one string, which lets a
 * test compare their order as well as their content.
 */
#include "ControlsTestSupport.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ViewRendering.h"
#include "support/TemporaryFolder.h"

#include <limits>
#include <string>
#include <vector>

using namespace platform;

namespace {

Ref<Image> solidImage(uint8_t shade)
{
    // Sixteen bytes are 2 x 2 pixels of four channels, so the shade fills alpha as well as colour.
    return makeRef<Image>(2, 2, std::vector<uint8_t>(16, shade));
}

class Controls_StandardViews : public controls_test::VirtualTimeFixture { };

TEST_F(Controls_StandardViews, ATapBesideTheCurrentDotTurnsOnePageThatWay)
{
    // The control spans x 140 to 340, so a tap at 330 lies to the right of the dots' middle and
    // one at 150 to the left; y 298 is half its height.
    auto dots = makeRef<PageControl>(Rect::make(140, 280, 200, 36));
    window->addSubview(*dots);
    dots->setNumberOfPages(5);
    dots->setCurrentPage(9);
    EXPECT_EQ(dots->currentPage(), 4) << "kept to the last page";
    dots->setCurrentPage(2);
    int changes = 0;
    // The block is added after the page was set to 2, so the count holds only what the taps cause.
    dots->addBlock_forControlEvents([&](Control&, Event*) { ++changes; }, ControlEventValueChanged);
    struct Tap {
        float x;
        int32_t page;
    };
    // From page 2 the taps lead to 3, 4, 4 and 3: the third finds no page after the last, and each
    // tap moves by one page however far from the dot it lands.
    for (Tap tap : { Tap { 330, 3 }, Tap { 330, 4 }, Tap { 330, 4 }, Tap { 150, 3 } }) {
        down({ tap.x, 298 });
        up({ tap.x, 298 });
        EXPECT_EQ(dots->currentPage(), tap.page) << tap.x;
    }
    EXPECT_EQ(changes, 3) << "no change at the last page, no event";

    // Hiding depends on both the flag and the count, and a later count above one must bring the
    // control back without touching the flag.
    dots->setNumberOfPages(1);
    dots->setHidesForSinglePage(true);
    EXPECT_TRUE(dots->isHidden());
    dots->setNumberOfPages(3);
    EXPECT_FALSE(dots->isHidden());
}

// A count set in code far beyond what fits draws only the dots inside the bounds.
TEST_F(Controls_StandardViews, APageControlOfTwoBillionPagesDrawsOnlyTheDotsThatShow)
{
    auto dots = makeRef<PageControl>(Rect::make(0, 0, 200, 36));
    dots->setNumberOfPages(std::numeric_limits<int32_t>::max());
    // The current page sits halfway through the count, with about a billion pages to either side
    // of it.
    dots->setCurrentPage(std::numeric_limits<int32_t>::max() / 2);
    auto context = GraphicsContext::bitmapContext(200, 36);
    renderViewInContext(*dots, *context);
    int dotsSeen = 0;
    // Counts left edges along the middle row: a pixel with some alpha whose left neighbour has
    // none. It starts at 1 because x - 1 would wrap below zero, so a dot already covering column 0
    // is not counted.
    for (uint32_t x = 1; x < 200; ++x)
        dotsSeen += context->pixelAt(x, 18).a > 0 && context->pixelAt(x - 1, 18).a == 0;
    EXPECT_GE(dotsSeen, 12) << "the row of dots fills the bounds";
    EXPECT_LE(dotsSeen, 14);
}

TEST_F(Controls_StandardViews, AnImageViewFlipsItsFramesOnTheClockAndStopsAfterItsRepeats)
{
    // Shade 9 is the view's own image, distinct from the three frames.
    auto view = makeRef<ImageView>(solidImage(9));
    std::vector<Ref<Image>> frames { solidImage(1), solidImage(2), solidImage(3) };
    view->setAnimationImages(frames);
    // The duration is for one round of all the frames: 0.3 seconds over three frames is 0.1 each,
    // and two rounds end at 0.6.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    view->startAnimating();
    std::vector<size_t> shown;
    for (int i = 0; i < 7; ++i) {
        // Samples fall at 0, 0.1 and so on to 0.6, and the seventh finds the animation over. 99
        // stands for stopped, as no frame has that index.
        shown.push_back(view->isAnimating() ? view->animationFrameIndex() : 99);
        runFor(0.1);
    }
    EXPECT_EQ(shown, (std::vector<size_t> { 0, 1, 2, 0, 1, 2, 99 }));
    EXPECT_EQ(view->displayedImage(), view->image()) << "its own image once the frames ran out";

    auto spinner = makeRef<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->bounds().size, (Size { 37, 37 }));
    EXPECT_TRUE(spinner->isHidden());
    window->addSubview(*spinner);
    spinner->startAnimating();
    runFor(0.5);
    EXPECT_FALSE(spinner->isHidden());
    // Six steps in half a second make twelve a second, the rate the next test's numbers rest on
    // too.
    EXPECT_EQ(spinner->spokeStep(), 6);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
}

// A spinner turns only where it can be seen: taken off the window, or under a hidden view,
// it keeps its step and wakes nothing, and turns on when it shows again.
TEST_F(Controls_StandardViews, ASpinnerOrAnEndlessAnimationOutOfSightStandsStill)
{
    auto panel = makeRef<View>(Rect::make(0, 0, 100, 100));
    auto spinner = makeRef<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
    panel->addSubview(*spinner);
    window->addSubview(*panel);
    // The run loop may already hold timers of others, so the checks compare against this count and
    // not against zero.
    const size_t timersBefore = RunLoop::main().timerCount();
    spinner->startAnimating();
    EXPECT_EQ(RunLoop::main().timerCount(), timersBefore + 1);
    runFor(0.25);
    EXPECT_EQ(spinner->spokeStep(), 3);

    // Taking off the parent, not the spinner itself, shows that the spinner follows the window it
    // is in through its ancestors.
    panel->removeFromSuperview();
    EXPECT_TRUE(spinner->isAnimating()) << "still animating, as the screen asked";
    EXPECT_EQ(RunLoop::main().timerCount(), timersBefore) << "no timer while off the window";
    runFor(0.5);
    EXPECT_EQ(spinner->spokeStep(), 3);

    window->addSubview(*panel);
    // A quarter second is three steps, so 3 becomes 6; the half second spent off the window adds
    // nothing.
    runFor(0.25);
    EXPECT_EQ(spinner->spokeStep(), 6);

    // Under a hidden panel: the step kept, so nothing changes for the frame to draw.
    panel->setHidden(true);
    // The step is read after hiding, since only what happens from then on must leave it alone.
    const int32_t step = spinner->spokeStep();
    runFor(0.5);
    EXPECT_EQ(spinner->spokeStep(), step);
    panel->setHidden(false);
    runFor(0.25);
    EXPECT_NE(spinner->spokeStep(), step);

    spinner->stopAnimating();
    EXPECT_EQ(RunLoop::main().timerCount(), timersBefore);

    // An endless frame animation waits off the window the same way; its frame is kept.
    auto flipper = makeRef<ImageView>(solidImage(9));
    flipper->setAnimationImages({ solidImage(1), solidImage(2), solidImage(3) });
    flipper->setAnimationDuration(0.3);
    panel->addSubview(*flipper);
    flipper->startAnimating();
    // With 0.1 seconds a frame, 0.15 lies in the middle of frame 1.
    runFor(0.15);
    EXPECT_EQ(flipper->animationFrameIndex(), 1u);
    panel->removeFromSuperview();
    EXPECT_EQ(RunLoop::main().timerCount(), timersBefore);
    runFor(0.5);
    EXPECT_TRUE(flipper->isAnimating());
    EXPECT_EQ(flipper->animationFrameIndex(), 1u);
    window->addSubview(*panel);
    // Animated time is now 0.25 seconds, which is frame 2. Had the half second off the window
    // counted, the total of 0.75 would be 0.15 into a third round and show frame 1.
    runFor(0.1);
    EXPECT_EQ(flipper->animationFrameIndex(), 2u);
    flipper->stopAnimating();
    EXPECT_EQ(RunLoop::main().timerCount(), timersBefore);
}

TEST_F(Controls_StandardViews, ALabelMeasuresItsLinesAndShrinksToItsMinimumFont)
{
    auto label = makeRef<Label>(Rect::make(0, 0, 80, 40));
    label->setText("A fairly long line of text for the town");
    Size one = label->sizeThatFits({ 80, 0 });
    // Zero lines means no limit, so the text wraps within the 80 points offered and the height
    // grows; more than twice one line's height means at least three lines.
    label->setNumberOfLines(0);
    Size many = label->sizeThatFits({ 80, 0 });
    EXPECT_GT(one.width, 80) << "one line does not wrap";
    EXPECT_LE(many.width, 80);
    EXPECT_GT(many.height, one.height * 2);

    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(8);
    // The shrunk font is a separate answer: font() keeps the size that was set, and the minimum of
    // 8 bounds the shrinking even if the text still does not fit.
    Ref<Font> shrunk = label->fontForDrawing();
    EXPECT_LT(shrunk->pointSize(), label->font()->pointSize());
    EXPECT_GE(shrunk->pointSize(), 8);
}

class MovieWatcher : public Object {
public:
    // Appends the name without its first 13 characters, then the finish reason in brackets if
    // there is one, then a space, as in "PlaybackDidFinishNotification(1) ". A name shorter than
    // 13 characters would make substr throw.
    void heard(Notification& n)
    {
        calls += n.name().substr(13);
        if (n.userInfo().contains(MoviePlayerPlaybackDidFinishReasonUserInfoKey))
            calls += "(" + std::to_string(n.userInfo()[MoviePlayerPlaybackDidFinishReasonUserInfoKey].longLongValue())
                + ")";
        calls += " ";
    }
    std::string calls;
};

TEST_F(Controls_StandardViews, AMoviePlayerWithoutAMovieFinishesOnTheNextPassOrWhenStopped)
{
    auto watcher = makeRef<MovieWatcher>();
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.addObserver_selector_name_object(*watcher, &MovieWatcher::heard, "", nullptr);
    {
        // The test's only reference ends with this block, before the run loop turns, yet the
        // finish must still be delivered.
        auto player = makeRef<MoviePlayerController>("intro.m4v");
        player->play();
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    }
    EXPECT_EQ(watcher->calls, "ContentPreloadDidFinishNotification PlaybackStateDidChangeNotification ");
    RunLoop::main().runOnce();
    EXPECT_EQ(watcher->calls,
        "ContentPreloadDidFinishNotification PlaybackStateDidChangeNotification PlaybackStateDidChangeNotification "
        "PlaybackDidFinishNotification(1) ")
        << "a movie that is not there ends with an error";

    watcher->calls.clear();
    auto player = makeRef<MoviePlayerController>("intro.m4v");
    player->prepareToPlay();
    player->play();
    // Stopping before the pass gives reason 2, and the pass that follows must not add the error
    // finish with reason 1 for the same player.
    player->stop();
    RunLoop::main().runOnce();
    EXPECT_EQ(watcher->calls,
        "ContentPreloadDidFinishNotification PlaybackStateDidChangeNotification PlaybackStateDidChangeNotification "
        "PlaybackDidFinishNotification(2) ");
    // The default centre outlives the test, so the watcher is taken off it by hand; MovieWatcher
    // has no destructor that does so.
    centre.removeObserver(*watcher);
}

TEST_F(Controls_StandardViews, AMovieFilePlaysForItsDurationFromWhereItWasPaused)
{
    testsupport::TemporaryFolder folder("movie-files");
    const std::string movie = (folder / "intro.json").string();
    // A movie here is a small JSON file whose duration, in seconds, is all the player needs in
    // order to play it.
    ASSERT_TRUE(writeFileAtomically(movie, std::string(R"({"duration": 10})")));
    auto watcher = makeRef<MovieWatcher>();
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.addObserver_selector_name_object(*watcher, &MovieWatcher::heard, "", nullptr);
    auto player = makeRef<MoviePlayerController>("file://" + movie);
    EXPECT_EQ(player->duration(), 10);
    player->prepareToPlay();
    EXPECT_EQ(watcher->calls, "") << "a movie file preloads on the next pass";
    runFor(0.01);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing) << "autoplay";
    runFor(4);
    player->pause();
    const double played = player->currentPlaybackTime();
    // Playing began somewhere within the first 0.01 seconds, hence a tolerance and not an exact 4.
    EXPECT_NEAR(played, 4, 0.02);
    // Twenty seconds is twice the movie's length, so a pause that let time run on would end it
    // here.
    runFor(20);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Paused);
    EXPECT_EQ(player->currentPlaybackTime(), played);
    player->play();
    const double resumed = now();
    ASSERT_TRUE(runUntil([&] { return player->playbackState() == MoviePlaybackState::Stopped; }));
    // About 4 seconds were played before the pause and about 6 remain, so the two parts must add
    // up to the duration.
    EXPECT_NEAR(now() - resumed + played, 10, 0.05) << "the rest of the movie";
    // Reason 0 is a movie that ran to its end, against 1 for an error and 2 for a stop.
    EXPECT_NE(watcher->calls.find("PlaybackDidFinishNotification(0)"), std::string::npos) << watcher->calls;

    // A file without a duration plays nothing, as any other URL.
    ASSERT_TRUE(writeFileAtomically(movie, std::string(R"({"duration": "long"})")));
    auto broken = makeRef<MoviePlayerController>(movie);
    EXPECT_EQ(broken->duration(), 0);
    centre.removeObserver(*watcher);
}

} // namespace
