// The ready-made table cells, the window's idle timer and finger glows, the bounce.

#include "view/uilib/LButtonNotificationCell.h"
#include "view/uilib/LFacebookCell.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LNotificationCell.h"
#include "view/uilib/LTableCells.h"
#include "view/uilib/LWindow.h"
#include "view/uilib/QVFontLabel.h"
#include "view/uilib/UITableViewNotificationCells.h"

#include "UilibTestSupport.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Rect;

namespace {

// A table of `rows` rows whose cells come from `make`.
class CellsSource : public platform::Object, public platform::TableViewDataSource {
public:
    // Read again on each reload, so lowering it and reloading takes the cells off the table.
    int32_t rows = 1;
    std::function<Ref<platform::TableViewCell>(platform::TableView&)> make;
    int32_t tableView_numberOfRowsInSection(platform::TableView&, int32_t) override { return rows; }
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& table, platform::IndexPath) override
    {
        return make(table);
    }
};

// A button cell kind with a picture and a message of its own.
class CellsReloadCell : public LButtonNotificationCell {
    QV_DECLARE_CLASS(CellsReloadCell)
public:
    std::string imageName() const override { return "DontPanic"; }
    std::string defaultMessage() const override { return "Tap to reload"; }
};

QV_DEFINE_CLASS(CellsReloadCell, LButtonNotificationCell, builder)
{
}

// Keeps the press calls in order, so one comparison covers both their count and their sequence.
class CellsButtonDelegate : public LButtonNotificationCellDelegate {
public:
    std::vector<std::string> heard;
    void notificationCellButtonPressStarted(LButtonNotificationCell&) override { heard.push_back("started"); }
    void notificationCellButtonPressFinished(LButtonNotificationCell&) override { heard.push_back("finished"); }
};

// Shows the cell `make` gives in a one-row table, then lets it go back to the pool.
template <typename Make> Ref<platform::TableViewCell> showAndPool(platform::TableView& table, Make make)
{
    auto source = makeRef<CellsSource>();
    source->make = make;
    table.setDataSource(source.get());
    table.reloadData();
    // Layout is what makes the table ask the source for its visible cells; without it there would
    // be no cell at row 0 to fetch.
    table.layoutIfNeeded();
    Ref<platform::TableViewCell> shown(table.cellForRowAtIndexPath({ 0, 0 }));
    // Reloading with no rows takes the cell off the table and makes it available for reuse.
    source->rows = 0;
    table.reloadData();
    // The source is local to this function, so the table is detached from it before returning.
    table.setDataSource(nullptr);
    return shown;
}

class UILib_TableCells : public uilibtest::VirtualTime {
protected:
    Ref<platform::TableView> table = makeRef<platform::TableView>(Rect::make(0, 0, 320, 480));
};

TEST_F(UILib_TableCells, NotificationCellsAreNewUntilReturnedAndComeBackWithTheirDefaults)
{
    const std::string heads = "Heads up! No Posts yet, but try tapping the Reload button!";
    // Neither of these two cells is ever put in the table, so nothing is returned to the pool
    // between the requests and the second has to be a new object.
    Ref<LNotificationCell> first = UITableView::dontPanicCell(*table);
    Ref<LNotificationCell> second = UITableView::dontPanicCell(*table);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->message(), heads);
    EXPECT_EQ(second->message(), heads);
    EXPECT_EQ(first->reuseIdentifier(), "DontPanicCell");
    EXPECT_EQ(UITableView::errorCell(*table)->message(), "Dang, a network error! Press \"Reload\" to try again.");

    // The cell goes into the pool with a message of its own, so the next request has something to
    // reset.
    Ref<platform::TableViewCell> shown = showAndPool(*table, [](platform::TableView& t) {
        return Ref<platform::TableViewCell>(UITableView::dontPanicCellWithMessage(t, "Quiet"));
    });
    EXPECT_EQ(static_cast<LNotificationCell&>(*shown).message(), "Quiet");
    Ref<LNotificationCell> again = UITableView::dontPanicCell(*table);
    // The same object comes back under its identifier, and its message is the default again
    // instead of "Quiet".
    EXPECT_EQ(again.get(), shown.get());
    EXPECT_EQ(again->message(), heads);

    // The button cell drops its delegate before reuse.
    auto delegate = makeRef<CellsButtonDelegate>();
    Ref<platform::TableViewCell> button = showAndPool(*table, [&](platform::TableView& t) {
        // Builds the cell from a class object and an identifier, the route for kinds that have no
        // ready-made function. The identifier must match in the later request for the pooled cell
        // to be found.
        auto cell = LNotificationCell::tableView_notificationCellWithClass_identifier(
            t, *CellsReloadCell::staticClass(), "ReloadCell");
        static_cast<LButtonNotificationCell&>(*cell).setDelegate(delegate.get());
        return Ref<platform::TableViewCell>(cell);
    });
    auto& reloadCell = static_cast<LButtonNotificationCell&>(*button);
    // The delegate is still set while the cell waits in the pool; it is the next request that
    // clears it.
    EXPECT_EQ(reloadCell.delegate(), delegate.get());
    EXPECT_EQ(LNotificationCell::tableView_notificationCellWithClass_identifier(
                  *table, *CellsReloadCell::staticClass(), "ReloadCell")
                  .get(),
        button.get());
    EXPECT_EQ(reloadCell.delegate(), nullptr);
    EXPECT_EQ(reloadCell.message(), "Tap to reload");
    // Set once more because the reuse just cleared it; otherwise the two button events below would
    // reach nobody.
    reloadCell.setDelegate(delegate.get());
    // Touching down reports "started" and lifting inside the button reports "finished", so a full
    // press gives the delegate two calls.
    reloadCell.button()->sendActionsForControlEvents(platform::ControlEventTouchDown);
    reloadCell.button()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "started", "finished" }));
}

// The base class itself is refused just as LFacebookCell is, so a caller has to name a concrete
// notification cell kind.
TEST_F(UILib_TableCells, AskingForAKindThatIsNoProperNotificationCellThrows)
{
    for (const platform::Class* kind : { LNotificationCell::staticClass(), LFacebookCell::staticClass() }) {
        SCOPED_TRACE(kind->name());
        try {
            LNotificationCell::tableView_notificationCellWithClass_identifier(*table, *kind, "Any");
            // Reached only if the call returns normally; it records a failure that SCOPED_TRACE
            // labels with the kind being tried.
            ADD_FAILURE() << "no exception";
        } catch (const LNotificationCellException& e) {
            // The exception carries a fixed name for handlers to test, while its text names the
            // class that was refused.
            EXPECT_EQ(e.name(), "LNotificationCellInvalidClassException");
            EXPECT_EQ(std::string(e.what()),
                "The provided class (" + kind->name() + ") is not a valid LNotificationCell class");
        }
    }
}

TEST_F(UILib_TableCells, CellLayouts)
{
    // The hosted frame: centred vertically until an inset is given.
    auto frameCell = makeRef<LFrameTableViewCell>(platform::TableViewCellStyle::Default, "Frame");
    frameCell->setFrame(Rect::make(0, 0, 320, 44));
    frameCell->layoutIfNeeded();
    // The hosted frame is 52 points high by default and the cell 44, so centring puts it at (44 -
    // 52) / 2 = -4, reaching 4 points over the cell at top and bottom.
    EXPECT_EQ(frameCell->contentFrame()->frame(), Rect::make(0, -4, 52, 52));
    // Once given, the inset replaces the centring and is used directly as the y position.
    frameCell->setFrameVerticalInset(3);
    frameCell->layoutIfNeeded();
    EXPECT_EQ(frameCell->contentFrame()->frame(), Rect::make(0, 3, 52, 52));
    // The layout just above cleared the needs-layout flag, so a flag set now could come only from
    // these setters. Both are given the values already in force; 40 x 40 below is the first real
    // change.
    frameCell->setFrameSize({ 52, 52 });
    frameCell->setFrameHorizontalInset(0);
    EXPECT_FALSE(frameCell->needsLayout()) << "unchanged values ask for no layout";
    frameCell->setFrameSize({ 40, 40 });
    EXPECT_TRUE(frameCell->needsLayout());

    // The label on the left, the field filling the rest with 5 points around.
    auto fieldCell = makeRef<LTextFieldCell>(platform::TableViewCellStyle::Subtitle, "Field");
    // The cell was asked for as Subtitle but reports Default, so the style passed in is not kept.
    EXPECT_EQ(fieldCell->style(), platform::TableViewCellStyle::Default);
    fieldCell->setFrame(Rect::make(0, 0, 320, 44));
    // An empty label takes no room at all, so its size is zero until text is set.
    EXPECT_EQ(fieldCell->labelSize(), platform::Size {});
    fieldCell->textLabel().setText("Name");
    const platform::Size label = fieldCell->labelSize();
    // An assertion and not an expectation, because the frames below are computed from this width
    // and would prove little with a width of zero.
    ASSERT_GT(label.width, 0);
    fieldCell->layoutIfNeeded();
    EXPECT_FLOAT_EQ(fieldCell->textLabel().frame().origin.x, 5);
    EXPECT_FLOAT_EQ(midY(fieldCell->textLabel().frame()), 22);
    // The field starts after the left margin, the label and a 5-point gap, at 10 + label width. It
    // ends 5 points before the right edge, which leaves 320 - 10 - 5 - label width, and 44 - 10 =
    // 34 of height.
    EXPECT_EQ(fieldCell->textField()->frame(), Rect::make(10 + label.width, 5, 305 - label.width, 34));
    EXPECT_FLOAT_EQ(fieldCell->textField()->frame().origin.x + fieldCell->textField()->frame().size.width, 315);

    // The loading panel fills the cell, its spinner centred; a new one takes the table's colour.
    table->setBackgroundColor(platform::Color { 0.2f, 0.4f, 0.6f, 1 });
    Ref<platform::TableViewCell> loading = UITableView::loadingCell(*table);
    auto& loadingCell = static_cast<LLoadingCell&>(*loading);
    EXPECT_EQ(loadingCell.loadingBackground()->frameBackgroundColor(), table->backgroundColor());
    loading->setFrame(Rect::make(0, 0, 320, 60));
    loading->layoutIfNeeded();
    EXPECT_EQ(loadingCell.loadingBackground()->frame(), Rect::make(0, 0, 320, 60));
    // Half of the 320 x 60 cell in each direction.
    EXPECT_EQ(loadingCell.activityIndicator()->center(), (platform::Point { 160, 30 }));
    EXPECT_TRUE(loadingCell.activityIndicator()->isAnimating());

    // The connect button: centred, its bottom 35 points above the cell's bottom.
    auto social = UITableView::facebookCellWithMessage(*table, "Play with friends");
    social->setFrame(Rect::make(0, 0, 320, 300));
    social->layoutIfNeeded();
    EXPECT_EQ(social->cellView()->frame(), Rect::make(0, 0, 320, 300));
    const Rect button = social->connectButton()->frame();
    EXPECT_FLOAT_EQ(midX(button), 160);
    // The cell is 300 high, so the button's bottom edge lies at 300 - 35 = 265 whatever the
    // button's own height.
    EXPECT_FLOAT_EQ(button.origin.y + button.size.height, 265);
    EXPECT_EQ(social->message(), "Play with friends");
}

// Draws the view into a bitmap and samples one column. The four colours differ enough that one or
// two channels tell which part painted a row.
TEST_F(UILib_TableCells, EmbossViewDrawsBorderLinesOnItsEdgesAndDropsItsGradientOnColourChanges)
{
    auto view = makeRef<LEmbossGradientCellView>(Rect::make(0, 0, 100, 60));
    view->setTopColor(platform::Color { 1, 1, 1, 1 });
    view->setBottomColor(platform::Color { 0, 0, 1, 1 });
    view->setTopBorderColor(platform::Color { 1, 0, 0, 1 });
    view->setBottomBorderColor(platform::Color { 0, 1, 0, 1 });
    view->setBorderWidth(1);
    auto picture = uilibtest::drawView(*view);
    // An assertion, because the checks at the end compare whether the gradient is kept or dropped
    // and need one to start with.
    ASSERT_TRUE(view->gradient());
    auto pixel = [&](uint32_t y) { return picture->pixelAt(50, y); };
    // Row 0 is the one-point top border: red without green. Row 1 is already white, so the border
    // is exactly one row thick.
    EXPECT_EQ(pixel(0).r, 255);
    EXPECT_EQ(pixel(0).g, 0);
    EXPECT_EQ(pixel(1).g, 255) << "above the last 30 points: the top colour";
    EXPECT_EQ(pixel(1).b, 255);
    EXPECT_EQ(pixel(20).r, 255);
    // The last row is the bottom border, green without red.
    EXPECT_EQ(pixel(59).g, 255);
    EXPECT_EQ(pixel(59).r, 0);
    // White fades to blue over the last 30 points. Both colours have full blue, so the falling red
    // channel is what shows how far the fade has come.
    EXPECT_LT(pixel(57).r, 40) << "near the bottom: the bottom colour";
    EXPECT_GT(pixel(57).b, 200);

    // The border is drawn apart from the gradient, so changing its width leaves the built gradient
    // usable; a new top colour makes it out of date and drops it.
    view->setBorderWidth(2);
    EXPECT_TRUE(view->gradient()) << "the border keeps the gradient";
    view->setTopColor(platform::Color { 0, 0, 0, 1 });
    EXPECT_FALSE(view->gradient());
    EXPECT_EQ(LEmbossGradientCellView::propertiesToListenTo().size(), 5u);
}

// Drawn views that draw their own look show it on the screen: the compositor keeps what
// their drawRect drew.
TEST_F(UILib_TableCells, DrawnCellBackgroundsReachTheScreen)
{
    // Rendering needs a real GL context, so the test skips itself on machines that cannot provide
    // one.
    Ref<platform::GLContext> gl = testsupport::HeadlessGL::create(480, 320);
    if (!gl)
        GTEST_SKIP() << "no GL here";
    Ref<platform::Window> window = platform::Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    auto emboss = makeRef<LEmbossGradientCellView>(Rect::make(0, 0, 240, 44));
    // Top and bottom get the same colour, so the gradient is flat and the sample does not depend
    // on the row. The expected pixel is 0.4 x 255 = 102, 0.8 x 255 = 204 and 255, with 3 allowed
    // for rounding.
    emboss->setTopColor(platform::Color { 0.4f, 0.8f, 1.0f, 1 });
    emboss->setBottomColor(platform::Color { 0.4f, 0.8f, 1.0f, 1 });
    window->addSubview(*emboss);
    auto facebook = makeRef<LFacebookCellView>(Rect::make(240, 0, 240, 320));
    window->addSubview(*facebook);
    auto compositor = makeRef<platform::Compositor>(480, 320, 1);
    // Clearing to black first means that a view whose drawing never reached the screen shows as
    // black and fails the colour checks.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    compositor->renderWindow(*window);
    auto pixels = gl->readPixels();
    ASSERT_TRUE(pixels);
    const platform::GLPixel blue = pixels->pixelAt(20, 22);
    EXPECT_NEAR(blue.r, 102, 3);
    EXPECT_NEAR(blue.g, 204, 3);
    EXPECT_NEAR(blue.b, 255, 3);
    // The facebook cell's gradient, white at its top edge, blue at its bottom.
    const platform::GLPixel top = pixels->pixelAt(242, 1);
    EXPECT_GT(top.r, 200);
    EXPECT_GT(top.b, 200);
    // The view starts at x 240, so column 242 lies just inside its left edge, and row 316 is 4
    // points above its bottom at 320.
    const platform::GLPixel bottom = pixels->pixelAt(242, 316);
    EXPECT_LT(bottom.r, 120);
    EXPECT_GT(bottom.b, 140);
    // Done while the GL context is still held by this test.
    compositor->purge();
}

// An event restarts the 40-second wait, and so does the hook itself. The event at 30 moves the
// first call from 40 to 70, the next follows at 110, and the one after would be due at 150, past
// the end of the run.
TEST_F(UILib_TableCells, WindowIdleHookRunsAfterFortyQuietSeconds)
{
    class Idle : public LWindow {
    public:
        std::vector<double> fired;
        // Stored relative to the start of the virtual clock, so the expected times are plain
        // seconds into the test.
        void idleTimeoutReached() override { fired.push_back(platform::Clock::shared().now() - kStart); }
    };
    auto window = makeRef<Idle>();
    // Called by hand because this window is made in code and not loaded from a layout file; the
    // touch images must exist afterwards.
    window->awakeFromNib();
    ASSERT_TRUE(window->touchImages());
    runTo(30);
    // An event without touches still counts as activity.
    platform::Event event({}, 30);
    window->sendEvent(event);
    runTo(115);
    EXPECT_EQ(window->fired, (std::vector<double> { 70, 110 }));
}

TEST_F(UILib_TableCells, FingerGlowsFollowTheirTouchAndFadeOnItsEnd)
{
    auto window = makeRef<LWindow>(Rect::make(0, 0, 480, 320));
    auto touch = makeRef<platform::Touch>(*window, platform::Point { 100, 80 }, 0);
    auto other = makeRef<platform::Touch>(*window, platform::Point { 10, 10 }, 0);
    window->windowTouchBegan(*touch);
    // Beginning the same touch twice adds a second glow, so the window holds three: two for this
    // touch and one for the other.
    window->windowTouchBegan(*touch);
    window->windowTouchBegan(*other);
    ASSERT_EQ(window->touchImages()->size(), 3u);
    // Holds its own reference, so the view can still be asked for its superview after the window
    // has let go of it.
    Ref<platform::ImageView> glow(window->touchImages()->front()->imageView());
    // The glow is 60 points square and centred on the touch: 100 - 30 = 70 and 80 - 30 = 50.
    EXPECT_EQ(glow->frame(), Rect::make(70, 50, 60, 60));
    EXPECT_FLOAT_EQ(glow->alpha(), 0.5f);
    EXPECT_EQ(glow->superview(), window.get());
    // Moving the touch changes only the touch; the glow follows when the window is told of the
    // move.
    touch->moveTo({ 200, 100 }, 0.1);
    window->windowTouchMoved(*touch);
    EXPECT_EQ(glow->frame(), Rect::make(170, 70, 60, 60));

    window->windowTouchEnded(*touch);
    // The list loses the ended glows at once, while their views stay in the window until the fade
    // is over.
    ASSERT_EQ(window->touchImages()->size(), 1u) << "both glows of the touch end";
    EXPECT_EQ(glow->superview(), window.get()) << "still fading";
    runTo(0.5);
    EXPECT_EQ(glow->superview(), nullptr);
    // The one view left is the glow of the other touch, which has not ended.
    EXPECT_EQ(window->subviews().size(), 1u);
    // A touch without a glow cannot be ended, so a second end for the same touch is an assertion
    // failure and not a silent no-op.
    EXPECT_THROW(window->windowTouchEnded(*touch), platform::AssertionFailedException);
    window->removeAllTouches();
    EXPECT_TRUE(window->touchImages()->empty());
}

// The view's centre rests at (50, 70) and each hop lifts it 14 points to 56. Samples come from the
// layer's presentation state, which follows the animation while the view's own centre stays put.
TEST_F(UILib_TableCells, BounceHopsThreeTimesThenRestsAndStopsAtItsRestingPlace)
{
    auto view = makeRef<platform::View>(Rect::make(40, 60, 20, 20));
    UIView::startBounceAnimation(*view);
    ASSERT_TRUE(view->layer().animationForKey(UIView::kBounceAnimationKey));
    struct Sample {
        double at;
        float y;
    };
    // Rest at y 70: up by 0.2 s, down at 0.3, up 0.4, down 0.5, up 0.6, down 0.7, rest to 6, again.
    for (Sample s : { Sample { 0.2, 56 }, Sample { 0.3, 70 }, Sample { 0.4, 56 }, Sample { 0.6, 56 },
             Sample { 0.7, 70 }, Sample { 3.0, 70 }, Sample { 6.2, 56 } }) {
        runTo(s.at);
        EXPECT_NEAR(view->layer().presentationState().position.y, s.y, 0.01) << "at " << s.at;
    }
    // Stops in the middle of a hop, so the centre checked below shows that the view is left at its
    // resting place and not where the hop had carried it.
    runTo(6.25);
    UIView::stopBouncAnimation(*view);
    EXPECT_EQ(view->layer().animationForKey(UIView::kBounceAnimationKey), nullptr);
    EXPECT_EQ(view->center(), (platform::Point { 50, 70 }));
    UIView::stopBouncAnimation(*view); // nothing to stop
}

} // namespace
