// The store's cells and the reward line: a real-money item waits for its product, a
// locked item shows its lock, a sold-out cell keeps its taps to itself, backdrops are
// shared by size, and the reward line shows the amount without its bonus.

#include "../../game/store/StoreGameFixture.h"
#include "support/LayoutFiles.h"
#include "support/SampleStrings.h"
#include "support/ScopedEnvironment.h"

#include "base/core/LAppStore.h"
#include "base/network/resources/LImageCache.h"
#include "game/model/definitions/LStringTable.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/rewards/LUIReward.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/PaymentQueue.h"
#include "platform/services/StandInFiles.h"
#include "screens/store/QVRewardDetailView.h"
#include "screens/store/QVStoreItemCellView.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVSimplePageView.h"
#include "view/widgets/QVWidgetClasses.h"

#include <gtest/gtest.h>

namespace {

// Keeps the index of each buy in the order received. The tests compare the whole list, so a lost
// tap and a surplus one both fail.
class CellTaps final : public platform::Object, public QVStoreItemCellViewDelegate {
public:
    void buyClicked(int32_t index) override { taps.push_back(index); }
    std::vector<int32_t> taps;
};

// Puts the three layouts used here into a scoped bundle and sets a default save game. The tests
// then take a cell from cell(), fill it through a config from configFor() and read the cell's
// public parts, without opening a store screen.
class StoreCells : public StoreGameFixture {
protected:
    StoreCells()
    {
        std::filesystem::create_directories(m_bundle.path() / "layouts");
        for (const char* name : { "QVStoreItemCellView", "QVTrainPopupItemCell", "QVRewardDetail" })
            std::filesystem::copy_file(testsupport::layoutSourcePath(name),
                m_bundle.path() / "layouts" / (std::string(name) + ".json"),
                std::filesystem::copy_options::overwrite_existing);
        QVSaveGame::setLocalSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(1));
    }

    // Registers the widget classes before the layout is read, since the layout names classes that
    // must be known by then. It can run more than once in a test, so the registration has to bear
    // repeating. The cast gives null when the layout's root is of another class, which is why the
    // tests check the result before using it.
    Ref<QVStoreItemCellView> cell()
    {
        QVWidgetClasses::registerAll();
        QVStoreItemCellView::staticClass();
        return dynamicRefCast<QVStoreItemCellView>(QVCellNib::viewFromNib(QVStoreItemCellView::nibName()));
    }
    // Packs the catalogue item and a newly created game item under separate keys. The index is the
    // number that CellTaps receives when the cell is tapped, so tests that look at taps pass a
    // distinct one. The config gets a plain pointer to the fixture's taps object.
    Ref<QVStoreCellConfig> configFor(LStoreItem& item, int32_t index = 0)
    {
        Ref<QVStoreCellConfig> config = QVStoreCellConfig::create_index(taps.get(), index);
        config->setData_forKey(platform::Value(Ref<platform::Object>(item)), QVStoreCellDataKey::StoreItem);
        config->setData_forKey(platform::Value(item.createGameItem()), QVStoreCellDataKey::GameItem);
        return config;
    }
    // Looks the item up in the shared store. A test that changes an item works on a copy, as the
    // real-money test does, so that the catalogue keeps its own values.
    static Ref<LStoreItem> item(const char* identifier)
    {
        return dynamicRefCast<LStoreItem>(LStore::sharedStore()->storeObjectForIdentifier(identifier));
    }

    testsupport::ScopedBundle m_bundle { "store-cells-bundle" };
    Ref<CellTaps> taps = makeRef<CellTaps>();
};

TEST_F(StoreCells, TheLayoutsMatchTheirOwners)
{
    QVWidgetClasses::registerAll();
    QVCellNib::registerCellClasses();
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVStoreItemCellView", *QVStoreItemCellView::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVRewardDetail", *QVRewardDetailView::staticClass()));
}

TEST_F(StoreCells, ARealMoneyItemShowsLoadingUntilItsProductArrives)
{
    // The same identifier goes into products.json, onto the item and into the request, which is
    // what ties the product to the house. The file is written before the payment queue is set and
    // the product is requested.
    const std::string product = "org.example.quillvale.object.house_gold";
    std::filesystem::create_directories(platform::standin::deviceFolder());
    ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("products.json"),
        R"([{"identifier": ")" + product + R"(", "price": 2.99, "locale": "en_US", "title": "Gold house"}])"));
    platform::Services::set<platform::PaymentQueue>(makeRef<platform::PaymentQueue>());
    Ref<LStoreItem> house = dynamicRefCast<LStoreItem>(item("house_cottage")->copy());
    house->setAppStoreIdentifier(product);

    Ref<QVStoreItemCellView> view = cell();
    ASSERT_TRUE(view && view->priceFrame);
    view->configureForStoreItem(*configFor(*house));
    EXPECT_EQ(view->priceFrame->frameView()->text(), "Loading...");
    EXPECT_EQ(view->priceFrame->tagType(), 2);

    LAppStore::sharedStore()->requestProducts({ product });
    // The answer arrives through the run loop, so the loop has to be turned by hand. The limit of
    // 200 turns makes a product that does not come a failed assertion and not an endless wait.
    for (int i = 0; i < 200 && !house->appStoreProduct(); ++i)
        platform::RunLoop::main().runFor(0.01);
    ASSERT_TRUE(house->appStoreProduct());
    view->configureForStoreItem(*configFor(*house));
    // Compares with the app store's own formatting of the price, so the test does not fix the
    // currency sign or the separators.
    EXPECT_EQ(view->priceFrame->frameView()->text(), LAppStore::localizedPrice(*house->appStoreProduct()));
    // The app store object is shared, so the product is removed for the tests that follow.
    LAppStore::sharedStore()->removeAllProducts();
}

// A pack's cell shows its amount; every text of the cell is drawn in the game's font, none in
// the platform's.
TEST_F(StoreCells, EveryTextOfAPackCellIsInTheGamesFont)
{
    Ref<LStoreCurrencyPack> pack;
    // Stays null when no pack has this identifier, and the assertion after the loop then stops the
    // test before the pack is dereferenced.
    for (const Ref<LStoreCurrencyPack>& each : LStore::sharedStore()->currencyPacks())
        if (each->identifier() == "gems_small")
            pack = each;
    ASSERT_TRUE(pack);
    Ref<QVStoreItemCellView> view = cell();
    ASSERT_TRUE(view);
    Ref<QVStoreCellConfig> config = QVStoreCellConfig::create_index(taps.get(), 0);
    config->setData_forKey(platform::Value(Ref<platform::Object>(*pack)), QVStoreCellDataKey::CurrencyPack);
    view->configureForCurrencyPack(*config);
    ASSERT_TRUE(view->itemInfoLabel);
    EXPECT_EQ(view->itemInfoLabel->text(), "+20");
    // Plain pointers are enough here because the view owns the labels and outlives the loop. A
    // label that the layout did not bind shows up as null and is reported by its name.
    const std::pair<const char*, QVFontLabel*> labels[] = { { "name", view->nameLabel.get() },
        { "subtext", view->subtextLabel.get() }, { "info", view->itemInfoLabel.get() } };
    for (const auto& [name, label] : labels) {
        ASSERT_TRUE(label) << name;
        EXPECT_TRUE(label->zFont()) << "the " << name << " label falls back to the platform's font";
    }
}

TEST_F(StoreCells, ALockedItemShowsItsRequirementsAndTheUnlockTagUntilItOpens)
{
    // The lock line's text is checked for being non-empty, so the string table is filled before
    // the cell is configured. The end of the test empties the shared table again.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(testsupport::sampleStrings()));
    Ref<QVStoreItemCellView> view = cell();
    ASSERT_TRUE(view && view->itemLockLabel && view->priceFrame);
    Ref<LStoreItem> locked = item("house_pip_dream");
    view->configureForStoreItem(*configFor(*locked));
    EXPECT_FALSE(view->itemLockLabel->isHidden());
    EXPECT_FALSE(view->itemLockLabel->text().empty());
    // Five is the boundary used in both directions in this test: a locked item's tag is 5 or more,
    // and an open item's tag is below 5.
    EXPECT_GE(view->priceFrame->tagType(), 5) << "the unlock tag";
    // In the game's font (the platform's took its place), within its line.
    ASSERT_TRUE(view->itemLockLabel->zFont()) << "the lock line falls back to the platform's font";
    // Measures the text in a box of 1000 by 1000 and not in the label's own width, so that narrow
    // space does not make it wrap. Comparing that size with the label's frame shows whether the
    // text fits unbroken.
    const platform::Size needed = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        view->itemLockLabel->text(), *view->itemLockLabel->zFont(), { 1000, 1000 }, platform::LineBreakMode::WordWrap);
    EXPECT_LE(needed.width, view->itemLockLabel->frame().size.width);
    EXPECT_LE(needed.height, view->itemLockLabel->frame().size.height);
    // The lock line stands clear of the name's backdrop (as tall as two lines of the name
    // can make it) and of the tag.
    ASSERT_TRUE(view->nameLabel);
    const platform::Rect name = view->nameLabel->frame();
    // The backdrop reaches 5 points past the name on each side. A name at (10, 10) of 80 by 20 has
    // its backdrop at (5, 5) with 90 by 30.
    const platform::Rect nameBackdrop
        = platform::Rect::make(name.minX() - 5, name.minY() - 5, name.size.width + 10, name.size.height + 10);
    EXPECT_FALSE(view->itemLockLabel->frame().intersects(nameBackdrop));
    EXPECT_FALSE(view->itemLockLabel->frame().intersects(view->priceFrame->frame()));

    // A reused cell for an open item: the lock goes, the price tag returns.
    view->configureForStoreItem(*configFor(*item("house_cottage")));
    EXPECT_TRUE(view->itemLockLabel->isHidden());
    EXPECT_LT(view->priceFrame->tagType(), 5);

    // Reused for a currency pack (the store's last page of decorations, then its packs),
    // the cell shows the pack's amount and no lock line of the item before.
    view->configureForStoreItem(*configFor(*locked));
    // The open item before this had hidden the lock line, so the cell is locked again and checked.
    // Without this step the hidden check after the pack would pass even if the pack's path left
    // the line alone.
    ASSERT_FALSE(view->itemLockLabel->isHidden());
    Ref<QVStoreCellConfig> packConfig = QVStoreCellConfig::create_index(taps.get(), 0);
    packConfig->setData_forKey(platform::Value(Ref<platform::Object>(*LStore::sharedStore()->currencyPacks().front())),
        QVStoreCellDataKey::CurrencyPack);
    view->configureForCurrencyPack(*packConfig);
    // Both the visibility and the text are checked, because hiding the line alone would leave the
    // locked item's words in the reused cell.
    EXPECT_TRUE(view->itemLockLabel->isHidden());
    EXPECT_TRUE(view->itemLockLabel->text().empty());

    // The train popup's cell shows its name without a backdrop: its lock line stands
    // clear of the name and of the tag.
    Ref<QVStoreItemCellView> train
        = dynamicRefCast<QVStoreItemCellView>(QVCellNib::viewFromNib("QVTrainPopupItemCell"));
    // The popup's layout yields the same cell class as the store's but is filled through its own
    // configure method, so the placement of its lock line needs separate checks.
    ASSERT_TRUE(train && train->itemLockLabel && train->nameLabel && train->priceFrame);
    train->configureForTrainStoreItem(*configFor(*locked));
    EXPECT_FALSE(train->itemLockLabel->isHidden());
    EXPECT_FALSE(train->itemLockLabel->frame().intersects(train->nameLabel->frame()));
    EXPECT_FALSE(train->itemLockLabel->frame().intersects(train->priceFrame->frame()));
    LStringTable::setSharedStrings({});
}

TEST_F(StoreCells, ASoldOutCellIgnoresTapsAndHidesItsInventoryBadgeUntilReconfigured)
{
    // The pet goes into the inventory before the cell is configured. Holding one is what makes the
    // item cost nothing and brings up the inventory badge.
    QVPlayerInventoryModel::localInventory()->addStoreObject("pet_mo");
    Ref<QVStoreItemCellView> view = cell();
    ASSERT_TRUE(view && view->inventoryBadgeView && view->soldOutBadgeView);
    view->configureForStoreItem(*configFor(*item("pet_mo"), 3));
    EXPECT_TRUE(view->isNoCostStoreItem());
    EXPECT_FALSE(view->inventoryBadgeView->isHidden());
    view->buyClicked();
    EXPECT_EQ(taps->taps, (std::vector<int32_t> { 3 }));

    view->markAsSoldOut("Sold out");
    EXPECT_TRUE(view->inventoryBadgeView->isHidden());
    EXPECT_FALSE(view->soldOutBadgeView->isHidden());
    view->buyClicked();
    // A tap can come in through buyClicked or through the price frame. Both are tried on the
    // sold-out cell, and the list must still hold just the 3 from before.
    view->priceFrameClicked(*view->priceFrame);
    EXPECT_EQ(taps->taps, (std::vector<int32_t> { 3 }));

    // Index 5 differs from the earlier 3, so the record tells which configuration a tap used. The
    // final list of 3 and 5 also shows that the two taps ignored while sold out were not kept and
    // delivered later.
    view->configureForStoreItem(*configFor(*item("pet_mo"), 5));
    EXPECT_FALSE(view->wasSetSoldOut());
    EXPECT_TRUE(view->soldOutBadgeView->isHidden());
    view->priceFrameClicked(*view->priceFrame);
    EXPECT_EQ(taps->taps, (std::vector<int32_t> { 3, 5 }));
}

TEST_F(StoreCells, IncompleteConfigurationsAndMissingKeysAreRefused)
{
    Ref<QVStoreItemCellView> view = cell();
    ASSERT_TRUE(view);
    // Three configs are refused in turn: one without a delegate, one with a negative index, and
    // one with a valid delegate and index but no item stored. Just AssertionFailedException
    // counts, so another kind of exception fails the test.
    EXPECT_THROW(
        view->configureForStoreItem(*QVStoreCellConfig::create_index(nullptr, 0)), platform::AssertionFailedException);
    EXPECT_THROW(view->configureForStoreItem(*QVStoreCellConfig::create_index(taps.get(), -1)),
        platform::AssertionFailedException);
    EXPECT_THROW(view->configureForStoreItem(*QVStoreCellConfig::create_index(taps.get(), 0)),
        platform::AssertionFailedException)
        << "No data for key 3";
}

TEST_F(StoreCells, NamesOfOneSizeShareOneBackdropImage)
{
    // Starts with an empty cache, so the images compared below are made within this test.
    LImageCache::sharedCache().removeAllObjects();
    Ref<QVStoreItemCellView> first = cell();
    Ref<QVStoreItemCellView> second = cell();
    ASSERT_TRUE(first && second && first->labelBackgroundView);
    // Text and cache key both differ between the two cells. One image for both therefore means
    // that it is found by the label's size and not by either of these.
    first->bindNameLabel_cacheKey("Tree", "a");
    second->bindNameLabel_cacheKey("Bush", "b");
    ASSERT_NE(first->labelBackgroundView->image(), nullptr);
    EXPECT_EQ(first->labelBackgroundView->image().get(), second->labelBackgroundView->image().get());
    // The image is 10 points wider than the label, 5 on each side: a label 80 points wide needs an
    // image of 90.
    const float width = first->nameLabel->frame().size.width + 10;
    EXPECT_EQ(first->labelBackgroundView->image()->size().width, width);

    // No text needs a lower backdrop: another image.
    second->bindNameLabel_cacheKey("", "c");
    // Binding the empty name replaces the second cell's image only. The first cell still holds the
    // taller one, so the two pointers must differ now.
    EXPECT_NE(first->labelBackgroundView->image().get(), second->labelBackgroundView->image().get());
}

TEST_F(StoreCells, TheRewardLineShowsTheAmountWithoutItsBonus)
{
    Ref<QVRewardDetailView> line = QVRewardDetailView::create();
    ASSERT_TRUE(line && line->textLabel && line->iconImageView);
    // With a value of 120 and a bonus of 20 the line reads 120, so the bonus is neither added
    // (140) nor taken off (100).
    line->configureForReward(*LUIReward::rewardWithValue_bonus_icon(120, 20, "Loot_Coin"));
    EXPECT_EQ(line->textLabel->text(), "120");
    EXPECT_FLOAT_EQ(line->cornerRadius, 10);
    ASSERT_TRUE(line->frameBackgroundColor());
    // The alpha is a byte value of 100 on a scale of 255, about 0.392. The comparison allows for
    // float rounding.
    EXPECT_FLOAT_EQ(line->frameBackgroundColor()->alpha, 100.0f / 255);
}

} // namespace
