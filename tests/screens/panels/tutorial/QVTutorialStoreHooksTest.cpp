// The store's tutorial hooks on the real store screen: the menu tutorial's swipe hint
// shows only where there are pages to swipe through.
#include "../../../game/store/StoreGameFixture.h"
#include "support/LayoutFiles.h"
#include "support/ScopedEnvironment.h"

#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"
#include "screens/panels/tutorial/QVTutorialStoreHooks.h"

#include "base/network/resources/LImageCache.h"
#include "game/model/definitions/QVTutorialDef.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/DeviceProfile.h"
#include "screens/store/QVStoreState.h"
#include "screens/store/QVStoreViewController.h"
#include "screens/store/QVStoreViews.h"
#include "view/widgets/QVSimplePageView.h"
#include "view/widgets/QVWidgetClasses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class QuietStoreOwner final : public platform::Object, public QVStoreVCDelegate {
public:
    void showOfferWall() override { }
    void previewPurchase(LStoreItem&) override { }
    void exitStore_forCategory() override { }
};

// Prepares what the real store screen needs before a test opens it: layouts in a scoped bundle, a
// default save game and registered widget classes. Tutorial, store, image and device state is
// shared between tests, so the destructor resets it while the owner and the bundle are still
// alive.
class StoreTutorialHooks : public StoreGameFixture {
protected:
    StoreTutorialHooks()
    {
        std::filesystem::create_directories(m_bundle.path() / "layouts");
        for (const char* name : { "QVStoreItemCellView", "QVStoreHeaderView", "QVCategoryCellView" })
            std::filesystem::copy_file(testsupport::layoutSourcePath(name),
                m_bundle.path() / "layouts" / (std::string(name) + ".json"),
                std::filesystem::copy_options::overwrite_existing);
        QVSaveGame::setLocalSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(1));
        QVWidgetClasses::registerAll();
        QVCellNib::registerCellClasses();
        QVTutorial::resetShared();
    }
    ~StoreTutorialHooks() override
    {
        QVTutorialIGCController::reset();
        QVTutorial::resetShared();
        QVStoreState::reset();
        LImageCache::sharedCache().removeAllObjects();
        platform::DeviceProfile::reset();
    }

    // The menu tutorial at its swipe hint, as the tool bar and the store button leave it.
    static void menuTutorialAtTheSwipeHint()
    {
        QVTutorial::startNewTutorialForId("open_menu");
        QVTutorial::incrementTutorialStep();
        QVTutorial::incrementTutorialStep();
        // Two increments after the start lead to step 2, which this confirms. A failed ASSERT
        // returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(QVTutorial::canRunCurrentStepForTutorial_step("open_menu", 2));
    }

    // Returns a store whose view has already been asked for. The null check is an EXPECT because
    // gtest's ASSERT macros need a function that returns void.
    Ref<QVStoreViewController> open(const char* category)
    {
        Ref<QVStoreViewController> store
            = QVStoreViewController::initForCategory_delegate(QVStoreCategoryDef::definition(category), owner.get());
        EXPECT_NE(store->view(), nullptr);
        return store;
    }

    testsupport::ScopedBundle m_bundle { "store-tutorial-bundle" };
    // The store is given a plain pointer to the owner, so the fixture's reference keeps the owner
    // alive for the whole test.
    Ref<QuietStoreOwner> owner = makeRef<QuietStoreOwner>();
    QVTutorialStoreHooks hooks;
};

} // namespace

TEST_F(StoreTutorialHooks, TheSwipeHintShowsOnlyWhereThereArePagesToSwipe)
{
    // Eight more trees: the decorations fill several pages.
    Ref<LStoreCategory> decorations = LStore::sharedStore()->categoryForIdentifier("town_decoration");
    Ref<LStoreObject> tree = LStore::sharedStore()->storeObjectForIdentifier("deco_tree");
    // The loop runs from 2 to 9 and adds deco_tree_2 to deco_tree_9 with sort indexes 12 to 19.
    // Each copy is handed the original's item info, and the casts rely on deco_tree being an
    // LStoreItem.
    for (int i = 2; i <= 9; ++i) {
        Ref<LStoreObject> copy = tree->copy();
        copy->setIdentifier("deco_tree_" + std::to_string(i));
        static_cast<LStoreItem&>(*copy).setItemInfo(static_cast<LStoreItem&>(*tree).itemInfo());
        copy->setSortIndex(10 + i);
        decorations->addStoreObject(*copy);
    }

    struct Case {
        const char* category;
        bool hint;
    };
    // The second pass starts the same tutorial again after the first has completed it, so both
    // cases begin at the swipe hint.
    for (const Case& c : { Case { "pets", false }, Case { "town_decoration", true } }) {
        SCOPED_TRACE(c.category);
        menuTutorialAtTheSwipeHint();
        Ref<QVStoreViewController> store = open(c.category);
        ASSERT_NE(store->itemListView(), nullptr);
        // Checks the premise first: if the number of pages no longer fits the case, the test stops
        // here and does not blame the hook.
        ASSERT_EQ(store->itemListView()->numExpectedPages() > 1, c.hint);
        hooks.tutorialViewDidAppear(*store);
        EXPECT_EQ(QVTutorialIGCController::isRunning(), c.hint);
        if (c.hint) {
            // The hint runs under its own definition, open_menu_browse, while the tutorial it
            // belongs to is open_menu. It has to be dismissed before the checks below, which
            // expect the same end state with and without a hint.
            EXPECT_EQ(
                QVTutorialIGCController::sharedControler()->tutorialDef()->definitionIdentifier(), "open_menu_browse");
            QVTutorialIGCController::dismiss();
        }
        // Shown and OK'd, or passed over: the menu tutorial is done and leaves the way free.
        EXPECT_FALSE(QVTutorial::isTutorialActive("open_menu"));
        EXPECT_TRUE(QVTutorial::tutorialComplete("open_menu"));
    }
}
