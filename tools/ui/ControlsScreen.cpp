/*
 * Builds the pets' screen from the layout text below and plays it headless on a manual clock.
 * Loading the layout fills the controller's outlets, viewDidLoad then adds the pager's pages and
 * makes the controller delegate of both scrolling views and data source of the table, and touches
 * come back as layout actions and delegate calls that print a line. Pager and page control are
 * kept in step in both directions: a finished swipe sets the page, a changed page scrolls the
 * pager. The run function sets the clock and the start time before the controller exists, since
 * the printed seconds are counted from them.
 */
#include "ControlsScreen.h"

#include "DemoRun.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Layout.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"

#include <cmath>

using namespace platform;

namespace {

// The outlet names must match the properties registered for PetsController, and the action names
// those declared in its constructor. The three pages of "dots" go with the three cards that setUp
// makes.
constexpr const char* kControlsLayout = R"({
  "root": { "class": "View", "frame": [0, 0, 480, 320], "backgroundColor": "#2A3A4AFF", "subviews": [
    { "class": "Label", "frame": [10, 6, 460, 26], "properties": { "text": "Pets on parade", "textAlignment": 1 } },
    { "class": "ScrollView", "frame": [10, 40, 220, 190], "outlet": "pager", "backgroundColor": "#10181FFF",
      "properties": { "pagingEnabled": true } },
    { "class": "PageControl", "frame": [10, 230, 220, 36], "outlet": "dots", "properties": { "numberOfPages": 3 } },
    { "class": "Button", "frame": [10, 272, 220, 40], "outlet": "feedButton",
      "properties": { "buttonType": 1, "title": "Feed the pets" } },
    { "class": "TableView", "frame": [250, 40, 220, 272], "outlet": "table" }
  ] },
  "actions": [
    { "sender": "feedButton", "event": "touchUpInside", "action": "feedPressed" },
    { "sender": "dots", "event": "valueChanged", "action": "dotsChanged" }
  ]
})";

} // namespace

// Times are seconds from the start of the screen and positions are window points, so they depend
// on the frames in the layout: x 360 lies in the table (250 to 470), and the tap at x 180 is right
// of the page control's middle at 120. The second screen replays these steps with later times.
const char* const kControlsTouches = R"(# a fling on the table, a swipe on the pager, a tap beside the
# current dot, a tap on the button, then the alert's answer
0.10 down 1 360 280
0.13 move 1 360 240
0.16 move 1 360 180
0.19 move 1 360 110
0.20 up 1 360 110
2.50 down 1 200 130
2.53 move 1 170 130
2.56 move 1 120 130
2.58 up 1 120 130
3.20 down 1 180 248
3.25 up 1 180 248
3.80 down 1 120 292
3.85 up 1 120 292
4.20 alert Feed
)";

namespace {

// Indexed by page in setUp, so it needs at least as many entries as that loop has pages.
const Color kPageColours[] = { { 0.85f, 0.35f, 0.3f, 1 }, { 0.3f, 0.7f, 0.4f, 1 }, { 0.3f, 0.45f, 0.85f, 1 } };

// The controls' screen: its layout's outlets are its properties, the layout's actions
// the operations it declares.
class PetsController : public TracedController,
                       public TableViewDataSource,
                       public TableViewDelegate,
                       public AlertViewDelegate {
    QV_DECLARE_CLASS(PetsController)
public:
    PetsController()
        : TracedController("pets")
    {
        // Declared at construction, so the names are known before loadView binds the layout's
        // actions to this object.
        declareLayoutAction("feedPressed", &PetsController::feedPressed);
        declareLayoutAction("dotsChanged", &PetsController::dotsChanged);
    }

    // The class definition below registers these getter and setter pairs as properties, and
    // through them the layout hands over its outlets. They stay null until the layout has loaded.
    Ref<ScrollView> pager() const { return m_pager; }
    void setPager(Ref<ScrollView> view) { m_pager = std::move(view); }
    Ref<PageControl> dots() const { return m_dots; }
    void setDots(Ref<PageControl> view) { m_dots = std::move(view); }
    Ref<Button> feedButton() const { return m_feedButton; }
    void setFeedButton(Ref<Button> view) { m_feedButton = std::move(view); }
    Ref<TableView> table() const { return m_table; }
    void setTable(Ref<TableView> view) { m_table = std::move(view); }

    // Passes itself as the layout's owner, so outlets and actions land on this object. On failure
    // it keeps the reason in loadError and sets no view of its own.
    void loadView() override
    {
        auto layout = LayoutLoader::loadText(kControlsLayout, "controls.json", this);
        if (!layout) {
            loadError = layout.error().description();
            return; // the plain view
        }
        setView(layout->root.get());
    }

    void viewDidLoad() override
    {
        TracedController::viewDidLoad();
        // The outlets are null when the layout failed to load; set-up is then skipped and the
        // plain view stays empty.
        if (m_pager && m_table)
            setUp();
    }

    // Empty unless loadView failed. runControlsScreen reads it after forcing the view to load.
    std::string loadError;

private:
    void setUp()
    {
        // With the layout's pager of 220 by 190 points, card 1 starts at 1 * 220 + 10 = 230 and is
        // 200 wide, which leaves a margin of 10 points on either side within its page.
        Size page = m_pager->bounds().size;
        for (int i = 0; i < 3; ++i) {
            auto card = makeRef<Label>(Rect::make(float(i) * page.width + 10, 10, page.width - 20, page.height - 20));
            card->setBackgroundColor(kPageColours[i]);
            card->setTextAlignment(TextAlignment::Center);
            card->setTextColor({ 1, 1, 1, 1 });
            card->setText(stringWithFormat("Page %d", i + 1));
            m_pager->addSubview(*card);
        }
        // Three full page widths, 660 points here, so that page offsets fall on 0, 220 and 440.
        m_pager->setContentSize({ page.width * 3, page.height });
        // One object is delegate of both scrolling views, which is why the scroll callbacks tell
        // them apart by address through nameOf.
        m_pager->setDelegate(this);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
    }

    void feedPressed()
    {
        say("button", "touchUpInside");
        // The button title "Feed" is what the script's "alert Feed" step names, so the two must
        // change together.
        auto alert = makeRef<AlertView>(
            "Feed the pets?", "Every pet in town gets a treat.", this, "Later", std::vector<std::string> { "Feed" });
        alert->show();
    }
    void dotsChanged()
    {
        say("dots", stringWithFormat("valueChanged page %d", int(m_dots->currentPage())));
        Size page = m_pager->bounds().size;
        // Page 2 scrolls to 2 * 220 = 440. The scroll is animated, so its end is reported later,
        // in scrollViewDidEndScrollingAnimation.
        m_pager->setContentOffset_animated({ float(m_dots->currentPage()) * page.width, 0 }, true);
    }

    // Table rows
    int32_t tableView_numberOfRowsInSection(TableView&, int32_t) override { return 200; }
    Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, IndexPath p) override
    {
        // Takes a cell that has scrolled out of use if there is one and makes a new one otherwise,
        // so 200 rows need far fewer cells. The identifier must be the same in both calls, or no
        // cell would be found again.
        Ref<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Pet");
        if (!cell)
            cell = makeRef<TableViewCell>(TableViewCellStyle::Subtitle, "Pet");
        // Both texts are set on every call because a reused cell still shows its former row. Row
        // 10 reads "Pet 11" with 10 * 7 % 23 = 1 treats.
        cell->textLabel().setText(stringWithFormat("Pet %d", int(p.row) + 1));
        cell->detailTextLabel()->setText(stringWithFormat("%d treats", int(p.row * 7 % 23)));
        return cell;
    }

    // Scroll calls of both the pager and the table (scrolls themselves are too many to print)
    void scrollViewWillBeginDragging(ScrollView& view) override { say(nameOf(view), "willBeginDragging"); }
    void scrollViewDidEndDragging_willDecelerate(ScrollView& view, bool decelerate) override
    {
        say(nameOf(view), stringWithFormat("didEndDragging willDecelerate %d", int(decelerate)));
    }
    void scrollViewWillBeginDecelerating(ScrollView& view) override { say(nameOf(view), "willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView& view) override
    {
        say(nameOf(view),
            stringWithFormat("didEndDecelerating offset (%.1f, %.1f)", double(view.contentOffset().x),
                double(view.contentOffset().y)));
        // A swipe moves the pager without the page control knowing, so the page is worked out here
        // from the resting offset. Rounding absorbs small float errors: 219.9 / 220 still gives
        // page 1.
        if (&view == m_pager.get()) {
            m_dots->setCurrentPage(int32_t(std::lround(view.contentOffset().x / view.bounds().size.width)));
            say("dots", stringWithFormat("page %d", int(m_dots->currentPage())));
        } else {
            // The count shows how well cells are reused: it should stay close to the number of
            // rows visible at once, not grow with the rows scrolled past.
            say("table",
                stringWithFormat("cells created %llu", static_cast<unsigned long long>(m_table->cellsCreatedCount())));
        }
    }
    // Reached after the animated scroll begun in dotsChanged. The page control already holds the
    // new page then, so only the offset is printed.
    void scrollViewDidEndScrollingAnimation(ScrollView& view) override
    {
        say(nameOf(view),
            stringWithFormat("didEndScrollingAnimation offset (%.1f, %.1f)", double(view.contentOffset().x),
                double(view.contentOffset().y)));
    }
    void tableView_didSelectRowAtIndexPath(TableView&, IndexPath p) override
    {
        say("table", stringWithFormat("didSelectRow %d", int(p.row)));
    }

    // Alert calls
    void didPresentAlertView(AlertView& alert) override { say("alert", "didPresent \"" + alert.title() + "\""); }
    void alertView_clickedButtonAtIndex(AlertView& alert, int32_t index) override
    {
        say("alert", stringWithFormat("clickedButtonAtIndex %d \"%@\"", int(index), alert.buttonTitleAtIndex(index)));
    }
    void alertView_didDismissWithButtonIndex(AlertView&, int32_t index) override
    {
        say("alert", stringWithFormat("didDismissWithButtonIndex %d", int(index)));
    }

    // Compares addresses, and whatever is not the pager counts as the table. A third scrolling
    // view with this delegate would need a case of its own.
    std::string nameOf(const ScrollView& view) const { return &view == m_pager.get() ? "pager" : "table"; }
    static void say(const std::string& who, const std::string& what) { printDemoCall(who, what); }

    Ref<ScrollView> m_pager;
    Ref<PageControl> m_dots;
    Ref<Button> m_feedButton;
    Ref<TableView> m_table;
};

} // namespace

// Names ViewController as the base, since TracedController in between declares no class of its
// own. The property strings are the layout's outlet names.
QV_DEFINE_CLASS(PetsController, platform::ViewController, builder)
{
    builder.property("pager", &PetsController::pager, &PetsController::setPager);
    builder.property("dots", &PetsController::dots, &PetsController::setDots);
    builder.property("feedButton", &PetsController::feedButton, &PetsController::setFeedButton);
    builder.property("table", &PetsController::table, &PetsController::setTable);
}

// View classes are registered before the controller is made, and so before its first view request
// parses the layout. The view itself is not loaded here.
Ref<ViewController> makeControlsController()
{
    LayoutLoader::registerViewClasses();
    return makeRef<PetsController>();
}

int runControlsScreen(const std::string& touchesPath, const std::vector<double>& pngTimes, const std::string& outDir)
{
    auto fail = [](const std::string& message) { return CommandLine::fail("qv-ui", message); };
    // Virtual time: the scroll views' motion and the run loop follow this clock, frame by frame.
    ManualClock clock(1000);
    // Must come before the start time is read and before anything that scrolls or animates, so
    // that all of it sees the manual clock.
    Clock::ScopedOverride clockOverride(clock);
    double start = clock.now();
    setDemoStartTime(start);
    auto script = touchesPath.empty() ? TouchScript::parse(kControlsTouches, "controls.touches")
                                      : TouchScript::readFile(touchesPath);
    if (!script)
        return fail(script.error().description());
    auto pets = makeRef<PetsController>();
    // Asking for the view forces loadView now, so a layout error ends the run before a window is
    // made.
    pets->view();
    if (!pets->loadError.empty())
        return fail(pets->loadError);

    auto window = Window::windowWithFrame(Screen::mainScreen().landscapeBounds());
    window->makeKeyAndVisible();
    window->setRootViewController(pets.get());
    // Each frame plays the touches due, then runs the loop up to the next frame's time: frame 6,
    // at 0.1 s, runs it to 0.1167 s. The extra 0.3 s leaves time after the last step for what it
    // set going.
    int status = playDemoFrames(*window, script->duration() + 0.3, pngTimes, outDir, "frame", [&](double time) {
        script->playUntil(time, *window);
        RunLoop::main().runUntilDate(start + time + 1.0 / 60);
    });
    // The window, alerts and run loop are cleared while the controller they may call and the
    // manual clock still exist, as those are locals that end with this function.
    window->setRootViewController(nullptr);
    AlertView::reset();
    RunLoop::main().reset();
    return status;
}
