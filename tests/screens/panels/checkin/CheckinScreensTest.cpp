// The check-in screen against the running local game server, over the sample content:
// a recent nearby search shown again without a request (not after fifteen minutes), no
// places found giving the fake places with their alert, the check-in spent and its reward
// posted once however the screen closes, the alert when no check-in is left and the
// boost that still goes ahead; the city picker's accent-blind filter and its built-in
// cities; the direct message's countdown thresholds, colours and link action; the
// welcome-back popup's reward; the screens' layouts against their owners.

#include "base/network/ServerConnectionFixture.h"

#include "../../../game/store/StoreGameFixture.h"
#include "support/DeviceScreens.h"
#include "support/LayoutFiles.h"
#include "support/SampleStrings.h"

#include "base/core/Hash.h"
#include "base/core/LGameTimer.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/LZip.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/social/notifications/QVNotificationDefaultDef.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "game/social/places/LLocationManager.h"
#include "game/social/places/QVPlaceManager.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/DeviceQueue.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Control.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"
#include "screens/panels/checkin/QVCheckinScreens.h"
#include "screens/panels/checkin/QVCheckinViewController.h"
#include "screens/panels/location/QVCityPickerVC.h"
#include "screens/panels/messages/LDirectMessageVC.h"
#include "screens/panels/messages/QVReengagementRewardVC.h"
#include "screens/store/QVStoreItemCellView.h"
#include "screens/store/QVStoreViews.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVMoneyView.h"
#include "view/widgets/QVWidgetClasses.h"

#include <optional>
#include <set>

using namespace network_test;

namespace {

// Records alerts instead of showing them. The two lists grow together, so answers[i] belongs to
// alerts[i], and a test presses a button by calling the answer with that button's number.
struct AlertsShown final : QVAlertPresenterServices {
    std::vector<Alert> alerts;
    std::vector<std::function<void(int)>> answers;
    void showAlert(const Alert& alert, std::function<void(int)> clicked) override
    {
        alerts.push_back(alert);
        answers.push_back(std::move(clicked));
    }
};

// The town's check-in state as the screen's owner: counts its calls.
struct Owner final : platform::Object, QVCheckinViewControllerDelegate {
    int closes = 0, addMoney = 0, shunts = 0;
    void closeClicked() override { ++closes; }
    void addMoneyClicked() override { ++addMoney; }
    void shuntUserToCurrencyStore() override { ++shunts; }
};

// The grant-reward events posted while it lives.
struct GrantedRewards {
    std::vector<Ref<QVGrantRewardNotificationData>> posted;
    Ref<platform::Object> token;
    // The block captures this object, so it has to stay where it was built. Rewards posted before
    // its construction are not counted.
    GrantedRewards()
    {
        token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            QVGameEvent::kGrantReward, nullptr, [this](platform::Notification& note) {
                // Whatever the cast gives is pushed, so the size of the list counts the events
                // posted.
                posted.push_back(dynamicRefCast<QVGrantRewardNotificationData>(note.object()));
            });
    }
    // The observer goes with the object; left registered, its block would write into a list that
    // no longer exists.
    ~GrantedRewards() { platform::NotificationCenter::defaultCenter().removeObserver(*token); }
};

// Puts the sample model, store, strings, layouts and fake places over a logged-in connection to
// the test server. Tests open a screen through the helpers, act on it as a player would, and read
// the result from the owner, the recorded alerts, the posted rewards or the player model.
class Screens_Checkin : public ServerConnectionFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the login below needs its connection; the model world and
        // the store follow before the save game is made.
        ServerConnectionFixture::SetUp();
        ModelWorld::setUp();
        StoreGameFixture::loadSampleStore();
        QVSaveGame::setLocalSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(1));
        // A failure here returns from SetUp at once, and gtest then skips the test body instead of
        // running it without a session.
        ASSERT_EQ(login().finishedCalls, 1);
        LLocationManager::registerServices();
        QVCheckinScreens::registerScreens();
        // Alerts that go through this service end up in m_alerts. Alerts that a screen pushes on
        // its own menu stack do not, and tests look for those on the stack.
        platform::Services::set<QVAlertPresenterServices>(m_alerts);
        LGameTimer::sharedTimer()->startTimer();
        QVWidgetClasses::registerAll();
        // Held in an optional so that TearDown can end it at a chosen moment, before the base
        // fixture is torn down.
        m_layouts.emplace();
        useSampleStrings();
        useFakePlaces();
    }

    // The sample strings, as the pack joins them.
    static void useSampleStrings()
    {
        LStringTable::setSharedStrings(LStringTable::initWithStrings(testsupport::sampleStrings()));
    }
    // The sample fake places where the resource cache finds them.
    void useFakePlaces()
    {
        namespace fs = std::filesystem;
        // The list is taken under its resource name if the content folder has it, and otherwise
        // made from the plain JSON list beside it.
        platform::Expected<std::vector<uint8_t>> list = platform::readFile(
            fs::path(testsupport::sourceTreePath("content")) / "places" / QVPlaceManager::kFakePlacesResource);
        if (!list) {
            list = platform::readFile(
                fs::path(testsupport::sourceTreePath("content")) / "places" / "FakeLocationList.json");
            ASSERT_TRUE(list.hasValue());
            // The cache is given compressed bytes under the resource's name, so the plain JSON is
            // deflated before it takes that place.
            list = NSData::deflate(*list);
        }
        ASSERT_TRUE(list.hasValue());
        const fs::path folder = m_resources.path();
        ASSERT_TRUE(platform::writeFileAtomically(folder / QVPlaceManager::kFakePlacesResource, *list));
        // The checksum is taken over the bytes as written to the folder, after deflating. A
        // checksum of the plain JSON would not match the file.
        platform::Value manifest = platform::Value::dictionary({ { QVPlaceManager::kFakePlacesResource,
            platform::Value::dictionary(
                { { "path", QVPlaceManager::kFakePlacesResource }, { "md5", NSData::MD5(*list) } }) } });
        ASSERT_TRUE(platform::writeFileAtomically(folder / "manifest.json", platform::toJSON(manifest)));
        Ref<LResourceCache> cache = LResourceCache::sharedCache();
        // Both the list and its manifest are on disk by now; the folder is handed over only when
        // it is complete.
        cache->addResourcesFromBundle(folder.string());
        cache->updateCacheContents();
    }
    void TearDown() override
    {
        // Undoes SetUp from the last layer back: layouts, store, model world, then the connection.
        // The shared slots are cleared after the layers that may still use them.
        m_layouts.reset();
        LStore::purgeSharedStore();
        ModelWorld::reset();
        ServerConnectionFixture::TearDown();
        platform::SharedSlots::resetAll();
        // The shared resource cache is the process's (a data reset keeps it): the next test's
        // bundle is another folder.
        LResourceCache::setSharedCache(nullptr);
    }

    static Ref<QVPlaceManager> places() { return QVPlaceManager::instance(); }
    static QVPlayerCheckIn& checkins() { return *QVPlayerModel::localPlayer()->checkinData(); }

    // A nearby search around London that has finished.
    void searchNearby()
    {
        // The manual location and the search share one point, so a search that a screen starts
        // later can be expected to find the same places.
        LLocationManager::theLocationManager()->setManualLatLong({ 51.5055, -0.0910 });
        places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
            { 51.5055, -0.0910 }, 500, std::nullopt, false);
        // The answer comes from the server while the run loop turns, so this waits for the state,
        // for at most ten seconds.
        ASSERT_TRUE(runUntil([] { return places()->searchState() == QVPlaceManager::SearchSucceeded; }, 10));
        ASSERT_FALSE(places()->lastSearchPlaces().empty());
    }
    // A screen with its view, shown now or `age` seconds after the last search (counted from
    // the search's own time, not from now: a slow machine must not age it further).
    Ref<QVCheckinViewController> openScreen(std::optional<double> age = std::nullopt)
    {
        // The owner is set before the view is first asked for, so it is in place when the view
        // loads.
        Ref<QVCheckinViewController> screen = QVCheckinViewController::init();
        screen->setOwner(m_owner, m_owner.get());
        EXPECT_NE(screen->view(), nullptr);
        // The clock's wall time is the search's own time plus the age: an age of 900 stands
        // exactly on the fifteen-minute limit. Without an age it is the present time.
        platform::ManualClock later(0, age ? places()->lastSearchTime() + *age : platform::Clock::shared().wallTime());
        {
            // The shifted clock covers only the moment of appearing, when the screen decides
            // between reusing the search and starting another. Waits after it run on the real
            // clock again.
            platform::Clock::ScopedOverride shifted(later);
            screen->viewWillAppear(false);
        }
        return screen;
    }
    // A screen showing the search's places, with one in the middle.
    Ref<QVCheckinViewController> screenWithPlaces()
    {
        searchNearby();
        Ref<QVCheckinViewController> screen = openScreen();
        // True means that the searching text is hidden and the places show, without a wait,
        // because the search has just finished.
        EXPECT_TRUE(screen->hideLoading());
        EXPECT_TRUE(screen->centeredPlace()) << "one place in the middle";
        return screen;
    }
    bool waitForAnimationStep(QVCheckinViewController& screen, int32_t step)
    {
        // At least the step, not exactly the step: the animation may move on by more than one
        // between two looks.
        return runUntil([&] { return screen.animationStep() >= step; }, 10);
    }

    Ref<AlertsShown> m_alerts = makeRef<AlertsShown>();
    Ref<Owner> m_owner = makeRef<Owner>();
    std::optional<testsupport::SourceLayoutsBundle> m_layouts;
    testsupport::TemporaryFolder m_resources { "checkin-resources" };
};

} // namespace

TEST_F(Screens_Checkin, ARecentNearbySearchIsShownAgainForFifteenMinutes)
{
    searchNearby();
    // Kept before the loop, because the last case searches again and replaces the list.
    const size_t found = places()->lastSearchPlaces().size();
    struct Case {
        double age;
        bool reused;
    };
    // 899 seconds is still reused and 900 is not, so the limit itself already counts as too old.
    // The case that searches again comes last, since it renews the time that the ages are counted
    // from.
    for (Case c : { Case { 600, true }, Case { 899, true }, Case { 900, false } }) {
        Ref<QVCheckinViewController> screen = openScreen(c.age);
        if (c.reused) {
            EXPECT_TRUE(screen->hideLoading()) << c.age;
            EXPECT_EQ(screen->nearbyPlaces().size(), found) << c.age;
            EXPECT_EQ(places()->searchState(), QVPlaceManager::SearchSucceeded) << c.age << ": no new search";
        } else {
            EXPECT_FALSE(screen->hideLoading()) << "the searching text";
            EXPECT_TRUE(screen->nearbyPlaces().empty());
            EXPECT_EQ(places()->searchState(), QVPlaceManager::Searching);
            // The screen is left searching and fills itself from the server's answer, with no
            // further call from the test.
            ASSERT_TRUE(runUntil([&] { return screen->hideLoading(); }, 10));
            EXPECT_EQ(screen->nearbyPlaces().size(), found);
        }
        // Stops this screen listening, so a search made for a later screen does not also reach it.
        screen->localSearchHelper()->reset();
    }
}

// The place list reuses the store's header and cells, so this checks what they show and that their
// clicks reach the check-in screen.
TEST_F(Screens_Checkin, ThePlacesStandInStoreCellsUnderTheStoreHeader)
{
    Ref<QVCheckinViewController> screen = screenWithPlaces();
    QVStoreHeaderView* header = screen->storeHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel->text(), LStringTable::sharedStrings()->stringForKey("checkins.menu.title"));
    ASSERT_NE(header->moneyView(), nullptr);
    EXPECT_TRUE(header->moneyView()->isHidden());
    // The owner here merely counts the call and takes no screen down, so the same screen serves
    // for the rest of the test.
    header->closeClicked();
    EXPECT_EQ(m_owner->closes, 1) << "the header's close reaches the owner";

    std::vector<Ref<platform::View>> centred = screen->nearbyPlacesView()->centeredItems();
    ASSERT_EQ(centred.size(), 1u);
    auto* cell = dynamic_cast<QVStoreItemCellView*>(centred.front().get());
    ASSERT_NE(cell, nullptr);
    // The cell's index leads to its place in nearbyPlaces. It is signed, so it is checked against
    // zero before the cast to size_t, which would turn -1 into a huge number.
    ASSERT_GE(cell->cellIndex(), 0);
    ASSERT_LT(size_t(cell->cellIndex()), screen->nearbyPlaces().size());
    EXPECT_EQ(cell->nameLabel->text(), screen->nearbyPlaces()[size_t(cell->cellIndex())]->name());
    // A tap on the place's picture checks in there; the check-in is let run to its end.
    cell->buyClicked();
    EXPECT_EQ(screen->checkInPlace(), screen->nearbyPlaces()[size_t(cell->cellIndex())]);
    ASSERT_TRUE(waitForAnimationStep(*screen, 0));
    // The owner is cut off once the animation has begun; the steps must still run through to 3
    // without it.
    QVHostedScreenOperations::perform(screen.get(), "detachDelegate");
    ASSERT_TRUE(waitForAnimationStep(*screen, 3));
    screen->localSearchHelper()->reset();
}

// The searching text stands where the places will show, below the header, whole on the screen.
TEST_F(Screens_Checkin, TheSearchingTextStandsInThePlacesAreaBelowTheHeader)
{
    searchNearby();
    // An age of 900 seconds makes the screen search again, which is what brings up the searching
    // text.
    Ref<QVCheckinViewController> screen = openScreen(900);
    ASSERT_FALSE(screen->hideLoading());
    LFrame* text = screen->loadingFrame();
    ASSERT_TRUE(text && !text->isHidden());
    ASSERT_FALSE(text->text().empty());
    // The frame may be taller than its words, so the text is drawn into a bitmap of one pixel per
    // point and the rows it really covers are measured.
    const platform::Rect area = text->bounds();
    auto context = platform::GraphicsContext::bitmapContext(uint32_t(area.size.width), uint32_t(area.size.height), 1);
    platform::pushGraphicsContext(*context);
    text->drawRect(area);
    platform::popGraphicsContext();
    int top = -1, bottom = -1;
    // Rows are visited from the top, so the first pixel that is more than half opaque sets top and
    // the last one leaves bottom. Faint edge pixels of the letters do not count.
    for (uint32_t y = 0; y < context->pixelHeight(); ++y)
        for (uint32_t x = 0; x < context->pixelWidth(); ++x)
            if (context->pixelAt(x, y).a > 128) {
                if (top < 0)
                    top = int(y);
                bottom = int(y);
            }
    ASSERT_GE(top, 0) << "the text is drawn";
    // Both rows belong to the text, hence the + 1: rows 10 to 21 make 12 points. The result is
    // moved into the screen's coordinates to compare it with the header.
    const platform::Rect drawn = text->convertRect_toView(
        platform::Rect::make(0, float(top), area.size.width, float(bottom - top + 1)), screen->view());
    const platform::Rect header = screen->storeHeaderView()->frame();
    EXPECT_GE(drawn.minY(), header.maxY()) << "below the header and its title";
    EXPECT_LE(drawn.maxY(), 320);
    // The search started by opening the screen is let finish, so that it does not run on into the
    // next test.
    ASSERT_TRUE(runUntil([&] { return screen->hideLoading(); }, 10));
    screen->localSearchHelper()->reset();
}

// The screen is 480 x 320 points on every device and stands in the middle of the screen,
// where the menu stack centres it: on the tablet too, at twice its size (the phone's
// screens stand doubled on the tablet's menu stage).
TEST_F(Screens_Checkin, TheScreenStandsInTheMiddleOfThePhoneAndTheTablet)
{
    for (const bool tablet : { false, true }) {
        testsupport::DeviceScreen device(tablet);
        // The expected place is worked out from the device's own size, so no fixed position is
        // written into the test.
        const float width = device.screen.size.width, height = device.screen.size.height;
        LViewController* host = device.host.get();
        Ref<QVCheckinViewController> screen = QVCheckinViewController::init();
        screen->setOwner(m_owner, m_owner.get());
        host->pushMenuViewController_animated(*screen, false);
        const float scale = tablet ? 2 : 1;
        // For example, on a screen of 1024 x 768 at scale 2 the view covers 960 x 640, and its
        // corner stands at (1024 - 960) / 2 = 32 and (768 - 640) / 2 = 64.
        EXPECT_EQ(screen->view()->convertRect_toView(platform::Rect::make(0, 0, 480, 320), nullptr),
            platform::Rect::make((width - 480 * scale) / 2, (height - 320 * scale) / 2, 480 * scale, 320 * scale))
            << (tablet ? "tablet" : "phone");
        host->popAllMenuViewControllersAnimated(false);
        screen->localSearchHelper()->reset();
    }
    // The device profile belongs to the process; without this the tests that follow would run with
    // the one the loop left.
    platform::DeviceProfile::reset();
}

TEST_F(Screens_Checkin, NoPlacesNearbyShowsTheFakePlacesWithAnAlertAndAKeywordSearchOnlyAnAlert)
{
    searchNearby();
    // The recent search fills this screen first, so the empty list seen after startSearch shows
    // that a new search clears the old places.
    Ref<QVCheckinViewController> screen = openScreen();
    // The search answers with no place (the real answer is not listened to).
    screen->startSearch();
    screen->localSearchHelper()->reset();
    EXPECT_TRUE(screen->nearbyPlaces().empty());
    // The empty answer is handed in directly, as the server does find places at this point. The
    // fake ones arrive later, hence the wait.
    screen->localSearchFoundPlaces({});
    ASSERT_TRUE(runUntil([&] { return !screen->nearbyPlaces().empty(); }, 10)) << "the fake places";
    for (const Ref<QVPlace>& place : screen->nearbyPlaces())
        EXPECT_TRUE(place->fakePlace()) << place->name();
    ASSERT_EQ(m_alerts->alerts.size(), 1u);
    EXPECT_EQ(m_alerts->alerts[0].title, std::optional<std::string>("No places nearby"));

    // A keyword search that finds nothing: the no-results alert, no title, an empty list.
    ASSERT_TRUE(runUntil([] { return places()->searchState() != QVPlaceManager::Searching; }, 10));
    // Begins once the screen's own search has ended. Both use the one place manager, and a late
    // answer could otherwise be taken for this one's.
    places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        { 51.5055, -0.0910 }, 500, std::string("zzz"), false);
    ASSERT_TRUE(runUntil([] { return places()->searchState() != QVPlaceManager::Searching; }, 10));
    // The keyword kept by the manager tells the two empty answers apart: without one the fake
    // places come, with one only an alert does.
    ASSERT_EQ(places()->lastKeyword(), std::optional<std::string>("zzz"));
    Ref<QVCheckinViewController> keyword = QVCheckinViewController::init();
    ASSERT_NE(keyword->view(), nullptr);
    keyword->localSearchFoundPlaces({});
    // Fake places would arrive with a delay, so the run loop gets half a second before the list is
    // taken to be empty for good.
    platform::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(keyword->nearbyPlaces().empty());
    ASSERT_EQ(m_alerts->alerts.size(), 2u);
    EXPECT_FALSE(m_alerts->alerts[1].title);
    EXPECT_EQ(m_alerts->alerts[1].message, "No places match your search.");
    keyword->localSearchHelper()->reset();
    screen->localSearchHelper()->reset();
}

// Guards the two ways a check-in can finish, by closing early and by the animation's end, against
// spending or granting twice.
TEST_F(Screens_Checkin, ClosingDuringTheAnimationSpendsOneCheckInAndGrantsOnce)
{
    GrantedRewards granted;
    Ref<QVCheckinViewController> screen = screenWithPlaces();
    // Compared as a difference later, since the starting stock comes from the default save game.
    const int32_t before = checkins().numberOfAvailableCheckIns();
    ASSERT_GT(before, 0);
    screen->standardCheckinTapped();
    ASSERT_TRUE(screen->checkInPlace());
    // The reward is already decided at the tap, before a step of the animation has played, which
    // is why closing early can still grant it.
    ASSERT_TRUE(screen->checkinRewardData());
    EXPECT_EQ(screen->checkinRewardData()->gridLocation(), (platform::Point { 12, 4 })) << "the portal's cell";
    ASSERT_TRUE(waitForAnimationStep(*screen, 0));

    // The player closes the screen while the portal plays: the town's state spends and grants.
    screen->applyCheckinRewardData();
    // Follows the reward's application, as the state leaves for good. From here the end of the
    // animation has no owner to call, so closes stays 0.
    QVHostedScreenOperations::perform(screen.get(), "detachDelegate");
    EXPECT_EQ(granted.posted.size(), 1u);
    EXPECT_EQ(checkins().numberOfAvailableCheckIns(), before - 1);
    // A repeated call, and then the rest of the animation, must leave the reward count and the
    // stock as they are.
    screen->applyCheckinRewardData();
    ASSERT_TRUE(waitForAnimationStep(*screen, 3));
    // Leaves time for anything the last step may have put off, so that a late second grant would
    // be seen.
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(granted.posted.size(), 1u) << "granted once";
    EXPECT_EQ(checkins().numberOfAvailableCheckIns(), before - 1);
    EXPECT_EQ(m_owner->closes, 0) << "the owner left with its state";
    EXPECT_EQ(checkins().checkInHistory().size(), 1u);

    // A second tap on the same screen does nothing.
    screen->standardCheckinTapped();
    screen->boostedCheckinTapped();
    EXPECT_EQ(granted.posted.size(), 1u);
    screen->localSearchHelper()->reset();
}

// Plays the same empty stock three ways: a plain check-in is refused, a boost paid in gems goes
// ahead, and a boost without gems is refused.
TEST_F(Screens_Checkin, WithoutCheckInsOnlyTheAlertShowsButABoostGoesAheadAndSpendsNothing)
{
    GrantedRewards granted;
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // Ten is enough for one boost, whose price of 3 leaves the 7 checked below.
    player->setHardCash(10);
    Ref<LViewController> host = makeRef<LViewController>();
    Ref<QVCheckinViewController> screen = screenWithPlaces();
    // The screen is put on a menu stack as in the game; the alerts it raises are then found on the
    // screen's own stack.
    host->pushMenuViewController_animated(*screen, false);

    // Drained after the search: the game timer fills a stock drained by hand (its period
    // never started) back to the cap at its next tick, which a slow search gives it.
    while (checkins().numberOfAvailableCheckIns() > 0)
        checkins().decrementAvailableCheckins();
    // A refusal leaves no place chosen, and this is what lets the same screen accept the boost
    // afterwards.
    screen->standardCheckinTapped();
    EXPECT_FALSE(screen->checkInPlace());
    ASSERT_FALSE(screen->menuStackVcArray().empty());
    auto* alert = dynamic_cast<QVAlertViewVC*>(screen->menuStackVcArray().back().get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->config()->headerText, std::optional<std::string>("Out of check-ins"));
    EXPECT_EQ(alert->config()->bodyText->find("{time}"), std::string::npos) << "the wait filled in";

    // Goes ahead with the alert still on the stack, so the boost does not depend on the alert
    // being answered.
    screen->boostedCheckinTapped();
    ASSERT_TRUE(screen->checkInPlace());
    EXPECT_TRUE(screen->isBoostedCheckin());
    EXPECT_EQ(player->hardCash(), 7) << "the boost's price";
    ASSERT_TRUE(waitForAnimationStep(*screen, 3));
    // The owner was not detached in this test, so the last step reaches it, once.
    EXPECT_EQ(m_owner->closes, 1) << "the animation's end closes the screen";
    // (None regenerated meanwhile, however slow the run.)
    while (checkins().numberOfAvailableCheckIns() > 0)
        checkins().decrementAvailableCheckins();
    // Whether or not the animation's end has applied the reward already, one reward in all must
    // have been posted after this call.
    screen->applyCheckinRewardData();
    EXPECT_EQ(granted.posted.size(), 1u);
    EXPECT_EQ(checkins().numberOfAvailableCheckIns(), 0);

    // Without the gems: the out-of-money alert, whose OK sends the player to the bank.
    Ref<QVCheckinViewController> poor = screenWithPlaces();
    host->pushMenuViewController_animated(*poor, false);
    // The gems go after the screen is up, so the price has to be checked at the tap and not when
    // the screen opens.
    player->setHardCash(0);
    poor->boostedCheckinTapped();
    EXPECT_FALSE(poor->checkInPlace());
    auto* outOfMoney = dynamic_cast<QVAlertViewVC*>(poor->menuStackVcArray().back().get());
    ASSERT_NE(outOfMoney, nullptr);
    EXPECT_EQ(outOfMoney->config()->headerText, std::optional<std::string>("Out of carrots!"));
    // The alert's OK does not open the bank itself; it asks the screen's owner to, which is
    // counted as a shunt.
    outOfMoney->okClicked();
    EXPECT_EQ(m_owner->shunts, 1);
    screen->localSearchHelper()->reset();
    poor->localSearchHelper()->reset();
}

// The strip under the places stands one point left of the screen (at x -1): its controls lie
// in the part that shows and apart from each other, and the promotion's text, centred in
// its frame less the logo's 70 points, keeps clear of the frame's left edge and of the logo.
TEST_F(Screens_Checkin, TheControlsStandApartAndThePromotionTextClearOfItsEdgeAndLogo)
{
    // The strip is built by itself, without a screen; its one-time set-up has to run before the
    // controls listed below are read.
    Ref<QVCheckinControlsView> strip = makeRef<QVCheckinControlsView>();
    strip->doOneTimeInit();
    const std::pair<const char*, platform::View*> controls[] = { { "check-in bunny", strip->checkinImageView.get() },
        { "check-in", strip->checkinFrame.get() }, { "check-in text", strip->checkinSubTextLabel.get() },
        { "boost bunny", strip->boostedImageView.get() }, { "boost", strip->boostedFrame.get() },
        { "boost text", strip->boostedSubTextLabel.get() }, { "promotion", strip->rq2XPromoFrame.get() } };
    for (auto [name, view] : controls) {
        const platform::Rect r = view->frame();
        // With the strip at x -1, its own x 1 is the screen's left edge and its 481 is the
        // screen's right edge at 480.
        EXPECT_GE(r.minX(), 1) << name;
        EXPECT_LE(r.maxX(), 481) << name;
        EXPECT_GE(r.minY(), 0) << name;
        EXPECT_LE(r.maxY(), strip->frame().size.height) << name;
        // Each pair is compared from both sides. The logo is missing from the list because it lies
        // inside the promotion and would always overlap it.
        for (auto [other, otherView] : controls)
            if (otherView != view)
                EXPECT_FALSE(r.intersects(otherView->frame())) << name << " over " << other;
    }

    QVButtonFrame& promo = *strip->rq2XPromoFrame;
    ASSERT_EQ(promo.text(), LStringTable::sharedStrings()->stringForKey("checkins.rq2xpromo"));
    ASSERT_EQ(promo.textHorizontalInset, -70);
    const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        promo.text(), *promo.getFont(), platform::Size {}, platform::LineBreakMode::Clip)
                            .width;
    // Centred between -70 and the frame's width.
    const float room = promo.frame().size.width;
    // With a frame 200 wide and text of 100, say, the text starts at (200 - 70 - 100) / 2 = 15 and
    // ends at 115, clear of the logo's part, which begins at 130.
    const float left = (room - 70 - width) / 2;
    EXPECT_GE(left, 8) << "the text starts at the frame's edge";
    EXPECT_LE(left + width + 8, strip->rq2XPromoGetFrame->frame().minX()) << "the text runs into the logo";
    EXPECT_GE(strip->rq2XPromoGetFrame->frame().minX(), room - 70) << "the logo stands in the right 70 points";
    EXPECT_LE(strip->rq2XPromoGetFrame->frame().maxX(), room);

    // A finger anywhere on the tile, its logo included, reaches the tile's button, whose
    // touch-up opens the promoted game's store page.
    for (platform::Point finger :
        { platform::Point { room / 2, promo.frame().size.height / 2 }, strip->rq2XPromoGetFrame->center() }) {
        // Points are in the tile's coordinates, which the logo's centre already is as its child.
        // The hit has to be a control: a logo that caught the finger itself would fail the cast.
        platform::View* hit = promo.hitTest_withEvent(finger, nullptr);
        auto* button = dynamic_cast<platform::Control*>(hit);
        ASSERT_NE(button, nullptr) << "no control under the finger";
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }
    // Links handed to the device are written to a record, so the test counts the lines with the
    // promotion's address. Each of the two fingers must have added one.
    int opened = 0;
    for (const platform::Value& line : platform::DeviceQueue::readRecord())
        if (line.description().find(QVCheckinControlsView::kPromoURL) != std::string::npos)
            ++opened;
    EXPECT_EQ(opened, 2);
}

TEST(Screens_CityPicker, TheFilterKeepsNamesBeginningWithTheTextIgnoringCaseAndAccents)
{
    struct Case {
        const char* name;
        const char* typed;
        bool kept;
    };
    // "Renewal" has the letters but not at its start. Both sides are folded, so typed accents
    // match a plain name too; an empty text keeps the city. The Ł does not split into a letter and
    // an accent in Unicode, so it needs a rule beyond dropping accents.
    for (Case c : { Case { "New York", "new", true }, Case { "Newark", "NEW", true }, Case { "Renewal", "new", false },
             Case { "São Paulo", "sao", true }, Case { "Sao Paulo", "SÃO", true }, Case { "Zürich", "zur", true },
             Case { "Ōsaka", "osa", true }, Case { "Ne", "new", false }, Case { "Málaga", "", true },
             Case { "Łódź", "lodz", true }, Case { "Москва", "Мос", true } })
        EXPECT_EQ(QVCityPickerVC::nameMatches(c.name, c.typed), c.kept) << c.name << " / " << c.typed;
}

TEST_F(Screens_Checkin, ThePickerReportsTheChosenCityOrABuiltInOneWhenItsListCannotBeHad)
{
    // Keeps each chosen position in order, so the test sees both how often the picker reports and
    // what.
    struct Chooser final : platform::Object, QVCityPickerVCDelegate {
        std::vector<QVLocationCoordinate2D> chosen;
        void locationSelected(QVLocationCoordinate2D coordinate) override { chosen.push_back(coordinate); }
    };
    Ref<Chooser> chooser = makeRef<Chooser>();
    Ref<QVCityPickerVC> picker = QVCityPickerVC::init();
    picker->setDelegate(chooser, chooser.get());
    const std::string list = R"([{"name": "São Paulo", "lat": -23.55, "lng": -46.63},
        {"name": "Newark", "lat": 40.73, "lng": -74.17}, {"name": "New York", "lat": 40.71, "lng": -74.0},
        {"name": "Renewal"}])";
    picker->cityListFetched(std::vector<uint8_t>(list.begin(), list.end()));
    ASSERT_TRUE(picker->listLoaded());
    EXPECT_EQ(picker->shownCities().size(), 3u) << "a city without a position is left out";
    // The index given next counts within the filtered list: Newark is 0 and New York is 1,
    // although New York stands third in the list as fetched.
    picker->filterForText("new");
    ASSERT_EQ(picker->shownCities().size(), 2u);
    picker->chooseCityAtIndex(1);
    ASSERT_EQ(chooser->chosen.size(), 1u);
    EXPECT_NEAR(chooser->chosen[0].latitude, 40.71, 1e-4);

    // No list: the alert; Cancel picks one of the eight built-in cities, OK asks again.
    Ref<QVCityPickerVC> offline = QVCityPickerVC::init();
    offline->setDelegate(chooser, chooser.get());
    // No bytes at all means that the list could not be fetched, which is a different case from an
    // empty list.
    offline->cityListFetched(std::nullopt);
    ASSERT_EQ(m_alerts->alerts.size(), 1u);
    EXPECT_EQ(m_alerts->alerts[0].message, "The list of cities could not be loaded. Try again?");
    // Button 0 is Cancel, so the picker gives up on the list and reports a city by itself.
    m_alerts->answers[0](0);
    ASSERT_EQ(chooser->chosen.size(), 2u);
    const auto& builtIn = QVCityPickerVC::kFallbackCities;
    // Exact comparison is right here, as the position must be one of the table's entries and not a
    // computed one.
    EXPECT_TRUE(std::any_of(std::begin(builtIn), std::end(builtIn), [&](const QVLocationCoordinate2D& city) {
        return city.latitude == chooser->chosen[1].latitude && city.longitude == chooser->chosen[1].longitude;
    }));

    // The pick comes from the game's random source: the same seed picks the same city.
    std::set<double> picked;
    // Each seed is used twice with a new picker, so the random source is what the two runs have in
    // common.
    for (uint64_t seed : { 1, 2, 3, 4, 5, 6, 7, 8 }) {
        double first = 0;
        for (int run = 0; run < 2; ++run) {
            platform::Random::seed(seed);
            chooser->chosen.clear();
            Ref<QVCityPickerVC> again = QVCityPickerVC::init();
            again->setDelegate(chooser, chooser.get());
            again->chooseFallbackCity();
            ASSERT_EQ(chooser->chosen.size(), 1u);
            if (run == 0)
                first = chooser->chosen[0].latitude;
            else
                EXPECT_EQ(chooser->chosen[0].latitude, first) << seed;
        }
        picked.insert(first);
    }
    // Cities are told apart by latitude. A single value from eight seeds would mean that the seed
    // has no influence on the pick.
    EXPECT_GT(picked.size(), 1u);
}

// The speech bubble's tail: a white triangle in the 20-point square left of the bubble,
// pointing at the bunny.
TEST_F(Screens_Checkin, ThePickersSpeechBubbleHasItsTailDrawnBesideIt)
{
    Ref<QVCityPickerVC> picker = QVCityPickerVC::init();
    ASSERT_TRUE(picker->view() && picker->messageFrame && picker->speechFrame);
    LFrame* tail = nullptr;
    // The tail has no member of its own on the picker, so it is recognised as the frame among the
    // message's children that carries a polygon.
    for (const Ref<platform::View>& child : picker->messageFrame->subviews())
        if (auto* frame = dynamic_cast<LFrame*>(child.get()); frame && !frame->points().empty())
            tail = frame;
    ASSERT_TRUE(tail);
    const platform::Rect speech = picker->speechFrame->frame();
    // The tail's right edge touches the bubble's left edge, so no gap shows between them.
    EXPECT_EQ(tail->frame().maxX(), speech.minX());
    EXPECT_EQ(tail->frame().size, (platform::Size { 20, 20 }));
    // Twenty by twenty at scale 1 gives one pixel per point, so counted pixels can be compared
    // with the triangle's area.
    auto context = platform::GraphicsContext::bitmapContext(20, 20, 1);
    platform::pushGraphicsContext(*context);
    tail->drawRect(tail->bounds());
    platform::popGraphicsContext();
    int drawn = 0, leftHalf = 0;
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            if (context->pixelAt(x, y).a > 128) {
                ++drawn;
                leftHalf += x < 10;
            }
    // The triangle (20, 0), (0, 10), (20, 16) covers 160 of the 400 pixels, its point at the left.
    EXPECT_GT(drawn, 120);
    // Forty pixels either way allow for how the slanted edges are rounded, yet rule out an empty
    // square and a full one.
    EXPECT_LT(drawn, 200);
    // The triangle widens evenly from its point at the left, so the left ten columns hold a
    // quarter of it, about 40 of 160. Pointing the other way they would hold about 120, more than
    // half.
    EXPECT_GT(leftHalf, 10);
    EXPECT_LT(leftHalf, drawn / 2);
}

// The sale ends by the server's clock: a device clock years off (a virtual one against a
// server on the real time, or a phone set to another date) changes nothing, and a span of
// years reads in hours (the sample sale's end on 1 January 2040 shows over a hundred
// thousand of them in 2026).
TEST_F(Screens_Checkin, TheMessageCountdownCountsByTheServersClockWhateverTheDevicesSays)
{
    Ref<LDirectMessageDef> message = LDirectMessageDef::definition("dm_welcome");
    ASSERT_TRUE(message);
    Ref<LStorePromotion> sale = LStore::sharedStore()->promotionWithIdentifier("spring_sale");
    ASSERT_TRUE(sale);
    // The clock stands still at the present time, so the seconds left do not shrink while a screen
    // loads.
    platform::ManualClock still(platform::Clock::shared().now(), platform::Clock::shared().wallTime());
    platform::Clock::ScopedOverride frozen(still);
    struct Unsync {
        // Runs also when an ASSERT leaves the test early. The server offset is shared, and three
        // years of it would upset the tests that follow.
        ~Unsync() { LSynchronizedDate::sharedDate().reset(); }
    } unsync;
    constexpr double kYears3 = 3 * 365 * 86400.0;
    struct Case {
        double serverAhead;
        double left;
        const char* text;
    };
    // Fractions are cut off, not rounded: 61.5 reads as 01:01 and 59.6 as 59 secs. The last case
    // is 114288 whole hours and 17.5 seconds, shown with the hours in front and not turned into
    // days.
    for (Case c : { Case { kYears3, 61.5, "Ends in 01:01" }, Case { -kYears3, 61.5, "Ends in 01:01" },
             Case { kYears3, 59.6, "Ends in 59 secs" }, Case { -kYears3, -1, "This offer has ended" },
             Case { kYears3, 114288 * 3600.0 + 17.5, "Ends in 114288:00:17" } }) {
        // The server's lead is in both the synchronized time and the sale's end, so it cancels out
        // and c.left remains. A countdown by the device's clock would be three years off.
        LSynchronizedDate::sharedDate().synchronizeWithTimestamp(still.wallTime() + c.serverAhead);
        sale->setEndTime(platform::Date { still.wallTime() + c.serverAhead + c.left });
        Ref<LDirectMessageVC> screen = LDirectMessageVC::initWithDef(message);
        ASSERT_NE(screen->view(), nullptr);
        screen->viewWillAppear(false);
        EXPECT_EQ(screen->countdownLabel->text(), c.text) << c.serverAhead << " " << c.left;
    }
}

TEST_F(Screens_Checkin, TheMessageCountdownSwitchesItsTextAtSixtyOneSixtyAndZeroSeconds)
{
    Ref<LDirectMessageDef> message = LDirectMessageDef::definition("dm_welcome");
    ASSERT_TRUE(message);
    Ref<LStorePromotion> sale = LStore::sharedStore()->promotionWithIdentifier("spring_sale");
    ASSERT_TRUE(sale);
    // Time stands still while a screen loads: on a loaded machine the load alone took more
    // than the half second the cases leave before the next whole second.
    platform::ManualClock still(platform::Clock::shared().now(), platform::Clock::shared().wallTime());
    platform::Clock::ScopedOverride frozen(still);
    // Taken from the store's own time source after the clock has been frozen, so now + left is
    // exactly left seconds away when the screen reads it.
    const double now = LStore::sharedStore()->dataService().currentTime().secondsSince1970;
    struct Case {
        double left;
        const char* text;
        const char* button;
        bool ticking;
    };
    // One case for each form of the text: minutes and seconds, seconds alone, and ended. Exactly 0
    // counts as ended, which also turns the button into OK and stops the ticking.
    for (Case c : { Case { 61.5, "Ends in 01:01", "Meet the pets", true },
             Case { 59.6, "Ends in 59 secs", "Meet the pets", true },
             Case { 0, "This offer has ended", "OK", false } }) {
        sale->setEndTime(platform::Date { now + c.left });
        // A new screen for each case, since the text is worked out when the view appears and the
        // sale's end has just been moved.
        Ref<LDirectMessageVC> screen = LDirectMessageVC::initWithDef(message);
        ASSERT_NE(screen->view(), nullptr);
        screen->viewWillAppear(false);
        EXPECT_EQ(screen->countdownLabel->text(), c.text) << c.left;
        EXPECT_EQ(screen->buttonFrame->text(), c.button) << c.left;
        EXPECT_EQ(screen->countdownRunning(), c.ticking) << c.left;
    }
}

TEST_F(Screens_Checkin, AMessageWithoutColoursKeepsWhiteTextAndTheDarkButtonAndItsLinkKeepsItOpen)
{
    // The record leaves out the colours and names no sale, so the view has to fall back on its own
    // colours and hide the countdown.
    ModelWorld::loadDefinitions(R"([{"def_type": "LDirectMessageDef", "def_identifier": "dm_plain", "enabled": true,
        "action": "qv.open.url", "action_parameter": "https://example.org/news", "button_width": 100,
        "button_height": 30}])");
    Ref<LDirectMessageDef> message = LDirectMessageDef::definition("dm_plain");
    ASSERT_TRUE(message);
    int closed = 0;
    Ref<LDirectMessageVC> screen = LDirectMessageVC::initWithDef(message);
    screen->setDelegate(makeRef<QVDirectMessageDelegate>([&] { ++closed; }));
    ASSERT_NE(screen->view(), nullptr);
    screen->viewWillAppear(false);
    // Both calls are made, as for a presented screen; together they may count as one showing,
    // which timesShown checks below.
    screen->viewDidAppear(false);
    EXPECT_EQ(screen->descriptionLabel->textColor(), platform::whiteColor());
    EXPECT_EQ(
        screen->buttonFrame->frameBackgroundColor(), (platform::Color { 9 / 255.0f, 53 / 255.0f, 83 / 255.0f, 1 }));
    EXPECT_TRUE(screen->countdownLabel->isHidden()) << "no countdown";
    EXPECT_FALSE(screen->countdownRunning());

    screen->buttonClicked();
    EXPECT_EQ(closed, 0) << "the link leaves the message open";
    // The player model keeps a record for each message under its definition's identifier, with the
    // showings and the click together.
    const platform::Value& activity = QVPlayerModel::localPlayer()->directMessageActivity()["dm_plain"];
    EXPECT_EQ(activity["timesShown"].intValue(), 1);
    EXPECT_TRUE(activity["actionClicked"].boolValue());
    bool opened = false;
    for (const platform::Value& line : platform::DeviceQueue::readRecord())
        opened = opened || line.description().find("https://example.org/news") != std::string::npos;
    EXPECT_TRUE(opened) << "the link was opened";
    // Shows that the delegate was connected all along, so the zero after the button's click was
    // not for want of a listener.
    screen->closeClicked();
    EXPECT_EQ(closed, 1);
}

TEST_F(Screens_Checkin, TheWelcomeBackPopupGrantsItsRewardOnceAndTellsItsOwner)
{
    // Has to precede the records, which need the notification classes to be known when they are
    // loaded.
    QVNotificationDefinitions::definitionSetup();
    ModelWorld::loadDefinitions(R"([
      {"def_type": "NotificationDef", "def_identifier": "notify_engagement", "section": "engagement"},
      {"def_type": "NotificationDefaultDef", "def_identifier": "default", "min_seconds_before_notification": 60,
       "engagement": "notify_engagement", "engagement_options": [
         {"seconds": 86400, "expiration_seconds": 0, "reward_def": "reward_checkin_boost",
          "notification_def": "notify_engagement"}]}])");
    LDefinitionProxy<QVNotificationDefaultDef> defaults = QVNotificationDefaultDef::getDefault();
    ASSERT_TRUE(defaults.hasValidGameDefinition());
    ASSERT_EQ(defaults->engagementOptions().size(), 1u);
    GrantedRewards granted;
    int exited = 0;
    // Asks for the popup by name, as the town does, with the option's index passed as the text
    // "0". The callback counts the one call named here and ignores others.
    QVHostedScreenServices::Request request { "QVReengagementRewardVC", { "exitedReengagementVC" },
        [&](const std::string& call) { exited += call == "exitedReengagementVC"; },
        platform::Value::dictionary({ { "engagement", "0" } }) };
    // made holds the reference; popup is a plain pointer into the same object and must not be used
    // after made is gone.
    Ref<LViewController> made = QVHostedScreenServices::shared()->screenFor(request);
    auto* popup = dynamic_cast<QVReengagementRewardVC*>(made.get());
    ASSERT_NE(popup, nullptr);
    Ref<LViewController> host = makeRef<LViewController>();
    host->pushMenuViewController_animated(*popup, false);
    ASSERT_NE(popup->view(), nullptr);
    popup->viewWillAppear(false);
    EXPECT_EQ(popup->confirmFrame->text(), "OK");
    // One click has to do both parts: post the reward and tell the requester that the popup is
    // done.
    popup->confirmClicked();
    EXPECT_EQ(granted.posted.size(), 1u);
    EXPECT_EQ(exited, 1);
    // An option that is not there: the town's placeholder instead.
    request.arguments = platform::Value::dictionary({ { "engagement", "7" } });
    // The list has one option, so index 7 lies outside it and must not produce a reward popup.
    EXPECT_FALSE(dynamic_cast<QVReengagementRewardVC*>(QVHostedScreenServices::shared()->screenFor(request).get()));
}

TEST(Screens_CheckinLayouts, TheScreensLayoutsLoadAgainstTheirOwners)
{
    // The screens' registration names the view classes their layouts use.
    QVCheckinScreens::registerScreens();
    // Checks a layout file against the class that will load it, so a renamed outlet or action
    // shows up here and not when a player opens the screen.
    EXPECT_TRUE(testsupport::layoutMatchesOwner("LDirectMessageView", *LDirectMessageVC::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVReengagementRewardVC", *QVReengagementRewardVC::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVCityPickerView", *QVCityPickerVC::staticClass()));
    // These two are checked without an owner class, so this covers just that they load, not what
    // they connect to.
    for (const char* free : { "QVCheckinCellView", "QVGetLocation" })
        EXPECT_TRUE(testsupport::layoutLoads(free, nullptr)) << free;
}
