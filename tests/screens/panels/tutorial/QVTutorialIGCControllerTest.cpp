// The tutorial overlay: which touches its hole lets through, how a step ends (once, in
// the order observers and targets rely on), what its target is told, and where the arrow
// goes.
#include "screens/panels/tutorial/QVTutorialIGCController.h"

#include "screens/panels/tutorial/QVTutorial.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "support/DeviceScreens.h"
#include "view/uilib/LButton.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using platform::Point;
using platform::Rect;

namespace {

constexpr const char* kRecords = R"([
  {"def_type": "TutorialDefaultDef", "def_identifier": "default", "highlight_color": 4291559679,
   "background_color": 255, "background_layer_opacity": 0.6},
  {"def_type": "TutorialStepDef", "def_identifier": "intro_tutorial_m3", "steps": [
    {"identifier": "welcome", "text_key": "tutorial.welcome", "position": "Center", "width": 240, "add_ok": true},
    {"identifier": "point", "text_key": "", "position": "Top_Left"},
    {"identifier": "last", "text_key": "tutorial.last", "position": "Bottom_Center", "width": 200}]},
  {"def_type": "TutorialStepDef", "def_identifier": "placement", "steps": [
    {"identifier": "corner", "text_key": "tutorial.corner", "position": "Top_Left", "width": 220, "add_ok": true},
    {"identifier": "middle", "text_key": "tutorial.middle", "position": "Center", "width": 260},
    {"identifier": "top", "text_key": "tutorial.top", "position": "Top_Center", "width": 240}]}
])";

// A step's target that records what it is told and answers the texts it is asked for.
class RecordingTarget final : public platform::Object, public QVTutorialIGCProtocol {
public:
    std::optional<std::string> replacementStringForString(const std::string& key) override
    {
        asked.push_back("plain " + key);
        return answersPlain ? std::optional<std::string>("plain text") : std::nullopt;
    }
    std::optional<std::string> replacementStringForString_context(const std::string& key, platform::Object&) override
    {
        asked.push_back("context " + key);
        return answersContext ? std::optional<std::string>("context text") : std::nullopt;
    }
    bool igcCompleteWithContext(platform::Object& context) override
    {
        if (!takesContext)
            return false;
        told.push_back("with context");
        toldContext = &context;
        return true;
    }
    void igcComplete() override
    {
        told.push_back("plain");
        if (events)
            events->push_back("target told");
    }

    bool answersPlain = false;
    bool answersContext = false;
    bool takesContext = false;
    std::vector<std::string> asked;
    std::vector<std::string> told;
    platform::Object* toldContext = nullptr;
    std::vector<std::string>* events = nullptr;
};

class Screens_QVTutorialIGCController : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Buttons answer nothing while the application ignores touches; an earlier test's
        // animated presentation that never finished would leave it so.
        if (platform::Application* application = platform::Application::existingApplication())
            while (application->isIgnoringInteractionEvents())
                application->endIgnoringInteractionEvents();
        LGameDefinition::clearDefinitions();
        LGameDefinition::registerClasses(
            { LGameDefinition::classEntry<QVTutorialDefaultDef>(), LGameDefinition::classEntry<QVTutorialDef>() });
        LGameDefinition::loadDefinitions(platform::parseJSON(kRecords).value());
        m_game = QVSaveGame::initWithPlayerId(1);
        m_player = makeRef<QVPlayerModel>();
        m_game->setGameModel_forKey(m_player, "player");
        QVSaveGame::setLocalSaveGame(m_game);
        QVTutorial::resetShared();
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("disable_tutorials");
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
        m_observers.push_back(center.addObserverForName_object_usingBlock(
            QVTutorial::kTutorialStateChangedNotification, nullptr, [this](platform::Notification& note) {
                m_events.push_back(note.userInfo()[QVTutorial::kTutorialStateChangeKey].stringValue());
            }));
        m_observers.push_back(center.addObserverForName_object_usingBlock(QVTutorial::kTutorialCompletedNotification,
            nullptr, [this](platform::Notification&) { m_events.push_back("completed"); }));
        QVTutorial::startNewTutorialForId(QVTutorial::kIntroTutorialId);
    }
    void TearDown() override
    {
        QVTutorialIGCController::reset();
        for (const Ref<platform::Object>& observer : m_observers)
            platform::NotificationCenter::defaultCenter().removeObserver(*observer);
        QVSaveGame::setLocalSaveGame({});
        QVTutorial::resetShared();
        LGameDefinition::clearDefinitions();
    }

    static platform::View* hit(Point point)
    {
        return QVTutorialIGCController::rootView()->hitTest_withEvent(point, nullptr);
    }
    static Point centreOf(const platform::View& view)
    {
        Rect frame = view.convertRect_toView(view.bounds(), QVTutorialIGCController::rootView());
        return { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    }

    Ref<QVSaveGame> m_game;
    Ref<QVPlayerModel> m_player;
    std::vector<Ref<platform::Object>> m_observers;
    std::vector<std::string> m_events;
};

} // namespace

TEST_F(Screens_QVTutorialIGCController, TheHoleLetsTouchesThroughAndTheOverlayHoldsTheRest)
{
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(0));
    ASSERT_TRUE(QVTutorialIGCController::isRunning());
    QVTutorialDialog* dialog = QVTutorialIGCController::sharedControler()->dialogView();
    ASSERT_TRUE(dialog && dialog->okButton());
    Point ok = centreOf(*dialog->okButton());
    const Rect screen = QVTutorialIGCController::applicationFrame();
    ASSERT_FALSE(screen.isEmpty());

    // Without a hole every touch is held, and only the OK button answers one of them.
    for (Point point : { Point { 1, 1 }, Point { 120, 260 }, Point { screen.size.width - 1, screen.size.height - 1 } })
        EXPECT_NE(hit(point), nullptr) << point.x << "," << point.y;
    EXPECT_EQ(hit(ok), dialog->okButton());

    struct Case {
        const char* what;
        Point point;
        bool passes;
    };
    QVTutorialIGCController::setClipRect(Rect::make(10, 250, 60, 60));
    for (const Case& c : { Case { "inside the hole", { 40, 280 }, true }, Case { "its corner", { 10, 250 }, true },
             Case { "just outside it", { 72, 280 }, false }, Case { "far away", { 400, 20 }, false } })
        EXPECT_EQ(hit(c.point) == nullptr, c.passes) << c.what;
    // The dialog may have stepped aside for the hole; its OK still answers where it is.
    ok = centreOf(*dialog->okButton());
    EXPECT_EQ(hit(ok), dialog->okButton());

    // A full-screen hole dims nothing and lets everything through, the OK button too.
    QVTutorialIGCController::setClipRect(screen);
    EXPECT_EQ(hit(ok), nullptr);
    EXPECT_EQ(hit({ 1, 1 }), nullptr);

    // Pressing OK ends the step and takes down the application's activity indicator.
    Ref<QVPurchaseInterfaceServices> shell = platform::Services::get<QVPurchaseInterfaceServices>();
    shell->showActivityIndicatorWithMessage("Waiting");
    dialog->okButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(QVTutorialIGCController::isRunning());
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 1);
    EXPECT_FALSE(shell->isActivityIndicatorShowing());
}

TEST_F(Screens_QVTutorialIGCController, DismissingTwiceEndsOneStepAndShowingIsOneAtATime)
{
    auto target = makeRef<RecordingTarget>();
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_withTarget(0, target.get()));
    EXPECT_TRUE(QVTutorial::overlayShown());
    EXPECT_FALSE(QVTutorial::canRunCurrentStepForTutorial_step(QVTutorial::kIntroTutorialId, 0));
    // A second step is refused while one shows, and the first step's target stays.
    auto other = makeRef<RecordingTarget>();
    EXPECT_FALSE(QVTutorialIGCController::runTutorialForStep_withTarget(1, other.get()));

    QVTutorialIGCController::dismiss();
    QVTutorialIGCController::dismiss();
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 1);
    EXPECT_EQ(m_events, (std::vector<std::string> { "RQTutorialStateChangeBegan", "RQTutorialStateChangeEnded" }));
    EXPECT_EQ(target->told, (std::vector<std::string> { "plain" }));
    EXPECT_TRUE(other->told.empty());
    EXPECT_FALSE(QVTutorial::overlayShown());
}

TEST_F(Screens_QVTutorialIGCController, TheLastStepCompletesThenEndsThenTellsItsTarget)
{
    QVTutorial::incrementTutorialStep();
    QVTutorial::incrementTutorialStep();
    auto target = makeRef<RecordingTarget>();
    target->events = &m_events;
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_withTarget(2, target.get()));
    m_events.clear();
    QVTutorialIGCController::dismiss();
    EXPECT_EQ(m_events, (std::vector<std::string> { "completed", "RQTutorialStateChangeEnded", "target told" }));
    EXPECT_TRUE(QVTutorial::tutorialComplete(QVTutorial::kIntroTutorialId));
    EXPECT_FALSE(QVTutorial::canStartNewTutorialForId(QVTutorial::kIntroTutorialId));
}

TEST_F(Screens_QVTutorialIGCController, TheTargetGivesTheTextAndIsToldWithItsContext)
{
    auto context = makeRef<platform::Object>();

    // The context form first, then the plain one, then the string table.
    auto both = makeRef<RecordingTarget>();
    both->answersContext = true;
    both->takesContext = true;
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_withTarget_context(0, both.get(), context));
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->dialogView()->innerView()->text(), "context text");
    QVTutorialIGCController::dismiss();
    EXPECT_EQ(both->told, (std::vector<std::string> { "with context" }));
    EXPECT_EQ(both->toldContext, context.get());

    // A target that answers only the plain forms is told with igcComplete, context or not.
    auto plain = makeRef<RecordingTarget>();
    plain->answersPlain = true;
    QVTutorial::resetTutorial();
    QVTutorial::startNewTutorialForId(QVTutorial::kIntroTutorialId);
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_withTarget_context(0, plain.get(), context));
    EXPECT_EQ(plain->asked, (std::vector<std::string> { "context tutorial.welcome", "plain tutorial.welcome" }));
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->dialogView()->innerView()->text(), "plain text");
    QVTutorialIGCController::dismiss();
    EXPECT_EQ(plain->told, (std::vector<std::string> { "plain" }));

    // A step without text shows no dialog.
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(1));
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->dialogView(), nullptr);
}

TEST_F(Screens_QVTutorialIGCController, ATargetGoneBeforeTheStepEndsIsNotCalled)
{
    auto target = makeRef<RecordingTarget>();
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_withTarget(0, target.get()));
    target = nullptr;
    QVTutorialIGCController::dismiss();
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 1);
}

TEST_F(Screens_QVTutorialIGCController, WithoutAStepTheTargetIsToldAtOnce)
{
    auto target = makeRef<RecordingTarget>();
    EXPECT_FALSE(QVTutorialIGCController::runTutorialForStep_withTarget(7, target.get()));
    EXPECT_EQ(target->told, (std::vector<std::string> { "plain" }));
    EXPECT_FALSE(QVTutorialIGCController::isRunning());
    EXPECT_TRUE(m_events.empty());

    // Reset tears the overlay down without advancing, posting or telling anyone.
    auto shown = makeRef<RecordingTarget>();
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_withTarget(0, shown.get()));
    m_events.clear();
    QVTutorialIGCController::reset();
    EXPECT_FALSE(QVTutorialIGCController::isRunning());
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 0);
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(shown->told.empty());
    QVTutorialIGCController::dismiss();
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 0);
}

TEST_F(Screens_QVTutorialIGCController, TheArrowPointsAtTheEdgeFacingIt)
{
    const Rect r = Rect::make(100, 200, 40, 20);
    struct Case {
        int direction;
        Point focus;
        // Of a 30 x 10 arrow touching the focus point, as its model holds it while it
        // bounces: 20 points further away, the far end of the bounce.
        Point centre;
    };
    for (const Case& c : { Case { 0, { 120, 200 }, { 120, 195 - 20 } }, Case { 1, { 120, 220 }, { 120, 225 + 20 } },
             Case { 2, { 100, 210 }, { 85 - 20, 210 } }, Case { 3, { 140, 210 }, { 155 + 20, 210 } } }) {
        Point focus = QVTutorialIGCController::focusPointForRect_arrowDir(r, c.direction);
        EXPECT_EQ(focus.x, c.focus.x) << c.direction;
        EXPECT_EQ(focus.y, c.focus.y) << c.direction;

        ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(1));
        platform::ImageView* arrow = QVTutorialIGCController::sharedControler()->arrowImageView();
        EXPECT_TRUE(arrow->isHidden());
        arrow->setFrame(Rect::make(0, 0, 30, 10));
        QVTutorialIGCController::pointArrowAtPoint_fromDirection(focus, c.direction);
        EXPECT_FALSE(arrow->isHidden());
        EXPECT_EQ(arrow->center().x, c.centre.x) << c.direction;
        EXPECT_EQ(arrow->center().y, c.centre.y) << c.direction;
        QVTutorialIGCController::reset();
    }

    // With no overlay the hole and arrow operations do nothing.
    QVTutorialIGCController::setClipRect(r);
    QVTutorialIGCController::pointArrowAtPoint_fromDirection({ 1, 1 }, 0);
    QVTutorialIGCController::resumeArrowAnimation();
    EXPECT_FALSE(QVTutorialIGCController::isRunning());
}

// Wherever the step's layout would put it, the dialog never covers the hole or the arrow,
// stays on the screen and sits by what it points at, on the phone and on the tablet.
TEST_F(Screens_QVTutorialIGCController, TheDialogSitsBesideWhatItPointsAtWithoutCoveringIt)
{
    struct Case {
        const char* what;
        int step;
        // In fractions of the screen, so that the case holds on both devices.
        float x, y, width, height;
        int arrow;
    };
    const Case cases[] = {
        { "a track row under the header, the arrow on its top", 2, 0.04f, 0.22f, 0.92f, 0.2f, 0 },
        { "a tall store cell at the left", 0, 0.0f, 0.12f, 0.25f, 0.64f, 0 },
        { "a price in the middle, the arrow from the left", 0, 0.45f, 0.45f, 0.1f, 0.08f, 2 },
        { "a button in the bottom-left corner", 1, 0.02f, 0.8f, 0.1f, 0.15f, 0 },
        { "a panel filling the lower half", 1, 0.05f, 0.5f, 0.9f, 0.48f, 0 },
        { "a button at the right edge, the arrow from the right", 2, 0.86f, 0.4f, 0.12f, 0.1f, 3 },
    };
    for (const bool tablet : { false, true }) {
        testsupport::DeviceScreen device(tablet);
        const Rect screen = QVTutorialIGCController::applicationFrame();
        ASSERT_EQ(screen.size.width, tablet ? 1024 : 480);
        QVTutorial::startNewTutorialForId("placement");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tablet ? " on the tablet" : " on the phone"));
            const Rect target = Rect::make(c.x * screen.size.width, c.y * screen.size.height,
                c.width * screen.size.width, c.height * screen.size.height);
            ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(c.step));
            QVTutorialIGCController::setClipRect(target);
            QVTutorialIGCController::pointArrowAtPoint_fromDirection(
                QVTutorialIGCController::focusPointForRect_arrowDir(target, c.arrow), c.arrow);
            const Rect dialog = QVTutorialIGCController::sharedControler()->dialogView()->frame();
            const Rect arrow = QVTutorialIGCController::sharedControler()->arrowImageView()->frame();

            EXPECT_FALSE(dialog.intersects(target));
            EXPECT_FALSE(dialog.intersects(arrow));
            EXPECT_FALSE(dialog.containsPoint(QVTutorialIGCController::sharedControler()->arrowImageView()->center()));
            EXPECT_GE(dialog.minX(), 0);
            EXPECT_GE(dialog.minY(), 0);
            EXPECT_LE(dialog.maxX(), screen.size.width);
            EXPECT_LE(dialog.maxY(), screen.size.height);
            // By the target: no further from it than a finger's width or two.
            const float dx = std::max({ 0.0f, dialog.minX() - target.maxX(), target.minX() - dialog.maxX() });
            const float dy = std::max({ 0.0f, dialog.minY() - target.maxY(), target.minY() - dialog.maxY() });
            EXPECT_LE(std::hypot(dx, dy), 80) << dialog.minX() << "," << dialog.minY();
            QVTutorialIGCController::reset();
        }
    }
    platform::DeviceProfile::reset();
}

// A full-screen step lets every touch through; its dialog still keeps off the control the
// arrow points at. A step with nothing to point at keeps its own place.
TEST_F(Screens_QVTutorialIGCController, AFullScreenStepKeepsItsDialogOffTheControl)
{
    testsupport::DeviceScreen device(true);
    QVTutorial::startNewTutorialForId("placement");
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(0));
    const Rect own = QVTutorialIGCController::sharedControler()->dialogView()->frame();
    // The top-left place of the stage, doubled with it.
    EXPECT_EQ(own.origin.x, 30);
    EXPECT_EQ(own.origin.y, 20);
    QVTutorialIGCController::reset();

    // The price of a popup under the top-left dialog's place.
    auto price = makeRef<platform::View>(Rect::make(40, 60, 120, 40));
    device.host->view()->addSubview(*price);
    ASSERT_TRUE(QVTutorialIGCController::runFullScreenTutorialForStep_focusView_arrowDirection(0, price.get(), 2));
    const Rect dialog = QVTutorialIGCController::sharedControler()->dialogView()->frame();
    EXPECT_FALSE(dialog.intersects(Rect::make(40, 60, 120, 40)));
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->backgroundView()->clipRect(),
        QVTutorialIGCController::applicationFrame());
    QVTutorialIGCController::reset();
    platform::DeviceProfile::reset();
}

// Moved off a tall store cell, the tablet's dialog does not go over the store's category
// tabs below it while a clear place is left beside the cell; without a clear place it
// still keeps off the cell.
TEST_F(Screens_QVTutorialIGCController, AMovedDialogLeavesTheScreensTabsFree)
{
    testsupport::DeviceScreen device(true);
    QVTutorial::startNewTutorialForId("placement");
    auto cell = makeRef<platform::View>(Rect::make(35, 145, 240, 405));
    auto tabs = makeRef<platform::View>(Rect::make(35, 560, 955, 140));
    device.host->view()->addSubview(*cell);
    device.host->view()->addSubview(*tabs);
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(0, cell.get(), 0));
    const Rect beforeTabs = QVTutorialIGCController::sharedControler()->dialogView()->frame();
    QVTutorialIGCController::keepDialogOffView(tabs.get());
    const Rect dialog = QVTutorialIGCController::sharedControler()->dialogView()->frame();
    EXPECT_TRUE(beforeTabs.intersects(tabs->frame())) << "the place nearest the cell lies over the tabs";
    EXPECT_FALSE(dialog.intersects(tabs->frame())) << dialog.minX() << "," << dialog.minY();
    EXPECT_FALSE(dialog.intersects(cell->frame()));
    EXPECT_LE(dialog.maxX(), 1024);
    EXPECT_LE(dialog.maxY(), 768);
    QVTutorialIGCController::reset();

    // Tabs over the whole screen leave no clear place: the dialog still keeps off the cell.
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(0, cell.get(), 0));
    QVTutorialIGCController::keepDialogOffView(device.host->view());
    EXPECT_FALSE(QVTutorialIGCController::sharedControler()->dialogView()->frame().intersects(cell->frame()));
    QVTutorialIGCController::reset();
    platform::DeviceProfile::reset();
}

// The tablet shows the speech dialogs as it shows the phone's screens: laid out by the
// step's place on the 512 x 384 stage and drawn twice as large over the whole screen, at
// the screen's sharpness; their OK answers where it is drawn. The phone's are as laid out.
TEST_F(Screens_QVTutorialIGCController, OnTheTabletTheDialogsStandDoubledAsTheScreensDo)
{
    struct Case {
        int step;
        // The step's place on a screen of this size, for a dialog of that size.
        Point (*place)(platform::Size screen, platform::Size dialog);
    };
    const Case cases[] = {
        { 0,
            [](platform::Size, platform::Size) {
                return Point { 15, 10 };
            } }, // top left
        { 1,
            [](platform::Size s, platform::Size d) {
                return Point { s.width / 2 - d.width / 2, s.height / 2 - d.height / 2 };
            } },
        { 2,
            [](platform::Size s, platform::Size d) {
                return Point { s.width / 2 - d.width / 2, 50 };
            } }, // top centre
    };
    for (const bool tablet : { false, true }) {
        testsupport::DeviceScreen device(tablet);
        const float scale = tablet ? 2 : 1;
        const Rect screen = QVTutorialIGCController::applicationFrame();
        const platform::Size stage { screen.size.width / scale, screen.size.height / scale };
        QVTutorial::startNewTutorialForId("placement");
        for (const Case& c : cases) {
            SCOPED_TRACE("step " + std::to_string(c.step) + (tablet ? " on the tablet" : " on the phone"));
            ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(c.step));
            QVTutorialDialog* dialog = QVTutorialIGCController::sharedControler()->dialogView();
            ASSERT_TRUE(dialog);
            const platform::Size own = dialog->bounds().size;
            // The same size of dialog on both devices, in its own points.
            EXPECT_GE(own.width, 220 + 20);
            EXPECT_LE(own.width, 260 + 20 + dialog->speakerImageView()->frame().size.width);
            const Rect frame = dialog->frame();
            const Point place = c.place(stage, own);
            EXPECT_FLOAT_EQ(frame.origin.x, place.x * scale);
            EXPECT_FLOAT_EQ(frame.origin.y, place.y * scale);
            EXPECT_FLOAT_EQ(frame.size.width, own.width * scale);
            EXPECT_FLOAT_EQ(frame.size.height, own.height * scale);
            if (tablet)
                EXPECT_EQ(dialog->subtreeContentsScale(), 2);
            if (dialog->okButton()) {
                const Point ok = centreOf(*dialog->okButton());
                EXPECT_TRUE(frame.containsPoint(ok));
                EXPECT_EQ(hit(ok), dialog->okButton());
            }
            QVTutorialIGCController::reset();
        }
    }
    platform::DeviceProfile::reset();
}
