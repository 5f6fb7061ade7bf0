/*
 * Runs the town screen: it owns the controller of the isometric world, lays the HUD and two menu
 * layers over it and moves the town from state to state. Button handlers, URL commands and the
 * focus methods mostly end in `switchToIsoState`, which fits the HUD and the simulation to the new
 * state before handing it to the world's controller. Rewards arrive as notifications and are
 * turned into world coordinates on their way to the loot layer. The constructor makes the world's
 * controller, `viewDidLoad` builds the views over it, and `viewDidAppear` enters the start-up
 * state, in that order.
 */
#include "screens/town/QVTownViewController.h"
#include "screens/town/QVGiftAlertView.h"
#include "screens/town/objects/QVBuildingIsoObject.h"

#include "screens/town/QVEditModeViewController.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVLevelUpQueueServices.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/loot/QVIsoRewardObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateEdit.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "screens/town/states/QVIsoStateStartup.h"

#include "base/core/LLogMacro.h"
#include "base/core/UIScreenHelpers.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "game/store/rewards/LReward.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LWindow.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/ui/Button.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <charconv>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

using namespace platform;

namespace {

// The probe's listener belongs to the process: a data reset keeps it.
QVTownViewController::Trace& traceSink()
{
    static platform::SharedSlot<QVTownViewController::Trace> slot(platform::SharedSlotScope::Process);
    return slot.value();
}

bool onIPad()
{
    return Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Pad;
}

// A state's name for the trace: the screen it stands for, else its class.
std::string stateName(QVIsoState& state)
{
    int status = 0;
    // The demangled text is allocated with malloc, so it has to be released with `std::free` and
    // not with delete. If demangling fails the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(state).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(state).name());
}

// A 64-bit id in decimal, or none.
std::optional<int64_t> idFromText(const std::string& text)
{
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "42" gives 42, while "42a" stops at the "a" and gives none.
    // Empty text and values too large for 64 bits come back as errors and give none as well.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// ---- menu layers

QV_DEFINE_CLASS(QVTownMenuViewController, QVViewController, builder)
{
}

QVTownMenuViewController::QVTownMenuViewController(const CGRect& frame)
    : m_frame(frame)
{
}

void QVTownMenuViewController::loadView()
{
    // The layer covers the whole town, so its view and the tablet's stage let touches pass through
    // wherever no menu stands; a plain view would take every tap meant for the town or the HUD.
    Ref<PassThroughView> view = makeRef<PassThroughView>(m_frame);
    view->setBackgroundColor(clearColor());
    setView(view.get());
    // Cleared first, so that a view loaded again never keeps the stage of the view before it. On a
    // phone it stays null.
    m_stage = nullptr;
    if (isForIPad()) {
        m_stage = makeRef<PassThroughView>(m_frame);
        m_stage->setBackgroundColor(clearColor());
        makeIPadMenuStage(*m_stage);
        view->addSubview(*m_stage);
    }
}

// The stage exists only after `loadView` has run on a tablet. Before that, the controller's own
// view is the host; afterwards the shared helper chooses between stage and view for the given
// menu.
View* QVTownMenuViewController::menuHostView(LViewController& menu)
{
    if (!isViewLoaded())
        return view();
    return menuHostViewOnIPadStage(menu, m_stage.get(), *view());
}

// ---- town screen

QV_DEFINE_CLASS(QVTownViewController, QVViewController, builder)
{
    builder.property("playerView", &QVTownViewController::playerViewOutlet, &QVTownViewController::setPlayerViewOutlet);
    builder.property("goalBadge", &QVTownViewController::goalBadgeOutlet, &QVTownViewController::setGoalBadgeOutlet);
    builder.property("goalCheckButton", &QVTownViewController::goalCheckButtonOutlet,
        &QVTownViewController::setGoalCheckButtonOutlet);
    builder.property(
        "goalsImageView", &QVTownViewController::goalsImageViewOutlet, &QVTownViewController::setGoalsImageViewOutlet);
    builder.property("goalsFrame", &QVTownViewController::goalsFrameOutlet, &QVTownViewController::setGoalsFrameOutlet);
    builder.property("toolBarContainer", &QVTownViewController::toolBarContainerOutlet,
        &QVTownViewController::setToolBarContainerOutlet);
    builder.property("menuButtonFrame", &QVTownViewController::menuButtonFrameOutlet,
        &QVTownViewController::setMenuButtonFrameOutlet);
    builder.property(
        "cloudToolBar", &QVTownViewController::cloudToolBarOutlet, &QVTownViewController::setCloudToolBarOutlet);
    builder.property("menuCloudImageView", &QVTownViewController::menuCloudImageViewOutlet,
        &QVTownViewController::setMenuCloudImageViewOutlet);
    builder.property("cloudWrapperView", &QVTownViewController::cloudWrapperViewOutlet,
        &QVTownViewController::setCloudWrapperViewOutlet);
    builder.property(
        "buttonsToolBar", &QVTownViewController::buttonsToolBarOutlet, &QVTownViewController::setButtonsToolBarOutlet);
    builder.property(
        "giftAlertView", &QVTownViewController::giftAlertViewOutlet, &QVTownViewController::setGiftAlertViewOutlet);
}

void QVTownViewController::setTrace(Trace trace)
{
    traceSink() = std::move(trace);
}

// Callers build the line before this check, so the text is formatted even when no listener is set.
// Keep the arguments of a trace free of side effects.
void QVTownViewController::trace(const std::string& line)
{
    if (traceSink())
        traceSink()(line);
}

QVTownViewController::QVTownViewController()
    : QVViewController("QVTown")
{
    declareLayoutAction("petDreamsButtonClicked", &QVTownViewController::petDreamsButtonClicked);
    declareLayoutAction("myPetsClicked", &QVTownViewController::myPetsClicked);
    declareLayoutAction("addMoneyButtonClicked", &QVTownViewController::addMoneyButtonClicked);
    declareLayoutAction("levelInfoClicked", &QVTownViewController::levelInfoClicked);
    declareLayoutAction("applyGiftsClicked", &QVTownViewController::applyGiftsClicked);
    declareLayoutAction("toggleOpenCloseState", &QVTownViewController::toggleOpenCloseState);

    registerLayoutClasses();
    // The screen becomes the current town before the world's controller is made, so code that runs
    // while the world is being built can already find it through `townVC`. `m_isoViewController`
    // is still null during that time, which is why accessors such as `engineHudLayer` check it.
    QVTownScreenProtocol::setCurrent(this);
    try {
        QVLevelUpQueueServices::shared()->setup();
        m_isoViewController = makeRef<QVIsoViewController>();
        m_isoViewController->view()->setFrame(UIScreen::mainRotatedApplicationFrame());
    } catch (...) {
        // A screen that was never made must not stay the current town.
        QVTownScreenProtocol::clearCurrent(this);
        throw;
    }

    // Rewards are listened for from here to the destructor, also while the town is not on screen.
    // The pet notifications differ: they are registered in `viewDidAppear` and removed in
    // `viewWillDisappear`.
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVTownViewController::grantReward, QVGameEvent::kGrantReward, nullptr);
}

QVTownViewController::~QVTownViewController()
{
    // The menu layers are taken down only if a view was ever loaded. The world's controller is
    // released last, once this object no longer gets notifications and is no longer the current
    // town, so nothing can reach a half-destroyed screen by those two ways.
    if (isViewLoaded())
        cleanupViewOnUnload();
    QVLevelUpQueueServices::shared()->reset();
    NotificationCenter::defaultCenter().removeObserver(*this);
    QVTownScreenProtocol::clearCurrent(this);
    // The container may be held by its view longer than this object lives, so its pointer back is
    // cleared here.
    if (m_toolBarContainer)
        m_toolBarContainer->setContainerDelegate(nullptr);
    m_isoViewController = nullptr;
}

// Makes the classes that the layouts refer to by name known. The results of `staticClass` are
// dropped, since the calls are made only for that effect, and they have to run before a layout
// using these classes is loaded.
void QVTownViewController::registerLayoutClasses()
{
    QVWidgetClasses::registerAll();
    QVTownViewController::staticClass();
    QVEditModeViewController::staticClass();
    QVGiftAlertView::staticClass();
}

QVTownViewController* QVTownViewController::townVC()
{
    // Gives null when no town is current and also when the current one is another implementation
    // of the protocol, so callers have to check the result.
    return dynamic_cast<QVTownViewController*>(QVTownScreenProtocol::current());
}

CCNode* QVTownViewController::engineHudLayer()
{
    QVTownViewController* town = townVC();
    return town && town->m_isoViewController ? reinterpret_cast<CCNode*>(town->m_isoViewController->hudBatchNode())
                                             : nullptr;
}

// Tells the world's controller to dispose of itself but keeps the reference; the destructor is
// what lets go of it.
void QVTownViewController::dispose()
{
    if (m_isoViewController)
        m_isoViewController->dispose();
}

// ---- outlets

void QVTownViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    m_playerView = nullptr;
    m_goalBadge = nullptr;
    m_goalCheckButton = nullptr;
    m_goalsImageView = nullptr;
    m_goalsFrame = nullptr;
    m_toolBarContainer = nullptr;
    m_menuButtonFrame = nullptr;
    m_cloudToolBar = nullptr;
    m_menuCloudImageView = nullptr;
    m_cloudWrapperView = nullptr;
    m_buttonsToolBar = nullptr;
    // The alert is torn down while the outlet still holds it. The cast gives null both for a
    // missing outlet and for a view of another class, and then there is nothing to tear down.
    if (auto* alert = dynamic_cast<QVGiftAlertView*>(m_giftAlertView.get()))
        alert->teardown();
    m_giftAlertView = nullptr;
    // Not an outlet itself: `configureToolBar` takes this button from the menu button's frame, so
    // it has to go together with that frame.
    m_menuButton = nullptr;
}

void QVTownViewController::deallocIBOutlets()
{
    QVViewController::deallocIBOutlets();
    resetIBOutlets();
}

void QVTownViewController::resetProperties()
{
    QVViewController::resetProperties();
    m_editButtonView = nullptr;
    m_storeButtonView = nullptr;
    m_settingsButtonView = nullptr;
    m_giftingButtonView = nullptr;
}

// ---- life cycle

void QVTownViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    setModalMenusEnabled(true);

    // The HUD views from the layout are already children of the root, and a view added now would
    // cover them. The world's view is therefore sent to the back straight after it is added.
    View* root = view();
    root->addSubview(*m_isoViewController->view());
    root->setBackgroundColor(greenColor());
    root->sendSubviewToBack(*m_isoViewController->view());

    configureToolBar();
    // This replaces `m_playerView`, so it has to run before `bind`; otherwise the layout's mark
    // would be bound and the panel the player sees would not.
    loadPlayerPanel();
    if (m_playerView)
        m_playerView->bind(true);
    setUpHUDArt();
    if (auto* alert = dynamic_cast<QVGiftAlertView*>(m_giftAlertView.get())) {
        alert->oneTimeSetup();
        if (alert->giftView())
            alert->giftView()->addTarget_action_forControlEvents(
                *this, &QVTownViewController::applyGiftsClicked, ControlEventTouchUpInside);
    }

    // The index is the number `runSpecialAlertView_onLayer` takes, so 0 and 1 are the valid
    // layers. Both are added after the HUD and stand over it, and layer 1, added last, stands over
    // layer 0.
    for (int layer = 0; layer < 2; ++layer) {
        Ref<QVTownMenuViewController> menus = makeRef<QVTownMenuViewController>(
            CGRectMake(0, 0, root->bounds().size.width, root->bounds().size.height));
        m_townMenuVCs.push_back(menus);
        menus->setModalMenusEnabled(true);
        safeAddChildViewController(*menus);
        root->addSubview(*menus->view());
    }
}

void QVTownViewController::setUpHUDArt()
{
    if (m_goalBadge) {
        LFramePresets::setupAsBadgeFrame(*m_goalBadge, redColor());
        // The badge takes no touches, so a tap on it is not lost to the pet book button. It starts
        // hidden, and from then on `updatePetBookBadge` decides whether it shows.
        m_goalBadge->setUserInteractionEnabled(false);
        m_goalBadge->setText("!");
        m_goalBadge->textStyle = onIPad() ? 15 : 10;
        m_goalBadge->setHidden(true);
    }
    if (m_goalsImageView)
        m_goalsImageView->setImage(UIImage::assetImageNamed_useHdOnIPad("HUD_Clouds_BottomLeft", true));
    if (m_goalCheckButton) {
        // The book's picture and pressed look belong to the frame around the button. If the
        // button's parent is no `LFrame`, the art is left out, but the click still works, because
        // the target is added after this block.
        if (auto* parentFrame = dynamic_cast<LFrame*>(m_goalCheckButton->superview())) {
            QVFramePresets::setupAsTransparent(*parentFrame);
            // The tablet's corner is the phone's at twice the size: its book is the HD art.
            parentFrame->setImage(UIImage::assetImageNamed_useHdOnIPad("Icon_PetBook", true));
            parentFrame->imageJustification = 33;
            parentFrame->useImageAsHighlight = true;
            // The frame shows the button's pressed look.
            m_goalCheckButton->setParentFrame(parentFrame);
        }
        m_goalCheckButton->addTarget_action_forControlEvents(
            *this, &QVTownViewController::petDreamsButtonClicked, ControlEventTouchUpInside);
    }
}

Ref<QVToolBarMenuOptionView> QVTownViewController::makeOptionView(
    const std::string& labelKey, const std::string& icon, void (QVTownViewController::*action)())
{
    // Gives null when the layout cannot be loaded. `configureToolBar` checks each option for that,
    // so one missing option does not keep the others from the bar, except for the edit option,
    // whose width the placing needs.
    Ref<QVToolBarMenuOptionView> option = QVToolBarMenuOptionView::loadFromLayout();
    if (!option)
        return {};
    option->configLabel(labelKey);
    option->configButtonFrame_target_sel(icon, *this, action);
    return option;
}

Control* QVTownViewController::optionButton(QVToolBarMenuOptionView* option) const
{
    if (!option || !option->buttonFrame())
        return nullptr;
    return option->buttonFrame()->button();
}

// The town's layout marks where the player panel stands; the panel itself comes from its
// own layout and takes the mark's place, frame and resizing.
void QVTownViewController::loadPlayerPanel()
{
    if (!m_playerView)
        return;
    // This reference keeps the mark alive while it is taken out of its parent and `m_playerView`
    // moves on to the panel. If the panel cannot be made, the mark stays in place as the player
    // view.
    Ref<QVPlayerView> mark = m_playerView;
    Ref<QVPlayerView> panel = QVPlayerView::create();
    if (!panel)
        return;
    panel->setFrame(mark->frame());
    panel->setAutoresizingMask(mark->autoresizingMask());
    panel->setHidden(mark->isHidden());
    if (View* parent = mark->superview()) {
        // The panel goes in directly above the mark before the mark is removed, so it inherits the
        // mark's place in the stacking order. The other way round there would be no neighbour left
        // to insert it next to.
        parent->insertSubview_aboveSubview(*panel, *mark);
        mark->removeFromSuperview();
    }
    m_playerView = panel;
    if (Ref<QVMoneyView> money = panel->moneyView())
        if (Ref<LButton> add = money->addMoneyButton())
            add->addTarget_action_forControlEvents(
                *this, &QVTownViewController::addMoneyButtonClicked, ControlEventTouchUpInside);
    if (Ref<Button> level = panel->xpProgressBackgroundFrame())
        level->addTarget_action_forControlEvents(
            *this, &QVTownViewController::levelInfoClicked, ControlEventTouchUpInside);
    if (Ref<LButton> pets = panel->checkinButton())
        pets->addTarget_action_forControlEvents(*this, &QVTownViewController::myPetsClicked, ControlEventTouchUpInside);
}

void QVTownViewController::configureToolBar()
{
    const bool iPad = onIPad();
    if (m_menuCloudImageView) {
        m_menuCloudImageView->setImage(UIImage::assetImageNamed_useHdOnIPad("HUD_Clouds_Menu", true));
        m_menuCloudImageView->setBackgroundColor(clearColor());
    }
    if (m_cloudWrapperView)
        m_cloudWrapperView->setBackgroundColor(clearColor());
    if (auto* menu = dynamic_cast<QVButtonFrame*>(m_menuButtonFrame.get())) {
        // A button frame: its own button covers it, shows the pressed look and clicks.
        menu->setupForInset_configFrame(Point { 0, 0 }, false);
        menu->setFrameBackgroundColor(std::nullopt);
        menu->useImageAsHighlight = true;
        menu->scaleImage = false;
        // The controller holds the frame, and the frame holds this block. A strong reference in
        // the block would keep both alive for good, so it takes a weak one and does nothing once
        // the screen is gone.
        Weak<QVTownViewController> weakSelf(this);
        menu->addBlock([weakSelf](Control&, Event*) {
            if (Ref<QVTownViewController> self = weakSelf.lock())
                self->toggleOpenCloseState();
        });
        m_menuButton = Ref<Button>(menu->button());
    }
    if (m_cloudToolBar) {
        m_cloudToolBar->oneTimeInit_toggleVis(1, false);
        if (m_cloudWrapperView)
            m_cloudToolBar->addItem_offsetOverride(*m_cloudWrapperView, iPad ? Point { -520, 0 } : Point { -266, 0 });
    }
    if (m_buttonsToolBar) {
        m_buttonsToolBar->oneTimeInit_toggleVis(1, true);
        m_buttonsToolBar->setFixedGlobalOffset(iPad ? Point { -240, 0 } : Point { -100, 0 });
    }

    m_editButtonView
        = makeOptionView("main.toolbar.button.edit", "Icon_Edit", &QVTownViewController::switchToEditState);
    m_settingsButtonView
        = makeOptionView("main.toolbar.button.settings", "Icon_Settings", &QVTownViewController::settingsClicked);
    m_storeButtonView = makeOptionView("main.toolbar.button.store", "Icon_Shop", &QVTownViewController::buildClicked);
    m_giftingButtonView
        = makeOptionView("main.toolbar.button.friends", "Icon_Gift", &QVTownViewController::switchToGiftingState);

    // The edit option's width is used for all the options. In a bar 300 wide with an option 60
    // wide, each starts at x = 240 and ends exactly at the right edge. Without the edit option
    // there is no width to reckon with, and the bar stays empty.
    if (m_buttonsToolBar && m_editButtonView) {
        // Closed, every option stands at the right edge of its bar; opening spreads them left.
        const float x = m_buttonsToolBar->bounds().size.width - m_editButtonView->frame().size.width;
        for (QVToolBarMenuOptionView* option : { m_settingsButtonView.get(), m_editButtonView.get(),
                 m_giftingButtonView.get(), m_storeButtonView.get() }) {
            if (!option)
                continue;
            Rect frame = option->frame();
            frame.origin = { x, 0 };
            option->setFrame(frame);
        }
        for (QVToolBarMenuOptionView* option :
            { m_storeButtonView.get(), m_giftingButtonView.get(), m_editButtonView.get(), m_settingsButtonView.get() })
            if (option)
                m_buttonsToolBar->addItem(*option);
    }
    if (m_toolBarContainer) {
        m_toolBarContainer->oneTimeInit();
        m_toolBarContainer->setContainerDelegate(this);
        // A bar is registered only if it sits directly in this container; one that the layout puts
        // elsewhere is not driven by it.
        for (QVToolBar* bar : { m_cloudToolBar.get(), m_buttonsToolBar.get() })
            if (bar && bar->superview() == m_toolBarContainer.get())
                m_toolBarContainer->registerToolBar_delay(*bar, 0);
        // Called by hand once, because no toggle has happened yet and the menu button would
        // otherwise have no image for its first state.
        toolBarWillToggle(*m_toolBarContainer);
    }
}

// Any state other than 0 gives the first icon and 0 gives the second. The container calls this as
// its delegate, and `configureToolBar` calls it once at the start.
void QVTownViewController::toolBarWillToggle(QVToolBarContainer& container)
{
    if (m_menuButtonFrame)
        m_menuButtonFrame->setImage(
            UIImage::assetImageNamed_useHdOnIPad(container.toolBarState() != 0 ? "Icon_Menu_1" : "Icon_Menu_2", true));
}

void QVTownViewController::toggleOpenCloseState()
{
    if (m_toolBarContainer)
        m_toolBarContainer->toggleOpenCloseState();
}

void QVTownViewController::closeToolBars()
{
    if (m_toolBarContainer)
        m_toolBarContainer->close();
}

// ---- appearance

void QVTownViewController::viewWillAppear(bool animated)
{
    QVViewController::viewWillAppear(animated);
    // Only the view of the world's controller was added to this screen, not the controller as a
    // child, so the four appearance calls have to be passed on to it by hand.
    m_isoViewController->viewWillAppear(animated);
    // The constructor could only use the application's frame; now the real bounds of this view are
    // known and replace it.
    m_isoViewController->view()->setFrame(view()->bounds());
    QVTownTutorialServices::shared()->registerForTutorialNotification(*this);
    for (const Ref<QVTownMenuViewController>& menus : m_townMenuVCs)
        menus->viewWillAppear(animated);
}

void QVTownViewController::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    m_isoViewController->viewDidAppear(animated);
    QVTownTutorialServices::shared()->updateTutorialState(*this);
    // The flag keeps a second appearance without a disappearance between from registering twice,
    // which would run the handlers twice for one event.
    if (!m_observingAppearance) {
        NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &QVTownViewController::petAllDreamsCompleted, QVGameEvent::kPetAllDreamsCompleted, nullptr);
        // The pet stable is given as the sender, so other models marked dirty do not refresh the
        // badge.
        NotificationCenter::defaultCenter().addObserver_selector_name_object(*this,
            &QVTownViewController::petStableChanged, QVGameEvent::kGameModelMarkedDirty,
            QVPetStableModel::localPetStable().get());
        m_observingAppearance = true;
    }
    // Entered at each appearance, not only the first, so a town that comes back on screen goes
    // through the start-up state again.
    switchToIsoState(makeRef<QVIsoStateStartup>());
    // The unlocking goes first, so that the badge is reckoned from the pets as they stand
    // afterwards.
    unlockAllPetDreams();
    updatePetBookBadge();
    for (const Ref<QVTownMenuViewController>& menus : m_townMenuVCs)
        menus->viewDidAppear(animated);
}

void QVTownViewController::viewWillDisappear(bool animated)
{
    QVViewController::viewWillDisappear(animated);
    m_isoViewController->viewWillDisappear(animated);
    if (m_observingAppearance) {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        center.removeObserver_name_object(*this, QVGameEvent::kPetAllDreamsCompleted, nullptr);
        // No sender is named here, although one was given at registration. The removal therefore
        // also works when the local pet stable has been replaced by another object in the
        // meantime.
        center.removeObserver_name_object(*this, QVGameEvent::kGameModelMarkedDirty, nullptr);
        m_observingAppearance = false;
    }
    QVTownTutorialServices::shared()->removeTutorialListeners(*this);
    for (const Ref<QVTownMenuViewController>& menus : m_townMenuVCs)
        menus->viewWillDisappear(animated);
}

void QVTownViewController::viewDidDisappear(bool animated)
{
    QVViewController::viewDidDisappear(animated);
    m_isoViewController->viewDidDisappear(animated);
    for (const Ref<QVTownMenuViewController>& menus : m_townMenuVCs)
        menus->viewDidDisappear(animated);
}

// Runs on unloading and from the destructor; a second run finds the list empty. After it there are
// no menu layers until `viewDidLoad` makes new ones, and the methods that take a layer assert on
// that.
void QVTownViewController::cleanupViewOnUnload()
{
    for (const Ref<QVTownMenuViewController>& menus : m_townMenuVCs)
        if (View* menuView = menus->viewIfLoaded())
            menuView->removeFromSuperview();
    m_townMenuVCs.clear();
    m_editButtonView = nullptr;
    m_storeButtonView = nullptr;
    m_settingsButtonView = nullptr;
    m_giftingButtonView = nullptr;
}

// ---- state machine

void QVTownViewController::setHUDHiddenUnderScreen(bool hidden)
{
    // Stored before the badge is updated, because `updatePetBookBadge` reads it to decide whether
    // the badge may bounce. This part runs on phones too, where the rest is skipped.
    m_screenCoversTown = hidden;
    updatePetBookBadge();
    // The phone's screens cover the HUD by themselves.
    if (!onIPad())
        return;
    setVisibilityOnViewMask_hide(kVisBitToolBars | kVisBitGoals, hidden);
    // The player panel belongs to no bit of the mask, as `getViewsForVisBit` shows, so it has to
    // be hidden and shown on its own.
    if (m_playerView)
        m_playerView->setHidden(hidden);
}

// Null when there is no world controller or no state has been set. States of the world are
// expected to be town states, and one of another class trips the assertion.
QVIsoState* QVTownViewController::currentState()
{
    LGUIState* state = m_isoViewController ? m_isoViewController->currentState() : nullptr;
    auto* isoState = dynamic_cast<QVIsoState*>(state);
    QV_ASSERT(!state || isoState, "Unexepected state class type!");
    return isoState;
}

// Leaves the current state for the new one. What the old state hid is shown before what the new
// one hides is hidden: with an old mask of 3 and a new one of 2, bits 1 and 2 are shown and then
// bit 2 is hidden again. In the opposite order, a view that both states hide would end up visible.
// A null state brings back the HUD and leaves the simulation as it was, paused or running.
void QVTownViewController::switchToIsoState(const Ref<QVIsoState>& newState)
{
    closeToolBars();
    if (QVIsoState* current = currentState()) {
        trace(stringWithFormat("mask %u show", current->townHUDViewMaskToHideForState()));
        setVisibilityOnViewMask_hide(current->townHUDViewMaskToHideForState(), false);
        if (current->coversTheTown())
            setHUDHiddenUnderScreen(false);
    }
    if (newState) {
        trace(stringWithFormat("mask %u hide", newState->townHUDViewMaskToHideForState()));
        setVisibilityOnViewMask_hide(newState->townHUDViewMaskToHideForState(), true);
        if (newState->coversTheTown())
            setHUDHiddenUnderScreen(true);
        // Decided afresh for each state, so no state has to undo the pause of the one before it.
        if (newState->shouldPauseTownSimulation()) {
            trace("pause");
            m_isoViewController->pauseSimulation();
        } else {
            trace("resume");
            m_isoViewController->resumeSimulation();
        }
    }
    // The old state leaves and the new one enters in this order inside the hand-over; a
    // switch made from those hooks is written (and runs) nested in this one.
    if (QVIsoState* current = currentState())
        trace("exit " + stateName(*current));
    if (newState)
        trace("enter " + stateName(*newState));
    // This comes last because the hooks it runs may call `switchToIsoState` again. Nothing after
    // it touches the HUD or the simulation, so the result of the nested switch stands; work added
    // below would run after that switch and could spoil it.
    m_isoViewController->setCurrentState(newState);
}

void QVTownViewController::setDefaultState()
{
    switchToIsoState(makeRef<QVIsoStateDefault>());
}

void QVTownViewController::switchToDefaultState()
{
    // Modal menus are turned on again before the default state is entered. `setDefaultState` alone
    // leaves that setting as it finds it.
    setModalMenusEnabled(true);
    setDefaultState();
}

// The point is ignored; the overload only fits callers that pass one.
void QVTownViewController::switchToDefaultState(CGPoint)
{
    switchToDefaultState();
}

void QVTownViewController::clearMenusAndSetDefaultState(bool animated)
{
    // The menus are popped while the old state is still current, so the default state starts
    // without menus of the state before.
    popAllMenuViewControllersAnimated(animated);
    setDefaultState();
}

void QVTownViewController::leaveFocusStateForDefaultState()
{
    QVIsoState* current = currentState();
    // Compares the exact class. A `dynamic_cast` would also accept classes derived from it,
    // whereas here a state of a derived class stays where it is.
    if (!current || typeid(*current) != typeid(QVIsoStateBuildingFocus))
        return;
    clearMenusAndSetDefaultState(false);
}

void QVTownViewController::switchToSettingsState()
{
    switchToIsoState(QVIsoStateSimpleDisplayVC::forHostedScreen("QVGameSettingsVC"));
}

void QVTownViewController::switchToSimpleVCState(const Ref<LViewController>& screen)
{
    switchToIsoState(makeRef<QVIsoStateSimpleDisplayVC>(screen));
}

void QVTownViewController::switchToStoreState_selectedItemIdentifier(
    const Ref<QVStoreCategoryDef>& category, const std::string& itemIdentifier)
{
    switchToIsoState(makeRef<QVIsoStateStore>(category, itemIdentifier));
}

void QVTownViewController::switchToAddMoneyState()
{
    LDefinitionProxy<QVStoreCategoryDef> packs = QVStoreCategoryDef::currencyPacks();
    // If the category of the currency packs cannot be resolved, the store still opens, only
    // without a category chosen.
    switchToStoreState(packs.proxy()->definition() ? packs.get() : Ref<QVStoreCategoryDef>());
}

void QVTownViewController::switchToBusinessFocusState(QVBusinessModel& business)
{
    // The owner picker opens only for a finished business without an owner. One still under
    // construction gets the focus state even when nobody owns it, since there is nothing to assign
    // yet.
    if (business.isUnderConstruction() || business.hasOwner())
        switchToIsoState(makeRef<QVIsoStateBusinessFocus>(business));
    else
        switchToIsoState(makeRef<QVIsoStateAssignBusinessOwner>(business));
}

void QVTownViewController::switchToHousingFocusState(QVHousingModel& house)
{
    switchToIsoState(makeRef<QVIsoStateHousingFocus>(house));
}

bool QVTownViewController::switchToBuildingFocusState(QVBuildingModel& building)
{
    // The kind of model decides the state. A building that is neither a house nor a business
    // leaves the town in the state it is in.
    if (auto* house = dynamic_cast<QVHousingModel*>(&building))
        switchToHousingFocusState(*house);
    else if (auto* business = dynamic_cast<QVBusinessModel*>(&building))
        switchToBusinessFocusState(*business);
    return false;
}

bool QVTownViewController::switchToPetFocusState(QVPetModel& pet)
{
    // Switching states can drop the last other reference to the pet, so one is held until the
    // method returns.
    Ref<QVPetModel> protect(pet);
    QVPetIsoObject* petObject = m_isoViewController ? m_isoViewController->getPetIsoObjectForModel(pet) : nullptr;
    switch (pet.petState()) {
    case 6:
    case 7:
    case 8:
        // A pet that is not standing in the town has nothing to focus on.
        if (!petObject)
            return false;
        QVIsoStateDefault::playPetSound(pet);
        switchToIsoState(makeRef<QVIsoStatePetDelight>(*petObject));
        return true;
    // Settled on the spot: the reward is granted and no new state is entered from here. Unlike the
    // cases around it, this one goes on when the pet has no object in the town, and passes null
    // for it.
    case 9: {
        QVIsoStateDefault::playPetSound(pet);
        QVIsoStateDefault::grantDelightReward(pet, petObject, false);
        return true;
    }
    case 13:
        if (!petObject)
            return false;
        QVIsoStateDefault::playPetSound(pet);
        switchToIsoState(makeRef<QVIsoStatePetControl>(*petObject));
        return true;
    // In the other states the pet has nothing to answer a tap with, so no sound is played and the
    // caller learns that nothing happened.
    default:
        return false;
    }
}

// The pet may be null, as it is from both HUD buttons that open the book; the book then opens
// without a pet chosen beforehand.
void QVTownViewController::switchToPetDreamsFocusState(QVPetModel* pet)
{
    switchToIsoState(makeRef<QVIsoStatePetBook>(pet));
}

void QVTownViewController::switchToEditState()
{
    switchToIsoState(makeRef<QVIsoStateEditBuilding>());
}

void QVTownViewController::switchToGiftingState()
{
    switchToIsoState(makeRef<QVIsoStateGifting>());
}

// ---- menu layers

void QVTownViewController::runSpecialAlertView_onLayer(const Ref<LViewController>& screen, uint32_t layer)
{
    // Layers exist only between `viewDidLoad` and the cleanup, so a call outside that time trips
    // the assertion whatever the number. A null screen is ignored.
    QV_ASSERT(layer < m_townMenuVCs.size(), "Chosen alert layer is out of bounds!");
    if (screen)
        m_townMenuVCs[layer]->pushMenuViewController(*screen);
}

void QVTownViewController::popAllSpecialAlertViews(uint32_t layer)
{
    QV_ASSERT(layer < m_townMenuVCs.size(), "Chosen alert layer is out of bounds!");
    m_townMenuVCs[layer]->popAllMenuViewControllers();
}

void QVTownViewController::setIsoModalMenuState(bool modal)
{
    QV_ASSERT(!m_townMenuVCs.empty(), "Chosen alert layer is out of bounds!");
    // Only the lower layer is governed by this setting; layer 1 keeps the modal menus it was given
    // in `viewDidLoad`.
    m_townMenuVCs[0]->setModalMenusEnabled(modal);
}

bool QVTownViewController::getIsoModalMenuState()
{
    QV_ASSERT(!m_townMenuVCs.empty(), "Chosen alert layer is out of bounds!");
    return m_townMenuVCs[0]->modalMenusEnabled();
}

// Runs the appearance calls of the world alone. The rest of `viewDidAppear`, such as entering the
// start-up state and registering observers, does not happen here.
void QVTownViewController::kickstartEngineIsoScene()
{
    m_isoViewController->viewWillAppear(true);
    m_isoViewController->viewDidAppear(true);
}

// ---- HUD

void QVTownViewController::setVisibilityOnViewMask_hide(uint32_t mask, bool hide)
{
    // Walks the bits from the lowest up: a mask of 5 visits 1, skips 2, visits 4 and ends at 8.
    // The test against 0 matters when the top bit is set: the shift then runs out to 0, which is
    // still not above the mask, and the loop would never end.
    for (uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
        if (!(mask & bit))
            continue;
        for (View* hudView : getViewsForVisBit(bit))
            if (hudView)
                hudView->setHidden(hide);
    }
}

// A bit with no views gives an empty list, so a state may name bits this screen does not know. The
// pointers can be null when the layout lacks an outlet, which is why the caller checks each one.
std::vector<View*> QVTownViewController::getViewsForVisBit(uint32_t bit) const
{
    if (bit == kVisBitGoals)
        return { m_goalsFrame.get(), m_goalsImageView.get() };
    if (bit == kVisBitToolBars)
        return { m_toolBarContainer.get() };
    return {};
}

void QVTownViewController::updatePetBookBadge()
{
    if (!m_goalBadge)
        return;
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    // Without a pet stable the count is 0, and the badge is hidden like one with nothing pending.
    int32_t pending = stable ? stable->totalPendingCompletedPetDreams() : 0;
    if (pending > 0) {
        m_goalBadge->setHidden(false);
        LFramePresets::refreshBadgeNumber(*m_goalBadge, pending);
        // The bounce calls the player's eye; under a screen that covers the town nobody
        // sees it, and its endless animation would have every frame of that screen drawn.
        if (m_screenCoversTown)
            UIView::stopBouncAnimation(*m_goalBadge);
        else
            UIView::startBounceAnimation(*m_goalBadge);
    } else {
        m_goalBadge->setHidden(true);
        // Hiding alone would leave the endless animation running on a view nobody sees.
        UIView::stopBouncAnimation(*m_goalBadge);
    }
}

void QVTownViewController::petStableChanged(Notification&)
{
    updatePetBookBadge();
}

void QVTownViewController::ranGiftGrant()
{
    if (auto* alert = dynamic_cast<QVGiftAlertView*>(m_giftAlertView.get()))
        alert->ranGiftGrant();
}

void QVTownViewController::buildClicked()
{
    QVTownTutorialServices::shared()->dismissTutorialDialog();
    QVAnalyticsManager::getInstance()->addButtonClick_fromPage("hud_build", "QVTownViewController");
    // The first category is asked for only when the default store definition resolves. If either
    // is missing, the store opens without a category instead of ignoring the tap.
    LDefinitionProxy<QVStoreCategoryDef> first = QVStoreDefaultDef::getDefault().proxy()->definition()
        ? QVStoreDefaultDef::firstCategory()
        : LDefinitionProxy<QVStoreCategoryDef>();
    switchToStoreState(first && first.proxy()->definition() ? first.get() : Ref<QVStoreCategoryDef>());
}

void QVTownViewController::petDreamsButtonClicked()
{
    QVTownTutorialServices::shared()->dismissTutorialOverlay();
    QVAnalyticsManager::getInstance()->addButtonClick_fromPage("petbook", "QVTownViewController");
    switchToPetDreamsFocusState(nullptr);
}

void QVTownViewController::myPetsClicked()
{
    switchToPetDreamsFocusState(nullptr);
}

void QVTownViewController::settingsClicked()
{
    switchToSettingsState();
}

void QVTownViewController::addMoneyButtonClicked()
{
    QVAnalyticsManager::getInstance()->addButtonClick_fromPage("add_money", "QVTownViewController");
    QVIsoStateDefault::playUISound(2);
    // The tutorial is asked only after the click was counted and its sound played, so a tap it
    // holds back still does both and merely does not open the store.
    if (QVTownTutorialServices::shared()->tutorialShouldMoneyHUDRespondToClicks())
        switchToAddMoneyState();
}

void QVTownViewController::levelInfoClicked()
{
    QVAnalyticsManager::getInstance()->addButtonClick_fromPage("happiness_level", "QVTownViewController");
    QVIsoStateDefault::playUISound(2);
    // The same order as for the money button: the click is counted and heard even when the
    // tutorial keeps the level screen closed.
    if (QVTownTutorialServices::shared()->tutorialShouldLevelHUDRespondToClicks())
        switchToIsoState(makeRef<QVIsoStateLevelInfo>());
}

void QVTownViewController::applyGiftsClicked()
{
    switchToIsoState(makeRef<QVIsoStateApplyGifts>());
}

// ---- events

void QVTownViewController::grantReward(Notification& note)
{
    // The cast gives null when the notification carries no object or one of another class; such a
    // notification, or one without a reward, is dropped.
    auto* data = dynamic_cast<QVGrantRewardNotificationData*>(note.object().get());
    if (!data || !data->hasReward())
        return;
    // Keeps the data alive while its loot is made and dropped, whatever happens to the
    // notification in the meantime.
    Ref<QVGrantRewardNotificationData> protect(*data);
    Value loot = data->isoLootObjects();
    // A reward that knows its place falls around that grid point; one without a place falls around
    // the middle of the window.
    if (data->hasLocation())
        dropLoot_aroundGridPoint_stagger(loot, data->gridLocation(), data->stagger());
    else
        dropLootWindowCenter_stagger(loot, data->stagger());
}

void QVTownViewController::dropLoot_aroundWorldPoint_stagger(
    const std::vector<Ref<LLootLayerProtocol>>& items, CGPoint worldPoint, bool stagger)
{
    LLootLayer* layer = m_isoViewController ? m_isoViewController->lootLayer() : nullptr;
    // Happens without a world controller or when it has no loot layer. The items are then taken at
    // once, so the reward counts although nothing is seen to fall.
    if (!layer) {
        // No town to drop into: nothing may be lost.
        for (const Ref<LLootLayerProtocol>& item : items)
            item->lootItemTaken();
        return;
    }
    layer->dropLoot_aroundPoint_stagger(items, worldPoint, stagger);
}

void QVTownViewController::dropLoot_aroundWorldPoint_stagger(const Value& lootObjects, CGPoint worldPoint, bool stagger)
{
    dropLoot_aroundWorldPoint_stagger(QVIsoRewardObject::lootObjectsFromPieces(lootObjects), worldPoint, stagger);
}

void QVTownViewController::dropLoot_aroundGridPoint_stagger(const Value& lootObjects, CGPoint gridPoint, bool stagger)
{
    LGWorld* world = m_isoViewController ? m_isoViewController->world() : nullptr;
    // Without a world there is nothing to convert by, and the grid point is passed on as it
    // stands.
    CGPoint worldPoint = world ? world->worldPointFromGridPoint(gridPoint) : gridPoint;
    trace(stringWithFormat("loot %zu around (%g, %g)%@", lootObjects.arrayItems().size(), gridPoint.x, gridPoint.y,
        stagger ? " staggered" : ""));
    dropLoot_aroundWorldPoint_stagger(lootObjects, worldPoint, stagger);
}

void QVTownViewController::dropLoot_aroundWindowPoint_stagger(
    const Value& lootObjects, CGPoint windowPoint, bool stagger)
{
    CGPoint worldPoint = m_isoViewController ? m_isoViewController->worldPointForWindowPoint(windowPoint) : windowPoint;
    dropLoot_aroundWorldPoint_stagger(lootObjects, worldPoint, stagger);
}

void QVTownViewController::dropLootWindowCenter_stagger(const Value& lootObjects, bool stagger)
{
    // The centre is first reckoned in the view's own coordinates: bounds of 480 by 320 at the
    // origin give (240, 160). Converting to a null view then gives window coordinates, which the
    // next method expects. Without a view the centre of the application's frame is used
    // unconverted.
    Rect frame = view() ? view()->bounds() : UIScreen::mainRotatedApplicationFrame();
    Point centre = Point { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    if (view())
        centre = view()->convertPoint_toView(centre, nullptr);
    trace(stringWithFormat(
        "loot %zu around the window centre%@", lootObjects.arrayItems().size(), stagger ? " staggered" : ""));
    dropLoot_aroundWindowPoint_stagger(lootObjects, CGPointMake(centre.x, centre.y), stagger);
}

void QVTownViewController::petAllDreamsCompleted(Notification& note)
{
    auto* pet = dynamic_cast<QVPetModel*>(note.object().get());
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!pet || !stable || !pet->petDef())
        return;
    // Compares the objects themselves, not their definitions. A pet of the same kind that is not
    // the one in the local player's stable, such as one from another town, opens no screen.
    if (stable->petForPetDef(*pet->petDef()).get() != pet)
        return;
    Ref<QVPetModel> protect(*pet);
    // Layer 1 puts this screen above the menus of layer 0. The pet is handed over by the
    // identifier of its definition, not as an object, and no receiver is given for the close call.
    runSpecialAlertView_onLayer(hostedScreen("QVDreamCompleteViewController", { "closeClicked" }, {},
                                    Value::dictionary({ { "pet", pet->petDef()->definitionIdentifier() } })),
        1);
}

void QVTownViewController::handleUserTapToMoveInPet(QVPetModel& pet)
{
    // A pet moving in would add to the grid while the player is rearranging it, so the tap is
    // ignored in the edit state.
    if (dynamic_cast<QVIsoStateEdit*>(currentState()))
        return;
    m_isoViewController->addArrivingPetToGrid(pet);
}

void QVTownViewController::unlockAllPetDreams()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!stable)
        return;
    for (const Ref<QVPetModel>& pet : stable->movedInPets())
        pet->unlockDreamReward();
}

bool QVTownViewController::openURL(const std::string& url)
{
    // Only the path counts: "<scheme>://<host>/<command>/<argument>/<argument>".
    std::string path = url;
    if (size_t scheme = path.find("://"); scheme != std::string::npos) {
        // The search starts behind the "://", so the first slash found is the one after the host.
        // A link that ends with its host has no path and so no command. Text without "://" is
        // taken as a path from its first letter.
        size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    // A query or fragment is cut off first, or it would become part of the last argument:
    // "/mypets?x=1" is read as "/mypets".
    if (size_t query = path.find_first_of("?#"); query != std::string::npos)
        path.resize(query);
    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Empty pieces are dropped, so leading, doubled and closing slashes do not shift the
        // arguments: "/store//first/" gives just "store" and "first".
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // A missing part reads as empty text, so the commands below need not check how many parts
    // there are.
    auto part = [&](size_t index) { return index < parts.size() ? parts[index] : std::string(); };
    const std::string command = part(0);
    const std::string first = part(1);
    const std::string second = part(2);

    if (command == "store" && !first.empty()) {
        // An identifier that names no category does not open the store; it falls through the other
        // commands and ends in false.
        if (Ref<QVStoreCategoryDef> category = LGameDefinition::definitionOf<QVStoreCategoryDef>(first)) {
            switchToStoreState_selectedItemIdentifier(category, second);
            return true;
        }
    }
    if (command == "settings") {
        switchToSettingsState();
        return true;
    }
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (command == "mypets") {
        // An identifier that matches no pet in the stable still opens the book, only without a pet
        // chosen.
        Ref<QVPetModel> pet = stable && !first.empty() ? stable->petForPetDefIdentifier(first) : nullptr;
        switchToPetDreamsFocusState(pet.get());
        return true;
    }
    if (command == "currency") {
        switchToAddMoneyState();
        return true;
    }
    if ((command == "business" || command == "house" || command == "building") && !first.empty()) {
        Ref<QVTownModel> town = QVTownModel::localTown();
        Ref<QVBuildingModel> building;
        if (town) {
            // The definition's identifier is tried first and the first building of that kind wins,
            // so with three houses of one kind the earliest in the list is taken. Only when none
            // matches is the text read as a building's numeric id, which can point at any one of
            // them.
            for (const Ref<QVBuildingModel>& candidate : town->buildings())
                if (Ref<QVBuildingDef> def = candidate->buildingDef(); def && def->definitionIdentifier() == first) {
                    building = candidate;
                    break;
                }
            if (!building)
                if (std::optional<int64_t> id = idFromText(first))
                    building = town->buildingForId(*id);
        }
        if (building)
            switchToBuildingFocusState(*building);
        return false;
    }
    if (command == "pet" && !first.empty()) {
        Ref<QVPetModel> pet = stable ? stable->petForPetDefIdentifier(first) : nullptr;
        // As with buildings, the identifier of the definition goes before the numeric id, and the
        // id is tried only when no pet matched.
        if (!pet && stable)
            if (std::optional<int64_t> id = idFromText(first))
                pet = stable->petForPetId(*id);
        if (pet)
            switchToPetFocusState(*pet);
        return false;
    }
    return false;
}

void QVTownViewController::applicationDidEnterBackground(Notification*)
{
    // The loot still lying in the town is collected before the world stops, because the
    // application may be ended in the background without another chance to do it.
    if (LLootLayer* layer = m_isoViewController ? m_isoViewController->lootLayer() : nullptr)
        layer->harvestAllLootItems();
    stopSimulation();
}

void QVTownViewController::stopSimulation()
{
    // The world can be missing even when its controller exists, so both are checked; without a
    // world the call does nothing.
    if (m_isoViewController && m_isoViewController->world())
        m_isoViewController->world()->stopSimulation();
}

void QVTownViewController::startSimulation()
{
    if (m_isoViewController && m_isoViewController->world())
        m_isoViewController->world()->startSimulation();
}

// Packs the screen's name, the calls it may make, their receiver and its arguments into one
// request. The service decides which screen answers it, so callers here depend on the name alone
// and not on a class.
Ref<LViewController> QVTownViewController::hostedScreen(const std::string& name, std::vector<std::string> calls,
    std::function<void(const std::string&)> report, Value arguments)
{
    return QVHostedScreenServices::shared()->screenFor(
        { name, std::move(calls), std::move(report), std::move(arguments) });
}
