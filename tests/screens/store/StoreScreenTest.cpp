// The store screen and its category states: the grid opens on the focus item's page
// (the first when the category does not list it) with its page badge, a pet bought while
// the screen is open shows as sold out at once, a house already held is placed without a
// charge, too little money shows the out-of-money alert without animation, and products
// are asked for again only once the refresh interval has passed.

#include "../../game/store/StoreGameFixture.h"
#include "support/DeviceScreens.h"
#include "support/LayoutFiles.h"
#include "support/ScopedEnvironment.h"

#include "base/core/LAppStore.h"
#include "base/network/resources/LImageCache.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/PaymentQueue.h"
#include "platform/services/StandInFiles.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/store/QVStoreItemInfoViewController.h"
#include "screens/store/QVStoreViewController.h"
#include "screens/store/QVStoreViews.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVSimplePageView.h"
#include "view/widgets/QVWidgetClasses.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Serves as the owner of the screen and of the category states at once. The calls that tests care
// about are kept as strings in order, such as "preview house_cottage". The overrides with empty
// bodies leave no trace, so an empty list says nothing about them.
class RecordingStoreOwner final : public platform::Object, public QVStoreVCDelegate, public QVStoreStateDelegate {
public:
    void showOfferWall() override { calls.push_back("offerWall"); }
    void previewPurchase(LStoreItem& item) override { calls.push_back("preview " + item.identifier()); }
    void exitStore_forCategory() override { calls.push_back("exit"); }
    void refreshItems() override { calls.push_back("refresh"); }
    // Keeps a reference to the controller and does not show it, so a test can inspect an alert
    // after the state that pushed it has moved on.
    void pushStoreViewController(LViewController& controller) override
    {
        pushed.push_back(Ref<LViewController>(controller));
    }
    void tutorialBuyClicked(LStoreElement&) override { }
    void updateStorePageDisplay_totalPages(int32_t, int32_t) override { }
    void unlockItemVC_didUnlockStoreObject(QVStoreItemInfoViewController&, LStoreItem&) override { }
    std::vector<std::string> calls;
    std::vector<Ref<LViewController>> pushed;
};

// Gives each test the layouts, save game and classes that a real store screen needs, together with
// an owner that records what the store asks of it. Tests either open a whole screen with open() or
// create a category state on its own.
class StoreScreen : public StoreGameFixture {
protected:
    StoreScreen()
    {
        std::filesystem::create_directories(m_bundle.path() / "layouts");
        for (const char* name :
            { "QVStoreItemCellView", "QVStoreHeaderView", "QVCategoryCellView", "QVStoreItemInfoView" })
            std::filesystem::copy_file(testsupport::layoutSourcePath(name),
                m_bundle.path() / "layouts" / (std::string(name) + ".json"),
                std::filesystem::copy_options::overwrite_existing);
        QVSaveGame::setLocalSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(1));
        QVWidgetClasses::registerAll();
        QVCellNib::registerCellClasses();
    }
    // Runs before the members are destroyed, so the shared store state is dropped while the owner
    // it was given still exists. The cached images and the device profile go too, as other tests
    // would otherwise inherit them.
    ~StoreScreen() override
    {
        QVStoreState::reset();
        LImageCache::sharedCache().removeAllObjects();
        platform::DeviceProfile::reset();
    }

    // Eight more trees, so the decorations fill five pages of four.
    static void moreDecorations()
    {
        Ref<LStoreCategory> decorations = LStore::sharedStore()->categoryForIdentifier("town_decoration");
        Ref<LStoreObject> tree = LStore::sharedStore()->storeObjectForIdentifier("deco_tree");
        // Adds deco_tree_2 to deco_tree_9 with sort indexes 12 to 19. The last one sorts behind
        // the other copies, which is why the focus test expects it on the last page.
        for (int i = 2; i <= 9; ++i) {
            Ref<LStoreObject> copy = tree->copy();
            copy->setIdentifier("deco_tree_" + std::to_string(i));
            // The same tree in the town.
            static_cast<LStoreItem&>(*copy).setItemInfo(static_cast<LStoreItem&>(*tree).itemInfo());
            copy->setSortIndex(10 + i);
            decorations->addStoreObject(*copy);
        }
    }
    Ref<QVStoreViewController> open(const char* category, const char* focus = "")
    {
        Ref<QVStoreViewController> store
            = QVStoreViewController::initForCategory_delegate(QVStoreCategoryDef::definition(category), owner.get());
        // The focus is set before the view is asked for, since the grid is expected to stand on
        // the focus item's page as soon as it is open.
        store->setFocusItemIdentifier(focus);
        EXPECT_NE(store->view(), nullptr);
        return store;
    }

    testsupport::ScopedBundle m_bundle { "store-screen-bundle" };
    Ref<RecordingStoreOwner> owner = makeRef<RecordingStoreOwner>();
};

TEST_F(StoreScreen, TheLayoutsMatchTheirOwners)
{
    // The header's balances belong to its money bar, bound by the header itself.
    EXPECT_NE(QVStoreHeaderView::create(), nullptr);
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVCategoryCellView", *QVCategoryCellView::staticClass()));
    EXPECT_TRUE(testsupport::layoutMatchesOwner("QVStoreItemInfoView", *QVStoreItemInfoViewController::staticClass()));
}

// The header on the phone and on the tablet, where the whole store is the phone's shown at
// twice its size (its money bar keeps the phone's art, not the large art, which the
// doubling would make four times too large): the bar, the title and the close button stand
// apart on the screen, inside the store's view, so a finger on the add-money or the
// close button reaches it, and the store itself stays in the middle of the screen.
TEST_F(StoreScreen, TheHeadersPartsFitTheScreenApartAndTakeTheirTouches)
{
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // Each pass has its own device, destroyed before the next pass begins. The image cache is
        // emptied after the device is set up, so that art from one device is not used on the
        // other.
        testsupport::DeviceScreen device(tablet);
        LImageCache::sharedCache().removeAllObjects();
        // The bar's art: 250 x 30 points.
        const float artScale = UIImage::imageScale();
        // Points become pixels by way of the scale: at 2 the bar is 500 by 60 pixels, and with 4
        // bytes a pixel the buffer holds 120000 bytes. Widening to size_t first keeps the product
        // from being computed in 32 bits where size_t is larger.
        const auto width = uint32_t(250 * artScale), height = uint32_t(30 * artScale);
        auto bar
            = makeRef<platform::Image>(width, height, std::vector<uint8_t>(size_t(width) * height * 4, 200), artScale);
        // The key has to match the name under which the money bar looks for its art, including the
        // scale with one decimal, as in Store_Bar_Currency_2.0.png after the asset path.
        LImageCache::sharedCache().setImage_forKey(*bar,
            platform::stringWithFormat("%@Store_Bar_Currency_%.1f.png", UIImage::imageAssetPath(), double(artScale)));

        const platform::Rect landscape = device.screen;
        platform::Window* window = device.window.get();
        LViewController* host = device.host.get();
        Ref<QVStoreViewController> store
            = QVStoreViewController::initForCategory_delegate(QVStoreCategoryDef::definition("housing"), owner.get());
        // Without animation the store has its final place right away, and the frames can be
        // measured on the next lines.
        host->pushMenuViewController_animated(*store, false);

        QVStoreHeaderView* header = store->storeHeaderView();
        ASSERT_TRUE(header && header->moneyView() && header->moneyView()->moneyFrame() && header->titleLabel
            && header->closeButtonFrame);
        QVMoneyView& money = *header->moneyView();
        ASSERT_TRUE(money.addMoneyButton() && header->closeButton);
        // The bar keeps 250 by 30 points in its own coordinates on both devices. The doubling on
        // the tablet appears only once a frame is converted to the screen.
        EXPECT_EQ(money.moneyFrame()->frame().size, (platform::Size { 250, 30 }));

        platform::View& storeView = *store->view();
        const float scale = tablet ? 2 : 1;
        // Converting to nullptr gives window coordinates. On a screen of 1024 by 768 the doubled
        // store is 960 by 640 and starts at (32, 64), leaving equal margins on opposite sides.
        EXPECT_EQ(storeView.convertRect_toView(platform::Rect::make(0, 0, 480, 320), nullptr),
            platform::Rect::make((landscape.size.width - 480 * scale) / 2, (landscape.size.height - 320 * scale) / 2,
                480 * scale, 320 * scale))
            << "the store stands in the middle of the screen, where the menu stack put it";
        auto onScreen = [&](platform::View& view) { return view.convertRect_toView(view.bounds(), nullptr); };
        // Edges that coincide count as inside, so a part may lie flush with the border.
        auto inside = [](const platform::Rect& outer, const platform::Rect& inner) {
            return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX()
                && inner.maxY() <= outer.maxY();
        };
        const struct {
            const char* name;
            platform::Rect frame;
        } parts[] = { { "money bar", onScreen(*money.moneyFrame()) }, { "title", onScreen(*header->titleLabel) },
            { "close button", onScreen(*header->closeButtonFrame) } };
        for (const auto& part : parts) {
            EXPECT_TRUE(inside(landscape, part.frame)) << part.name << " on the screen";
            EXPECT_TRUE(inside(onScreen(storeView), part.frame)) << part.name << " inside the store's view";
            // Comparing addresses within the array visits each pair once and skips a part against
            // itself: three parts make three pairs.
            for (const auto& other : parts)
                if (&other < &part)
                    EXPECT_FALSE(part.frame.intersects(other.frame)) << part.name << " clear of the " << other.name;
        }
        for (LButton* button : { money.addMoneyButton().get(), header->closeButton.get() }) {
            const platform::Rect frame = onScreen(*button);
            const platform::Point middle { frame.origin.x + frame.size.width / 2,
                frame.origin.y + frame.size.height / 2 };
            // The hit test starts at the window, as a real touch would, so it also fails when
            // another view covers the button or a parent's bounds cut it off. A view inside the
            // button counts as a hit on it.
            platform::View* hit = window->hitTest_withEvent(middle, nullptr);
            EXPECT_TRUE(hit && (hit == button || hit->isDescendantOfView(*button))) << "a finger on the button";
        }
        // Takes the store off the host before the device with its window and host is destroyed at
        // the end of the pass.
        host->popAllMenuViewControllersAnimated(false);
    }
}

// The item popup dims the whole screen under it, the tablet's too, whose store is the
// phone's shown doubled in the middle of a larger screen: its board stands in the middle
// and every other part keeps its place beside the board as on the phone, twice as far.
TEST_F(StoreScreen, TheItemPopupDimsTheWholeScreenAndHoldsTogetherAroundItsBoard)
{
    Ref<LStoreItem> tree = dynamicRefCast<LStoreItem>(LStore::sharedStore()->storeObjectForIdentifier("deco_tree"));
    ASSERT_TRUE(tree);
    // Lives outside the loop because the tablet pass compares itself with the phone's offsets. The
    // phone therefore has to come first in the list.
    std::vector<platform::Point> phoneOffsets;
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        testsupport::DeviceScreen device(tablet);
        const platform::Rect& screen = device.screen;
        LViewController* host = device.host.get();
        Ref<QVStoreViewController> store = QVStoreViewController::initForCategory_delegate(
            QVStoreCategoryDef::definition("town_decoration"), owner.get());
        host->pushMenuViewController_animated(*store, false);
        // The popup gets the store's active state as its delegate and is pushed onto the store,
        // not onto the host. The store must stay alive as long as the popup is shown.
        Ref<QVStoreItemInfoViewController> popup
            = QVStoreItemInfoViewController::initWithStoreItemDelegate_withdelegate_withStoreItem_withContext(
                tree->createGameItem(), store->activeStoreState(), tree, platform::Value());
        store->pushMenuViewController_animated(*popup, false);

        platform::View& dim = *popup->view();
        EXPECT_EQ(dim.convertRect_toView(dim.bounds(), nullptr), screen) << "the dimming covers the screen";
        ASSERT_TRUE(popup->backgroundFrame);
        const platform::Rect board
            = popup->backgroundFrame->convertRect_toView(popup->backgroundFrame->bounds(), nullptr);
        // Comparing the middles and not the corners keeps the check independent of the board's
        // size, which differs between the devices.
        EXPECT_EQ(board.origin.x + board.size.width / 2, screen.size.width / 2);
        EXPECT_EQ(board.origin.y + board.size.height / 2, screen.size.height / 2);
        std::vector<platform::Point> offsets;
        for (platform::View* part : std::initializer_list<platform::View*> { popup->innerFrame.get(),
                 popup->titleLabel.get(), popup->lockedItemIconImageView.get(), popup->explanationLabel.get(),
                 popup->appointmentFrame.get(), popup->dreamFrame.get(), popup->unlockForLabel.get(),
                 popup->priceFrame.get(), popup->closeFrame.get() }) {
            ASSERT_TRUE(part);
            const platform::Rect frame = part->convertRect_toView(part->bounds(), nullptr);
            // Offsets are taken from the board's top left corner. With the board at (100, 60), a
            // part at (140, 90) has the offset (40, 30), and the tablet must show (80, 60).
            offsets.push_back({ frame.origin.x - board.origin.x, frame.origin.y - board.origin.y });
        }
        if (!tablet) {
            phoneOffsets = offsets;
        } else {
            for (platform::Point& offset : phoneOffsets)
                offset = { offset.x * 2, offset.y * 2 };
            EXPECT_EQ(offsets, phoneOffsets);
        }
        host->popAllMenuViewControllersAnimated(false);
    }
}

// Five category buttons stand 60 points apart: each name wraps inside its own button's
// label (the longest onto two lines), whole and clear of its neighbours' names.
TEST_F(StoreScreen, CategoryNamesStayWholeInsideTheirOwnButtons)
{
    // The names are set before the store is opened, so the category buttons are built with them.
    // The part between the dots is the category's identifier, such as town_decoration.
    LStringTable::sharedStrings()->setStrings(platform::Value::dictionary({
        { "StoreCategoryDef.pet.display.title", "Pets" },
        { "StoreCategoryDef.housing.display.title", "Houses" },
        { "StoreCategoryDef.business.display.title", "Businesses" },
        { "StoreCategoryDef.town_decoration.display.title", "Decorations" },
        { "StoreCategoryDef.currency_pack.display.title", "Coins & Carrots" },
    }));
    Ref<QVStoreViewController> store = open("town_decoration");
    QVCategoryListView* list = store->categoryListView();
    ASSERT_NE(list, nullptr);
    std::vector<QVCategoryCellView*> cells;
    // The lambda calls itself for the subviews, which needs a named std::function captured by
    // reference. It goes down the whole tree, so the cells are found however deeply the paging
    // view nests them.
    std::function<void(platform::View&)> collect = [&](platform::View& view) {
        // The paging view keeps hidden spare cells.
        if (auto* cell = dynamic_cast<QVCategoryCellView*>(&view); cell && !cell->isHidden())
            cells.push_back(cell);
        for (const Ref<platform::View>& child : view.subviews())
            collect(*child);
    };
    collect(*list);
    // One visible cell for each of the five titles. A fatal check, since with fewer cells the
    // comparisons below would pass without covering every name.
    ASSERT_EQ(cells.size(), 5u);
    std::vector<platform::Rect> labels;
    for (QVCategoryCellView* cell : cells) {
        LFrame& label = *cell->labelFrame;
        SCOPED_TRACE(label.text());
        const platform::Rect area = label.bounds();
        // The width is the label's own and the height is left open at 1000, so the result tells
        // how tall the name becomes once it is wrapped to fit its button.
        const platform::Size needed = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
            label.text(), *label.getFont(), { area.size.width, 1000 }, platform::LineBreakMode::WordWrap);
        EXPECT_LE(needed.width, area.size.width);
        EXPECT_LE(needed.height, area.size.height);
        // Every label's bounds are in its own coordinates, so they are converted to the list's
        // before names of different buttons can be compared.
        labels.push_back(label.convertRect_toView(area, list));
    }
    // Starting b after a compares each pair once, which makes ten pairs for five labels.
    for (size_t a = 0; a < labels.size(); ++a)
        for (size_t b = a + 1; b < labels.size(); ++b)
            EXPECT_FALSE(labels[a].intersects(labels[b]))
                << cells[a]->labelFrame->text() << " and " << cells[b]->labelFrame->text();
}

TEST_F(StoreScreen, TheGridOpensOnTheFocusItemsPageOrTheFirstWhenTheCategoryDoesNotListIt)
{
    moreDecorations();
    struct Case {
        const char* focus;
        int32_t page;
    };
    // Page indexes count from zero, so 4 is the last of five pages. A pet is not listed among the
    // decorations and an empty identifier names no item; both fall back to page 0.
    for (const Case& c : { Case { "deco_tree_9", 4 }, Case { "pet_mo", 0 }, Case { "", 0 } }) {
        Ref<QVStoreViewController> store = open("town_decoration", c.focus);
        QVStoreItemListView* grid = store->itemListView();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->numExpectedPages(), 5);
        EXPECT_EQ(grid->centeredPageIndex(), c.page) << c.focus;
    }
}

// The offer wall has no offers here: its "Free Carrots" button would open nothing.
TEST_F(StoreScreen, NoFreeCarrotsButtonWithoutAnOfferWall)
{
    Ref<QVStoreViewController> store = open("housing");
    ASSERT_NE(store->offerWallButton(), nullptr);
    EXPECT_TRUE(store->offerWallButton()->isHidden());
}

TEST_F(StoreScreen, ThePageBadgeCountsFromOne)
{
    // The badge's text comes from this template, so the order of the numbers and the word between
    // them are set here and not by the screen.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(
        platform::Value::dictionary({ { "global.activePageNum", "{currentPage} of {totalPages}" } })));
    moreDecorations();
    Ref<QVStoreViewController> store = open("town_decoration");
    // The first argument is an index from zero and the second a count: index 0 of 3 pages reads "1
    // of 3".
    store->updateStorePageDisplay_totalPages(0, 3);
    ASSERT_NE(store->currentPageBadgeView()->label(), nullptr);
    EXPECT_EQ(store->currentPageBadgeView()->label()->text(), "1 of 3");
    // An empty category (every pet already in town) still shows its one page.
    store->updateStorePageDisplay_totalPages(0, 0);
    // A total of 0 is raised to 1, so the badge does not read "1 of 0".
    EXPECT_EQ(store->currentPageBadgeView()->label()->text(), "1 of 1");
}

TEST_F(StoreScreen, AddMoneySwitchesToTheCurrencyPacksInPlaceAndTheSameCategoryChangesNothing)
{
    Ref<QVStoreViewController> store = open("housing");
    // Kept to compare identity. The same pointer after installing the same category shows that the
    // state was left in place and not built anew.
    QVStoreState* housing = store->activeStoreState();
    store->installCategory(QVStoreCategoryDef::housing().get());
    EXPECT_EQ(store->activeStoreState(), housing);
    store->addMoneyClicked();
    EXPECT_EQ(store->activeCategoryDef()->definitionIdentifier(), "currency_pack");
    // The definition and the state are checked separately, because a switch that changed just the
    // category would leave the housing state in charge of the new page.
    EXPECT_NE(dynamic_cast<QVCurrencyStoreState*>(store->activeStoreState()), nullptr);
    EXPECT_TRUE(owner->calls.empty()) << "the store stays open";
}

TEST_F(StoreScreen, APetBoughtWhileTheScreenIsOpenShowsSoldOutAtOnce)
{
    Ref<QVStoreViewController> store = open("pet");
    // The lookup gives the cell now shown for the item. The same pointer is read after the
    // notification, so the cell has to be updated in place without a reload of the grid.
    QVStoreItemCellView* cell = store->itemListView()->activeCellViewForStoreItemId("pet_mo");
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->wasSetSoldOut());
    // Nothing is bought here: the notification alone must reach the open screen and mark the cell.
    QVGameNotifications::notifyUniqueGameDefInstantiated(QVPetDef::definition("pet_mo"));
    EXPECT_TRUE(cell->wasSetSoldOut());
    EXPECT_FALSE(cell->soldOutBadgeView->isHidden());
}

TEST_F(StoreScreen, BuyingAHouseHeldPlacesItFreeAffordsItOrAsksForMoney)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    Ref<LStoreItem> cottage
        = dynamicRefCast<LStoreItem>(LStore::sharedStore()->storeObjectForIdentifier("house_cottage"));
    // The state is created without a screen, so whatever it asks for goes straight to the
    // recording owner.
    Ref<QVStoreState> state
        = QVStoreState::createForCategoryDef_delegate(QVStoreCategoryDef::housing().get(), owner.get());
    ASSERT_NE(dynamic_cast<QVBuildingStoreState*>(state.get()), nullptr);

    // Held already: placed, nothing paid, no alert.
    player->setSoftCash(0);
    // With no money in hand, the preview can come only from the house being held. That separates
    // this case from the last one, which makes the same call because the price can be paid.
    QVPlayerInventoryModel::localInventory()->addStoreObject("house_cottage");
    state->didPurchaseStoreObject(*cottage);
    EXPECT_EQ(owner->calls, (std::vector<std::string> { "preview house_cottage" }));
    EXPECT_EQ(player->softCash(), 0);
    EXPECT_TRUE(owner->pushed.empty());

    // Not held, too little money: the out-of-money alert, pushed and popped without animation.
    QVPlayerInventoryModel::localInventory()->removeStoreObject("house_cottage");
    owner->calls.clear();
    state->didPurchaseStoreObject(*cottage);
    EXPECT_TRUE(owner->calls.empty());
    // Fatal, because the next line reads the first element. The case before pushed nothing, so
    // this one controller is the alert of the purchase just tried.
    ASSERT_EQ(owner->pushed.size(), 1u);
    auto* alert = dynamic_cast<QVAlertViewVC*>(owner->pushed[0].get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->menuPushTransition(), 0);
    EXPECT_EQ(alert->menuPopTransition(), 0);

    // Enough money: the town's placement charges it.
    player->setSoftCash(1000);
    state->didPurchaseStoreObject(*cottage);
    EXPECT_EQ(owner->calls, (std::vector<std::string> { "preview house_cottage" }));
    // The money is untouched after the preview. The state checks that the player can pay but does
    // not take the price, and charging here as well would make the player pay twice.
    EXPECT_EQ(player->softCash(), 1000);
}

TEST_F(StoreScreen, ProductsAreAskedForOnlyOnceTheRefreshIntervalHasPassed)
{
    const std::string coins = "org.example.quillvale.currency.coins_small";
    std::filesystem::create_directories(platform::standin::deviceFolder());
    ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("products.json"),
        R"([{"identifier": ")" + coins + R"(", "price": 0.99, "locale": "en_US", "title": "Coins"}])"));
    platform::Services::set<platform::PaymentQueue>(makeRef<platform::PaymentQueue>());
    Ref<LAppStore> appStore = LAppStore::sharedStore();
    appStore->requestProducts({ coins });
    // The first request has to be answered before time is moved, since a request still under way
    // holds back further ones.
    for (int i = 0; i < 200 && !appStore->pendingProducts().empty(); ++i)
        platform::RunLoop::main().runFor(0.01);
    ASSERT_TRUE(appStore->pendingProducts().empty());
    // Taken as a baseline, so the checks below count only the requests that the store states add.
    const int asked = appStore->pendingProductRequestCount();

    const int32_t minutes = QVGameplayDefaultDef::getDefault()->minutesToRefreshAppStore();
    // Guards the arithmetic below: with an interval of 0 the clock would be moved by -5 seconds.
    ASSERT_GT(minutes, 0);
    // Stops 5 seconds short of the interval. For 60 minutes that is 3595 seconds, and the later 10
    // take it to 3605, just past the limit, so the two checks stand close on either side of it.
    m_clock.advance(double(minutes) * 60 - 5);
    // Creating the state is what triggers the check for a refresh. The returned reference is
    // dropped at once, as only the request count matters.
    QVStoreState::createForCategoryDef_delegate(QVStoreCategoryDef::currencyPacks().get(), owner.get());
    EXPECT_EQ(appStore->pendingProductRequestCount(), asked);

    m_clock.advance(10);
    QVStoreState::createForCategoryDef_delegate(QVStoreCategoryDef::currencyPacks().get(), owner.get());
    EXPECT_EQ(appStore->pendingProductRequestCount(), asked + 1);
    // While that request is out, another store screen asks nothing.
    QVStoreState::createForCategoryDef_delegate(QVStoreCategoryDef::currencyPacks().get(), owner.get());
    EXPECT_EQ(appStore->pendingProductRequestCount(), asked + 1);
    // Lets the outstanding request finish before the products are cleared, so that its answer does
    // not arrive afterwards and fill the shared app store again.
    for (int i = 0; i < 200 && !appStore->pendingProducts().empty(); ++i)
        platform::RunLoop::main().runFor(0.01);
    appStore->removeAllProducts();
}

} // namespace
