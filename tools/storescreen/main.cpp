// qv-storescreen: the reward and celebration screens over the sample town, headless on
// the world director in virtual time at 60 frames a second. A run script drives it: its
// touch lines go to the window, "png NAME" writes the frame as NAME.png, "end" stops,
// and "do STEP" runs one of the steps below (the built-in script runs them all):
//
//   grant          a grant-reward event drops its loot around a cell of the town
//   tap-loot       a finger taps the loot lying nearest the window's middle: every icon
//                  under it rises as a text with a coin burst and flies to its counter
//   auto-collect   the rest is collected as the edit mode would
//   levels         the player gains three levels at once; the default state shows the
//                  first of three level-up screens
//   level-ok       OK on the level-up screen showing: its loot drops, the next one shows
//   level-popup    the HUD's level display opens the level popup
//   close-popup    the popup's button closes it
//   dream          a pet's dreams are all fulfilled: its celebration shows
//   dream-ok       OK on it: the partner's lock opens, the loot drops
//   store          the store opens on the decorations (eight more trees are added to the
//                  catalogue first, so that the category fills three pages)
//   store-page     the grid pages forward
//   buy-tree       the first tree's cell is tapped: its item popup shows
//   popup-buy      the popup's price tag: the store closes and the town places the item
//   place          the placement is confirmed (the price is charged, or nothing for an
//                  item the inventory held)
//   buy-pet        the store on the pets, the first pet bought for carrots: it moves in
//   buy-gems       the store on the coin and gem packs: a pack bought for real money
//                  through the device's store stand-in, its receipt verified by the game
//                  server ("currency/deposit") before the carrots arrive
//   still-loading  the packs' products are dropped: tapping one shows the still-loading alert
//   alert-ok       the alert showing is dismissed
//   out-of-money   no coins left: a house's purchase shows the out-of-money alert
//   owned-house    a house held in the inventory: bought again, it goes to placement free
//
// It prints what each step did. It plays against a local game server: QUILLVALE_SERVER_URL,
// else a quillvale-server of its own.
//
//   $ qv-storescreen [--output DIR] [--content DIR] [--script FILE] [--device phone|tablet]

#include "GameServerProcess.h"
#include "ScreenProbe.h"
#include "TownScriptPlayer.h"
#include "TownWorldSetup.h"

#include "base/core/LAppStore.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVLevelEntryDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/WindowSurface.h"
#include "platform/services/OutsideKits.h"
#include "platform/services/PaymentQueue.h"
#include "platform/services/StandInFiles.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopWindowInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/panels/levels/QVLevelScreens.h"
#include "screens/panels/levels/QVLevelUpViewController.h"
#include "screens/panels/levels/QVPlayerLevelVC.h"
#include "screens/store/QVStoreItemInfoViewController.h"
#include "screens/store/QVStoreViewController.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVImageGenerator.h"
#include "screens/town/states/QVIsoStateEdit.h"
#include "screens/town/states/QVIsoStateOverlays.h"
#include "screens/travel/dreams/QVDreamCompleteViewController.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/labels/CCLabelTTF.h"
#include "view/engine/support/CCArray.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVViewController.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"

#include "game/model/analytics/QVNetPromoter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <signal.h>

namespace {

constexpr const char* kProgram = "qv-storescreen";

constexpr const char* kScript = R"(# rewards, levels and dreams over the town
0.5 png town
0.6 do grant
0.75 png loot-bursting
2.4 png loot-lying
2.5 do tap-loot
2.65 png loot-collecting
2.95 png loot-flying
4 png loot-collected
4.1 do auto-collect
4.25 png loot-auto-collected
5.3 do levels
6.1 png levelup-1
6.2 do level-ok
7.2 png levelup-2
7.3 do level-ok
8.3 png levelup-3
11.5 png levelup-3-scrolled
11.6 do level-ok
12 png levelup-loot
13 do level-popup
13.8 png level-popup
13.9 do close-popup
14.5 do dream
15.3 png dream-complete
18.4 png dream-complete-scrolled
18.6 do dream-ok
19 png dream-loot
19.7 do store
20.5 png store-decorations
20.6 do store-page
21.4 png store-page-2
21.5 do buy-tree
21.9 png store-item-popup
22 do popup-buy
22.6 png placing-tree
22.7 do place
23.2 png tree-placed
23.3 do buy-pet
24.2 png store-pets
24.3 do popup-buy
25 png pet-moving-in
25.1 do place
25.7 png pet-moved-in
25.8 do buy-gems
26.6 png store-gems-buying
27 png store-gems-bought
27.1 do still-loading
27.6 png still-loading-alert
27.7 do alert-ok
27.8 do out-of-money
29 png out-of-money-alert
29.1 do alert-ok
29.6 png add-money
29.7 do owned-house
30.5 png owned-house-popup
30.6 do popup-buy
31.2 png placing-owned-house
31.3 do place
31.9 png owned-house-placed
32.4 end
)";

using toolsupport::waitForServer;

class Probe final : public toolsupport::TownScriptPlayer {
public:
    Probe(LGDirector& director, platform::Window& window, QVTownViewController& town, std::string outDir)
        : TownScriptPlayer(kProgram, director, window, town, std::move(outDir))
    {
    }

private:
    void step(const std::string& name, size_t line) override { playStep(steps(), name, line); }
    using Step = void (Probe::*)();
    static const std::map<std::string, Step>& steps()
    {
        static const std::map<std::string, Step> table { { "grant", &Probe::grant }, { "tap-loot", &Probe::tapLoot },
            { "auto-collect", &Probe::autoCollect }, { "levels", &Probe::levels }, { "level-ok", &Probe::levelOk },
            { "level-popup", &Probe::levelPopup }, { "close-popup", &Probe::closePopup }, { "dream", &Probe::dream },
            { "dream-ok", &Probe::dreamOk }, { "store", &Probe::store }, { "store-page", &Probe::storePage },
            { "buy-tree", &Probe::buyTree }, { "popup-buy", &Probe::popupBuy }, { "place", &Probe::place },
            { "buy-pet", &Probe::buyPet }, { "buy-gems", &Probe::buyGems }, { "still-loading", &Probe::stillLoading },
            { "alert-ok", &Probe::alertOk }, { "out-of-money", &Probe::outOfMoney },
            { "owned-house", &Probe::ownedHouse } };
        return table;
    }

    LLootLayer& loot() { return *m_town.isoViewController()->lootLayer(); }
    std::string balances()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        return platform::stringWithFormat("coins %lld, carrots %lld, xp %lld, level %d", (long long)player->softCash(),
            (long long)player->hardCash(), (long long)player->xp(), player->level() + 1);
    }
    // The menu on top of the town's menu layers.
    LViewController* topMenu()
    {
        LViewController* top = nullptr;
        for (const Ref<QVTownMenuViewController>& layer : m_town.townMenuVCs())
            if (!layer->menuStackVcArray().empty())
                top = layer->menuStackVcArray().back().get();
        return top;
    }

    void grant()
    {
        Ref<LGameDefinition> reward = LGameDefinition::definition_withType("reward_move_in", "LRewardDef");
        if (!reward)
            return say("no reward definition");
        // The cell in the middle of the window, so that the burst is seen.
        const CGSize size = CGSizeMake(m_window.bounds().size.width, m_window.bounds().size.height);
        CGPoint cell = world().gridPointFromWorldPoint(
            loot().layerPointForWindowPoint(platform::Point { size.width / 2, size.height / 2 }));
        cell = CGPointMake(std::floor(cell.x), std::floor(cell.y));
        say(platform::stringWithFormat(
            "grant reward_move_in at %.0f,%.0f (%@)", double(cell.x), double(cell.y), balances()));
        Ref<QVGrantRewardNotificationData> data
            = QVGrantRewardNotificationData::createForDef_gridLocation(Ref<platform::Object>(reward), cell);
        data->setStagger(true);
        QVGameNotifications::notifyGrantReward(data);
        say(platform::stringWithFormat("loot lying: %zu", loot().loot().size()));
        if (CCArray* icons = loot().batchNode()->children(); icons && icons->count()) {
            auto* icon = static_cast<CCNode*>(icons->objectAtIndex(0));
            say(platform::stringWithFormat("icon %.0f x %.0f at %.0f,%.0f, scale %.2f",
                double(icon->contentSize().width), double(icon->contentSize().height), double(icon->position().x),
                double(icon->position().y), double(icon->scale())));
        }
    }
    void tapLoot()
    {
        // The window point nearest the middle where loot is drawn (as the loot's own touch
        // handling converts it).
        const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
        CGPoint at = CGPointZero;
        bool found = false;
        for (float radius = 0; radius < w / 2 && !found; radius += 4) {
            for (float angle = 0; angle < 6.283f && !found; angle += radius > 0 ? 4 / radius : 7) {
                CGPoint p = CGPointMake(w / 2 + radius * std::cos(angle), h / 2 + radius * std::sin(angle));
                if (!loot().nodesForWorldPoint(loot().layerPointForWindowPoint(platform::Point { p.x, p.y })).empty()) {
                    at = p;
                    found = true;
                }
            }
        }
        if (!found)
            return say("no loot to tap");
        say(platform::stringWithFormat("tap loot at window %.0f,%.0f (%@)", double(at.x), double(at.y), balances()));
        queueTouch(0, "down", at);
        queueTouch(0.08, "up", at);
        later(0.2, [this] {
            say(platform::stringWithFormat("loot lying: %zu, eating touches: %@ (%@)", loot().loot().size(),
                loot().isEatingTouches() ? "yes" : "no", balances()));
            // The texts rising where the loot was picked up.
            if (CCArray* children = loot().children())
                for (uint32_t i = 0; i < children->count(); ++i)
                    if (auto* text = dynamic_cast<CCLabelTTF*>(children->objectAtIndex(i)))
                        say(platform::stringWithFormat("rising: \"%@\", %.0f x %.0f, opacity %d", text->string(),
                            double(text->contentSize().width), double(text->contentSize().height),
                            int(text->opacity())));
        });
    }
    void autoCollect()
    {
        say(platform::stringWithFormat("collect the %zu items left", loot().loot().size()));
        loot().autoCollectAllLootItems();
        say("after: " + balances());
    }
    void levels()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        Ref<QVLevelCurveDef> curve = QVLevelCurveDef::defaultLevelCurve();
        const size_t target = size_t(player->level()) + 3;
        if (!curve || target >= curve->levels().size())
            return say("the level curve is too short");
        const int64_t need = curve->levels()[target]->xpRequired() - player->xp();
        say(platform::stringWithFormat("grant %lld xp (%@)", (long long)need, balances()));
        player->grantXP(int32_t(need));
        say("now " + balances());
        m_town.switchToDefaultState();
    }
    // The items a level screen shows as unlocked, each with its picture.
    void reportUnlocks(QVPlayerLevelBaseVC& screen)
    {
        for (int64_t tag = 1; tag <= 4; ++tag)
            if (LFrame* frame = screen.unlockFrame(tag); frame && !frame->isHidden())
                say(platform::stringWithFormat("unlock frame %lld shows %@", (long long)tag,
                    frame->image() ? platform::stringWithFormat("a picture %.0f x %.0f",
                        double(frame->image()->size().width), double(frame->image()->size().height))
                                   : std::string("no picture")));
    }
    void levelOk()
    {
        auto* screen = dynamic_cast<QVLevelUpViewController*>(topMenu());
        if (!screen)
            return say("no level-up screen is showing");
        reportUnlocks(*screen);
        say(platform::stringWithFormat("OK on the level-up screen of level %u", screen->level() + 1));
        screen->okClicked();
        later(0.7, [this] {
            auto* next = dynamic_cast<QVLevelUpViewController*>(topMenu());
            say(next ? platform::stringWithFormat("next: level %u", next->level() + 1)
                     : std::string("no more level-up screens; loot lying: ") + std::to_string(loot().loot().size()));
        });
    }
    void levelPopup()
    {
        say("tap the level display");
        m_town.levelInfoClicked();
        later(0.1, [this] {
            auto* popup = dynamic_cast<QVPlayerLevelVC*>(topMenu());
            say(popup ? "the level popup shows" : "no level popup");
            if (popup)
                reportUnlocks(*popup);
        });
    }
    void closePopup()
    {
        auto* popup = dynamic_cast<QVPlayerLevelVC*>(topMenu());
        if (!popup)
            return say("no level popup");
        say("press the popup's button");
        popup->buttonClicked();
    }
    void dream()
    {
        Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
        std::vector<Ref<QVPetModel>> pets = stable ? stable->pets() : std::vector<Ref<QVPetModel>> {};
        Ref<QVPetModel> pet;
        for (const Ref<QVPetModel>& candidate : pets)
            if (candidate->petDef() && candidate->petDef()->dreamPartnerPet())
                pet = candidate;
        if (!pet && !pets.empty())
            pet = pets.front();
        if (!pet)
            return say("no pet");
        m_pet = pet;
        say("all dreams of " + pet->name() + " fulfilled");
        QVGameNotifications::notifyPetAllDreamsCompleted(pet);
        later(0.1, [this] {
            say(dynamic_cast<QVDreamCompleteViewController*>(topMenu()) ? "the dream-complete screen shows"
                                                                        : "no dream-complete screen");
        });
    }
    void dreamOk()
    {
        auto* screen = dynamic_cast<QVDreamCompleteViewController*>(topMenu());
        if (!screen)
            return say("no dream-complete screen");
        say("the dream-complete screen shows the pet as " + townworld::describePicture(screen->sourcePetFrame->image())
            + ", its partner as " + townworld::describePicture(screen->unlockPetFrame->image()));
        say("OK on the dream-complete screen (" + balances() + ")");
        screen->okClicked();
        Ref<QVPetDef> partner = m_pet && m_pet->petDef() ? m_pet->petDef()->dreamPartnerPet() : Ref<QVPetDef>();
        say(platform::stringWithFormat("loot lying: %zu; partner %@", loot().loot().size(),
            partner ? partner->definitionIdentifier() : std::string("none")));
    }

    // ---- the store

    std::string townStateName()
    {
        QVIsoState* state = m_town.currentState();
        if (!state)
            return "none";
        if (dynamic_cast<QVIsoStateMoveInPet*>(state))
            return "moving a pet in";
        if (auto* placing = dynamic_cast<QVIsoStateNew*>(state))
            return "placing " + placing->storeItem().identifier();
        if (auto* store = dynamic_cast<QVIsoStateStore*>(state))
            return "the store on "
                + (store->storeCategory() ? store->storeCategory()->definitionIdentifier()
                                          : std::string("its first category"));
        return "another state";
    }
    QVStoreViewController* storeScreen() { return dynamic_cast<QVStoreViewController*>(topMenuOrStore()); }
    // The store screen, also under a popup or an alert it pushed.
    LViewController* topMenuOrStore()
    {
        for (const Ref<QVTownMenuViewController>& layer : m_town.townMenuVCs())
            for (const Ref<LViewController>& menu : layer->menuStackVcArray())
                if (dynamic_cast<QVStoreViewController*>(menu.get()))
                    return menu.get();
        return nullptr;
    }
    QVStoreItemInfoViewController* itemPopup()
    {
        QVStoreViewController* store = storeScreen();
        if (!store || store->menuStackVcArray().empty())
            return nullptr;
        return dynamic_cast<QVStoreItemInfoViewController*>(store->menuStackVcArray().back().get());
    }
    void describeStore()
    {
        QVStoreViewController* store = storeScreen();
        if (!store)
            return say("no store screen");
        QVStoreItemListView* grid = store->itemListView();
        std::string items;
        for (const Ref<LStoreElement>& element : grid->storeElements())
            items += (items.empty() ? "" : ", ") + element->identifier();
        say(platform::stringWithFormat("store: %@, page %d of %d, badge \"%@\"; %@",
            store->activeCategoryDef()->definitionIdentifier(), grid->centeredPageIndex() + 1, grid->numExpectedPages(),
            store->currentPageBadgeView()->label() ? store->currentPageBadgeView()->label()->text() : std::string(),
            items));
        // Room the page badge's text leaves at its sides, in the badge's own points.
        QVBadgeView* badge = store->currentPageBadgeView();
        if (const Ref<QVFontLabel>& label = badge->label(); label && label->zFont()) {
            const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
                label->text(), *label->zFont(), { 1000, 1000 }, platform::LineBreakMode::WordWrap)
                                    .width;
            const float middle = label->center().x;
            say(platform::stringWithFormat("the page badge's text leaves %.1f and %.1f pt at its sides",
                double(middle - width / 2), double(badge->bounds().size.width - middle - width / 2)));
        }
    }
    void openStore(const Ref<QVStoreCategoryDef>& category)
    {
        say("open the store on " + category->definitionIdentifier() + " (" + balances() + ")");
        m_town.switchToIsoState(QVIsoStateStore::initForStoreCategory(category));
        later(0.5, [this] { describeStore(); });
    }
    void store()
    {
        // More trees, so that the decorations fill three pages.
        Ref<LStore> catalogue = LStore::sharedStore();
        Ref<LStoreCategory> decorations = catalogue ? catalogue->categoryForIdentifier("town_decoration") : nullptr;
        Ref<LStoreObject> tree = catalogue ? catalogue->storeObjectForIdentifier("deco_tree") : nullptr;
        if (!decorations || !tree)
            return say("no decorations in the catalogue");
        for (int i = 2; i <= 9; ++i) {
            Ref<LStoreObject> copy = tree->copy();
            copy->setIdentifier("deco_tree_" + std::to_string(i));
            // The same tree in the town.
            static_cast<LStoreItem&>(*copy).setItemInfo(static_cast<LStoreItem&>(*tree).itemInfo());
            copy->setSortIndex(10 + i);
            decorations->addStoreObject(*copy);
        }
        openStore(QVStoreCategoryDef::townDecorations().get());
    }
    void storePage()
    {
        QVStoreViewController* store = storeScreen();
        if (!store)
            return say("no store screen");
        say("page forward");
        store->itemListView()->advancePage(1);
        later(0.5, [this] { describeStore(); });
    }
    void tapCell(const std::string& identifier)
    {
        QVStoreViewController* store = storeScreen();
        QVStoreItemListView* grid = store ? store->itemListView() : nullptr;
        const int32_t index = grid ? grid->indexOfItemWithIdentifier(identifier) : -1;
        if (index < 0)
            return say("no cell of " + identifier);
        grid->rebuildForPage(grid->pageIndexForItemIndex(index));
        say("tap the cell of " + identifier);
        grid->buyClicked(index);
        later(0.2, [this] {
            QVStoreItemInfoViewController* popup = itemPopup();
            say(popup ? "the item popup shows " + popup->storeItem()->identifier() + ": "
                        + LStringTable::sharedStrings()->stringForKey(popup->actionKey())
                      : std::string("no item popup"));
        });
    }
    // A finger on the price tag of an item's cell, where the tag shows in the window: the
    // tag stands for the cell's button and opens the item popup.
    void tapPriceTag(const std::string& identifier)
    {
        QVStoreViewController* store = storeScreen();
        QVStoreItemListView* grid = store ? store->itemListView() : nullptr;
        const int32_t index = grid ? grid->indexOfItemWithIdentifier(identifier) : -1;
        if (index < 0)
            return say("no cell of " + identifier);
        grid->rebuildForPage(grid->pageIndexForItemIndex(index));
        QVStoreItemCellView* cell = grid->activeCellViewForStoreItemId(identifier);
        if (!cell || !cell->priceFrame)
            return say("no price tag of " + identifier);
        const platform::Rect tag = cell->priceFrame->convertRect_toView(cell->priceFrame->bounds(), nullptr);
        const CGPoint at = CGPointMake(tag.origin.x + tag.size.width / 2, tag.origin.y + tag.size.height / 2);
        platform::View* hit = m_window.hitTest_withEvent(platform::Point { at.x, at.y }, nullptr);
        say(platform::stringWithFormat("touch the price tag of %@ at window (%.0f, %.0f): %@", identifier, double(at.x),
            double(at.y),
            hit && hit->isDescendantOfView(*cell->priceFrame) ? "the tag takes the touch"
                                                              : "something else takes the touch"));
        queueTouch(0, "down", at);
        queueTouch(0.08, "up", at);
        later(0.3, [this] {
            QVStoreItemInfoViewController* popup = itemPopup();
            say(popup ? "the item popup shows " + popup->storeItem()->identifier() + ": "
                        + LStringTable::sharedStrings()->stringForKey(popup->actionKey())
                      : std::string("no item popup"));
        });
    }
    void buyTree() { tapPriceTag("deco_tree"); }
    // The pet's dream reward in its popup: the partner's head, or the prize's kind of money.
    void describeDreamReward()
    {
        QVStoreItemInfoViewController* popup = itemPopup();
        if (!popup || !popup->dreamFrame || popup->dreamFrame->isHidden())
            return say("no dream reward shows");
        say("the dream reward shows "
            + townworld::describePicture(popup->dreamImage ? popup->dreamImage->image() : nullptr));
    }
    void popupBuy()
    {
        QVStoreItemInfoViewController* popup = itemPopup();
        if (!popup)
            return say("no item popup");
        say("press the popup's price tag (" + balances() + ")");
        popup->priceFrameClicked(*popup->priceFrame);
        later(0.3, [this] { say("town state: " + townStateName()); });
    }
    void place()
    {
        auto* placing = dynamic_cast<QVIsoStateNew*>(m_town.currentState());
        if (!placing)
            return say("nothing is being placed");
        const size_t before = QVTownModel::localTown()->buildings().size();
        const uint64_t held
            = QVPlayerInventoryModel::localInventory()->countForStoreObject(placing->storeItem().identifier());
        say(platform::stringWithFormat("confirm the placement of %@ (held %llu; %@)", placing->storeItem().identifier(),
            (unsigned long long)held, balances()));
        placing->confirmPurchase();
        later(0.2, [this, before] {
            say(platform::stringWithFormat(
                "buildings %zu -> %zu (%@)", before, QVTownModel::localTown()->buildings().size(), balances()));
        });
    }
    void buyPet()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        if (player->hardCash() < 40)
            player->setHardCash(40);
        openStore(QVStoreCategoryDef::pets().get());
        later(0.6, [this] {
            QVStoreViewController* store = storeScreen();
            if (store && !store->itemListView()->storeElements().empty())
                tapCell(store->itemListView()->storeElements().front()->identifier());
        });
        later(0.9, [this] { describeDreamReward(); });
    }
    void buyGems()
    {
        openStore(QVStoreCategoryDef::currencyPacks().get());
        later(0.6, [this] {
            QVStoreViewController* store = storeScreen();
            LStoreElement* pack = store ? store->itemListView()->storeElement(0) : nullptr;
            if (!pack)
                return say("no pack");
            say("tap the pack " + pack->identifier() + " (" + balances() + ")");
            const int64_t before = QVPlayerModel::localPlayer()->hardCash();
            store->itemListView()->buyClicked(0);
            // The stand-in sells it, then the game server checks its receipt.
            later(0.3, [this, before] {
                const bool arrived
                    = waitForServer([before] { return QVPlayerModel::localPlayer()->hardCash() > before; });
                say((arrived ? "the game server accepted the receipt: " : "no answer from the game server: ")
                    + balances());
            });
        });
    }
    void stillLoading()
    {
        LAppStore::sharedStore()->removeAllProducts();
        QVStoreViewController* store = storeScreen();
        if (!store)
            return say("no store screen");
        store->refreshItems();
        say("the packs' products are dropped; tap the first pack");
        store->itemListView()->buyClicked(0);
        later(0.2, [] {
            std::vector<Ref<platform::AlertView>> alerts = platform::AlertView::visibleAlerts();
            std::printf("alert: %s\n", alerts.empty() ? "none" : alerts.front()->title().c_str());
        });
    }
    void alertOk()
    {
        std::vector<Ref<platform::AlertView>> alerts = platform::AlertView::visibleAlerts();
        if (!alerts.empty()) {
            say("OK on the alert \"" + alerts.front()->title() + "\"");
            alerts.front()->pressButtonAtIndex(0);
            return;
        }
        QVStoreViewController* store = storeScreen();
        auto* alert = store && !store->menuStackVcArray().empty()
            ? dynamic_cast<QVAlertViewVC*>(store->menuStackVcArray().back().get())
            : nullptr;
        if (!alert)
            return say("no alert");
        say("OK on the out-of-money alert");
        alert->okClicked();
        later(0.3, [this] { say("town state: " + townStateName()); });
    }
    void outOfMoney()
    {
        QVPlayerModel::localPlayer()->setSoftCash(0);
        openStore(QVStoreCategoryDef::housing().get());
        later(0.6, [this] {
            tapCell("house_cottage");
            later(0.2, [this] { popupBuy(); });
        });
    }
    void ownedHouse()
    {
        QVPlayerInventoryModel::localInventory()->addStoreObject("house_cottage");
        openStore(QVStoreCategoryDef::housing().get());
        later(0.6, [this] { tapCell("house_cottage"); });
    }

    Ref<QVPetModel> m_pet;
};

// The shell's purchase interface as the probe shows it: platform alerts and the wait view
// over the window.
class ProbePurchaseInterface final : public QVPurchaseInterfaceServices {
public:
    void showActivityIndicatorWithMessage(const std::string& text) override
    {
        QVPurchaseInterfaceServices::showActivityIndicatorWithMessage(text);
        std::printf("activity indicator: %s\n", text.c_str());
        platform::Window* window = platform::Application::sharedApplication().keyWindow();
        if (!window)
            return;
        hideActivityIndicator();
        m_indicator = makeRef<RQActivityIndicatorView>(window->bounds());
        m_indicator->showIndicatorViewWithMessage_inView(text, *window);
    }
    void hideActivityIndicator() override
    {
        QVPurchaseInterfaceServices::hideActivityIndicator();
        if (m_indicator)
            m_indicator->dismissIndicatorView();
        m_indicator = nullptr;
    }
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
        const std::string& button) override
    {
        std::printf("alert: %s\n", title.value_or("").c_str());
        Ref<platform::AlertView> alert = makeRef<platform::AlertView>(
            title.value_or(""), message.value_or(""), nullptr, button, std::vector<std::string> {});
        alert->show();
    }

private:
    Ref<RQActivityIndicatorView> m_indicator;
};

// The device's store hands each purchase to the saved app-store model, which sends its
// receipt to the game server ("currency/deposit") and applies it once the server accepts
// it; the probe only says what happens.
class ProbePurchases final : public platform::Object, public LAppStoreDelegate {
public:
    void appStore_didPurchase(LAppStore& store, const platform::StoreTransaction& transaction) override
    {
        std::printf("the stand-in sold %s; its receipt goes to the game server\n", transaction.product.c_str());
        if (Ref<QVAppStore> saved = QVAppStore::localAppStore())
            saved->appStore_didPurchase(store, transaction);
    }
    void appStore_failedTransaction(LAppStore& store, const platform::StoreTransaction& transaction) override
    {
        std::printf("the purchase of %s failed\n", transaction.product.c_str());
        if (Ref<QVAppStore> saved = QVAppStore::localAppStore())
            saved->appStore_failedTransaction(store, transaction);
    }
    void appStore_completedTransaction(LAppStore& store, const platform::StoreTransaction& transaction) override
    {
        std::printf("the purchase of %s is finished\n", transaction.product.c_str());
        if (Ref<QVAppStore> saved = QVAppStore::localAppStore())
            saved->appStore_completedTransaction(store, transaction);
    }
};

int runHeadless(const toolsupport::ProbeOptions& options)
{
    // The server verifies the gem pack's receipt with the public half of this device's store
    // key. The engine's labels draw the loot's rising texts. The pets' rig, looks and the
    // walkers' animations draw the pictures of pets (the pet book's, the dream-complete screen's).
    const toolsupport::ScreenProbeStart start { .script = kScript,
        .scriptName = "storescreen.run",
        .server = toolsupport::ScreenProbeStart::Server::ReceiptKey,
        .engineFonts = true,
        .walkerArt = true };
    return toolsupport::runScreenProbe(kProgram, options, start, [&](const toolsupport::ScreenProbeStage& stage) {
        // Store icons and the unlocked items' pictures drawn from the town's own sprites, as in the game.
        QVTownImageGeneratorServices::registerServices();
        townworld::sampleTown();
        QVLevelScreens::registerScreens();
        QVDreamScreens::registerScreens();
        QVStoreScreens::registerScreens();
        // The device's store sells the sample's two packs.
        std::filesystem::create_directories(platform::standin::deviceFolder());
        if (!platform::writeFileAtomically(platform::standin::devicePath("products.json"),
                R"([{"identifier": "org.example.quillvale.currency.gems_small", "price": 1.99, "locale": "en_US",
                 "title": "Pile of Carrots"},
                {"identifier": "org.example.quillvale.currency.coins_small", "price": 0.99, "locale": "en_US",
                 "title": "Bag of Coins"}])"))
            std::fprintf(stderr, "%s: the device's products could not be written\n", kProgram);
        platform::Services::set<QVPurchaseInterfaceServices>(makeRef<ProbePurchaseInterface>());
        Ref<ProbePurchases> purchases = makeRef<ProbePurchases>();
        LAppStore::sharedStore()->setDelegate(purchases.get());
        LAppStore::sharedStore()->requestProducts(
            { "org.example.quillvale.currency.gems_small", "org.example.quillvale.currency.coins_small" });
        const int status
            = townworld::playOverTown(kProgram, {}, [&](platform::Window& window, QVTownViewController& town) {
                  return Probe(stage.director, window, town, options.output).run(stage.script);
              });
        LAppStore::sharedStore()->setDelegate(nullptr);
        return status;
    });
}

} // namespace

int main(int argc, char** argv)
{
    toolsupport::ProbeCommandLine commandLine(
        kProgram, "Loot, level-up screens, the level popup and the dream celebration over the town");
    commandLine.addScript();
    commandLine.addDevice();
    return commandLine.run(argc, argv, runHeadless);
}
