/*
 * Checks popups from their configuration through to what stands on screen: alerts with their
 * boards and pictures, timed action frames, the shared OK alert and the wait indicator. An alert
 * is built from a config that already holds its texts; show() then gives it the layout loaded from
 * the source tree, pushes it on the host and lets a virtual second pass. The string table, the
 * services and the dialog register are shared beyond one test, so the table must be set before a
 * config is made and emptied afterwards.
 */
#include "WidgetsTestSupport.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Services.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "support/BuildTree.h"
#include "support/LayoutFiles.h"
#include "view/uilib/LModalDialog.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVGlobalWidgets.h"
#include "view/widgets/QVViewController.h"
#include "view/widgets/QVViewExtensions.h"
#include "view/widgets/QVWidgetClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

// Puts a host controller in a 480 by 320 window and fills the string table before the test body
// runs, since a config looks its texts up as it is made. The window and host have initialisers of
// their own, so they exist when the constructor body uses them.
class Widgets_AlertPopup : public widgetstest::VirtualTime {
protected:
    Widgets_AlertPopup()
    {
        QVWidgetClasses::registerAll();
        LStringTable::setSharedStrings(LStringTable::initWithStrings(Value::dictionary({ { "global.okButton", "OK" },
            { "outOfMoney.alert.title", "Out of coins!" }, { "outOfMoney.alert.message", "Earn some more." },
            { "outOfMoney.alert.title.hard_currency", "Out of carrots!" },
            { "outOfMoney.alert.message.hard_currency", "Grow some more." }, { "outOfMoney.alert.button", "Got it" },
            { "quest.alert.title", "Hi {name}" }, { "quest.alert.message", "Go, {name}!" },
            { "quest.alert.button", "Sure" } })));
        window->setRootViewController(host.get());
        window->makeKeyAndVisible();
        host->view();
    }
    // The table is shared by the whole program, so an empty one replaces it here lest these texts
    // reach a later test.
    ~Widgets_AlertPopup() override { LStringTable::setSharedStrings({}); }

    // The alert pushed on the host with its layout from the sources.
    void show(QVAlertViewVC& alert)
    {
        // The alert is passed as the layout's owner, and its view is set before viewDidLoad is
        // called by hand, so that step finds both in place. A failed ASSERT leaves this function
        // alone and the caller carries on; the macro also needs the function to return void.
        LoadedLayout loaded;
        ASSERT_TRUE(testsupport::layoutLoads("QVAlertView", &alert, &loaded));
        alert.setView(loaded.root.get());
        alert.viewDidLoad();
        host->pushMenuViewController_animated(alert, false);
        runTo(now() + 1);
    }

    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    Ref<LViewController> host = makeRef<LViewController>();
};

} // namespace

TEST_F(Widgets_AlertPopup, DefaultConfigurationShowsTheBunnyBothButtonsAndNoTransitions)
{
    Ref<QVAlertViewConfig> config = QVAlertViewConfig::create();
    EXPECT_EQ(config->okButtonText, "OK");
    EXPECT_EQ(config->nibName, "QVAlertView");
    Ref<QVAlertViewVC> alert = QVAlertViewVC::create(config);
    EXPECT_EQ(alert->menuPushTransition(), 0);
    EXPECT_EQ(alert->menuPopTransition(), 0);
    show(*alert);
    // The buttons' parent frames are what is hidden and what carries the label, so the checks go
    // through parentFrame().
    EXPECT_FALSE(alert->okButton()->parentFrame()->isHidden());
    EXPECT_FALSE(alert->closeButton()->parentFrame()->isHidden());
    EXPECT_EQ(alert->okButton()->parentFrame()->text(), "OK");
    EXPECT_EQ(alert->backgroundFrame()->text(), "") << "no texts still shows";
    EXPECT_EQ(alert->backgroundImageView(), nullptr);

    Ref<QVAlertViewConfig> animated = QVAlertViewConfig::create();
    animated->noTransitionAnims = false;
    Ref<QVAlertViewVC> sliding = QVAlertViewVC::create(animated);
    EXPECT_EQ(sliding->menuPushTransition(), 4);
    EXPECT_EQ(sliding->menuPopTransition(), 3);
}

// A popup's body stands on a board of its own: a board that lets the screen under the
// popup show through (the store's category buttons under the out-of-money alert) makes
// the body hard to read. Every board behind a popup's body is fully opaque.
TEST_F(Widgets_AlertPopup, TheBoardsUnderPopupTextsAreOpaque)
{
    struct Case {
        const char* layout;
        const char* text;
    };
    for (const Case& c : { Case { "QVAlertView", "bodyLabel" }, Case { "QVExpansionStatusView", "imageFrame" },
             Case { "QVSellBuildingConfirmation", "contentFrame" } }) {
        SCOPED_TRACE(c.layout);
        LoadedLayout loaded;
        ASSERT_TRUE(testsupport::layoutLoads(c.layout, nullptr, &loaded));
        ASSERT_TRUE(loaded.outlets.count(c.text));
        View& text = *loaded.outlets.at(c.text);
        // The text may sit deeper in the layout, so its frame is converted to the root's
        // coordinates, where the frames of the root's direct subviews already are.
        const Rect textFrame = text.superview()->convertRect_toView(text.frame(), loaded.root.get());
        int boards = 0;
        for (const Ref<View>& view : loaded.root->subviews()) {
            const std::optional<Color>& colour = view->backgroundColor();
            // Uncoloured and fully transparent views paint no board and are passed over; a board
            // at alpha 0.5 is counted and fails.
            if (view.get() == &text || !colour || colour->alpha == 0 || !view->frame().intersects(textFrame))
                continue;
            ++boards;
            EXPECT_EQ(colour->alpha, 1.0f)
                << "the board at " << view->frame().origin.x << ", " << view->frame().origin.y;
        }
        // Without this a layout whose boards had all moved or lost their colour would pass with
        // nothing checked.
        EXPECT_GT(boards, 0) << "the text stands on a board";
    }
}

// Every alert title of the sample strings stands beside the alert's picture rather than over
// it, and on the board's art: the title is centred on the header board, the picture stands
// 20 points in from the board's left (40 on the check-in's alert), and the sample's board
// art ("Quests_CompleteFrame", 420 x 90 points) is centred on the board.
TEST_F(Widgets_AlertPopup, EverySampleAlertTitleStandsClearOfItsPictureOnTheBoardsArt)
{
    Value strings = Value::dictionary();
    for (const auto& file : std::filesystem::directory_iterator(testsupport::sourceTreePath("content/strings/EN"))) {
        Expected<std::vector<uint8_t>> bytes = readFile(file.path());
        ASSERT_TRUE(bytes) << file.path();
        Expected<Value> table
            = parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        ASSERT_TRUE(table) << file.path();
        for (const Value::Entry& entry : table->dictionaryEntries())
            strings.set(std::string_view(entry.key), entry.value);
    }
    LStringTable::setSharedStrings(LStringTable::initWithStrings(strings));
    const Ref<Image> art = makeRef<Image>(420, 90, std::vector<uint8_t>(420 * 90 * 4, 255));
    const Value pet = Value::dictionary({ { "petName", "Kiki" } });
    // extraInset is added to the usual 20 points: the check-in alert's 20 puts its picture at 40.
    const struct {
        const char* key;
        float extraInset;
    } titles[] = { { "outOfMoney.alert.title", 0 }, { "noTracks.alert.title", 0 }, { "maxedTracks.alert.title", 0 },
        { "petVacationInProgress.alert.title", 0 }, { "petStillMovingIn.alert.title", 0 },
        { "delightPetExplanation.alert.title", 0 }, { "trainStationLocked.alert.title", 0 },
        { "checkinPortalLocked.alert.title", 0 }, { "petbook.alert.noPetsTitle", 0 },
        { "checkins.alert.needMoreCheckinsTitle", 20 } };
    for (const auto& title : titles) {
        Ref<QVAlertViewConfig> config = QVAlertViewConfig::create();
        config->headerText = LStringTable::sharedStrings()->stringForKey_dataSource(title.key, pet);
        // A key with no entry comes back as the key itself, which would still have a width and
        // could pass the checks below.
        ASSERT_NE(*config->headerText, title.key) << "no such string";
        config->backgroundImage = art;
        config->extraImageInset = Point { title.extraInset, 0 };
        Ref<QVAlertViewVC> alert = QVAlertViewVC::create(config);
        show(*alert);
        LFrame& board = *alert->backgroundFrame();
        ASSERT_TRUE(board.getFont());
        const Rect frame = board.frame();
        // The title is centred, so it spans half its width to both sides of the middle. On a board
        // 400 wide, with a picture 20 in and 80 wide, a title of 200 starts at 100 and just fits;
        // a wider one would run over the picture.
        const float middle = frame.origin.x + frame.size.width / 2;
        const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
            board.text(), *board.getFont(), Size {}, LineBreakMode::Clip)
                                .width;
        const float pictureEnd = frame.origin.x + board.imageHorizontalInset + board.imageSize.width;
        EXPECT_GE(middle - width / 2, pictureEnd)
            << "\"" << board.text() << "\" (" << width << " points) runs over its picture";
        EXPECT_LE(middle + width / 2, middle + art->size().width / 2)
            << "\"" << board.text() << "\" (" << width << " points) runs past the board's art";
        // Clears the stack and lets the pop settle, so the next alert stands alone.
        host->popAllMenuViewControllersAnimated(false);
        runTo(now() + 1);
    }
}

// The block records the menu count as it runs: 1 after show(), 0 inside the block, so the alert is
// already off the stack by then. The exact trace also proves that OK does not run the close block.
TEST_F(Widgets_AlertPopup, OkPopsTheAlertBeforeItsBlockRuns)
{
    Ref<QVAlertViewVC> alert = QVAlertViewVC::configureForOutOfMoney();
    std::string trace;
    alert->setOkClickedBlock(
        [&] { trace += "ok with " + std::to_string(host->menuStackVcArray().size()) + " menus; "; });
    alert->setCloseClickedBlock([&] { trace += "closed; "; });
    show(*alert);
    EXPECT_EQ(alert->backgroundFrame()->text(), "Out of coins!");
    EXPECT_EQ(alert->bodyLabel()->text(), "Earn some more.");
    EXPECT_EQ(alert->okButton()->parentFrame()->text(), "Got it");
    ASSERT_EQ(host->menuStackVcArray().size(), 1u);

    alert->okButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(trace, "ok with 0 menus; ");
}

// The alert names the currency that is short: carrots for a carrot price, coins for a
// coin price, and the coins' texts for a currency without texts of its own.
TEST_F(Widgets_AlertPopup, OutOfMoneyNamesTheShortCurrency)
{
    // The fixture's table has currency texts for the suffix ".hard_currency" only, so
    // "soft_currency" finds none of its own and gets the plain ones.
    const struct {
        const char* currency;
        const char* title;
        const char* body;
    } cases[] = { { "hard_currency", "Out of carrots!", "Grow some more." },
        { "soft_currency", "Out of coins!", "Earn some more." }, { "", "Out of coins!", "Earn some more." } };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.currency);
        Ref<QVAlertViewVC> alert = QVAlertViewVC::configureForOutOfMoney(each.currency);
        show(*alert);
        EXPECT_EQ(alert->backgroundFrame()->text(), each.title);
        EXPECT_EQ(alert->bodyLabel()->text(), each.body);
        host->popAllMenuViewControllersAnimated(false);
        runTo(now() + 1);
    }
}

// The prefix "quest" selects quest.alert.title, quest.alert.message and quest.alert.button, and
// {name} is filled in when the config is made, so the texts can be checked before any alert
// exists.
TEST_F(Widgets_AlertPopup, KeyPrefixTextsAreFilledFromTheReplacements)
{
    Ref<QVAlertViewConfig> config
        = QVAlertViewConfig::createForKeyPrefix_replacements("quest", Value::dictionary({ { "name", "Pip" } }));
    EXPECT_EQ(config->headerText, "Hi Pip");
    EXPECT_EQ(config->bodyText, "Go, Pip!");
    EXPECT_EQ(config->okButtonText, "Sure");
    config->hideOKButton = true;
    // Added to the standard inset of 20 across and 0 down, giving the 25 and 7 checked below.
    config->extraImageInset = { 5, 7 };
    config->backgroundImage = GraphicsContext::bitmapContext(40, 20, 1)->makeImage();
    Ref<QVAlertViewVC> alert = QVAlertViewVC::create(config);
    show(*alert);
    // The picture board sits under the header board, centred on it.
    ImageView* picture = alert->backgroundImageView();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->center(), alert->backgroundFrame()->center());
    const auto& siblings = alert->backgroundFrame()->superview()->subviews();
    auto at = [&](const View* v) {
        return std::find_if(siblings.begin(), siblings.end(), [&](auto& s) { return s.get() == v; });
    };
    // Later siblings are drawn over earlier ones, so the picture directly before the header lies
    // just beneath it.
    EXPECT_EQ(at(picture) + 1, at(alert->backgroundFrame().get()));
    EXPECT_EQ(alert->backgroundFrame()->textJustification, 8u);
    EXPECT_EQ(alert->backgroundFrame()->textVerticalInset, 25);
    EXPECT_TRUE(alert->okButton()->parentFrame()->isHidden());
    EXPECT_FLOAT_EQ(alert->backgroundFrame()->imageHorizontalInset, 25);
    EXPECT_FLOAT_EQ(alert->backgroundFrame()->imageVerticalInset, 7);
}

// innerFrame is in shares of the board, not points. On this 200 by 100 board the first one means
// 13 from the left, 30 from the top, 174 wide and 63.5 high, leaving 6.5% at the right and bottom;
// type 3 leaves 2.5% on all sides.
TEST_F(Widgets_AlertPopup, SkewedBoardsInsetTheirInnerFrameByType)
{
    auto board = makeRef<QVSkewedDialogView>(Rect::make(0, 0, 200, 100));
    EXPECT_EQ(board->innerFrame(), Rect::make(0.065f, 0.3f, 0.87f, 0.635f));
    board->setType(3);
    EXPECT_EQ(board->innerFrame(), Rect::make(0.025f, 0.025f, 0.95f, 0.95f));
    EXPECT_EQ(board->innerView()->points().size(), 4u);
}

namespace {

class ActionRecorder : public QVActionFrameDelegate {
public:
    void actionFrameActionClicked(QVActionFrame&) override { trace += "clicked "; }
    void actionFrameDidDisappear(QVActionFrame&) override { trace += "gone "; }
    std::string trace;
};

// Counts how often it is asked, which shows whether a second start() set up another timer.
class FiveSeconds : public QVActionFrameDataSource {
public:
    double visibleTimeForQVActionFrame(QVActionFrame&) override
    {
        ++asked;
        return 5;
    }
    int asked = 0;
};

} // namespace

// A frame that times out reports clicked as well as gone, so a tap is told from a timeout by
// actionTaken().
TEST_F(Widgets_AlertPopup, ActionFramesReportClickedThenGoneOnceWhetherTappedOrTimedOut)
{
    auto source = makeRef<FiveSeconds>();
    auto parent = makeRef<View>(Rect::make(0, 0, 300, 100));
    auto timedOut = makeRef<QVActionFrame>(Rect::make(0, 0, 200, 60));
    parent->addSubview(*timedOut);
    auto watcher = makeRef<ActionRecorder>();
    timedOut->dataSource = source;
    timedOut->addDelegate(*watcher);
    timedOut->start();
    timedOut->start();
    EXPECT_EQ(source->asked, 1) << "one timer only";
    runTo(now() + 5.5);
    EXPECT_EQ(watcher->trace, "clicked gone ");
    EXPECT_FALSE(timedOut->actionTaken());
    runTo(now() + 3);
    EXPECT_EQ(timedOut->superview(), nullptr) << "faded out, it leaves its parent";

    auto tapped = makeRef<QVActionFrame>(Rect::make(0, 0, 200, 60));
    auto other = makeRef<ActionRecorder>();
    tapped->dataSource = source;
    tapped->addDelegate(*other);
    tapped->start();
    // A tap reports both at once. Ten more seconds go past the 5-second limit, so a timer left
    // running would add to the trace, and alpha still at 1 shows that the tap starts no fade.
    tapped->actionClicked();
    EXPECT_EQ(other->trace, "clicked gone ");
    EXPECT_TRUE(tapped->actionTaken());
    runTo(now() + 10);
    EXPECT_EQ(other->trace, "clicked gone ") << "the timer went with the tap";
    EXPECT_FLOAT_EQ(tapped->alpha(), 1);
}

TEST_F(Widgets_AlertPopup, ViewHelpersAnswerOutOfRangeAndPhoneCases)
{
    auto parent = makeRef<View>(Rect::make(0, 0, 100, 100));
    parent->addSubview(*makeRef<View>());
    EXPECT_NE(QVViewExtensions::subviewAtIndex(*parent, 0), nullptr);
    EXPECT_EQ(QVViewExtensions::subviewAtIndex(*parent, -1), nullptr);
    EXPECT_EQ(QVViewExtensions::subviewAtIndex(*parent, 1), nullptr);
    EXPECT_EQ(QVViewExtensions::convertToTutorialRect(nullptr), Rect {});

    auto screen = makeRef<QVViewController>();
    screen->setForcedLoadedView();
    View* first = screen->forcedLoadedView();
    // A second call keeps the view already loaded, so a frame set on it is not lost.
    screen->setForcedLoadedView();
    EXPECT_EQ(screen->forcedLoadedView(), first);
    first->setFrame(Rect::make(10, 20, 300, 200));
    screen->setBottomCenterForIPad();
    EXPECT_EQ(first->frame(), Rect::make(10, 20, 300, 200)) << "a phone leaves the view where it was";
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(DeviceOrientation::Portrait));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(DeviceOrientation::LandscapeLeft));
}

namespace {

// Answers for the root controller. It keeps a plain reference, so the view must outlive the calls
// to rootView().
class GlobalRoot : public LRootViewControllerServices {
public:
    explicit GlobalRoot(View& root)
        : m_root(root)
    {
    }
    View* rootView() override { return &m_root; }

private:
    View& m_root;
};

} // namespace

TEST_F(Widgets_AlertPopup, TheSharedOkAlertNeverShowsWhatAnEarlierAlertLeft)
{
    testsupport::SourceLayoutsBundle bundle;
    auto root = makeRef<View>(Rect::make(0, 0, 480, 320));
    Services::set<LRootViewControllerServices>(makeRef<GlobalRoot>(*root));

    // Sets title, alignment and button text away from what the second alert expects. They are
    // checked before the second call, because both calls return the same object and the second
    // overwrites them.
    Ref<LOKAlertViewController> first = QVGlobalWidgets::showAlertWithTitle_message_textAlignment_buttonText_delegate(
        "Old title", "Left text", TextAlignment::Left, "Fine", nullptr);
    EXPECT_EQ(first->textLabel()->textAlignment(), TextAlignment::Left);
    EXPECT_EQ(first->okText(), "Fine");
    first->okClicked();
    runTo(now() + 1);

    // Given no alignment or button text, the call must put back centred and "OK" rather than keep
    // left and "Fine".
    Ref<LOKAlertViewController> second = QVGlobalWidgets::showAlertWithTitle_message_delegate("", "Hello", nullptr);
    EXPECT_EQ(second, first) << "one shared alert";
    EXPECT_EQ(second->titleString(), "");
    EXPECT_EQ(second->titleLabel()->text(), "");
    EXPECT_EQ(second->okText(), "OK");
    EXPECT_TRUE(second->hideCancel());
    EXPECT_FALSE(second->hideClose());
    EXPECT_EQ(second->textLabel()->text(), "Hello");
    EXPECT_EQ(second->textLabel()->textAlignment(), TextAlignment::Center);
    second->okClicked();
    runTo(now() + 1);
    // The register belongs to the class, not the fixture, so it is reset here for later tests.
    LModalDialog::resetRegister();
}

// The wait indicator the game shows over a screen (buying, a receipt being checked, resuming):
// it covers the whole phone or tablet screen it is made for, dims it, and writes its message
// below the spinner, both inside the screen; dismissing takes it away and says so.
TEST(WaitIndicator, CoversTheScreenAndShowsItsMessageBelowTheSpinnerOnBothDevices)
{
    // The indicator is sized from its host, so a phone and a tablet size run the same checks: the
    // spinner centres at 240 and at 512.
    for (const Size screen : { Size { 480, 320 }, Size { 1024, 768 } }) {
        SCOPED_TRACE(screen.width);
        auto host = makeRef<View>(Rect::make(0, 0, screen.width, screen.height));
        auto indicator = makeRef<RQActivityIndicatorView>(host->bounds());
        indicator->showIndicatorViewWithMessage_inView("Loading...", *host);
        ASSERT_EQ(indicator->superview(), host.get());
        EXPECT_FALSE(indicator->dismissed());
        EXPECT_EQ(indicator->frame(), host->bounds());
        ASSERT_TRUE(indicator->backgroundColor());
        EXPECT_FLOAT_EQ(indicator->backgroundColor()->alpha, 0.75f) << "dimmed, the screen still seen";
        ASSERT_TRUE(indicator->activityIndicator() && indicator->activityLabel());
        EXPECT_TRUE(indicator->activityIndicator()->isAnimating());
        EXPECT_EQ(indicator->activityLabel()->text(), "Loading...");
        const Rect spinner = indicator->activityIndicator()->frame(), label = indicator->activityLabel()->frame();
        EXPECT_FLOAT_EQ(spinner.minX() + spinner.size.width / 2, screen.width / 2);
        EXPECT_GE(label.minY(), spinner.maxY()) << "the message below the spinner";
        EXPECT_TRUE(label.minX() >= 0 && label.maxX() <= screen.width && label.maxY() <= screen.height);
        // No run loop is turned in this test, so dismissing has to take the view away within the
        // call.
        indicator->dismissIndicatorView();
        EXPECT_TRUE(indicator->dismissed());
        EXPECT_EQ(indicator->superview(), nullptr);
        EXPECT_FALSE(indicator->activityIndicator()->isAnimating());
    }
}
