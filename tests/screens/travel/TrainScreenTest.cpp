// The train screen over the sample content: rows and pages padded with blank cells, the
// missions button and its page arrows clear of the rows, the cell looks by track state (the
// next track's lock and level, a running trip counting down and turning complete, the hurry
// free only while the tutorial says so), the mission-complete popup's first two reward
// lines, the trip picker's no-pets alert, and a trip booked when no track is free costing
// nothing.

#include "../../game/store/StoreGameFixture.h"
#include "../../view/world/view/ScrollTestSupport.h"
#include "support/DeviceScreens.h"
#include "support/LayoutFiles.h"
#include "support/SampleStrings.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include "base/core/LGameTimer.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDreamVacationModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVMissionConfig.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/social/places/LLocationManager.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/rewards/LUIReward.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextEngine.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Window.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"
#include "screens/store/QVStoreViews.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "screens/travel/petbook/QVPetBookMissionVC.h"
#include "screens/travel/petbook/QVPetBookVC.h"
#include "screens/travel/trains/QVTrainViewController.h"
#include "screens/travel/tutorial/QVTutorialTravelHooks.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVButtonFrame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The travel state: what the screen asked of it.
class TravelStateRecorder final : public platform::Object, public QVTrainViewControllerDelegate {
public:
    void closeClicked() override { calls.push_back("close"); }
    void addMoneyClicked() override { calls.push_back("addMoney"); }
    void shuntUserToStore(const Ref<QVStoreCategoryDef>& category) override
    {
        // A null category is recorded as "store:none", which keeps it apart from a call with a
        // real one such as "store:pet".
        calls.push_back("store:" + (category ? category->definitionIdentifier() : std::string("none")));
    }
    void switchToPetHousingFocusState(QVPetModel*) override { calls.push_back("house"); }
    std::vector<std::string> calls;
};

// A travel tutorial the test controls: free decides whether hurrying costs nothing, and tripsEnded
// counts how often the screen reports a trip as back. A test registers it as the
// QVTravelTutorialHooks service, and TearDown() removes it again.
class FreeHurryHooks final : public QVTravelTutorialHooks {
public:
    bool tutorialHurryForFree(QVMissionTrainState&) override { return free; }
    void tutorialMissionReady(QVMissionTrainState&) override { ++tripsEnded; }
    bool free = true;
    int tripsEnded = 0;
};

// Runs the real train screen in a test window over a new save game, with the sample definitions
// and a clock the test moves. A test prepares tracks and pets, calls openScreen(), then drives the
// rows through state() and reads them from liveCells().
class TrainScreenTest : public WorldGestureTest {
protected:
    void SetUp() override
    {
        WorldGestureTest::SetUp();
        // A failed assertion in the game code now throws, which gtest reports as a failure of the
        // running test; TearDown() puts the usual handler back.
        platform::throwOnAssertion();
        ModelWorld::setUp();
        StoreGameFixture::loadSampleStore();
        QVStoreRewardServices::registerServices();
        // A trip whose reward has three display lines.
        ModelWorld::loadDefinitions(R"([
          {"def_type": "LRewardDef", "def_identifier": "reward_trip_three", "xp": {"value": 5},
           "soft_currency": {"value": 40}, "hard_currency": {"value": 1}},
          {"def_type": "CourierMissionBucketDef", "def_identifier": "bucket_three", "type": {"value": 1},
           "cost_item": "cost_trip_short", "build_time_seconds": 120, "speed_boost": "boost_standard",
           "completion_reward": "reward_trip_three"},
          {"def_type": "CourierMissionDef", "def_identifier": "mission_three", "bucket_override": "bucket_three",
           "location": {"latitude": 36.5, "longitude": -4.9}}])");
        // Held in an optional so that TearDown() can end it at a chosen point, after the screen
        // has gone, rather than with the fixture's other members.
        m_layouts.emplace();
        game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
        // Short wordings let an expected row text be worked out by hand: "To {destination}" with
        // the name given for mission_beach becomes "To the Beach".
        LStringTable::sharedStrings()->setStrings(platform::Value::dictionary({
            { "train.cannotUnlock.top", "Needs level {level}" },
            { "train.unlockTrack.top", "Unlock for {unlockAmount}" },
            { "train.mission.inProgress.top", "To {destination}" },
            { "train.mission.inProgress.bottom", "{time} left" },
            { "train.mission.complete.top", "Back home" },
            { "train.mission.canStart.top", "Ready" },
            { "tutorial.hurry.button.free", "FREE" },
            { "CourierMissionDef.mission_beach.destination_name", "the Beach" },
            { "travel.activePet.mission.time", "{time}" },
            { "outOfMoney.alert.title", "Out of coins!" },
            { "outOfMoney.alert.title.hard_currency", "Out of carrots!" },
        }));
        LGameTimer::sharedTimer()->startTimer();
    }
    void TearDown() override
    {
        // The screen goes first, while the services, store and save game it was built on still
        // exist. It is null when a test never opened one or has already dropped it.
        if (screen)
            screen->teardown();
        screen = nullptr;
        // Services outlive the fixture, so hooks a test registered would otherwise answer for the
        // next test too.
        platform::Services::remove<QVTravelTutorialHooks>();
        m_layouts.reset();
        game = nullptr;
        LStore::purgeSharedStore();
        QVStoreDefinitions::resetLoadedLists();
        ModelWorld::reset();
        platform::resetAssertionHandler();
        // The base class was set up first, so it is taken down last.
        WorldGestureTest::TearDown();
    }

    QVTrainStationModel& station() { return *game->trainStation(); }

    // The screen on the window with its list built at the missions state.
    QVTrainViewController& openScreen()
    {
        screen = QVTrainViewController::init();
        // The screen gets a bare pointer; the recorder is a member of the fixture and is still
        // there when TearDown() releases the screen.
        screen->setDelegate(recorder.get());
        window->addSubview(*screen->view());
        screen->resetForCategory(nullptr);
        return *screen;
    }
    // Gathers the cells the list has in use, passes over other kinds of view, and sorts by row so
    // that cells[0] is the top row. The pointers own nothing: call this again after the page
    // turns.
    std::vector<QVTrainCell*> liveCells() const
    {
        std::vector<QVTrainCell*> cells;
        for (const Ref<platform::View>& view : screen->trainListView()->activeItemViews())
            if (auto* cell = dynamic_cast<QVTrainCell*>(view.get()))
                cells.push_back(cell);
        std::sort(cells.begin(), cells.end(), [](QVTrainCell* a, QVTrainCell* b) { return a->index() < b->index(); });
        return cells;
    }
    // Needs an open screen. The cast to a reference throws std::bad_cast if another state than the
    // missions one is active, which fails the test at once.
    QVMissionTrainState& state() { return dynamic_cast<QVMissionTrainState&>(*screen->activeTrainState()); }

    // The pet, moved into a cottage of its own, ready to travel.
    Ref<QVPetModel> movedIn(const char* petDef = "pet_mo")
    {
        Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
        Ref<QVPetModel> mo = stable->petForPetDefIdentifier(petDef);
        // Each step runs only if it is still needed, so calling this twice for one pet gives the
        // same model back instead of a second pet or a second house.
        if (!mo)
            mo = stable->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", petDef));
        if (!mo->wasAssignedToHome()) {
            Ref<QVBuildingModel> house = QVBuildingModel::createForBuildingDef(
                LGameDefinitionProxy::proxyForType_andIdentifier("HousingDef", "house_cottage"));
            // Puts the houses four cells apart on one line so that they get places of their own:
            // the first stands at (6, 14), the second at (10, 14).
            house->setGridLocation(float(6 + 4 * m_houses++), 14);
            QVTownModel::localTown()->addBuildingToCity(*house);
            // The bond is recorded on both sides, the owner in the house and the house in the pet,
            // so the two calls belong together.
            dynamicRefCast<QVHousingModel>(house)->setOwner(mo->petId());
            mo->assignToHouse(house->buildingId());
        }
        if (!mo->finishedMovingIn())
            mo->informMoveInComplete();
        return mo;
    }
    // Fills in who travels and where to; nothing starts until executeMission_onTrack() is given
    // the result. Another mission than the beach can be named, as the test with three reward lines
    // does.
    Ref<QVMissionConfig> beachTrip(const Ref<QVPetModel>& pet, const char* mission = "mission_beach")
    {
        Ref<QVMissionConfig> config = makeRef<QVMissionConfig>();
        config->setPet(pet);
        config->setMissionDef(LGameDefinitionProxy::proxyForType_andIdentifier("CourierMissionDef", mission));
        return config;
    }
    // Seconds pass; the state gets the game timer's tick of each.
    void tickSeconds(int seconds)
    {
        // Goes second by second so that the state sees each tick; a single jump of 120 seconds
        // would deliver one tick and hide what happens in between.
        for (int i = 0; i < seconds; ++i) {
            // The clock moves before the tick, so that whatever the tick redraws is worked out
            // from the new time.
            clock.advance(1.0);
            state().timerFired(1.0f);
        }
    }

    Ref<QVSaveGame> game;
    Ref<TravelStateRecorder> recorder = makeRef<TravelStateRecorder>();
    Ref<QVTrainViewController> screen;

private:
    std::optional<testsupport::SourceLayoutsBundle> m_layouts;
    // Houses built so far by movedIn(); it sets the column of the next one.
    int m_houses = 0;
};

} // namespace

TEST_F(TrainScreenTest, RowsArePaddedToWholePagesWithBlankCells)
{
    openScreen(); // four rows of 60 points a page
    struct Case {
        int32_t active;
        int32_t expectedPadding;
    };
    const Case cases[] = {
        { 4, 0 }, // 3 tracks and the next one: one full page
        { 5, 3 }, // a second page, padded
        { 0, 4 }, // nothing at all: one page of blank cells
        { 8, 0 },
    };
    for (const Case& c : cases) {
        // The total is rounded up to a multiple of four, with one page as the least: 5 becomes 8,
        // 4 stays 4, and 0 becomes 4.
        EXPECT_EQ(state().numElementsWithPadding(c.active), c.active + c.expectedPadding) << c.active;
        // The two getters report on the latest numElementsWithPadding() call, so that call has to
        // come first in each round.
        EXPECT_EQ(state().numPaddingElements(), c.expectedPadding) << c.active;
        EXPECT_EQ(state().numActiveElements(), c.active);
    }
}

TEST_F(TrainScreenTest, TheStationShowsItsTracksTheNextTrackAndBlankCells)
{
    station().checkForTracksToAdd(); // track_1 at level 1; track_2 waits for level 3
    ASSERT_EQ(station().tracks().size(), 1u);
    openScreen();
    std::vector<QVTrainCell*> cells = liveCells();
    ASSERT_EQ(cells.size(), 4u) << "one page of four rows";
    // The owned track and the offer of the next one are the active rows; the other two cells are
    // padding and do not count.
    EXPECT_EQ(state().numActiveElements(), 2);
    EXPECT_EQ(cells[0]->currentState(), QVTrackStateIdleTrain) << "a new track comes with its free train";
    // The player has not reached the lock's level, but the lock has a price, so the row offers it
    // for sale instead of naming the level.
    EXPECT_EQ(cells[1]->currentState(), QVTrackStateNextTrackPurchasable) << "track_2's lock can be bought";
    EXPECT_EQ(cells[2]->currentState(), QVTrackStateBlank);
    EXPECT_EQ(cells[3]->currentState(), QVTrackStateBlank);
    EXPECT_TRUE(cells[3]->labelTop()->isHidden());
    // The false argument marks the amount as hard currency. The expected text goes through the
    // same formatter, so the test fixes the amount and not the look of the currency.
    EXPECT_EQ(cells[1]->labelTop()->text(), "Unlock for " + LStoreAmount::currencyString_isSoft(15, false));
    EXPECT_EQ(cells[1]->actionButton()->text(), "15") << "the cost button shows the lock's price";
    EXPECT_EQ(cells[0]->labelTop()->text(), "Ready");
}

TEST_F(TrainScreenTest, ALockWithoutAPriceNamesItsLevelAndDisablesTheButton)
{
    // The third track's item: its lock opens at level 5; without an unlock price it
    // cannot be bought and the row waits for the level.
    Ref<LStoreItem> item = dynamicRefCast<LStoreItem>(LStore::sharedStore()->storeObjectForIdentifier("track_3"));
    ASSERT_TRUE(item);
    Ref<LStoreLock> lock = item->lock();
    // This changes the item held by the shared store. TearDown() purges that store, so the altered
    // lock does not reach the next test.
    lock->setUnlockValue(8);
    // Kept aside so that the second half can put the same price back; it is the 30 expected in the
    // text there.
    Ref<LStoreAmount> price = lock->unlockPrice();
    lock->setUnlockPrice(nullptr);
    // The stored level is one below the level shown: 4 here reads as 5, and the 5 set further down
    // reads as 6. Both are under the lock's 8, so it is the price and not the level that changes
    // the row.
    game->player()->setLevel(4); // shown level 5
    Ref<QVTrainCell> cell = makeRef<QVTrainCell>();
    // The cell is made by hand, outside a list, so the test has to run its one-time set-up itself
    // before installing a state.
    cell->doOneTimeInit();
    cell->installState(QVBuyTrackTrainCellState::initWithStoreItem(item));
    EXPECT_EQ(cell->currentState(), QVTrackStateNextTrackLocked);
    EXPECT_EQ(cell->labelTop()->text(), "Needs level 8");
    EXPECT_FALSE(cell->actionButton()->button()->isEnabled());

    // The lock becomes purchasable: the same row, redrawn on the player's change, offers it.
    lock->setUnlockPrice(price);
    game->player()->setLevel(5);
    // The test makes no call on the cell here: its new look has to come from the cell hearing that
    // the player changed and reading the lock again.
    game->player()->markDirty();
    EXPECT_EQ(cell->currentState(), QVTrackStateNextTrackPurchasable);
    EXPECT_EQ(cell->labelTop()->text(), "Unlock for " + LStoreAmount::currencyString_isSoft(30, false));
    EXPECT_TRUE(cell->actionButton()->button()->isEnabled());
}

TEST_F(TrainScreenTest, ARunningTripCountsDownTextsOnlyAndTurnsCompleteWithinASecond)
{
    station().checkForTracksToAdd();
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    Ref<QVTrackModel> track = station().track(0);
    screen->executeMission_onTrack(beachTrip(mo), track);
    ASSERT_TRUE(mo->courierMission());
    QVTrainCell* cell = liveCells()[0];
    ASSERT_EQ(cell->currentState(), QVTrackStateMissionInProgress);
    EXPECT_EQ(cell->labelTop()->text(), "To the Beach");
    EXPECT_NE(cell->petHeadView(), nullptr) << "the passenger's head is shown";
    QVButtonFrame* button = cell->actionButton();
    // The texts, the button and both counters are noted before the ticks. Comparing them
    // afterwards tells an update of the texts from a full one, which would replace the button and
    // the passenger's head.
    std::string buttonText = button->text();
    std::string before = cell->labelBottom()->text();
    int32_t full = cell->fullUpdates();
    int32_t incremental = cell->incrementalUpdates();

    tickSeconds(3);
    EXPECT_EQ(cell->fullUpdates(), full) << "a tick replaces neither the button nor the head";
    // A lower bound, so that the test does not depend on each of the three ticks bringing its own
    // update.
    EXPECT_GE(cell->incrementalUpdates(), incremental + 2);
    EXPECT_EQ(cell->actionButton(), button);
    EXPECT_EQ(button->text(), buttonText);
    EXPECT_NE(cell->labelBottom()->text(), before) << "the countdown moved";

    // The trip ends while the screen is open: the next tick shows it complete and stops.
    tickSeconds(118);
    // With the three seconds above, 121 have passed, which is beyond the end of the beach trip.
    EXPECT_EQ(cell->currentState(), QVTrackStateMissionComplete);
    EXPECT_EQ(cell->labelTop()->text(), "Back home");
    // Both kinds of update are added up, so that neither can go on unnoticed once the trip is
    // complete.
    int32_t afterComplete = cell->incrementalUpdates() + cell->fullUpdates();
    tickSeconds(3);
    EXPECT_EQ(cell->incrementalUpdates() + cell->fullUpdates(), afterComplete) << "a complete row stops ticking";
}

TEST_F(TrainScreenTest, TitleAndRowTextsStayClearOfTheirNeighboursAndTheHurryBadgeSitsOnItsButtonsCorner)
{
    station().checkForTracksToAdd();
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    QVStoreHeaderView& header = *screen->storeHeaderView();
    ASSERT_TRUE(header.titleLabel && header.moneyView());
    EXPECT_LE(header.titleLabel->frame().maxX(), header.moneyView()->frame().origin.x)
        << "the title ends before the balances";
    EXPECT_TRUE(header.titleLabel->adjustsFontSizeToFitWidth());

    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    std::vector<QVTrainCell*> cells = liveCells();
    QVTrainCell* trip = cells[0];
    QVTrainCell* lock = cells[1];
    ASSERT_EQ(trip->currentState(), QVTrackStateMissionInProgress);
    ASSERT_EQ(lock->currentState(), QVTrackStateNextTrackPurchasable);
    for (QVTrainCell* cell : { trip, lock }) {
        QVButtonFrame* button = cell->actionButton();
        ASSERT_TRUE(button && button->superview());
        for (QVFontLabel* label : { cell->labelTop(), cell->labelBottom() }) {
            // The button sits in a holder view and its own frame is relative to that holder, so
            // the labels are compared with the holder's frame.
            EXPECT_LE(label->frame().maxX(), button->superview()->frame().origin.x)
                << "the text ends before the button";
            EXPECT_TRUE(label->adjustsFontSizeToFitWidth()) << "a long text shrinks rather than losing its end";
        }
    }
    platform::View* badge = trip->actionButton()->viewWithTag(QVButtonFrame::kBadgeTag);
    ASSERT_TRUE(badge);
    // On the button's top right-hand corner, as on the detail panels: half its width plus 5
    // points in, straddling the top edge.
    const platform::Rect b = badge->frame();
    EXPECT_FLOAT_EQ(b.origin.x, b.size.width * 0.5f + 5);
    // A badge 20 points high starts at y -10, so half of it stands above the button.
    EXPECT_FLOAT_EQ(b.origin.y, -b.size.height * 0.5f);
}

// The missions button, its badge and its page arrows lie clear of every track's row (an idle
// train stands at a row's left end, a finished one at its right end) and of the page badge
// beside them; a tap at an arrow's middle turns the page.
TEST_F(TrainScreenTest, TheMissionsButtonAndItsArrowsCoverNoRowAndTheArrowsTurnThePage)
{
    // Five tracks do not fit on a page of four rows, so the list gets a second page and the arrows
    // have somewhere to go.
    while (station().tracks().size() < 5)
        station().addTrack(0);
    openScreen();
    ASSERT_EQ(screen->trainListView()->numExpectedPages(), 2);
    ASSERT_TRUE(screen->missionsTrainButton && screen->currentPageBadgeView());
    QVMasterTrainButton& button = *screen->missionsTrainButton;
    ASSERT_TRUE(
        button.mainButtonFrame() && button.prevButtonFrame() && button.nextButtonFrame() && button.badgeFrame());
    // A number makes the badge show. The overlap check below passes over hidden parts, so a hidden
    // badge would prove nothing.
    button.refreshBadgeNumber(2);
    ASSERT_FALSE(button.badgeFrame()->isHidden());

    // Frames are relative to each view's own parent; converting to the window (the null target)
    // makes parts from different parents comparable.
    auto inWindow = [](const platform::View& view) { return view.convertRect_toView(view.bounds(), nullptr); };
    // Sends the touch through the window, not straight to the arrow, so that an arrow lying under
    // another view or outside its parent's bounds would fail to turn the page.
    auto tap = [&](const platform::View& view) {
        const platform::Rect r = inWindow(view);
        const platform::Point middle { r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 };
        window->handleFingers({ { 1, platform::TouchPhase::Began, middle } }, clock.now());
        // The finger lifts at the same place and time as it came down, which keeps this a tap and
        // not a drag.
        window->handleFingers({ { 1, platform::TouchPhase::Ended, middle } }, clock.now());
    };
    // Every part shown, against every row of the page and the page badge.
    auto expectClear = [&](const char* page) {
        SCOPED_TRACE(page);
        // Fetched anew on each call, because turning the page changes which cells are in use.
        const std::vector<QVTrainCell*> rows = liveCells();
        // Without this check an empty page would pass, as there would be no row to cover.
        ASSERT_FALSE(rows.empty());
        const platform::Rect pageBadge = inWindow(*screen->currentPageBadgeView());
        for (auto [name, part] :
            { std::pair { "missions picture", static_cast<platform::View*>(button.mainButtonFrame()) },
                std::pair { "badge", static_cast<platform::View*>(button.badgeFrame()) },
                std::pair { "previous page", static_cast<platform::View*>(button.prevButtonFrame()) },
                std::pair { "next page", static_cast<platform::View*>(button.nextButtonFrame()) } }) {
            // Only a visible part can cover something: the previous arrow is hidden on the first
            // page and the next arrow on the last.
            if (part->isHidden())
                continue;
            const platform::Rect r = inWindow(*part);
            EXPECT_FALSE(r.intersects(pageBadge)) << name << " covers the page badge";
            for (QVTrainCell* row : rows)
                EXPECT_FALSE(r.intersects(inWindow(*row))) << name << " covers row " << row->index();
        }
    };

    EXPECT_EQ(screen->trainListView()->centeredPageIndex(), 0);
    ASSERT_FALSE(button.nextButtonFrame()->isHidden());
    EXPECT_TRUE(button.prevButtonFrame()->isHidden());
    expectClear("first page");
    tap(*button.nextButtonFrame());
    // Read right after the tap, with no time passing on the test clock, so the index has to give
    // the page turned to without waiting for a scroll to run.
    EXPECT_EQ(screen->trainListView()->centeredPageIndex(), 1);
    ASSERT_FALSE(button.prevButtonFrame()->isHidden());
    EXPECT_TRUE(button.nextButtonFrame()->isHidden());
    expectClear("second page");
    tap(*button.prevButtonFrame());
    EXPECT_EQ(screen->trainListView()->centeredPageIndex(), 0);

    // Each arrow's picture is drawn at 70 per cent of its size, not fitted to its button (an
    // opaque square 30 points wide stands in for the arrow art here).
    const Ref<platform::Image> square = makeRef<platform::Image>(30, 30, std::vector<uint8_t>(30 * 30 * 4, 255));
    for (QVButtonFrame* arrow : { button.prevButtonFrame(), button.nextButtonFrame() }) {
        arrow->setInsetImage_scale(square, 0.7f);
        const platform::Size size = arrow->bounds().size;
        Ref<platform::GraphicsContext> drawn
            = platform::GraphicsContext::bitmapContext(uint32_t(size.width), uint32_t(size.height));
        // Just the picture is drawn, into a bitmap of the button's own size, so that the opaque
        // pixels measured below belong to it.
        arrow->drawImage_withPath(*drawn, *makeRef<platform::Path>());
        const Ref<platform::Image> picture = drawn->makeImage();
        // Both start outside the picture, so the first opaque pixel sets them both. If nothing was
        // drawn the span comes out negative: for a bitmap 40 pixels wide, -1 - 40 + 1 is -40,
        // which fails the check.
        int first = int(picture->pixelWidth()), last = -1;
        for (uint32_t y = 0; y < picture->pixelHeight(); ++y) {
            for (uint32_t x = 0; x < picture->pixelWidth(); ++x) {
                // Byte 3 of each four-byte pixel is its alpha, and above 127 counts as covered,
                // which leaves out faint edge pixels. Lines are stepped by bytesPerRow because a
                // line may be longer than its pixels need.
                if (picture->pixels()[y * picture->bytesPerRow() + x * 4 + 3] > 127) {
                    first = std::min(first, int(x));
                    last = std::max(last, int(x));
                }
            }
        }
        // 30 points at 0.7 make 21; one pixel either way allows for an edge that falls between
        // pixels. At full size the span would be 30.
        EXPECT_NEAR(last - first + 1, 21, 1) << "the arrow's picture is not drawn at 70 per cent";
    }
}

// The tap hint of a dream row and of a trip row stands inside its row's card, below the card's
// top edge and its rim (2 points deep in the sample's pictures) rather than over them.
TEST_F(TrainScreenTest, TheTapHintsStandInsideTheirRowsBelowTheTopEdge)
{
    Ref<QVPetModel> mo = movedIn();
    std::vector<Ref<QVDreamModel>> vacations = mo->getVacationDreams();
    ASSERT_FALSE(vacations.empty());
    auto vacation = dynamicRefCast<QVDreamVacationModel>(vacations.front());
    ASSERT_TRUE(vacation);
    Ref<QVPetBookGoalCell> dreamRow = QVPetBookGoalCell::create();
    dreamRow->setupCell();
    Ref<QVPetBookVacationCell> tripRow = QVPetBookVacationCell::create();
    tripRow->setupForPet_vacationDream_isForTrainStation(*mo, *vacation, true);
    // The trip row is cast to its base class because both pairs in the braced list must have the
    // same type.
    for (auto [name, row] : { std::pair { "dream row", dreamRow.get() },
             std::pair { "trip row", static_cast<QVPetBookGoalCell*>(tripRow.get()) } }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(row->badgeView() && row->backgroundImageView());
        const platform::Rect card = row->backgroundImageView()->frame();
        const platform::Rect hint = row->badgeView()->frame();
        // The 4 points are the rim's 2 and 2 more to spare: on a card that starts at y 3 the hint
        // may start at y 7 or lower.
        EXPECT_GE(hint.origin.y, card.origin.y + 4) << "clear of the top edge and its rim";
        EXPECT_LE(hint.maxY(), card.maxY());
        EXPECT_GE(hint.origin.x, card.origin.x);
        EXPECT_LE(hint.maxX(), card.maxX());
    }
}

// The tablet's header puts the balances above the title row: the title keeps the row's
// width up to the close button there, and the screen's view holds the whole header.
TEST_F(TrainScreenTest, OnTheTabletTheHeadersTitleHasItsRowAndTheScreenHoldsTheHeader)
{
    // Pinned before the screen is opened, so that it is laid out for the tablet from the start.
    platform::DeviceProfile::pin(platform::DeviceProfile::tablet());
    // The profile is global. Resetting it in a destructor also covers an ASSERT that leaves the
    // test early, which a plain call at the end would not.
    struct ProfileReset {
        ~ProfileReset() { platform::DeviceProfile::reset(); }
    } profileReset;
    openScreen();
    QVStoreHeaderView& header = *screen->storeHeaderView();
    ASSERT_TRUE(header.titleLabel && header.moneyView() && header.closeButtonFrame);
    const platform::Rect title = header.titleLabel->frame();
    EXPECT_GE(title.size.width, 120) << "room for the title";
    EXPECT_FALSE(title.intersects(header.moneyView()->frame())) << "clear of the balances";
    EXPECT_FALSE(title.intersects(header.closeButtonFrame->frame())) << "clear of the close button";
    const platform::Rect bounds = screen->view()->bounds(), held = header.frame();
    EXPECT_TRUE(bounds.minX() <= held.minX() && bounds.minY() <= held.minY() && bounds.maxX() >= held.maxX()
        && bounds.maxY() >= held.maxY())
        << "the screen's view holds the header, so all of it takes touches";
}

TEST_F(TrainScreenTest, ThePickersTapHintSitsOverTheVacationsTitle)
{
    Ref<QVPetModel> mo = movedIn();
    std::vector<Ref<QVDreamModel>> vacations = mo->getVacationDreams();
    ASSERT_FALSE(vacations.empty());
    auto vacation = dynamicRefCast<QVDreamVacationModel>(vacations.front());
    ASSERT_TRUE(vacation);
    Ref<QVPetBookVacationCell> cell = QVPetBookVacationCell::create();
    cell->setupForPet_vacationDream_isForTrainStation(*mo, *vacation, true);
    ASSERT_TRUE(cell->badgeView()) << "a new player gets the hint";
    EXPECT_FALSE(cell->badgeView()->isHidden());
    const std::vector<Ref<platform::View>>& views = cell->contentView().subviews();
    // Gives a view's position among the content view's subviews. Later subviews are drawn over
    // earlier ones, so a larger number means nearer the front. For a view that is not a direct
    // child the result is the number of subviews.
    auto at = [&](const platform::View* view) {
        return std::find_if(views.begin(), views.end(), [&](const Ref<platform::View>& v) { return v.get() == view; })
            - views.begin();
    };
    EXPECT_GT(at(cell->badgeView()), at(cell->titleFrame()));
    EXPECT_GT(at(cell->badgeView()), at(cell->transitTitleFrame()));
}

// Every wording of a dream row's button fits it with room at both ends, in the pet book's
// dream and trip rows, and the button stands clear of the reward beside it.
TEST_F(TrainScreenTest, EveryDreamButtonWordingFitsItsButton)
{
    // The sample pack's wordings, from their source files.
    const platform::Value strings = testsupport::sampleStrings();
    // A dream row words its button by its dream's kind and state, a trip row by its trip's.
    const std::vector<const char*> finished { "petbook.collectReward", "petbook.complete" };
    std::vector<const char*> dreamWordings { "petbook.getNow", "petbio.upgrade", "petbio.dreamBusiness.assign",
        "petbio.dreamBusiness.purchase", "pet.delight" };
    std::vector<const char*> tripWordings { "pet.vacationDream.costButton.go",
        "pet.vacationDream.costButton.inProgress" };
    // Finished dreams and finished trips share their wordings, so both lists get them.
    dreamWordings.insert(dreamWordings.end(), finished.begin(), finished.end());
    tripWordings.insert(tripWordings.end(), finished.begin(), finished.end());
    Ref<QVPetBookGoalCell> dreamRow = QVPetBookGoalCell::create();
    Ref<QVPetBookVacationCell> tripRow = QVPetBookVacationCell::create();
    for (auto [row, wordings] : { std::pair { dreamRow.get(), dreamWordings },
             std::pair { static_cast<QVPetBookGoalCell*>(tripRow.get()), tripWordings } }) {
        row->setupCell();
        LFrame* button = row->callToActionFrame();
        ASSERT_TRUE(button && row->rewardFrame2());
        EXPECT_FALSE(button->frame().intersects(row->rewardFrame2()->frame()));
        EXPECT_LE(button->frame().maxX(), row->contentView().bounds().size.width);
        for (const char* key : wordings) {
            // A key the sample strings lack stops the test here by its name, before its text is
            // read and measured.
            ASSERT_TRUE(strings.get(key).isString()) << key;
            const std::string wording = strings.get(key).stringValue();
            // Measured in the button's own font, so a change of font or size in the layout is
            // covered too.
            const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
                wording, *button->getFont(), platform::Size {}, platform::LineBreakMode::Clip)
                                    .width;
            // Four points stay free at each end: a wording 50 points wide needs a button of at
            // least 58.
            EXPECT_LE(width + 2 * 4, button->frame().size.width) << key << " \"" << wording << "\"";
        }
    }
}

TEST_F(TrainScreenTest, HurryingIsFreeOnlyWhileTheTutorialSaysSo)
{
    station().checkForTracksToAdd();
    Ref<FreeHurryHooks> hooks = makeRef<FreeHurryHooks>();
    platform::Services::set<QVTravelTutorialHooks>(hooks);
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    // With no hard currency at all, the hurry below can succeed only if it is really free.
    game->player()->setHardCash(0);
    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    QVTrainCell* cell = liveCells()[0];
    EXPECT_EQ(cell->actionButton()->text(), "FREE");
    // The row has a single button whose effect follows the row's state: it hurries a running trip,
    // opens the popup of a complete one, and opens the trip picker for an idle train.
    state().buttonClicked(*cell);
    EXPECT_EQ(cell->currentState(), QVTrackStateMissionComplete) << "hurried at once, for nothing";
    EXPECT_EQ(game->player()->hardCash(), 0);

    // Collect it, send it again: now the hurry costs its price, which the player lacks.
    state().buttonClicked(*cell);
    ASSERT_TRUE(state().missionCompleteVC());
    // Closing the popup ends the trip: the pet has no mission and the train is idle again, which
    // the second booking below needs.
    state().requestCloseVC(*state().missionCompleteVC());
    EXPECT_FALSE(mo->courierMission());
    EXPECT_EQ(cell->currentState(), QVTrackStateIdleTrain);
    // Turned off before the second trip starts, so that its row carries a price from the
    // beginning. The player still has no hard currency.
    hooks->free = false;
    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    ASSERT_EQ(cell->currentState(), QVTrackStateMissionInProgress);
    state().buttonClicked(*cell);
    EXPECT_EQ(cell->currentState(), QVTrackStateMissionInProgress) << "out of money: not hurried";
    // Asserted because back() on an empty menu stack would be undefined.
    ASSERT_FALSE(screen->menuStackVcArray().empty());
    auto* alert = dynamic_cast<QVAlertViewVC*>(screen->menuStackVcArray().back().get());
    ASSERT_TRUE(alert) << "the out-of-money alert";
    // The hurry is paid in carrots: the alert names them, not coins.
    EXPECT_EQ(alert->config()->headerText, std::optional<std::string>("Out of carrots!"));
}

// The tutorial hears that a trip is back, so that its hurry hint does not outstay it:
// at once when hurried, on the next tick when its time is up.
TEST_F(TrainScreenTest, TheTutorialIsToldWhenATripIsBackHurriedOrOnTime)
{
    station().checkForTracksToAdd();
    // Its free flag is true from the start, so the hurry in this test needs no money.
    Ref<FreeHurryHooks> hooks = makeRef<FreeHurryHooks>();
    platform::Services::set<QVTravelTutorialHooks>(hooks);
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    QVTrainCell* cell = liveCells()[0];
    tickSeconds(2);
    EXPECT_EQ(hooks->tripsEnded, 0) << "a running trip is not over";
    state().buttonClicked(*cell);
    ASSERT_EQ(cell->currentState(), QVTrackStateMissionComplete);
    EXPECT_EQ(hooks->tripsEnded, 1) << "hurried: told at once";

    state().buttonClicked(*cell);
    ASSERT_TRUE(state().missionCompleteVC());
    state().requestCloseVC(*state().missionCompleteVC());
    // Set back to zero so that the counts below belong to the second trip alone.
    hooks->tripsEnded = 0;
    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    // Sixty seconds leave the trip running; the 62 that follow make 122, which takes it past its
    // end.
    tickSeconds(60);
    EXPECT_EQ(hooks->tripsEnded, 0);
    tickSeconds(62);
    EXPECT_EQ(cell->currentState(), QVTrackStateMissionComplete);
    // A hurried trip has to be reported exactly once. For one that ends on time the test asks only
    // that it is reported.
    EXPECT_GE(hooks->tripsEnded, 1) << "back on time: told on the tick";
}

// The journey tutorial's hurry hint goes once the trip is back: it does not stay over the
// collect button, and the tutorial waits at its next step for the trip's end.
TEST_F(TrainScreenTest, TheHurryHintEndsWhenItsTripIsBack)
{
    // The real tutorial hooks take the place of the recording ones here, so the steps of the
    // tutorial itself run along with the screen.
    QVTutorialTravelHooks::registerServices();
    station().checkForTracksToAdd();
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    // Leaves the player unable to pay, so the hurry succeeds only as the tutorial's free one.
    game->player()->setHardCash(0);
    // The tutorial is shared between tests, so it is cleared before the trip, which starts its
    // first step, and again at the end for whichever test comes next.
    QVTutorial::resetShared();
    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    // The trip's first step ("off to the Beach") is OK'd; the hurry hint shows at its track.
    ASSERT_TRUE(QVTutorialIGCController::isRunning());
    // Dismissing the first message moves the tutorial on from step 0 to step 1, whose message
    // comes up at once; that is why one is still running on the next line.
    QVTutorialIGCController::dismiss();
    ASSERT_TRUE(QVTutorialIGCController::isRunning());
    ASSERT_EQ(QVTutorial::currentStepOfShared(), 1);

    QVTrainCell* cell = liveCells()[0];
    tickSeconds(2);
    EXPECT_TRUE(QVTutorialIGCController::isRunning()) << "the trip is still under way";
    state().buttonClicked(*cell);
    ASSERT_EQ(cell->currentState(), QVTrackStateMissionComplete) << "hurried for nothing";
    // The message has gone but the tutorial has not: it stays active at step 2 with nothing on the
    // screen.
    EXPECT_FALSE(QVTutorialIGCController::isRunning());
    EXPECT_TRUE(QVTutorial::isTutorialActive("train_journey"));
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 2);
    QVTutorialIGCController::reset();
    QVTutorial::resetShared();
}

TEST_F(TrainScreenTest, TheMissionCompletePopupShowsOnlyTheFirstTwoRewardLines)
{
    station().checkForTracksToAdd();
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    screen->executeMission_onTrack(beachTrip(mo, "mission_three"), station().track(0));
    // Brings the trip to its end without running the clock, so that the popup can be built
    // directly for the track and not through the row's button.
    mo->activeTravelTask()->prepForCompletion();
    Ref<QVMissionCompleteViewController> popup = QVMissionCompleteViewController::initForTrack(station().track(0));
    // Called for its effect: it loads the popup's view, and with it the rewards list and the title
    // checked below.
    popup->view();
    ASSERT_TRUE(popup->rewardsView());
    // mission_three pays 5 experience, 40 soft and 1 hard currency, which makes three lines; the
    // third is left out of the popup.
    EXPECT_EQ(popup->rewardsView()->numActiveElements(), 2) << "experience, coins and gems: the first two";
    ASSERT_TRUE(popup->titleLabelFrame);
    // There is no flag tested for centring: a text is centred when neither the left nor the right
    // bit is set, so masking with both must leave 0.
    EXPECT_EQ(popup->titleLabelFrame->textJustification & (LFrameJustificationLeft | LFrameJustificationRight), 0u)
        << "the title is centred";
}

// The station's popups shade the whole screen under them, on the tablet too, where the
// phone's screens stand doubled in the middle of the larger screen: the board stands where
// it stands on the phone, twice as far from the middle.
TEST_F(TrainScreenTest, ThePopupsShadeTheWholeScreenWithTheirBoardInTheMiddle)
{
    station().checkForTracksToAdd();
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    mo->activeTravelTask()->prepForCompletion();
    // Resets the profile after the last device, and also when an ASSERT leaves the loop early.
    struct ProfileReset {
        ~ProfileReset() { platform::DeviceProfile::reset(); }
    } profileReset;
    // Filled in the phone's round and read in the tablet's, so the phone has to come first. Entry
    // i belongs to popup i, which needs the same order of popups in both rounds.
    std::vector<platform::Point> phoneBoards;
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        testsupport::DeviceScreen device(tablet);
        const platform::Rect& whole = device.screen;
        LViewController* host = device.host.get();
        // Both popups are made anew for each device, after it is set up, so that they are laid out
        // for its screen.
        Ref<QVAddTrainViewController> addTrain = QVAddTrainViewController::initWithTrack(station().track(0));
        Ref<QVMissionCompleteViewController> complete
            = QVMissionCompleteViewController::initForTrack(station().track(0));
        // The board is reached through a function so that it is looked up after the popup's view
        // has loaded, and not while this table is being built.
        const std::pair<LViewController*, std::function<platform::View*()>> popups[] = {
            { addTrain.get(), [&] { return addTrain->boardView(); } },
            { complete.get(), [&] { return complete->boardView.get(); } },
        };
        for (size_t i = 0; i < std::size(popups); ++i) {
            LViewController& popup = *popups[i].first;
            host->pushMenuViewController_animated(popup, false);
            platform::View& shade = *popup.view();
            EXPECT_EQ(shade.convertRect_toView(shade.bounds(), nullptr), whole) << "the shade covers the screen";
            platform::View* board = popups[i].second();
            ASSERT_TRUE(board);
            const platform::Rect boardFrame = board->convertRect_toView(board->bounds(), nullptr);
            // The distance from the screen's middle to the board's. On a phone screen of 480 by
            // 320, a board centred at (240, 150) gives (0, -10), and the tablet then has to give
            // (0, -20).
            const platform::Point fromMiddle { boardFrame.origin.x + boardFrame.size.width / 2 - whole.size.width / 2,
                boardFrame.origin.y + boardFrame.size.height / 2 - whole.size.height / 2 };
            if (!tablet)
                phoneBoards.push_back(fromMiddle);
            else
                EXPECT_EQ(fromMiddle, (platform::Point { phoneBoards.at(i).x * 2, phoneBoards.at(i).y * 2 }))
                    << "the board stands where it stands on the phone's screen";
            // Clears the host before the next popup, without an animation that would leave the old
            // one in place for a while.
            host->popAllMenuViewControllersAnimated(false);
        }
    }
}

TEST_F(TrainScreenTest, TheTripPickerWithoutTravellersOffersThePetStoreFromBothButtons)
{
    station().checkForTracksToAdd();
    openScreen();
    QVTrainCell* cell = liveCells()[0];
    ASSERT_EQ(cell->currentState(), QVTrackStateIdleTrain);
    state().buttonClicked(*cell);
    auto* picker = dynamic_cast<QVPetBookMissionVC*>(state().popupVC());
    ASSERT_TRUE(picker);
    // Called by hand, because the alert about missing travellers is looked for once the picker has
    // appeared.
    picker->viewDidAppear(false);
    EXPECT_TRUE(picker->allPets().empty());
    // The table holds one row more than there are pets, so with no pets one row remains.
    EXPECT_EQ(picker->book().petsTableView->numberOfRowsInSection(0), 1) << "only the get-more-pets row";
    // Nobody can travel, so there are no distances to work out and the picker does not ask for the
    // player's location.
    EXPECT_EQ(picker->getLocationView(), nullptr);
    ASSERT_FALSE(picker->menuStackVcArray().empty());
    auto* alert = dynamic_cast<QVAlertViewVC*>(picker->menuStackVcArray().back().get());
    ASSERT_TRUE(alert);
    // Both blocks are run on the same alert, so the recorder has to hear two requests: closing the
    // alert leads to the pet store just as OK does.
    alert->config()->okClickedBlock();
    alert->config()->closeClickedBlock();
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "store:pet", "store:pet" }));
}

TEST_F(TrainScreenTest, ATripWithNoFreeTrackCostsNothing)
{
    station().checkForTracksToAdd();
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    // A null track leaves it to the screen to find a free one.
    screen->executeMission_onTrack(beachTrip(mo), nullptr); // booked from the pet book
    ASSERT_TRUE(mo->courierMission()) << "the one track took it";
    // Read after the first trip has been booked, so that whatever that one cost does not blur the
    // check on the second.
    int64_t coins = game->player()->softCash();
    // A second trip finds the only track busy: the alert, and nothing paid.
    Ref<QVMissionConfig> second = beachTrip(movedIn("pet_pip"));
    // This booking is for another pet on purpose: one already travelling would be shown its own
    // track instead of being refused.
    screen->executeMission_onTrack(second, nullptr);
    EXPECT_EQ(game->player()->softCash(), coins);
    EXPECT_FALSE(second->pet()->courierMission());
    ASSERT_FALSE(screen->menuStackVcArray().empty());
    EXPECT_TRUE(dynamic_cast<QVAlertViewVC*>(screen->menuStackVcArray().back().get()));
}

TEST_F(TrainScreenTest, AScreenDroppedWithoutItsTeardownLeavesNothingTicking)
{
    openScreen();
    // A weak reference watches the state without keeping it alive. The check below makes sure it
    // existed to begin with, as a null one would pass the last line for the wrong reason.
    Weak<QVTrainState> ticking(screen->activeTrainState());
    ASSERT_TRUE(ticking.lock());
    // The view leaves the window first, so that the window does not hold on to it once the screen
    // is released. teardown() is left out on purpose, and the fixture's TearDown() skips a null
    // screen.
    screen->view()->removeFromSuperview();
    screen = nullptr;
    EXPECT_FALSE(ticking.lock()) << "the state went with the screen instead of ticking on";
}

TEST_F(TrainScreenTest, TheScreenLayoutsMatchTheirOwners)
{
    // Each layout's name is paired with the class that owns it; renaming either one means changing
    // the pair here.
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVTrain", *QVTrainViewController::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVMissionComplete", *QVMissionCompleteViewController::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVTrainPopupItemCell", *QVStoreItemCellView::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVPetBookView", *QVPetBookVC::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVPetBookMissionView", *QVPetBookMissionVC::staticClass()));
    // The cells carry their layout's name in kNibName, so these pairs follow a change of name by
    // themselves.
    const std::pair<const char*, const platform::Class*> cells[] = {
        { QVPetBookHeadCell::kNibName, QVPetBookHeadCell::staticClass() },
        { QVPetBlurbCell::kNibName, QVPetBlurbCell::staticClass() },
        { QVPetBookChecklistCell::kNibName, QVPetBookChecklistCell::staticClass() },
        { QVPetBookGoalCell::kNibName, QVPetBookGoalCell::staticClass() },
        { QVPetBookVacationCell::kNibName, QVPetBookVacationCell::staticClass() },
        { QVPetBookRewardView::kNibName, QVPetBookRewardView::staticClass() },
    };
    for (const auto& [name, owner] : cells)
        EXPECT_TRUE(testsupport::layoutMatchesOwner(name, *owner)) << name;
}

TEST_F(TrainScreenTest, ThePetBookCellsLoadFromTheirLayoutsUnderTheirOwnNames)
{
    // The layout's views sit in the content view, where the cell puts its check marks and hints above them.
    Ref<QVPetBookHeadCell> head = QVPetBookHeadCell::create();
    ASSERT_TRUE(head->badgeFrame() && head->dreamProgress() && head->label());
    EXPECT_EQ(head->badgeFrame()->superview(), &head->contentView());
    EXPECT_EQ(head->badgeFrame()->frame(), platform::Rect::make(48, 2, 22, 22));
    EXPECT_TRUE(head->badgeFrame()->isHidden());
    Ref<QVPetBookChecklistCell> checklist = QVPetBookChecklistCell::create();
    ASSERT_TRUE(checklist->progress() && checklist->progressLabel());
    EXPECT_EQ(checklist->progressLabel()->superview(), checklist->progress()) << "the label rides on its bar";
    Ref<QVPetBookRewardView> reward = QVPetBookRewardView::create();
    ASSERT_TRUE(reward->callToActionFrame() && reward->promptLabel());
    EXPECT_FALSE(reward->callToActionFrame()->isUserInteractionEnabled()) << "the row acts as the button";
    Ref<QVPetBookVacationCell> vacation = QVPetBookVacationCell::create();
    ASSERT_TRUE(vacation->priceFrame() && vacation->titleFrame() && vacation->rewardFrame2());
    // The two kinds of row place their rewards differently, at (150, 77) here and at (148, 72) in
    // a plain dream row. A trip row loaded from the dream row's layout would show the second frame
    // and fail.
    EXPECT_EQ(vacation->rewardFrame2()->frame(), platform::Rect::make(150, 77, 72, 20)) << "its own slots";
    EXPECT_EQ(QVPetBookGoalCell::create()->rewardFrame2()->frame(), platform::Rect::make(148, 72, 72, 22));

    // Each is pooled under its own name: a vacation row pooled as a plain dream row would come
    // back for a house or business dream with a stale trip's time and price on it.
    EXPECT_EQ(head->reuseIdentifier(), QVPetBookHeadCell::kNibName);
    EXPECT_EQ(QVPetBlurbCell::create()->reuseIdentifier(), QVPetBlurbCell::kNibName);
    EXPECT_EQ(checklist->reuseIdentifier(), QVPetBookChecklistCell::kNibName);
    EXPECT_EQ(reward->reuseIdentifier(), QVPetBookRewardView::kNibName);
    EXPECT_EQ(vacation->reuseIdentifier(), QVPetBookVacationCell::kNibName);
    // These two are made directly, without create(), and must carry the right pool name even so.
    EXPECT_EQ(makeRef<QVPetBookVacationCell>()->reuseIdentifier(), QVPetBookVacationCell::kNibName);
    EXPECT_EQ(makeRef<QVPetBookGoalCell>()->reuseIdentifier(), QVPetBookGoalCell::kNibName);
}

TEST_F(TrainScreenTest, TheDreamProgressShowsWholeOnItsBar)
{
    // The longest text the bar carries, once every dream came true: smaller, not cut.
    Ref<QVPetBookChecklistCell> checklist = QVPetBookChecklistCell::create();
    QVFontLabel* label = checklist->progressLabel();
    ASSERT_TRUE(label && checklist->progress());
    label->setText("All dreams come true!");
    const platform::Rect bar = checklist->progress()->bounds();
    const platform::Rect area = label->frame();
    // The label is a subview of the bar, so its frame is already in the bar's coordinates and can
    // be compared with the bar's bounds.
    EXPECT_GE(area.minX(), bar.minX());
    EXPECT_LE(area.maxX(), bar.maxX());
    // Measured with fontForDrawing(), the font after any shrinking. font() keeps the nominal size,
    // at which the long text might not fit.
    const platform::Size needed = platform::TextEngine::sizeOfText(label->text(), *label->fontForDrawing());
    EXPECT_LE(needed.width, area.size.width);
    EXPECT_LE(needed.height, area.size.height);
    // A short count keeps the label's own size.
    label->setText("0 of 4");
    // The two sizes are equal when nothing had to shrink. This also shows that the shrinking for
    // the long text is not carried over to the next one.
    EXPECT_EQ(label->fontForDrawing()->pointSize(), label->font()->pointSize());
}

namespace {

// Takes the place of the book's owner and notes, in order, what the book asks for.
class PetBookRecorder final : public platform::Object, public QVPetBookVCDelegate {
public:
    void closeClicked(QVPetBookVC&) override { calls.push_back("close"); }
    void getMorePetsClicked(QVPetBookVC&) override { calls.push_back("getMorePets"); }
    std::vector<std::string> calls;
};

// Reports the intro tutorial as running whichever book asks; its other answers are those of the
// base class.
class IntroHooks final : public QVTravelTutorialHooks {
public:
    bool introTutorialRunning(QVPetBookVC&) override { return true; }
};

// Adds the pet book to the train screen's fixture, since a trip can be booked from the book. Tests
// open the book with openBook(), act on the page it returns and read the outcome from bookRecorder
// or from topAlert().
class PetBookTest : public TrainScreenTest {
protected:
    QVPetBookVC& openBook(QVPetModel* selected = nullptr)
    {
        book = QVPetBookVC::init();
        book->setDelegate(bookRecorder.get());
        // Set before the book's view is put up, so that it opens on this pet's page. With null the
        // test names no pet.
        book->setSelectedPet(selected);
        window->addSubview(*book->view());
        // Called by hand, as the book's alerts are looked for after it has appeared.
        book->viewDidAppear(false);
        return *book;
    }
    void removeAllPets()
    {
        Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
        for (const Ref<QVPetModel>& pet : stable->pets())
            stable->destroyPet(*pet);
    }
    // Gives null both when no menu is up and when the topmost one is not an alert, so callers
    // assert the result before using it.
    QVAlertViewVC* topAlert(LViewController& host)
    {
        return host.menuStackVcArray().empty() ? nullptr
                                               : dynamic_cast<QVAlertViewVC*>(host.menuStackVcArray().back().get());
    }
    // Declared before the book, so it is destroyed after it: the book holds a bare pointer to it
    // as its delegate.
    Ref<PetBookRecorder> bookRecorder = makeRef<PetBookRecorder>();
    Ref<QVPetBookVC> book;
};

} // namespace

TEST_F(PetBookTest, ABundleWithoutTheLayoutsShowsAnEmptyBookAndPickerRatherThanFailing)
{
    movedIn();
    testsupport::TemporaryFolder noLayouts("no-layouts");
    // Points the bundle at a folder with no layouts in it. Paths remembers what it has looked up,
    // so it is reset below for the new place to count, and once more after the old one is back.
    testsupport::ScopedEnvironment bundle("QUILLVALE_BUNDLE", noLayouts.string());
    platform::Paths::reset();
    QVPetBookVC& pages = openBook();
    ASSERT_TRUE(pages.book().petsTableView && pages.book().selectedPetDreamsTableView && pages.book().closeButton);
    ASSERT_FALSE(pages.allPets().empty());
    EXPECT_EQ(pages.book().petsTableView->numberOfRowsInSection(0), int32_t(pages.allPets().size()) + 1)
        << "the pets and the get-more-pets row";
    // Every row still comes up, from cells without their layouts.
    for (platform::TableView* table :
        { pages.book().petsTableView.get(), pages.book().selectedPetDreamsTableView.get() })
        for (int32_t section = 0; section < pages.numberOfSectionsInTableView(*table); ++section)
            for (int32_t row = 0; row < pages.tableView_numberOfRowsInSection(*table, section); ++row)
                EXPECT_TRUE(pages.tableView_cellForRowAtIndexPath(*table, platform::IndexPath { section, row }))
                    << section << "." << row;
    pages.closeClicked();
    EXPECT_EQ(bookRecorder->calls, (std::vector<std::string> { "close" }));

    // The picker has to cope with a null track as well, since it is opened here without a station
    // row behind it.
    Ref<QVPetBookMissionVC> picker = QVPetBookMissionVC::initWithTrack(nullptr);
    window->addSubview(*picker->view());
    ASSERT_TRUE(picker->book().petsTableView && picker->book().titleFrame);
    ASSERT_FALSE(picker->allPets().empty()) << "the traveller is listed";
    EXPECT_EQ(picker->book().petsTableView->numberOfRowsInSection(0), int32_t(picker->allPets().size()) + 1);
    platform::TableView& trips = *picker->book().selectedPetDreamsTableView;
    for (int32_t row = 0; row < picker->tableView_numberOfRowsInSection(trips, 0); ++row)
        EXPECT_TRUE(picker->tableView_cellForRowAtIndexPath(trips, platform::IndexPath { 0, row })) << row;
    picker->view()->removeFromSuperview();
    // Restored by hand and not left to the guard's destructor, because Paths must be reset after
    // the variable has its old value again.
    bundle.restore();
    platform::Paths::reset();
}

TEST_F(PetBookTest, WithoutPetsTheBookOffersThePetStoreFromBothAlertButtons)
{
    removeAllPets();
    for (bool intro : { false, true }) {
        if (intro)
            platform::Services::set<QVTravelTutorialHooks>(makeRef<IntroHooks>());
        // Both rounds share one recorder, so it is emptied for the two calls expected in each.
        bookRecorder->calls.clear();
        QVPetBookVC& pages = openBook();
        // With no pet there is nobody whose dreams could be listed, so the second table has no
        // sections, not merely no rows.
        EXPECT_EQ(pages.book().selectedPetDreamsTableView->numberOfSections(), 0);
        EXPECT_EQ(pages.book().petsTableView->numberOfRowsInSection(0), intro ? 0 : 1)
            << "only the get-more-pets row, none during the intro";
        QVAlertViewVC* alert = topAlert(pages);
        ASSERT_TRUE(alert);
        alert->config()->okClickedBlock();
        alert->config()->closeClickedBlock();
        EXPECT_EQ(bookRecorder->calls, (std::vector<std::string> { "getMorePets", "getMorePets" }));
        // The first round's book is taken off the window and released before the next one is
        // opened over the same window.
        book->view()->removeFromSuperview();
        book = nullptr;
    }
}

TEST_F(PetBookTest, APetStillMovingInAlwaysGetsTheMovingInAlert)
{
    // Added to the stable but given no house, unlike a pet from movedIn(), so it is still moving
    // in.
    Ref<QVPetModel> mo = QVPetStableModel::localPetStable()->addNewPet(
        LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_mo"));
    ASSERT_FALSE(mo->finishedMovingIn());
    Ref<QVDreamModel> dream = mo->getAllDreams().front();
    // The dream is made ready to collect, so that the unfinished move is what stands in the way.
    dream->setDreamState(QVDreamModel::kAwaitingCollection);
    int64_t coins = game->player()->softCash();
    QVPetBookVC& pages = openBook(mo.get());
    pages.handleDreamClick_atIndexPath(*dream, platform::IndexPath { QVPetBookVC::DreamSection, 0 });
    // The dream's state and the coins are both checked, since a refusal must neither use up the
    // dream nor pay for it.
    EXPECT_TRUE(dream->awaitingCollection()) << "not collected";
    EXPECT_EQ(game->player()->softCash(), coins);
    ASSERT_TRUE(topAlert(pages));
}

TEST_F(PetBookTest, CollectingADreamPaysItAndFliesItsLinesFromTheRow)
{
    Ref<QVPetModel> mo = movedIn();
    QVPetBookVC& pages = openBook(mo.get());
    std::vector<Ref<QVDreamModel>> dreams = mo->getAllDreams();
    ASSERT_FALSE(dreams.empty());
    Ref<QVDreamModel> dream = dreams.front();
    dream->setDreamState(QVDreamModel::kAwaitingCollection);
    // The dream was changed after the book had built its rows, so the table has to read them again
    // before the row can offer the reward.
    pages.book().selectedPetDreamsTableView->reloadData();
    platform::IndexPath row { QVPetBookVC::DreamSection, 0 };
    // Brings the row into view at once. A table hands out cells for rows it is showing, and the
    // flying texts take their starting place from this row's cell.
    pages.book().selectedPetDreamsTableView->scrollToRowAtIndexPath_atScrollPosition_animated(
        row, platform::TableViewScrollPosition::Top, false);
    int64_t coins = game->player()->softCash();
    pages.handleDreamClick_atIndexPath(*dream, row);
    EXPECT_TRUE(dream->isComplete());
    EXPECT_GT(game->player()->softCash(), coins) << "the dream's reward was granted";
    EXPECT_EQ(pages.lastFlair().size(), 2u) << "one flying text per display line";

    // Three lines: the first two start at the row's reward frames, any later one at (240,
    // 160); each has risen by its first step at once.
    auto* cell = dynamic_cast<QVPetBookGoalCell*>(pages.book().selectedPetDreamsTableView->cellForRowAtIndexPath(row));
    ASSERT_TRUE(cell);
    std::vector<Ref<LUIReward>> lines { LUIReward::rewardWithValue_bonus_icon(5, 0, "Loot_XP"),
        LUIReward::rewardWithValue_bonus_icon(40, 0, "Loot_Coin"),
        LUIReward::rewardWithValue_bonus_icon(1, 0, "Loot_Gem") };
    // Called directly with three made-up lines, because the dream's own reward has two and would
    // not reach the place used for a third.
    std::vector<Ref<LFrame>> flair = pages.displayRewardsWithFlair_cellIndexPath(lines, row);
    ASSERT_EQ(flair.size(), 3u);
    // A text has already moved up by one step when it is handed back: with a rise of, say, 10, a
    // start at y 160 is found at y 150.
    auto risen = [](platform::Point start) { return platform::Point { start.x, start.y - QVPetBookVC::kFlairRise }; };
    EXPECT_EQ(
        flair[0]->frame().origin, risen(cell->convertPoint_toView(cell->rewardFrame()->frame().origin, pages.view())));
    // The point is given in the row's coordinates, so it is converted to the book's view, where
    // the texts fly.
    EXPECT_EQ(flair[2]->frame().origin, risen(cell->convertPoint_toView(platform::Point { 240, 160 }, pages.view())));
    EXPECT_EQ(flair[2]->text(), "+ 1");
}

// A pet with a trip dream needs the player's location for its trips' distances: until
// it is found the book's page lies under the location popup (the large popup picture and
// its text in the middle of the book), which goes when the location comes.
TEST_F(PetBookTest, WhileTheLocationIsFoundTheBookLiesUnderTheLocationPopup)
{
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    ASSERT_TRUE(location);
    // Removes a location set by hand, and the assertion that follows confirms that none counts as
    // found; with one the popup would have no reason to show.
    location->clearManualLatLong();
    ASSERT_FALSE(location->isLocationAcquired());
    Ref<QVPetModel> mo = movedIn();
    ASSERT_FALSE(mo->getVacationDreams().empty());
    QVPetBookVC& pages = openBook(mo.get());
    Ref<QVGetLocationView> popup = dynamicRefCast<QVGetLocationView>(Ref<platform::View>(pages.getLocationView()));
    ASSERT_TRUE(popup) << "the location popup, not a bare spinner";
    platform::View& mainView = *pages.book().mainView;
    EXPECT_EQ(popup->superview(), &mainView);
    // The popup's frame is in the coordinates of mainView, its parent, so it is compared with that
    // view's bounds and not with its frame.
    EXPECT_EQ(popup->frame(), mainView.bounds()) << "the dimming covers the book";
    ASSERT_TRUE(popup->imageView && popup->activityLabel);
    EXPECT_EQ(
        popup->activityLabel->text(), LStringTable::sharedStrings()->stringForKey("travel.mission.acquiringLocation"));
    const platform::Rect picture = popup->imageView->frame();
    const platform::Rect book = mainView.bounds();
    // The sum of two opposite edges is twice the middle, so equal sums mean equal centres: a
    // picture from 140 to 340 in a book 480 wide gives 480 on both sides.
    EXPECT_FLOAT_EQ(picture.minX() + picture.maxX(), book.minX() + book.maxX());
    EXPECT_FLOAT_EQ(picture.minY() + picture.maxY(), book.minY() + book.maxY());
    pages.locationAcquired();
    EXPECT_EQ(pages.getLocationView(), nullptr);
    // The test's own reference keeps the popup alive after the book has let go of it, so that its
    // missing parent can still be checked.
    EXPECT_EQ(popup->superview(), nullptr);
}

TEST_F(PetBookTest, TheFirstPetRowIsTheLightPanelAndEveryLaterOneTheDark)
{
    movedIn();
    QVPetBookVC& pages = openBook();
    // With a single pet the loop would see the light panel and never the dark one.
    ASSERT_GE(pages.allPets().size(), 2u);
    for (int32_t row = 0; row < int32_t(pages.allPets().size()); ++row)
        EXPECT_EQ(
            pages.petCellAtIndex(row)->backgroundImageName(), row == 0 ? "PetBook_WoodPanel_1" : "PetBook_WoodPanel_2");
}

TEST_F(PetBookTest, TheBookClosesAfterTheDreamCompleteScreenOnlyWithoutAPartner)
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    Ref<QVPetModel> kiki = stable->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_kiki"));
    Ref<QVPetModel> pip = stable->petForPetDefIdentifier("pet_pip");
    ASSERT_TRUE(pip);
    openBook();
    // The pet with a partner goes first: the list must still be empty here, which would mean
    // nothing once the other pet had closed the book.
    QVGameNotifications::notifyDreamCompleteViewExited(pip); // pip dreams of pet_mo
    EXPECT_TRUE(bookRecorder->calls.empty()) << "the book stays to offer the partner";
    // pet_kiki is the case without a partner, for which the book asks its owner to close it, once.
    QVGameNotifications::notifyDreamCompleteViewExited(kiki);
    EXPECT_EQ(bookRecorder->calls, (std::vector<std::string> { "close" }));
}

TEST_F(PetBookTest, BookingFromTheBookOpensTheTrainScreenScrolledToThePetsTrack)
{
    station().checkForTracksToAdd();
    Ref<QVPetModel> mo = movedIn();
    openScreen();
    screen->executeMission_onTrack(beachTrip(mo), station().track(0));
    ASSERT_TRUE(mo->courierMission());
    // The same trip booked again from the book: the screen shows the pet's track, no alert.
    size_t menus = screen->menuStackVcArray().size();
    // The track is null, as for a booking from the book. The station's one track is busy, so a
    // search for a free one would end in an alert; instead the screen has to notice that this pet
    // is already travelling.
    screen->executeMission_onTrack(beachTrip(mo), nullptr);
    EXPECT_EQ(screen->menuStackVcArray().size(), menus);
    // The pet's track is the first row, which lies on the first page.
    EXPECT_EQ(screen->trainListView()->centeredPageIndex(), 0);
}
