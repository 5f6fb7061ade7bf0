/*
 * Loads the HUD's panel, money bar, menu option and badge from their real layouts over a fresh
 * default game and checks that they follow the saved game. Changes are made on the player model,
 * the run loop is given a moment, and then the labels are read. Change counters on the labels show
 * whether a refresh rewrote something that was already right. The string table and the store are
 * shared by the whole process, so the test that fills them also clears them.
 */
#include "game/model/saved/ModelTestFixture.h"
#include "support/LayoutFiles.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVPlayerView.h"
#include "view/widgets/QVToolBarMenuOptionView.h"
#include "view/widgets/QVWidgetClasses.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Widgets_Hud : public ModelTestFixture {
protected:
    // The order matters: the widget classes are registered before a layout names them, the
    // definitions are loaded before the default game is created from them, and the game becomes
    // the local one before it is finalised.
    Widgets_Hud()
    {
        QVWidgetClasses::registerAll();
        NSObject::setupLNotifications();
        loadStandardDefinitions();
        game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
    }

    // Loads the phone's panel. The check is an EXPECT because the function returns a value, so
    // callers assert on the returned panel before using it.
    Ref<QVPlayerView> loadPanel()
    {
        LoadedLayout loaded;
        EXPECT_TRUE(testsupport::layoutLoads(QVPlayerView::kLayoutName, nullptr, &loaded));
        return QVPlayerView::createFromLayout(loaded);
    }

    // Kept by the fixture so that tests can change the same game the widgets read.
    Ref<QVSaveGame> game;
};

} // namespace

TEST_F(Widgets_Hud, LayoutsBindEveryOutletTheirViewsDeclare)
{
    {
        // The tablet's panel (its parts' places are checked beside the town's layouts).
        LoadedLayout loaded;
        // The "~iPad" suffix names the tablet's variant of a layout; both variants have to fill
        // the outlets that the code uses.
        ASSERT_TRUE(testsupport::layoutLoads("QVPlayerView~iPad", nullptr, &loaded));
        Ref<QVPlayerView> tablet = QVPlayerView::createFromLayout(loaded);
        ASSERT_TRUE(tablet && tablet->moneyView());
        EXPECT_TRUE(
            tablet->xpProgressFrame() && tablet->moneyView()->moneyFrame() && tablet->moneyView()->addMoneyButton());
    }
    Ref<QVPlayerView> panel = loadPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->xpProgressBackgroundFrame() && panel->topRightCloudImageView() && panel->topLeftCloudImageView()
        && panel->playerLevelFrame() && panel->petCheckinButton() && panel->xpProgressFrame() && panel->checkinButton()
        && panel->checkinFrame() && panel->moneyView());
    Ref<QVMoneyView> money = panel->moneyView();
    EXPECT_TRUE(money->moneyFrame() && money->addMoneyButton() && money->softCurrencyImage()
        && money->softCurrencyLabel() && money->hardCurrencyImage() && money->hardCurrencyLabel());
    EXPECT_EQ(money->addMoneyButton()->parentFrame(), money->addMoneyButton()->superview())
        << "a button drives the frame it sits in";

    // The menu option has a phone and a tablet layout as well, and the name in each message tells
    // which one failed.
    for (const char* name : { "QVToolbarMenuOptionView", "QVToolbarMenuOptionView~iPad" }) {
        LoadedLayout loaded;
        ASSERT_TRUE(testsupport::layoutLoads(name, nullptr, &loaded)) << name;
        Ref<QVToolBarMenuOptionView> option = QVToolBarMenuOptionView::fromLoadedLayout(loaded);
        ASSERT_TRUE(option) << name;
        EXPECT_TRUE(option->buttonFrame() && option->buttonLabel()) << name;
        // Compares the layout with the class that owns it, beyond the two outlets read above.
        EXPECT_TRUE(testsupport::layoutMatchesOwner(name, *QVToolBarMenuOptionView::staticClass()));
    }
}

TEST_F(Widgets_Hud, MoneyBarFollowsThePlayerAndRewritesOnlyWhatChanged)
{
    Ref<QVPlayerView> panel = loadPanel();
    ASSERT_TRUE(panel);
    // Binding fills in the current balances at once, without a turn of the run loop.
    panel->bind(true);
    QVMoneyView& money = *panel->moneyView();
    EXPECT_EQ(money.softCurrencyLabel()->text(), "500");
    EXPECT_EQ(money.hardCurrencyLabel()->text(), "10");

    // Taken after binding, so the comparison below covers only the change of soft cash. A rewrite
    // of the hard label with the same text would raise it.
    uint64_t hardChanges = money.hardCurrencyLabel()->changeCount();
    // 500 + 3,000,000,000 = 3,000,000,500 does not fit a signed 32-bit number, so the balance and
    // its text have to be 64-bit throughout.
    game->player()->modifySoftCash(int64_t(3000000000));
    // The panel hears of the change through the run loop, so it needs a moment before the label is
    // read.
    runFor(0.01);
    EXPECT_EQ(money.softCurrencyLabel()->text(), "3000000500") << "balances above 2^31 in full";
    EXPECT_EQ(money.hardCurrencyLabel()->changeCount(), hardChanges);

    // Only the bar's parts take touches.
    auto bare = makeRef<QVMoneyView>(Rect::make(0, 0, 100, 30));
    auto part = makeRef<View>(Rect::make(60, 0, 40, 30));
    bare->addSubview(*part);
    // The first point lies on the bar itself, left of the part that starts at x 60, and gives null
    // so that the touch can reach what is behind. The second lies inside the part.
    EXPECT_EQ(bare->hitTest_withEvent({ 10, 10 }, nullptr), nullptr);
    EXPECT_EQ(bare->hitTest_withEvent({ 70, 10 }, nullptr), part.get());
}

TEST_F(Widgets_Hud, PlayerPanelShowsLevelAndExperienceAfterALevelUp)
{
    Ref<QVPlayerView> panel = loadPanel();
    ASSERT_TRUE(panel);
    // At level 1 with no experience the bar is empty, and the parts checked below start hidden.
    panel->bind(false);
    EXPECT_EQ(panel->playerLevelFrame()->text(), "1");
    EXPECT_FLOAT_EQ(panel->xpProgressFrame()->progress(), 0);
    EXPECT_TRUE(panel->checkinFrame()->isHidden());
    EXPECT_TRUE(panel->topLeftCloudImageView()->isHidden());
    EXPECT_TRUE(panel->petCheckinButton()->parentFrame()->isHidden()) << "no pet is checked in anywhere";

    // 15 points are enough to leave level 1. The bar then shows a quarter of its length, while its
    // text gives the 15 points.
    game->player()->grantXP(15);
    runFor(0.01);
    EXPECT_EQ(panel->playerLevelFrame()->text(), "2");
    EXPECT_FLOAT_EQ(panel->xpProgressFrame()->progress(), 0.25f);
    EXPECT_EQ(panel->xpProgressFrame()->topFrame()->text(), "15");

    // An unchanged player redraws nothing.
    uint64_t levelChanges = panel->playerLevelFrame()->changeCount();
    uint64_t barChanges = panel->xpProgressFrame()->topFrame()->changeCount();
    // Called directly with no model change in between, so the counters must stay where they are.
    panel->refreshStatsDisplay();
    EXPECT_EQ(panel->playerLevelFrame()->changeCount(), levelChanges);
    EXPECT_EQ(panel->xpProgressFrame()->topFrame()->changeCount(), barChanges);
}

TEST_F(Widgets_Hud, StoreBadgesAndPackTextsFollowTheSavedGame)
{
    QVStoreDefinitions::definitionSetup();
    loadDefinitions(R"([{"def_type": "StoreBadgeDef", "def_identifier": "badge_owned",
        "background_image_name": "Badge_Inventory", "special_usage": ["store_inventory"]}])");
    // Both badge texts come from this table; "x{amount}" becomes "x3" for three owned lamp posts.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(Value::dictionary(
        { { "store.item.badge.hasInInventory", "x{amount}" }, { "store.item.badge.isNoCost", "Free" } })));
    auto badge = makeRef<QVBadgeView>(Rect::make(0, 0, 10, 10));
    // Before the catalogue is loaded nothing is known to be free.
    badge->tryConfigureForNoCostStoreItem("bench");
    EXPECT_TRUE(badge->isHidden());

    QVStoreCatalogueServices::registerServices();
    Expected<Value> records = parseJSON(R"([
      {"class": "currency", "identifier": "soft_currency", "is_default": 1},
      {"class": "currency", "identifier": "hard_currency"},
      {"class": "item", "identifier": "lamp_post", "price": {"value": 30, "currency": "soft_currency"}},
      {"class": "item", "identifier": "bench", "price": {"value": 0, "currency": "soft_currency"}}
    ])");
    ASSERT_TRUE(records.hasValue());
    // The services are registered before the store is built from the records. From here on prices
    // are known, so a price of 0 can be recognised.
    LStore::initSingletonWithData(*records);
    // Three lamp posts are owned and no bench, so the first row tests the owned count and the
    // second the zero price.
    for (int i = 0; i < 3; ++i)
        game->inventory()->addStoreObject("lamp_post");

    struct Case {
        const char* identifier;
        bool shown;
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "lamp_post", true, "x3" }, // the owned count, whatever the price
             { "bench", true, "Free" }, { "no_such_item", false, "" }, // an object the store does not know is not free
         }) {
        // Each row starts from a visible badge, so the unknown item passes only if the call itself
        // hides it.
        badge->setHidden(false);
        badge->tryConfigureForNoCostStoreItem(c.identifier);
        EXPECT_EQ(!badge->isHidden(), c.shown) << c.identifier;
        // A hidden badge's definition and label are not looked at, as they may still hold those of
        // the row before.
        if (c.shown) {
            ASSERT_TRUE(badge->badgeDef()) << c.identifier;
            EXPECT_EQ(badge->badgeDef()->definitionIdentifier(), "badge_owned");
            EXPECT_EQ(badge->label()->text(), c.text) << c.identifier;
        }
    }

    auto pack = makeRef<LStoreCurrencyPack>();
    // Pack texts group the thousands, giving "+12,000", and the hard currency is used while it is
    // not zero.
    pack->setHardCurrency(12000);
    EXPECT_EQ(LStorePackDisplay::displayString(*pack, *game->player()), "+12,000");
    pack->setHardCurrency(0);
    pack->setSoftCurrency(500);
    // No hard currency: the soft currency the pack gives this player.
    EXPECT_EQ(LStorePackDisplay::displayString(*pack, *game->player()),
        "+" + std::to_string(pack->softCurrencyForQVPlayer(*game->player())));
    // Both are shared by the process, so later tests would otherwise find this catalogue and these
    // strings.
    LStore::purgeSharedStore();
    LStringTable::setSharedStrings({});
}
