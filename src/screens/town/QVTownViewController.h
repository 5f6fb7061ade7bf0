#pragma once

// The town screen, the one screen the game is played on. It owns the town's world
// view and lays the HUD over it (from the layout "QVTown"), hosts the town's UI state
// machine and two layers of menus over the HUD (layer 0 for the states' popups and
// screens, layer 1 for the dream-completion popup), turns "qv_grant_reward" events into
// loot, keeps the pet-book badge current and answers the game's in-game links.
//
// Every state switch goes through switchToIsoState: the tool bars close, the HUD views
// the old state hid come back and the new state's are hidden, the simulation pauses or
// resumes by the new state's flag, and only then the old state's exit and the new
// state's entry run (nested, with no queue, when a state switches from its own hooks).
//
//   Ref<QVTownViewController> town = makeRef<QVTownViewController>();
//   window->setRootViewController(town.get());        // appears: start-up popups, then the default state
//   town->switchToEditState();

#include "screens/town/states/QVStateTransitionProtocol.h"

#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"
#include "view/widgets/QVPlayerView.h"
#include "view/widgets/QVToolBar.h"
#include "view/widgets/QVToolBarMenuOptionView.h"
#include "view/widgets/QVViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class Notification;
}
class CCNode;
class QVPlaceholderScreenViewController;
class LLootLayerProtocol;
class CCNode;

// A menu layer of the town screen: an empty pass-through view over the whole screen
// that only carries a stack of menus.
class QVTownMenuViewController : public QVViewController {
    QV_DECLARE_CLASS(QVTownMenuViewController)
public:
    QVTownMenuViewController() = default;
    explicit QVTownMenuViewController(const CGRect& frame);
    void loadView() override;
    platform::View* menuHostView(LViewController& menu) override;
    // The tablet's stage of the phone's screens (none on the phone).
    platform::View* stage() const { return m_stage.get(); }

private:
    CGRect m_frame;
    Ref<platform::View> m_stage;
};

class QVTownViewController : public QVViewController, public QVTownScreenProtocol, public QVToolBarContainerDelegate {
    QV_DECLARE_CLASS(QVTownViewController)
public:
    // HUD views named by a state's mask
    static constexpr uint32_t kVisBitToolBars = kQVHUDMaskToolBars;
    static constexpr uint32_t kVisBitGoals = kQVHUDMaskPetBook;

    QVTownViewController();
    ~QVTownViewController() override;

    // The view classes the town's layouts name, known to the layout loader.
    static void registerLayoutClasses();
    // The current town screen, or none.
    static QVTownViewController* townVC();
    // The world's HUD layer, where loot and fly-up icons are drawn; none without a town.
    static CCNode* engineHudLayer();

    // Life cycle
    void dispose();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // After the base's unload, and from the destructor while the view is loaded.
    void cleanupViewOnUnload() override;
    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;

    // State machine
    void switchToIsoState(const Ref<QVIsoState>& state) override;
    QVIsoState* currentState() override;
    void setDefaultState() override;
    void switchToDefaultState() override;
    void switchToDefaultState(CGPoint worldPoint) override;
    void clearMenusAndSetDefaultState(bool animated) override;
    using QVStateTransitionProtocol::clearMenusAndSetDefaultState;
    void leaveFocusStateForDefaultState() override;
    void switchToSettingsState() override;
    void switchToSimpleVCState(const Ref<LViewController>& screen) override;
    void switchToStoreState_selectedItemIdentifier(
        const Ref<QVStoreCategoryDef>& category, const std::string& itemIdentifier) override;
    void switchToAddMoneyState() override;
    void switchToBusinessFocusState(QVBusinessModel& business) override;
    void switchToHousingFocusState(QVHousingModel& house) override;
    bool switchToBuildingFocusState(QVBuildingModel& building) override;
    bool switchToPetFocusState(QVPetModel& pet) override;
    void switchToPetDreamsFocusState(QVPetModel* pet) override;
    void switchToEditState() override;
    void switchToGiftingState() override;

    // Menu layers
    void runSpecialAlertView_onLayer(const Ref<LViewController>& screen, uint32_t layer) override;
    void popAllSpecialAlertViews(uint32_t layer) override;
    void setIsoModalMenuState(bool modal) override;
    bool getIsoModalMenuState() override;
    void kickstartEngineIsoScene();
    const std::vector<Ref<QVTownMenuViewController>>& townMenuVCs() const { return m_townMenuVCs; }

    // HUD
    void setVisibilityOnViewMask_hide(uint32_t mask, bool hide);
    std::vector<platform::View*> getViewsForVisBit(uint32_t bit) const;
    void configureToolBar();
    void toolBarWillToggle(QVToolBarContainer& container) override;
    // The menu button: opens or closes the tool bars.
    void toggleOpenCloseState();
    void closeToolBars();
    // 0 open, 1 closed (closed without a container).
    QVToolBarState toolBarState() const { return m_toolBarContainer ? m_toolBarContainer->toolBarState() : 1; }
    void updatePetBookBadge();
    void petStableChanged(platform::Notification& note);
    void ranGiftGrant();

    // HUD buttons
    void buildClicked();
    void petDreamsButtonClicked();
    void myPetsClicked();
    void settingsClicked();
    void addMoneyButtonClicked();
    void levelInfoClicked();
    void applyGiftsClicked();
    void collectionsClicked() { }

    // Events and links
    void grantReward(platform::Notification& note);
    void petAllDreamsCompleted(platform::Notification& note);
    void handleUserTapToMoveInPet(QVPetModel& pet) override;
    void unlockAllPetDreams();
    bool openURL(const std::string& url);
    void applicationDidEnterBackground(platform::Notification* note);
    void stopSimulation();
    void startSimulation();

    // Loot: a reward's pieces (LReward::getIsoLootObjects) or loot items dropped into the
    // town's loot layer around a world, grid or window point, or the window's centre.
    void dropLoot_aroundWorldPoint_stagger(
        const std::vector<Ref<LLootLayerProtocol>>& items, CGPoint worldPoint, bool stagger);
    void dropLoot_aroundWorldPoint_stagger(const platform::Value& lootObjects, CGPoint worldPoint, bool stagger);
    void dropLoot_aroundGridPoint_stagger(const platform::Value& lootObjects, CGPoint gridPoint, bool stagger);
    void dropLoot_aroundWindowPoint_stagger(const platform::Value& lootObjects, CGPoint windowPoint, bool stagger);
    void dropLootWindowCenter_stagger(const platform::Value& lootObjects, bool stagger);
    void dropLoot_aroundWorldPoint(const platform::Value& lootObjects, CGPoint worldPoint)
    {
        dropLoot_aroundWorldPoint_stagger(lootObjects, worldPoint, false);
    }
    void dropLoot_aroundGridPoint(const platform::Value& lootObjects, CGPoint gridPoint)
    {
        dropLoot_aroundGridPoint_stagger(lootObjects, gridPoint, false);
    }
    void dropLoot_aroundWindowPoint(const platform::Value& lootObjects, CGPoint windowPoint)
    {
        dropLoot_aroundWindowPoint_stagger(lootObjects, windowPoint, false);
    }

    // The world view
    QVIsoViewController* isoViewController() override { return m_isoViewController.get(); }

    // HUD outlets
    QVPlayerView* playerView() const { return m_playerView.get(); }
    LFrame* goalBadge() const { return m_goalBadge.get(); }
    LButton* goalCheckButton() const { return m_goalCheckButton.get(); }
    platform::ImageView* goalsImageView() const { return m_goalsImageView.get(); }
    LFrame* goalsFrame() const { return m_goalsFrame.get(); }
    QVToolBarContainer* toolBarContainer() const { return m_toolBarContainer.get(); }
    LFrame* menuButtonFrame() const { return m_menuButtonFrame.get(); }
    QVToolBar* cloudToolBar() const { return m_cloudToolBar.get(); }
    platform::ImageView* menuCloudImageView() const { return m_menuCloudImageView.get(); }
    platform::View* cloudWrapperView() const { return m_cloudWrapperView.get(); }
    QVToolBar* buttonsToolBar() const { return m_buttonsToolBar.get(); }
    platform::View* giftAlertView() const { return m_giftAlertView.get(); }
    QVToolBarMenuOptionView* editButtonView() const { return m_editButtonView.get(); }
    QVToolBarMenuOptionView* storeButtonView() const { return m_storeButtonView.get(); }
    QVToolBarMenuOptionView* settingsButtonView() const { return m_settingsButtonView.get(); }
    QVToolBarMenuOptionView* giftingButtonView() const { return m_giftingButtonView.get(); }
    // The option's button, for scripted taps.
    platform::Control* optionButton(QVToolBarMenuOptionView* option) const;

    // Layout outlets (set by the layout loader)
    Ref<QVPlayerView> playerViewOutlet() const { return m_playerView; }
    void setPlayerViewOutlet(Ref<QVPlayerView> view) { m_playerView = std::move(view); }
    Ref<LFrame> goalBadgeOutlet() const { return m_goalBadge; }
    void setGoalBadgeOutlet(Ref<LFrame> view) { m_goalBadge = std::move(view); }
    Ref<LButton> goalCheckButtonOutlet() const { return m_goalCheckButton; }
    void setGoalCheckButtonOutlet(Ref<LButton> view) { m_goalCheckButton = std::move(view); }
    Ref<platform::ImageView> goalsImageViewOutlet() const { return m_goalsImageView; }
    void setGoalsImageViewOutlet(Ref<platform::ImageView> view) { m_goalsImageView = std::move(view); }
    Ref<LFrame> goalsFrameOutlet() const { return m_goalsFrame; }
    void setGoalsFrameOutlet(Ref<LFrame> view) { m_goalsFrame = std::move(view); }
    Ref<QVToolBarContainer> toolBarContainerOutlet() const { return m_toolBarContainer; }
    void setToolBarContainerOutlet(Ref<QVToolBarContainer> view) { m_toolBarContainer = std::move(view); }
    Ref<LFrame> menuButtonFrameOutlet() const { return m_menuButtonFrame; }
    void setMenuButtonFrameOutlet(Ref<LFrame> view) { m_menuButtonFrame = std::move(view); }
    Ref<QVToolBar> cloudToolBarOutlet() const { return m_cloudToolBar; }
    void setCloudToolBarOutlet(Ref<QVToolBar> view) { m_cloudToolBar = std::move(view); }
    Ref<platform::ImageView> menuCloudImageViewOutlet() const { return m_menuCloudImageView; }
    void setMenuCloudImageViewOutlet(Ref<platform::ImageView> view) { m_menuCloudImageView = std::move(view); }
    Ref<platform::View> cloudWrapperViewOutlet() const { return m_cloudWrapperView; }
    void setCloudWrapperViewOutlet(Ref<platform::View> view) { m_cloudWrapperView = std::move(view); }
    Ref<QVToolBar> buttonsToolBarOutlet() const { return m_buttonsToolBar; }
    void setButtonsToolBarOutlet(Ref<QVToolBar> view) { m_buttonsToolBar = std::move(view); }
    Ref<platform::Button> menuButtonOutlet() const { return m_menuButton; }
    void setMenuButtonOutlet(Ref<platform::Button> button) { m_menuButton = std::move(button); }
    Ref<platform::View> giftAlertViewOutlet() const { return m_giftAlertView; }
    void setGiftAlertViewOutlet(Ref<platform::View> view) { m_giftAlertView = std::move(view); }

    // What the switches did, one line each ("exit QVIsoStateStartup", "mask 17 hide"...),
    // for the probe. Empty function: nothing is written.
    using Trace = std::function<void(const std::string& line)>;
    static void setTrace(Trace trace);
    static void trace(const std::string& line);

private:
    // While a state's screen covers the town (hidden) and after it: on the tablet the HUD
    // hides; on both, the pet book badge rests.
    void setHUDHiddenUnderScreen(bool hidden);
    Ref<QVToolBarMenuOptionView> makeOptionView(
        const std::string& labelKey, const std::string& icon, void (QVTownViewController::*action)());
    void loadPlayerPanel();
    void setUpHUDArt();
    Ref<LViewController> hostedScreen(const std::string& name, std::vector<std::string> calls,
        std::function<void(const std::string&)> report, platform::Value arguments = platform::Value::dictionary());

    Ref<QVIsoViewController> m_isoViewController;
    std::vector<Ref<QVTownMenuViewController>> m_townMenuVCs;
    Ref<QVPlayerView> m_playerView;
    Ref<LFrame> m_goalBadge;
    Ref<LButton> m_goalCheckButton;
    Ref<platform::ImageView> m_goalsImageView;
    Ref<LFrame> m_goalsFrame;
    Ref<QVToolBarContainer> m_toolBarContainer;
    Ref<LFrame> m_menuButtonFrame;
    Ref<QVToolBar> m_cloudToolBar;
    Ref<platform::ImageView> m_menuCloudImageView;
    Ref<platform::View> m_cloudWrapperView;
    Ref<QVToolBar> m_buttonsToolBar;
    Ref<platform::View> m_giftAlertView;
    Ref<platform::Button> m_menuButton;
    Ref<QVToolBarMenuOptionView> m_editButtonView;
    Ref<QVToolBarMenuOptionView> m_storeButtonView;
    Ref<QVToolBarMenuOptionView> m_settingsButtonView;
    Ref<QVToolBarMenuOptionView> m_giftingButtonView;
    bool m_observingAppearance = false;
    // A state's screen covers the whole town, HUD and all.
    bool m_screenCoversTown = false;
};
