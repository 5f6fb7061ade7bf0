// qv-uilib: the UI library's further widgets seen whole, headless, in virtual time.
//
//   qv-uilib [--out DIR] [--script FILE]
//
// Plays a run script (the built-in one by default) in a 480 by 320 window: a tabbed stack
// of three tabs switched by taps (touch lines), a drawer dragged open and flicked shut, a
// held touch lifting a copy after 0.15 s that is dropped on another item, an arrow scroller paged to its end with a
// second tap during the scroll ignored, a scratch-off stroke revealing the picture below
// (the scratched cells printed), parallax layers following the front one, a shadowed card
// around a controller, the keyboard bar riding the keyboard shown and hidden, and the
// loading view fading in and out. Writes NAME.png for each "png NAME" line and prints
// "<seconds> <who> <what>" for each step. Its own verbs: tabs, arrows, arrow-right,
// scratch, parallax X, card, keyboard, keyboard-show, keyboard-hide, loading,
// loading-remove, drawers, drawer-down X Y, drawer-move X Y, drawer-up, drag, drag-down X Y,
// drag-move X Y, drag-up; of the device's, touches, png and end. Exits 0 on success, 1 when the
// script, GL or a PNG fails or interaction is still ignored at the end (the reason on
// standard error), 2 on wrong usage. Images and layouts come from the bundle
// ($QUILLVALE_BUNDLE, as quillvale-content --bundle writes it).

#include "FrameRun.h"

#include "view/uilib/LArrowScrollController.h"
#include "view/uilib/LDragAndDropController.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LInteractionLock.h"
#include "view/uilib/LKeyboardAccessoryController.h"
#include "view/uilib/LLoadingView.h"
#include "view/uilib/LModalDialog.h"
#include "view/uilib/LParallaxScrollView.h"
#include "view/uilib/LScratchOffView.h"
#include "view/uilib/LShadowedCardView.h"
#include "view/uilib/LTabManagerController.h"
#include "view/uilib/LTabbedStackController.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace {

// Builds small demonstration scenes in one window and drives them by a list of timed events. main
// advances the virtual clock to an event's time, then sends a touch to the window, takes a
// picture, or hands one of the tool's own verbs to act. act puts a fresh scene in the window and
// keeps its widgets in Stage, where later verbs find them, so a scene's verb must come before the
// verbs that move it. The delegate classes print what the widgets report, so the output
// interleaves the tool's steps with the widgets' answers.
constexpr const char* kProgram = "qv-uilib";

// Handed to the script parser as this tool's own verbs. Each name needs a branch in act: one
// listed here without a branch would parse and then stop the run at act's last error.
const std::vector<std::string> kVerbs = { "tabs", "arrows", "arrow-right", "scratch", "parallax", "card", "keyboard",
    "keyboard-show", "keyboard-hide", "loading", "loading-remove", "drawers", "drawer-down", "drawer-move", "drawer-up",
    "drag", "drag-down", "drag-move", "drag-up" };

// The positions depend on the layouts built in act. The drag starts at (40, 110), the centre of
// item 1: its shelf begins at y 60 and the item covers 30 to 70 inside it, so 90 to 130 in the
// window. It ends at (140, 250), the centre of item 4. The touch goes down at 4.3, so the copy is
// due at 4.45, just before the picture at 4.5.
constexpr const char* kScript = R"(# a tabbed stack: the second and third tabs tapped
0.0 tabs
0.2 png tabs-first
0.5 down 1 240 24
0.55 up 1 240 24
0.7 png tabs-second
1.0 down 1 400 24
1.05 up 1 400 24
1.2 png tabs-third
# a drawer dragged open, then flicked shut by its last move
1.5 drawers
1.55 drawer-down 15 160
1.6 drawer-move 120 160
1.65 png drawer-dragging
1.7 drawer-move 230 160
1.75 drawer-up
1.8 drawer-down 215 160
1.82 drawer-move 200 160
1.84 drawer-move 150 160
1.85 png drawer-flicked
1.86 drawer-up
1.95 png drawer-shut
# the arrow scroller paged to its end; the second tap comes while the first scroll runs
2.0 arrows
2.1 arrow-right
2.2 arrow-right
2.25 png arrows-scrolling
3.0 arrow-right
3.5 arrow-right
4.0 png arrows-end
# a held touch lifts a copy after 0.15 s; it is dropped on an item of the other shelf
4.2 drag
4.3 drag-down 40 110
4.5 png drag-lifted
4.5 drag-move 100 200
4.6 drag-move 140 250
4.65 png drag-over-target
4.7 drag-up
# a scratch-off stroke across the cover
5.0 scratch
5.2 png scratch
# parallax layers following the front one
6.0 parallax 0
6.1 parallax 320
6.2 png parallax
6.3 parallax 640
# a shadowed card around a controller
7.0 card
7.2 png card
# the keyboard bar riding the keyboard
8.0 keyboard
8.1 keyboard-show
8.2 png keyboard-rising
8.6 png keyboard-shown
9.0 keyboard-hide
9.1 png keyboard-falling
9.5 png keyboard-hidden
# the loading view fading in and out
10.0 loading
10.1 png loading-fading-in
10.6 png loading
11.0 loading-remove
11.1 png loading-fading-out
12.0 end
)";

// Turns channels of 0 to 255 into the 0 to 1 range of Color, always opaque. The float divisor
// matters: with whole numbers 44 / 255 would be 0 instead of about 0.17.
Color rgb(int r, int g, int b)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, 1 };
}

// %g leaves out trailing zeros, so a rectangle of whole numbers prints as (90, 30, 300, 260) and a
// fraction still shows.
std::string rectText(const Rect& r)
{
    return stringWithFormat(
        "(%g, %g, %g, %g)", double(r.origin.x), double(r.origin.y), double(r.size.width), double(r.size.height));
}

int fail(const std::string& message)
{
    return CommandLine::fail(kProgram, message);
}

// A child screen: a coloured view with its name.
class Page : public LViewController {
public:
    // The name is kept as the controller's title, which serves both as the label's text and as the
    // speaker in the trace.
    Page(std::string name, Color colour)
        : m_colour(colour)
    {
        setTitle(std::move(name));
    }
    void loadView() override
    {
        // The starting size is provisional: the flexible width and height let the view follow the
        // container that takes it in. The label gets no such mask here and is placed by its own
        // frame, 40 points in from the top left.
        auto v = makeRef<View>(Rect::make(0, 0, 300, 200));
        v->setBackgroundColor(m_colour);
        v->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
        auto label = makeRef<LFrame>(Rect::make(40, 40, 220, 60));
        LFramePresets::setupAsActionButton(*label);
        label->setText(title());
        v->addSubview(*label);
        setView(v.get());
    }
    void viewDidAppear(bool animated) override
    {
        LViewController::viewDidAppear(animated);
        printCall(title(), "viewDidAppear");
    }

private:
    Color m_colour;
};

// Stage holds this listener by value and the controller gets its address, so Stage must not be
// moved or copied while the tabs are in use.
class TabsHeard final : public LTabbedStackControllerDelegate {
public:
    void tabbedStackController_selectedControllerAtIndex(LTabbedStackController&, uint32_t index) override
    {
        printCall("tabs", stringWithFormat("selected %u", index));
    }
};

class PagesHeard final : public LArrowScrollControllerDelegate {
public:
    void pageChanged(int32_t page) override { printCall("arrows", stringWithFormat("page changed to %d", page)); }
};

class ScratchHeard final : public LScratchOffViewDelegate {
public:
    void startedScratching(LScratchOffView&) override { printCall("scratch", "started"); }
    void bottomViewRevealed(LScratchOffView&) override { printCall("scratch", "bottom revealed"); }
};

class KeyboardHeard final : public LKeyboardAccessoryControllerDelegate {
public:
    void keyboardAccessoryViewDidLoad(LKeyboardAccessoryController&) override { printCall("keyboard", "bar loaded"); }
};

class DragHeard final : public LDragAndDropControllerDelegate {
public:
    // Makes the view that travels with the finger: the item's frame, which is relative to its
    // shelf, and its colour, with rounded corners to tell it from the original. The tag is not
    // copied, so an item's number can be read from the original but not from this copy.
    Ref<View> getViewCopy_fromTarget(View& view, View&) override
    {
        printCall("drag", stringWithFormat("lifted item %d", int(view.tag())));
        auto copy = makeRef<View>(view.frame());
        copy->setBackgroundColor(view.backgroundColor());
        copy->setCornerRadius(6);
        return copy;
    }
    void viewIsDragging_withTouch(View&, Touch& touch) override
    {
        Point p = touch.locationInView(nullptr);
        printCall("drag", stringWithFormat("dragging at (%g, %g)", double(p.x), double(p.y)));
    }
    void viewDropped_onView(View& view, View& on) override
    {
        printCall("drag", stringWithFormat("dropped item %d on item %d", int(view.tag()), int(on.tag())));
    }
    void draggingViewReleased(View&) override { printCall("drag", "released"); }
    void viewClicked_inTarget_withTapCount(View& view, View&, int32_t taps) override
    {
        printCall("drag", stringWithFormat("item %d clicked x%d", int(view.tag()), int(taps)));
    }
    void userClickedAtTouch(Touch&) override { printCall("drag", "clicked nothing"); }
};

// Tells the library which window and root view to use. It keeps references and owns neither, so
// newScene registers a new one whenever the root view is replaced.
class Places final : public LRootViewControllerServices {
public:
    Places(Window& window, View& root)
        : m_window(window)
        , m_root(root)
    {
    }
    View* rootView() override { return &m_root; }
    Window* window() override { return &m_window; }

private:
    Window& m_window;
    View& m_root;
};

// Keeps the widgets alive between script events. Starting another scene replaces only the scene
// view; controllers of earlier scenes stay in their fields until their own verb makes new ones.
struct Stage {
    explicit Stage(Window& w)
        : window(w)
    {
    }
    Window& window;
    Ref<View> scene;
    Ref<LTabbedStackController> tabs;
    TabsHeard tabsHeard;
    Ref<LArrowScrollController> arrows;
    PagesHeard pagesHeard;
    Ref<LScratchOffView> scratch;
    ScratchHeard scratchHeard;
    Ref<LParallaxScrollView> parallax;
    std::vector<Ref<ScrollView>> layers;
    Ref<LShadowedCardController> card;
    // The card's constructor takes the page by reference, so the page is held here beside the
    // card.
    Ref<Page> cardPage;
    Ref<LKeyboardAccessoryController> bar;
    Ref<KeyboardHeard> barHeard = makeRef<KeyboardHeard>();
    Ref<TextField> field;
    // Borrowed, not owned: it is set from the reference the library returns and goes back to null
    // once removal begins.
    LLoadingView* loading = nullptr;
    Ref<LTabManagerController> drawers;
    // Borrowed from the manager in drawers. Null means that no drawers scene has been built yet.
    LTabViewController* drawer = nullptr;
    Ref<LDragAndDropController> dragger;
    DragHeard dragHeard;
    // The one touch shared by the drawer and drag verbs. A down verb makes a new one, move changes
    // it in place, and up passes it on where the last move left it, so down has to come first.
    Ref<Touch> finger;

    // Swaps the window's content for an empty view of the window's size. The returned reference is
    // good until the next call, which drops this view.
    View& newScene(const char* name)
    {
        if (scene)
            scene->removeFromSuperview();
        scene = makeRef<View>(window.bounds());
        scene->setBackgroundColor(rgb(44, 62, 80));
        window.addSubview(*scene);
        // Registered before the caller builds its widgets, so that a widget asking for the root
        // view gets the new scene and not the one just removed.
        Services::set<LRootViewControllerServices>(makeRef<Places>(window, *scene));
        printCall("scene", name);
        return *scene;
    }
};

// Makes a layer 480 wide whose content is striped, so that its scrolling can be seen in a picture.
// Even stripes take colour b and odd ones a.
Ref<ScrollView> stripedScroller(float contentWidth, float height, Color a, Color b, float y)
{
    auto scroller = makeRef<ScrollView>(Rect::make(0, y, 480, height));
    scroller->setContentSize({ contentWidth, height });
    // Adds stripes until the next would start at or past the content's end: a width of 960 gives
    // 12, starting at 0, 80 and so on up to 880.
    for (int i = 0; float(i) * 80 < contentWidth; ++i) {
        auto stripe = makeRef<View>(Rect::make(80.0f * float(i), 0, 80, height));
        stripe->setBackgroundColor(i % 2 ? a : b);
        scroller->addSubview(*stripe);
    }
    return scroller;
}

// Carries out one verb at the present virtual time. An empty result means success; an error ends
// the run in main, which puts the script's name before the message.
Expected<void> act(Stage& s, const DeviceEvent& event)
{
    const std::string& what = event.verb;
    auto missing = [&](const char* scene) {
        return Error(RunScriptErrorDomain, 2,
            Value::dictionary({ { "NSLocalizedDescription",
                Value(stringWithFormat("line %d (%@): no %s scene", int(event.line), what, scene)) } }));
    };
    if (what == "tabs") {
        View& scene = s.newScene("tabbed stack");
        // The first page goes in through the constructor and the other two are added after it,
        // giving the order Pets, Town, Friends.
        s.tabs = makeRef<LTabbedStackController>(makeRef<Page>("Pets", rgb(92, 160, 110)).get());
        s.tabs->addController(makeRef<Page>("Town", rgb(200, 120, 70)).get());
        s.tabs->addController(makeRef<Page>("Friends", rgb(90, 120, 190)).get());
        s.tabs->view()->setFrame(scene.bounds());
        s.tabs->setDelegate(&s.tabsHeard);
        scene.addSubview(*s.tabs->view());
        // Comes last, when the three pages are in and the view has its full width. The delegate is
        // already set, so a selection made during layout would be printed too.
        s.tabs->layoutTabs();
        return {};
    }
    // Reads "X Y" from the rest of the script line. A number that cannot be read stays 0, so "120"
    // alone gives (120, 0) and no text gives (0, 0).
    auto point = [&] {
        float x = 0, y = 0;
        std::sscanf(event.text.c_str(), "%f %f", &x, &y);
        return Point { x, y };
    };
    if (what == "drawers") {
        View& scene = s.newScene("drawers");
        s.drawers = makeRef<LTabManagerController>(scene.bounds());
        scene.addSubview(*s.drawers->view());
        s.drawer = &s.drawers->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeLeft);
        return {};
    }
    if (what == "drawer-down" || what == "drawer-move" || what == "drawer-up") {
        if (!s.drawer)
            return missing("drawers");
        if (what == "drawer-down") {
            // The touch bears the virtual time and goes straight to the drawer, without the window
            // looking for the view under it. The drawer verbs therefore work wherever the point
            // lies.
            s.finger = makeRef<Touch>(s.window, point(), runClock().now());
            s.drawer->touchesBegan_withEvent({ s.finger }, nullptr);
        } else if (what == "drawer-move") {
            // The touch is moved before the drawer is told, since the drawer is handed the touch
            // itself and no separate position. The time counts as well: the script's last move
            // covers 50 points in 0.02 s, which makes it a flick.
            s.finger->moveTo(point(), runClock().now());
            s.drawer->touchesMoved_withEvent({ s.finger }, nullptr);
        } else {
            s.drawer->touchesEnded_withEvent({ s.finger }, nullptr);
        }
        // The frame is read after the drawer has handled the touch. On drawer-up its x tells the
        // outcome: 0 or more is printed as opening, a negative one as shutting.
        printCall("drawer",
            stringWithFormat("%@: at x %.0f%@", what, double(s.drawer->view()->frame().origin.x),
                what == "drawer-up" ? (s.drawer->view()->frame().origin.x >= 0 ? ", opening" : ", shutting") : ""));
        return {};
    }
    if (what == "drag") {
        View& scene = s.newScene("drag and drop");
        s.dragger = makeRef<LDragAndDropController>();
        s.dragger->setDelegate(&s.dragHeard);
        static const Color shelfColours[] = { rgb(120, 90, 60), rgb(90, 110, 130) };
        static const Color itemColours[]
            = { rgb(230, 90, 90), rgb(240, 200, 80), rgb(90, 200, 120), rgb(90, 150, 230) };
        // Builds shelves at y 60 and y 200, each with items at x 20 and x 120. Tags run on across
        // the shelves from 1: shelf 1 with i 0 gives 1 * 2 + 0 + 1 = 3. The colour index is the
        // same sum without the last 1.
        for (int shelfIndex = 0; shelfIndex < 2; ++shelfIndex) {
            auto shelf = makeRef<LDragAndDropScrollView>(Rect::make(0, 60 + 140.0f * float(shelfIndex), 480, 100));
            shelf->setBackgroundColor(shelfColours[shelfIndex]);
            scene.addSubview(*shelf);
            std::vector<Ref<View>> draggable;
            for (int i = 0; i < 2; ++i) {
                auto item = makeRef<View>(Rect::make(20 + 100.0f * float(i), 30, 40, 40));
                item->setTag(shelfIndex * 2 + i + 1);
                item->setBackgroundColor(itemColours[shelfIndex * 2 + i]);
                shelf->addSubview(*item);
                draggable.push_back(item);
            }
            // A target ties a shelf to the items that may be lifted from it. Both shelves are
            // added to the same controller, which is what lets an item of one be dropped on the
            // other.
            auto target = makeRef<LDragAndDropTarget>();
            target->setTheView(shelf);
            target->setDraggableViews(draggable);
            s.dragger->addTarget(target);
        }
        return {};
    }
    if (what == "drag-down" || what == "drag-move" || what == "drag-up") {
        if (!s.dragger)
            return missing("drag and drop");
        if (what == "drag-down") {
            // This only starts the touch. The lift comes from the hold time running out while main
            // advances the clock to the next event, so a script must leave more than 0.15 s before
            // it moves the finger.
            s.finger = makeRef<Touch>(s.window, point(), runClock().now());
            s.dragger->touchesBegan_withEvent({ s.finger }, nullptr);
        } else if (what == "drag-move") {
            s.finger->moveTo(point(), runClock().now());
            s.dragger->touchesMoved_withEvent({ s.finger }, nullptr);
        } else {
            s.dragger->touchesEnded_withEvent({ s.finger }, nullptr);
        }
        return {};
    }
    if (what == "arrows") {
        View& scene = s.newScene("arrow scroller");
        s.arrows = makeRef<LArrowScrollController>();
        // The scroller takes 300 of the 360 points and leaves 30 at each side for the arrows. Its
        // content is three pages of 300, so the offset runs from 0 to 900 - 300 = 600.
        s.arrows->view()->setFrame(Rect::make(60, 60, 360, 200));
        scene.addSubview(*s.arrows->view());
        ScrollView& scroller = *s.arrows->scrollView();
        scroller.setFrame(Rect::make(30, 0, 300, 200));
        scroller.setContentSize({ 900, 200 });
        for (int i = 0; i < 3; ++i) {
            auto page = makeRef<LFrame>(Rect::make(300.0f * float(i) + 20, 20, 260, 160));
            LFramePresets::setupAsOKFrame(*page);
            page->setText(stringWithFormat("Page %d", i + 1));
            scroller.addSubview(*page);
        }
        // Pass 0 makes the left arrow and pass 1 the right one. The button covers the same
        // rectangle as its picture and is added after it, so it lies on top and receives the taps.
        for (int i = 0; i < 2; ++i) {
            auto frame = makeRef<LFrame>(Rect::make(i ? 334 : 2, 85, 24, 30));
            auto button = makeRef<LButton>(frame->frame());
            button->setParentFrame(frame.get());
            s.arrows->view()->addSubview(*frame);
            s.arrows->view()->addSubview(*button);
            if (i) {
                s.arrows->setRightArrowFrame(frame);
                s.arrows->setRightArrowButton(button);
            } else {
                s.arrows->setLeftArrowFrame(frame);
                s.arrows->setLeftArrowButton(button);
            }
        }
        s.arrows->setDelegate(&s.pagesHeard);
        // Called once the content size, both arrows and the delegate are in place, so the first
        // state of the arrows is worked out from the finished scene.
        s.arrows->refreshView();
        return {};
    }
    if (what == "arrow-right") {
        if (!s.arrows)
            return missing("arrow scroller");
        // Read before the tap, because the tap may itself start a scroll. Read afterwards, a tap
        // that was accepted would be printed as ignored.
        bool scrolling = s.arrows->isScrolling();
        s.arrows->rightArrowClicked();
        printCall("arrows",
            stringWithFormat("right tapped%@: offset %.0f, right arrow %@",
                scrolling ? " while scrolling (ignored)" : "", double(s.arrows->scrollView()->contentOffset().x),
                s.arrows->rightArrowButton()->isEnabled() ? "enabled" : "greyed"));
        return {};
    }
    if (what == "scratch") {
        View& scene = s.newScene("scratch-off");
        s.scratch = makeRef<LScratchOffView>(Rect::make(140, 85, 200, 150));
        auto cover = makeRef<View>(Rect::make(0, 0, 200, 150));
        cover->setBackgroundColor(rgb(190, 190, 200));
        auto prize = makeRef<LFrame>(Rect::make(0, 0, 200, 150));
        LFramePresets::setupAsActionButton(*prize);
        prize->setText("You won 50 coins!");
        s.scratch->setTopView(*cover);
        s.scratch->setBottomView(*prize);
        // Four by three segments over 200 by 150 points make twelve cells of 50 by 50. The stroke
        // below starts in the top left cell and ends in the bottom right one.
        s.scratch->setNumWidthSegments(4);
        s.scratch->setNumHeightSegments(3);
        s.scratch->setDelegate(&s.scratchHeard);
        s.scratch->setEnabled(true);
        scene.addSubview(*s.scratch);
        // Draws the stroke by a direct call in the view's own coordinates, with no touch involved.
        // The view is enabled and has both its pictures and its grid by now. Lines printed by the
        // delegate during the call come before the list of cells.
        s.scratch->updateScratchOffWithLastPoint_andCurrentPoint({ 20, 30 }, { 180, 120 });
        std::string cells;
        // Collects the indexes of the scratched cells, with a space before each but the first.
        for (size_t i = 0; i < s.scratch->scratchBitmask().size(); ++i)
            if (s.scratch->scratchBitmask()[i])
                cells += stringWithFormat("%@%zu", cells.empty() ? "" : " ", i);
        printCall("scratch", "stroke (20, 30) to (180, 120) scratched cells " + cells);
        return {};
    }
    if (what == "parallax") {
        // The scene is built by the first parallax verb alone; later ones move the same layers, so
        // the offsets printed follow on from one another.
        if (!s.parallax) {
            View& scene = s.newScene("parallax");
            s.parallax = makeRef<LParallaxScrollView>(scene.bounds());
            // The layers are all 480 wide on screen, with contents of 1440, 960 and 480. They can
            // therefore travel 960, 480 and 0 points, and the last has no room to move.
            s.layers = { stripedScroller(1440, 320, rgb(70, 110, 160), rgb(90, 140, 190), 0),
                stripedScroller(960, 200, rgb(60, 120, 70), rgb(90, 160, 100), 120),
                stripedScroller(480, 80, rgb(120, 90, 60), rgb(150, 120, 80), 240) };
            for (const Ref<ScrollView>& layer : s.layers)
                s.parallax->addScrollView(*layer);
            scene.addSubview(*s.parallax);
        }
        // Only the first layer is moved here, so a change in the other printed offsets is the
        // parallax view's doing. Text that is not a number counts as 0.
        s.layers[0]->setContentOffset({ float(std::atof(event.text.c_str())), 0 });
        std::string offsets;
        for (const Ref<ScrollView>& layer : s.layers)
            offsets += stringWithFormat(" %.1f", double(layer->contentOffset().x));
        printCall("parallax", "layer offsets" + offsets);
        return {};
    }
    if (what == "card") {
        View& scene = s.newScene("shadowed card");
        s.cardPage = makeRef<Page>("Inside the card", rgb(230, 220, 190));
        s.card = makeRef<LShadowedCardController>(*s.cardPage);
        s.card->setBorderWidth(4);
        s.card->setTabHeight(40);
        s.card->setCornerRadius(8);
        s.card->setBorderColor(rgb(80, 50, 30));
        s.card->setTopColor(rgb(50, 130, 80));
        s.card->setBottomColor(rgb(100, 200, 130));
        s.card->setStrokeColor(Color { 0, 0, 0, 1 });
        s.card->setCardTitle("A card with a title long enough to be cut short at its end");
        s.card->view()->setFrame(Rect::make(90, 30, 300, 260));
        scene.addSubview(*s.card->view());
        // Forces the layout at once. Without it the card view's frame would be printed before the
        // new size, border and tab height had been applied to it.
        s.card->cardView()->layoutIfNeeded();
        printCall("card", "card view " + rectText(s.card->cardView()->frame()));
        return {};
    }
    if (what == "keyboard") {
        View& scene = s.newScene("keyboard bar");
        s.field = makeRef<TextField>(Rect::make(40, 30, 400, 34));
        s.field->setBorderStyle(TextBorderStyle::RoundedRect);
        s.field->setText("Quillvale");
        scene.addSubview(*s.field);
        s.bar = makeRef<LKeyboardAccessoryController>();
        // Set before listening starts, so that the report of the bar being loaded is not missed.
        s.bar->setDelegate(s.barHeard.get());
        s.bar->setIsModal(true);
        s.bar->startListeningToKeyboard();
        return {};
    }
    if (what == "keyboard-show" || what == "keyboard-hide") {
        // Checking the bar is enough: the field is made in the same branch just before it, so it
        // exists whenever the bar does.
        if (!s.bar)
            return missing("keyboard");
        if (what == "keyboard-show")
            Keyboard::attach(*s.field);
        else
            Keyboard::detach(*s.field);
        // Printed as soon as the call returns, before the clock moves on. The ignore count shows
        // whether the modal bar is holding back interaction at that moment; main checks at the end
        // that it has come back to 0.
        printCall("keyboard",
            stringWithFormat("%@: bar at %@, interaction ignored %d", what, rectText(s.bar->view()->frame()),
                Application::sharedApplication().ignoringInteractionCount()));
        return {};
    }
    if (what == "loading") {
        View& scene = s.newScene("loading view");
        // A plain page below the loading view, so that the half-opaque background and the fades
        // show in the pictures.
        auto page = makeRef<View>(Rect::make(0, 0, 480, 320));
        page->setBackgroundColor(rgb(92, 160, 110));
        scene.addSubview(*page);
        s.loading = &LLoadingView::loadingViewInView(scene);
        s.loading->setBackgroundOpacity(0.5f);
        s.loading->label()->setText("Loading the town...");
        printCall("loading",
            "label " + rectText(s.loading->label()->frame()) + ", spinner "
                + rectText(s.loading->activityIndicator()->frame()));
        return {};
    }
    if (what == "loading-remove") {
        if (!s.loading)
            return missing("loading");
        s.loading->removeView();
        // Cleared while the view is still fading, since it is not ours to keep once it has been
        // removed. A second loading-remove then reports a missing scene.
        s.loading = nullptr;
        printCall("loading", "removed, fading out");
        return {};
    }
    // Reached when no branch above took the verb.
    return Error(RunScriptErrorDomain, 2,
        Value::dictionary(
            { { "NSLocalizedDescription", Value(stringWithFormat("qv-uilib does not act \"%@\"", what)) } }));
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir = ".", scriptPath;
    CLI::App app { "The UI library's further widgets, headless", kProgram };
    CommandLine::addStandardFlags(app);
    app.add_option("--out", outDir, "folder for the PNGs");
    app.add_option("--script", scriptPath, "run script (default: the built-in one)");
    // A value here means the run is over already, as after a request for help or a wrong option,
    // and it becomes the exit status.
    if (std::optional<int> status = CommandLine::parse(app, argc, argv))
        return *status;
    std::string text = kScript, name = "built-in script";
    if (!scriptPath.empty()) {
        auto read = readTextFile(scriptPath);
        if (!read)
            return fail("cannot read " + scriptPath + ": " + read.error().localizedDescription());
        text = *read;
        name = scriptPath;
    }
    Expected<RunScript> script = RunScript::parse(text, name, kVerbs);
    if (!script)
        return fail(script.error().localizedDescription());
    // The parser accepts more kinds of event than this tool plays. They are refused before the
    // folder or the window is made, so such a script leaves no half-finished set of pictures.
    for (const DeviceEvent& event : script->events())
        if (event.kind != DeviceEvent::Kind::Custom && event.kind != DeviceEvent::Kind::Png
            && event.kind != DeviceEvent::Kind::End && event.kind != DeviceEvent::Kind::Touch)
            return fail(stringWithFormat(
                "run script %@, line %d: qv-uilib does not play \"%@\"", name, int(event.line), event.verb));
    std::error_code error;
    // A folder that already exists is not an error; only a real failure sets the code.
    std::filesystem::create_directories(outDir, error);
    if (error)
        return fail("cannot make " + outDir + ": " + error.message());

    // In force before the window and widgets are made, so their timers and animations start on
    // virtual time. It ends when main returns.
    Clock::ScopedOverride useClock(runClock());
    const Rect screen = Rect::make(0, 0, 480, 320);
    auto camera = FrameCamera::make(screen.size, Screen::mainScreen().scale());
    if (!camera)
        return fail("no GL context: " + camera.error().description());
    auto window = makeRef<Window>(screen);
    window->setBackgroundColor(Color { 0, 0, 0, 1 });
    window->makeKeyAndVisible();
    int status = 0;
    {
        // The inner block makes the stage end before the window it refers to, and before the
        // camera and the clock override.
        Stage stage(*window);
        for (const DeviceEvent& event : script->events()) {
            // Time moves first, so animations and timers due by then have run when the event is
            // played. Events with the same time keep the script's order: at 4.5 the picture is
            // taken before the finger moves.
            runUntil(event.time);
            if (event.kind == DeviceEvent::Kind::End)
                break;
            if (event.kind == DeviceEvent::Kind::Touch) {
                // Any verb other than down, move or up counts as a cancelled touch.
                TouchPhase phase = event.verb == "down" ? TouchPhase::Began
                    : event.verb == "move"              ? TouchPhase::Moved
                    : event.verb == "up"                ? TouchPhase::Ended
                                                        : TouchPhase::Cancelled;
                // These touches enter through the window, which finds the view under the finger,
                // unlike the drawer and drag verbs.
                window->handleFingers(
                    { { event.finger, phase, Point { float(event.x), float(event.y) } } }, runClock().now());
                continue;
            }
            if (event.kind == DeviceEvent::Kind::Png) {
                std::string path = outDir + "/" + event.text + ".png";
                if (auto shot = camera->shoot(*window, path); !shot)
                    return fail("cannot write " + path + ": " + shot.error().description());
                printCall("png", path);
                continue;
            }
            if (auto acted = act(stage, event); !acted)
                return fail("run script " + name + ", " + acted.error().localizedDescription());
        }
        // Puts the keyboard away and lets one more second pass, so that closing animations can
        // finish and give back their holds on interaction. A script ending at 12 is checked at 13.
        Keyboard::reset();
        runUntil(runSeconds() + 1);
        int32_t ignoring = Application::sharedApplication().ignoringInteractionCount();
        printCall("interaction",
            stringWithFormat("ignore count %d, holds not ended %d", ignoring, LInteractionLock::outstanding()));
        // Both counts must be 0: the application's own and the library's count of holds not yet
        // ended. A failure here sets the exit status, but the pictures already written remain.
        if (ignoring != 0 || LInteractionLock::outstanding() != 0) {
            std::fprintf(stderr, "%s: the interaction-ignore count did not come back to 0\n", kProgram);
            status = 1;
        }
    }
    return status;
}
