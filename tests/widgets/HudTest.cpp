/*
 * Loads the player panel and the toolbar options from their layouts and checks their outlets, then
 * compares the money bar and the level and experience display with the player of a local save
 * game. The fixture registers the widget classes, loads the definitions and installs a default
 * save before a case starts. A case then loads and binds the panel, changes the player, lets
 * runFor pass a moment and reads the labels. Change counts tell a label left alone from one
 * rewritten with the same text.
 */
#include "model/saved/ModelTestFixture.h"
#include "support/LayoutFiles.h"

#include "model/saved/QVPlayerModel.h"
#include "widgets/QVPlayerView.h"
#include "widgets/QVToolBarMenuOptionView.h"
#include "widgets/QVWidgetClasses.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Widgets_Hud : public ModelTestFixture {
protected:
    // Runs before each test body, so a layout loaded there finds its classes registered and the
    // local save in place.
    Widgets_Hud()
    {
        QVWidgetClasses::registerAll();
        NSObject::setupLNotifications();
        loadStandardDefinitions();
        game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
    }

    // A failed load is recorded by EXPECT_TRUE, which does not stop the case, so callers check the
    // returned panel with ASSERT_TRUE before they use it.
    Ref<QVPlayerView> loadPanel()
    {
        LoadedLayout loaded;
        EXPECT_TRUE(testsupport::layoutLoads(QVPlayerView::kLayoutName, nullptr, &loaded));
        return QVPlayerView::createFromLayout(loaded);
    }

    Ref<QVSaveGame> game;
};

} // namespace

TEST_F(Widgets_Hud, LayoutsBindEveryOutletTheirViewsDeclare)
{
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

    // ASSERT_TRUE ends the whole case, so a failure on the first name leaves the iPad layout
    // unchecked.
    for (const char* name : { "QVToolbarMenuOptionView", "QVToolbarMenuOptionView~iPad" }) {
        LoadedLayout loaded;
        ASSERT_TRUE(testsupport::layoutLoads(name, nullptr, &loaded)) << name;
        Ref<QVToolBarMenuOptionView> option = QVToolBarMenuOptionView::fromLoadedLayout(loaded);
        ASSERT_TRUE(option) << name;
        EXPECT_TRUE(option->buttonFrame() && option->buttonLabel()) << name;
        EXPECT_TRUE(testsupport::layoutMatchesOwner(name, *QVToolBarMenuOptionView::staticClass()));
    }
}

TEST_F(Widgets_Hud, MoneyBarFollowsThePlayerAndRewritesOnlyWhatChanged)
{
    Ref<QVPlayerView> panel = loadPanel();
    ASSERT_TRUE(panel);
    panel->bind(true);
    QVMoneyView& money = *panel->moneyView();
    EXPECT_EQ(money.softCurrencyLabel()->text(), "500");
    EXPECT_EQ(money.hardCurrencyLabel()->text(), "10");

    // The grant takes the soft balance from 500 to 3000000500, past the 2147483647 that a signed
    // 32-bit integer holds. The hard label is compared by change count, because its text would
    // still read 10 after a needless rewrite.
    uint64_t hardChanges = money.hardCurrencyLabel()->changeCount();
    game->player()->modifySoftCash(int64_t(3000000000));
    runFor(0.01);
    EXPECT_EQ(money.softCurrencyLabel()->text(), "3000000500") << "balances above 2^31 in full";
    EXPECT_EQ(money.hardCurrencyLabel()->changeCount(), hardChanges);

    // Only the bar's parts take touches.
    auto bare = makeRef<QVMoneyView>(Rect::make(0, 0, 100, 30));
    // The part covers x from 60 to 100. A touch at x = 10 meets only the bar and must give null,
    // while x = 70 lands on the part.
    auto part = makeRef<View>(Rect::make(60, 0, 40, 30));
    bare->addSubview(*part);
    EXPECT_EQ(bare->hitTest_withEvent({ 10, 10 }, nullptr), nullptr);
    EXPECT_EQ(bare->hitTest_withEvent({ 70, 10 }, nullptr), part.get());
}

TEST_F(Widgets_Hud, PlayerPanelShowsLevelAndExperienceAfterALevelUp)
{
    Ref<QVPlayerView> panel = loadPanel();
    ASSERT_TRUE(panel);
    panel->bind(false);
    EXPECT_EQ(panel->playerLevelFrame()->text(), "1");
    EXPECT_FLOAT_EQ(panel->xpProgressFrame()->progress(), 0);
    EXPECT_TRUE(panel->checkinFrame()->isHidden());
    EXPECT_TRUE(panel->topLeftCloudImageView()->isHidden());
    EXPECT_TRUE(panel->petCheckinButton()->parentFrame()->isHidden()) << "no pet is checked in anywhere";

    game->player()->grantXP(15);
    runFor(0.01);
    EXPECT_EQ(panel->playerLevelFrame()->text(), "2");
    EXPECT_FLOAT_EQ(panel->xpProgressFrame()->progress(), 0.25f);
    EXPECT_EQ(panel->xpProgressFrame()->topFrame()->text(), "15");

    // An unchanged player redraws nothing.
    uint64_t levelChanges = panel->playerLevelFrame()->changeCount();
    uint64_t barChanges = panel->xpProgressFrame()->topFrame()->changeCount();
    // The player has not changed since the counts were taken, so equal counts show that a direct
    // refresh leaves both labels unwritten.
    panel->refreshStatsDisplay();
    EXPECT_EQ(panel->playerLevelFrame()->changeCount(), levelChanges);
    EXPECT_EQ(panel->xpProgressFrame()->topFrame()->changeCount(), barChanges);
}
