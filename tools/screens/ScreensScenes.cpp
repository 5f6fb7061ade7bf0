/*
 * Acts out the scripted events of a run on real view controllers and prints each callback they
 * make, so that the order of calls can be read from the output. A scene verb such as "stack" or
 * "movie" builds a fresh scene and keeps its controllers in Scenes; later verbs such as
 * "push-screen" or "movie-status" work on those and return an error if they were not built. The
 * probe classes supply the content and the printed lines. Alerts find their place through a root
 * service that is registered anew with each scene.
 */
#include "ScreensScenes.h"

#include "FrameRun.h"

#include "view/uilib/LAlertViewController.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LButtonNotificationCell.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LInteractionLock.h"
#include "view/uilib/LModalDialog.h"
#include "view/uilib/LMovieViewController.h"
#include "view/uilib/LNotificationCell.h"
#include "view/uilib/LStackViewController.h"
#include "view/uilib/LTableCells.h"
#include "view/uilib/LTableViewController.h"
#include "view/uilib/QVFontLabel.h"
#include "view/uilib/UITableViewNotificationCells.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"

#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace {

// Takes channels of 0 to 255 and gives an opaque colour with channels of 0 to 1.
Color screensRGB(int r, int g, int b)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, 1 };
}

std::string flag(bool animated)
{
    return animated ? "(YES)" : "(NO)";
}

// A coloured screen with its name in the middle, printing every appearance call.
class ProbeScreen : public LViewController {
    // Gives the class a runtime description, in which the three frames are registered as
    // properties further down.
    QV_DECLARE_CLASS(ProbeScreen)
public:
    ProbeScreen() = default;
    ProbeScreen(std::string name, Color colour, Size size)
        : m_name(std::move(name))
        , m_colour(colour)
        , m_size(size)
    {
    }
    void loadView() override
    {
        auto v = makeRef<View>(Rect::make(0, 0, m_size.width, m_size.height));
        v->setBackgroundColor(m_colour);
        // Half of 220 x 60 is taken off the middle point, which centres the title.
        auto title = makeRef<LFrame>(Rect::make(m_size.width / 2 - 110, m_size.height / 2 - 30, 220, 60));
        LFramePresets::setupAsActionButton(*title);
        title->setText(m_name);
        v->addSubview(*title);
        for (int i = 0; i < 3; ++i) {
            // The frames start at x = 30, 180 and 330, leaving gaps of 30 points.
            auto frame = makeRef<LFrame>(Rect::make(30 + 150.0f * i, 30, 120, 40));
            LFramePresets::setupAsOKFrame(*frame);
            frame->setText(stringWithFormat("%@ %d", m_name, i + 1));
            v->addSubview(*frame);
            // Kept besides being a subview, so that the properties "a", "b" and "c" can hand the
            // frames to a transition.
            m_frames[i] = frame;
        }
        setView(v.get());
    }
    void viewWillAppear(bool a) override
    {
        // The base class runs before the print in all four appearance methods, so whatever it
        // prints or triggers comes out ahead of this line.
        LViewController::viewWillAppear(a);
        printCall(m_name, "viewWillAppear" + flag(a));
    }
    void viewDidAppear(bool a) override
    {
        LViewController::viewDidAppear(a);
        printCall(m_name, "viewDidAppear" + flag(a));
    }
    void viewWillDisappear(bool a) override
    {
        LViewController::viewWillDisappear(a);
        printCall(m_name, "viewWillDisappear" + flag(a));
    }
    void viewDidDisappear(bool a) override
    {
        LViewController::viewDidDisappear(a);
        printCall(m_name, "viewDidDisappear" + flag(a));
    }
    // The frame-animated transition: the three frames fly out one after another, and in.
    const LFrameTransitionInstruction* getDisappearInstructionArrayOfSize(size_t* count) override
    {
        // Static, because the caller gets a pointer that must outlast the call. The count handed
        // back has to match the number of entries. The last value staggers the frames by a tenth
        // of a second: 0, 0.1, 0.2.
        static const LFrameTransitionInstruction steps[] = { { "a", 8, 0 }, { "b", 8, 0.1f }, { "c", 8, 0.2f } };
        *count = 3;
        return steps;
    }
    const LFrameTransitionInstruction* getAppearInstructionArrayOfSize(size_t* count) override
    {
        // The names must be those registered as properties of the class; the stagger is the same
        // as on the way out.
        static const LFrameTransitionInstruction steps[] = { { "a", 4, 0 }, { "b", 4, 0.1f }, { "c", 4, 0.2f } };
        *count = 3;
        return steps;
    }
    Ref<LFrame> frameA() const { return m_frames[0]; }
    void setFrameA(Ref<LFrame> f) { m_frames[0] = std::move(f); }
    Ref<LFrame> frameB() const { return m_frames[1]; }
    void setFrameB(Ref<LFrame> f) { m_frames[1] = std::move(f); }
    Ref<LFrame> frameC() const { return m_frames[2]; }
    void setFrameC(Ref<LFrame> f) { m_frames[2] = std::move(f); }

private:
    std::string m_name;
    Color m_colour;
    Size m_size;
    Ref<LFrame> m_frames[3];
};

QV_DEFINE_CLASS(ProbeScreen, LViewController, builder)
{
    // These names are the link between the instruction arrays and the frames: renaming one here
    // means renaming it in both arrays.
    builder.property("a", &ProbeScreen::frameA, &ProbeScreen::setFrameA);
    builder.property("b", &ProbeScreen::frameB, &ProbeScreen::setFrameB);
    builder.property("c", &ProbeScreen::frameC, &ProbeScreen::setFrameC);
}

// A kind of button cell with a picture and message of its own.
class ProbeReloadCell : public LButtonNotificationCell {
    QV_DECLARE_CLASS(ProbeReloadCell)
public:
    std::string imageName() const override { return "Error"; }
    std::string defaultMessage() const override { return "Tap the board to reload"; }
};

// Nothing to register, but the definition is still needed for staticClass(), which the table
// passes on to get this kind of cell.
QV_DEFINE_CLASS(ProbeReloadCell, LButtonNotificationCell, builder)
{
}

// Every cell kind of the library, one a row.
class ProbeTable : public LTableViewController {
public:
    // Sizes the height list as well as the row count. A new row needs a height and a case of its
    // own, or it falls into the default case with the text field.
    static constexpr int32_t kRows = 7;
    int32_t tableView_numberOfRowsInSection(TableView&, int32_t) override { return kRows; }
    float tableView_heightForRowAtIndexPath(TableView&, IndexPath path) override
    {
        // In the order of the cases below. The rows add up to 1174 points, so the table is taller
        // than a 320-point screen and has to scroll.
        static const float heights[kRows] = { 240, 240, 240, 280, 60, 64, 50 };
        return heights[path.row];
    }
    Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, IndexPath path) override
    {
        // Rows 0 to 4 get their cells from library helpers that are given the table; rows 5 and 6
        // build a new cell at each call.
        switch (path.row) {
        case 0:
            return UITableView::dontPanicCell(table);
        case 1:
            return UITableView::errorCellWithMessage(table, "Dang, the server napped. Reload to try again.");
        case 2:
            // The cell is named by its runtime class and an identifier rather than constructed
            // here.
            return LNotificationCell::tableView_notificationCellWithClass_identifier(
                table, *ProbeReloadCell::staticClass(), "ReloadCell");
        case 3:
            return UITableView::facebookCellWithMessage(table, "Play with your friends");
        case 4:
            return UITableView::loadingCell(table);
        case 5: {
            auto cell = makeRef<LFrameTableViewCell>(TableViewCellStyle::Default, "FrameCell");
            LFramePresets::setupAsOKFrame(*cell->contentFrame());
            cell->contentFrame()->setText("52");
            cell->setFrameHorizontalInset(12);

            auto background = makeRef<LEmbossGradientCellView>(Rect::make(0, 0, 10, 10));
            background->setTopColor(screensRGB(250, 246, 230));
            background->setBottomColor(screensRGB(206, 190, 150));
            background->setTopBorderColor(Color { 1, 1, 1, 1 });
            background->setBottomBorderColor(screensRGB(120, 100, 70));
            background->setBorderWidth(1);
            cell->setBackgroundView(background);
            return cell;
        }
        default: {
            auto cell = makeRef<LTextFieldCell>(TableViewCellStyle::Default, "FieldCell");
            cell->textLabel().setText("Town name");
            cell->textField()->setText("Quillvale");
            return cell;
        }
        }
    }
};

// Where the alerts go: the current scene's root.
class ScreensRoot : public LRootViewControllerServices {
public:
    explicit ScreensRoot(View& view)
        : m_view(view)
    {
    }
    View* rootView() override { return &m_view; }

private:
    // Borrowed, not owned: the stage's scene reference keeps the view alive, and a new scene
    // brings a new root object.
    View& m_view;
};

class AlertAnswers : public LOKAlertViewControllerDelegate {
public:
    // The respondsTo methods announce which of the optional callbacks this delegate handles; here
    // both.
    bool respondsToOkClicked() const override { return true; }
    void okClicked(LOKAlertViewController&) override
    {
        // The count is taken inside the callback, so it shows whether the alert still counts as
        // open at that moment.
        printCall(
            "alert", stringWithFormat("delegate okClicked, %zu dialogs open", LModalDialog::numberOfDialogsOpen()));
    }
    bool respondsToCancelClicked() const override { return true; }
    void cancelClicked(LOKAlertViewController&) override { printCall("alert", "delegate cancelClicked"); }
};

class MovieDismissals : public Object, public LViewControllerDelegate {
public:
    void viewControllerDismissed(LViewController& controller) override
    {
        // The cast holds because this delegate is set on movie controllers and on nothing else.
        auto& movie = static_cast<LMovieViewController&>(controller);
        printCall("movie", stringWithFormat("dismissed after %.2f s watched", movie.playbackTime()));
        // The presenter, not the movie, ends the presentation. With no presenter there is nothing
        // to dismiss.
        if (ViewController* presenter = movie.presentingViewController())
            presenter->dismissModalViewControllerAnimated(false);
    }
};

Error stageError(const DeviceEvent& event, const std::string& problem)
{
    return Error(RunScriptErrorDomain, 2,
        Value::dictionary({ { "NSLocalizedDescription",
            Value(stringWithFormat("line %d (%@): %@", int(event.line), event.verb, problem)) } }));
}

} // namespace

// The state that lasts from one event to the next. A new scene replaces the scene view; the
// controllers stay referenced until their own scene verb runs again.
struct ScreensStage::Scenes {
    Scenes(Window& w, std::string out)
        : window(w)
        , outDir(std::move(out))
        , size(w.bounds().size)
    {
    }
    // A reference, so the window has to outlive the stage.
    Window& window;
    std::string outDir;
    // Read once at construction; later scenes and screens are laid out to this size even if the
    // window changes.
    Size size;
    Ref<View> scene;
    Ref<LStackViewController> stack;
    Ref<View> port;
    Ref<ProbeScreen> host;
    // Menus pushed since the host was built; picks the next menu's colour.
    int menus = 0;
    Ref<LOKAlertViewController> alert;
    // Held here because the alert is given the delegate as a bare pointer.
    Ref<AlertAnswers> answers;
    Ref<ProbeTable> table;
    Ref<LViewController> presenter;
    Ref<LMovieViewController> movie;
    // Held for the same reason as the alert's delegate.
    Ref<MovieDismissals> movieDismissals;
    Ref<ProbeScreen> transitionFrom;
    Ref<ProbeScreen> transitionTo;
    // Tokens of the notification observers, needed to remove them again.
    std::vector<Ref<Object>> observers;

    // A new empty scene covering the window.
    View& newScene(const char* name)
    {
        if (scene)
            scene->removeFromSuperview();
        // Takes away the presenter that a movie scene leaves as the window's root controller.
        window.setRootViewController(nullptr);
        scene = makeRef<View>(Rect::make(0, 0, size.width, size.height));
        scene->setBackgroundColor(screensRGB(44, 62, 80));
        window.addSubview(*scene);
        // Done after the scene is in the window, so that an alert shown next lands in this scene
        // and not in the one before.
        Services::set<LRootViewControllerServices>(makeRef<ScreensRoot>(*scene));
        printCall("scene", name);
        return *scene;
    }
};

ScreensStage::ScreensStage(Window& window, std::string outDir)
    : m_scenes(new Scenes(window, std::move(outDir)))
{
    // The null object means any sender. The block captures nothing and reads the dialog count when
    // the notification arrives, so it does not depend on the stage's state.
    for (const char* name : { kLModalDialogWillShowNotification, kLModalDialogWasDismissedNotification })
        m_scenes->observers.push_back(NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            name, nullptr, [](Notification& note) {
                printCall(
                    "dialogs", stringWithFormat("%@, %zu open", note.name(), LModalDialog::numberOfDialogsOpen()));
            }));
}

ScreensStage::~ScreensStage()
{
    // The observers go first, since their list lives in the Scenes object deleted below. Scenes is
    // defined in this source file, so the delete has to be here, where the type is complete.
    for (const Ref<Object>& observer : m_scenes->observers)
        NotificationCenter::defaultCenter().removeObserver(*observer);
    delete m_scenes;
}

// Two separate counts must both be zero: the application's ignore count and the interaction locks
// not yet ended. Both are printed whatever the result, so a failed check shows which one was left
// over.
bool ScreensStage::interactionIsFree() const
{
    int32_t ignoring = Application::sharedApplication().ignoringInteractionCount();
    printCall("interaction",
        stringWithFormat("ignore count %d, holds not ended %d", ignoring, LInteractionLock::outstanding()));
    return ignoring == 0 && LInteractionLock::outstanding() == 0;
}

// Alert and movie events are told apart by kind and handled first; all others go by their verb. A
// handled event returns an empty result, and an event whose scene is missing returns an error with
// its script line.
Expected<void> ScreensStage::act(const DeviceEvent& event)
{
    Scenes& s = *m_scenes;
    const std::string& what = event.verb;
    const std::string& argument = event.text;
    static const Color colours[]
        = { screensRGB(92, 160, 110), screensRGB(200, 120, 70), screensRGB(90, 120, 190), screensRGB(180, 90, 150) };

    if (event.kind == DeviceEvent::Kind::Alert) {
        // A loaded view stands for an alert on show; an alert object alone is not enough.
        if (!s.alert || !s.alert->isViewLoaded())
            return stageError(event, "no alert is shown");
        // The script names the button by its label. "Cancel" fails against "OK", matches the
        // cancel text and picks that button; a label that matches neither gives null and an error.
        LButton* button = event.text == s.alert->okText() ? s.alert->okButton().get()
            : event.text == s.alert->cancelText()         ? s.alert->cancelButton().get()
                                                          : nullptr;
        if (!button)
            return stageError(event, "the alert has no button \"" + event.text + "\"");
        printCall("script", "presses \"" + event.text + "\"");
        // Sends the control event straight to the button's targets, so no touch position or hit
        // test is involved.
        button->sendActionsForControlEvents(ControlEventTouchUpInside);
        return {};
    }
    if (event.kind == DeviceEvent::Kind::MovieSkip) {
        // The done button is checked too, since a movie controller may exist without one.
        if (!s.movie || !s.movie->doneButton())
            return stageError(event, "no movie screen is shown");
        printCall("script", "taps done");
        s.movie->doneButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
        return {};
    }
    if (what == "stack") {
        View& scene = s.newScene("navigation stack, horizontal push");
        s.stack = makeRef<LStackViewController>();
        s.stack->view()->setFrame(scene.bounds());
        s.port = makeRef<View>(scene.bounds());
        s.stack->view()->addSubview(*s.port);
        // The port and the transition style are in place before the root controller arrives, so
        // the first screen already goes through them.
        s.stack->setViewPort(s.port.get());
        s.stack->setTransitionType(kLStackTransitionStyleHorizontalPush);
        scene.addSubview(*s.stack->view());
        s.stack->setRootController(makeRef<ProbeScreen>("Home", colours[0], s.size).get());
        return {};
    }
    if (what == "push-screen" || what == "pop-screen" || what == "lose-stop") {
        if (!s.stack)
            return stageError(event, "no stack scene");
        if (what == "push-screen") {
            size_t depth = s.stack->controllers().size();
            // With the root alone the depth is 1 and the new screen takes colour 1; at depth 4 the
            // colours start again at 0. Neighbouring screens therefore differ.
            auto next = makeRef<ProbeScreen>(argument.empty() ? "Screen" : argument, colours[depth % 4], s.size);
            s.stack->pushViewController(*next);
        } else if (what == "pop-screen") {
            s.stack->popViewController();
        } else {
            printCall("script", "the running animation goes without its stop");
            // Drops the animations in mid-flight, which leaves whoever waits for their stop
            // callback without it. It has an effect when sent between a push or pop and its end.
            Layer::resetAnimations();
        }
        return {};
    }
    if (what == "menus") {
        View& scene = s.newScene("menu host");
        s.host = makeRef<ProbeScreen>("Host", screensRGB(60, 90, 70), s.size);
        s.host->view()->setFrame(scene.bounds());
        // Switched on before the first push, as the host is to show its menus modally.
        s.host->setModalMenusEnabled(true);
        scene.addSubview(*s.host->view());
        s.menus = 0;
        return {};
    }
    if (what == "menu" || what == "root-menu" || what == "pop-menu") {
        if (!s.host)
            return stageError(event, "no menu host");
        if (what == "pop-menu") {
            s.host->popMenuViewController();
            return {};
        }
        // Text that is not a number reads as 0 and then goes through the range check like any
        // other value.
        LMenuTransition transition = LMenuTransition(std::atoi(argument.c_str()));
        // Relies on these two being the lowest and highest enumerators; a transition added after
        // the last one would be refused here.
        if (transition < kLMenuTransitionNone || transition > kLMenuTransitionFlyingNewspaper)
            return stageError(event, "no menu transition " + argument);
        // Counted after the check, so a refused menu does not shift the colours. The first menu
        // takes colour 1, the fourth colour 0.
        ++s.menus;
        std::string name = what == "root-menu" ? "RootMenu" : stringWithFormat("Menu%d", int(transition));
        // Menus cover 60 percent of each side, so the host stays visible around them: 288 x 192 on
        // a 480 x 320 window.
        auto menu
            = makeRef<ProbeScreen>(name, colours[s.menus % 4], Size { s.size.width * 0.6f, s.size.height * 0.6f });
        // Transitions and the root flag are set before the push, which is when the host needs
        // them.
        menu->setMenuPushTransition(transition);
        menu->setMenuPopTransition(transition);
        menu->setForceRootMenu(what == "root-menu");
        s.host->pushMenuViewController(*menu);
        // Printed after the push, so the two counts tell whether the menu was shown or had to
        // queue.
        printCall("menus",
            stringWithFormat("%zu shown, %zu queued as root menus", s.host->menuStackVcArray().size(),
                s.host->rootMenuQueue().size()));
        return {};
    }
    if (what == "show-alert") {
        s.newScene("alert");
        s.answers = makeRef<AlertAnswers>();
        s.alert = makeRef<LOKAlertViewController>();
        s.alert->setTitle("Out of coins");
        s.alert->setBodyText("A cottage costs 250 coins. Visit the store for more?");
        s.alert->setOkText("OK");
        s.alert->setCancelText("Cancel");
        // Texts and delegate are complete before show(). The two button texts are also what a
        // later alert event is matched against.
        s.alert->setDelegate(s.answers.get());
        s.alert->show();
        printCall("alert", stringWithFormat("shown, %zu dialogs open", LModalDialog::numberOfDialogsOpen()));
        return {};
    }
    if (what == "table") {
        View& scene = s.newScene("table screen");
        s.table = makeRef<ProbeTable>();
        scene.addSubview(*s.table->view());
        s.table->tableView()->setFrame(scene.bounds());
        s.table->tableView()->reloadData();
        // The table's view is added by hand, with no parent controller to announce it, so the
        // appearance calls are made here as a pair: appearing, not animated.
        s.table->beginAppearanceTransition(true, false);
        s.table->endAppearanceTransition();
        return {};
    }
    if (what == "scroll") {
        if (!s.table)
            return stageError(event, "no table screen");
        // The argument is an offset in points: 720 skips the three rows of 240 and puts row 3 at
        // the top. Text that is not a number scrolls to 0.
        s.table->tableView()->setContentOffset({ 0, float(std::atof(argument.c_str())) });
        // Lays out at once, so the cells for the new offset are made within this event and not in
        // a later frame.
        s.table->tableView()->layoutIfNeeded();
        return {};
    }
    if (what == "movie") {
        View& scene = s.newScene("movie screen");
        // A file URL names an absolute path: a relative --out would name no file.
        std::string file = std::filesystem::absolute(s.outDir + "/sample-movie.json").lexically_normal().string();
        // A stand-alone sample with a duration of 30, written anew for each movie scene. If it
        // cannot be written, that error is returned as it is.
        if (auto written = writeFileAtomically(file, std::string(R"({"duration": 30})")); !written)
            return written.error();
        s.presenter = makeRef<ProbeScreen>("Presenter", screensRGB(60, 60, 60), s.size);
        // The movie is presented from a controller that is the window's root, so the plain scene
        // view is taken out again below and cannot cover it.
        s.window.setRootViewController(s.presenter.get());
        scene.removeFromSuperview();
        s.movieDismissals = makeRef<MovieDismissals>();
        s.movie = makeRef<LMovieViewController>("file://" + file);
        // Set before the movie is shown, so that even an early dismissal reaches the delegate.
        s.movie->setShowDismissDelegate(s.movieDismissals.get());
        s.movie->showInViewController(*s.presenter);
        printCall("movie", s.movie->useMovieView() ? "presented with its view" : "playing full screen");
        // The label and the spinner may both be absent; they then print as an empty status and
        // "stopped".
        printCall("movie",
            stringWithFormat("status \"%@\", spinner %@",
                s.movie->statusLabel() ? s.movie->statusLabel()->text() : std::string(),
                s.movie->activityIndicator() && s.movie->activityIndicator()->isAnimating() ? "spinning" : "stopped"));
        return {};
    }
    if (what == "movie-status") {
        if (!s.movie)
            return stageError(event, "no movie screen");
        // Without a player the time prints as 0.00, so this verb works at any stage of loading.
        printCall("movie",
            stringWithFormat("status \"%@\", loaded %@, played %.2f s",
                s.movie->statusLabel() ? s.movie->statusLabel()->text() : std::string(),
                s.movie->movieLoaded() ? "YES" : "NO",
                s.movie->moviePlayer() ? s.movie->moviePlayer()->currentPlaybackTime() : 0.0));
        return {};
    }
    if (what == "transition") {
        View& scene = s.newScene("frame-animated transition");
        s.transitionFrom = makeRef<ProbeScreen>("Before", colours[1], s.size);
        s.transitionTo = makeRef<ProbeScreen>("After", colours[2], s.size);
        // With no controller to come from, "Before" is simply brought in. "After" is made now but
        // waits for "transition-go".
        LViewController::animatedTransitionFromViewController_toViewController_inSuperView_withSound(
            nullptr, *s.transitionFrom, &scene, 0);
        return {};
    }
    if (what == "transition-go") {
        // Testing one is enough, since both screens are made together.
        if (!s.transitionFrom)
            return stageError(event, "no transition scene");
        s.transitionFrom->animatedTransitionToViewController(*s.transitionTo);
        return {};
    }
    // An unknown verb is reported with its line instead of being passed over.
    return stageError(event, "qv-screens does not act \"" + what + "\"");
}
