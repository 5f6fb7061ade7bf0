#include "TownScreenTestSupport.h"
#include "support/DeviceScreens.h"
#include "support/SampleStrings.h"

#include "base/core/UIScreenHelpers.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "screens/town/QVEditModeViewController.h"
#include "screens/town/QVGiftAlertView.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "screens/town/states/QVIsoStateStartup.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LWindow.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVButtonFrame.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace {

using Town_Screen = TownScreenTest;

// The trace without the screen's own announcements of the states it hands over.
std::vector<std::string> withoutAnnouncements(const std::vector<std::string>& trace)
{
    std::vector<std::string> kept;
    for (const std::string& line : trace)
        if (!line.starts_with("exit ") && !line.starts_with("enter "))
            kept.push_back(line);
    return kept;
}

// What the current state's screen was made with (none without a hosted screen).
platform::Value hostedArguments(QVTownViewController& town)
{
    auto* state = dynamic_cast<QVIsoStateHostingScreen*>(town.currentState());
    auto* screen = state ? dynamic_cast<QVPlaceholderScreenViewController*>(state->hostedScreen()) : nullptr;
    return screen ? screen->arguments() : platform::Value();
}

// A new town screen on the given device in place of `town`.
void showTownOn(Ref<QVTownViewController>& town, bool tablet)
{
    town->dispose();
    platform::DeviceProfile::pin(tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
    town = makeRef<QVTownViewController>();
}

} // namespace

TEST_F(Town_Screen, ASwitchShowsAndHidesTheHUDAndPausesBeforeTheOldStateLeavesAndTheNewOneEnters)
{
    auto focus = makeRef<TracedTownState>("focus", trace, 17, false);
    town->switchToIsoState(focus);
    EXPECT_TRUE(town->toolBarContainer()->isHidden());
    EXPECT_TRUE(town->goalsFrame()->isHidden());
    EXPECT_TRUE(town->goalsImageView()->isHidden());

    trace.clear();
    auto overlay = makeRef<TracedTownState>("overlay", trace, 0, true);
    town->switchToIsoState(overlay);
    EXPECT_EQ(withoutAnnouncements(trace),
        (std::vector<std::string> { "mask 17 show", "mask 0 hide", "pause", "focus exit", "overlay enter" }));
    EXPECT_FALSE(town->toolBarContainer()->isHidden());
    EXPECT_FALSE(town->goalsFrame()->isHidden());
    EXPECT_TRUE(town->isoViewController()->isSimulationPaused());

    trace.clear();
    town->switchToIsoState(makeRef<TracedTownState>("plain", trace, 0, false));
    EXPECT_EQ(withoutAnnouncements(trace),
        (std::vector<std::string> { "mask 0 show", "mask 0 hide", "resume", "overlay exit", "plain enter" }));
    EXPECT_FALSE(town->isoViewController()->isSimulationPaused());
}

TEST_F(Town_Screen, TheHUDIsTheWidgetsPanelAndToolBarsFromTheirLayouts)
{
    QVPlayerView* panel = town->playerView();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->superview(), town->view());
    EXPECT_NE(panel->moneyView(), nullptr);
    EXPECT_NE(panel->xpProgressFrame(), nullptr);
    EXPECT_NE(panel->playerLevelFrame(), nullptr);

    QVToolBarContainer* container = town->toolBarContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->containerDelegate(), town.get());
    std::vector<QVToolBar*> bars;
    for (const Ref<QVToolBar>& bar : container->toolBars())
        bars.push_back(bar.get());
    EXPECT_EQ(bars, (std::vector<QVToolBar*> { town->cloudToolBar(), town->buttonsToolBar() }));

    // The options stand in the buttons bar store first, each with its own button.
    std::vector<platform::View*> options;
    for (const Ref<QVToolBarEntry>& entry : town->buttonsToolBar()->items())
        options.push_back(entry->view.get());
    EXPECT_EQ(options,
        (std::vector<platform::View*> {
            town->storeButtonView(), town->giftingButtonView(), town->editButtonView(), town->settingsButtonView() }));
    for (QVToolBarMenuOptionView* option :
        { town->storeButtonView(), town->giftingButtonView(), town->editButtonView(), town->settingsButtonView() })
        EXPECT_NE(town->optionButton(option), nullptr);
    ASSERT_EQ(town->cloudToolBar()->items().size(), 1u);
    EXPECT_EQ(town->cloudToolBar()->items()[0]->view.get(), town->cloudWrapperView());
}

TEST_F(Town_Screen, TheMenuButtonOpensTheToolBarsAndAnySwitchClosesThem)
{
    platform::ManualClock clock { 100 };
    platform::Clock::ScopedOverride useClock { clock };
    auto settle = [&] { platform::RunLoop::main().runUntilDate(clock.now() + 3); };

    town->menuButtonOutlet()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(town->toolBarState(), 0);
    EXPECT_FALSE(town->storeButtonView()->isHidden());

    town->switchToIsoState(makeRef<TracedTownState>("plain", trace, 0, false));
    settle();
    EXPECT_EQ(town->toolBarState(), 1);
    EXPECT_TRUE(town->storeButtonView()->isHidden());

    // Hidden by a state's mask while open, the bars close too.
    town->menuButtonOutlet()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    settle();
    ASSERT_EQ(town->toolBarState(), 0);
    town->setVisibilityOnViewMask_hide(QVTownViewController::kVisBitToolBars, true);
    settle();
    EXPECT_TRUE(town->toolBarContainer()->isHidden());
    EXPECT_EQ(town->toolBarState(), 1);
}

// The menu button is a button frame whose own button covers it (its pressed look and its
// click); the pet book's button darkens its frame when pressed. With no fulfilled dream the
// pet book's badge is hidden and still.
TEST_F(Town_Screen, TheHUDButtonsShowTheirPressedLookOnTheirFrames)
{
    auto* menu = dynamic_cast<QVButtonFrame*>(town->menuButtonFrame());
    ASSERT_TRUE(menu && menu->button());
    EXPECT_EQ(menu->button()->frame(), menu->bounds());
    EXPECT_EQ(menu->button()->parentFrame(), menu);
    EXPECT_EQ(town->menuButtonOutlet().get(), menu->button());
    ASSERT_TRUE(town->goalCheckButton());
    EXPECT_EQ(town->goalCheckButton()->parentFrame(), town->goalsFrame());
    town->updatePetBookBadge();
    EXPECT_TRUE(town->goalBadge()->isHidden());
    EXPECT_FALSE(town->goalBadge()->layer().animationForKey(UIView::kBounceAnimationKey));
}

TEST_F(Town_Screen, TwoFocusStatesInARowKeepTheHUDHidden)
{
    town->switchToIsoState(makeRef<TracedTownState>("first", trace, 17, false));
    town->switchToIsoState(makeRef<TracedTownState>("second", trace, 17, false));
    EXPECT_TRUE(town->toolBarContainer()->isHidden());
    EXPECT_TRUE(town->goalsFrame()->isHidden());
}

TEST_F(Town_Screen, ASwitchFromAnEntryRunsAtOnceNestedInTheOuterSwitch)
{
    auto first = makeRef<TracedTownState>("first", trace, 0, false);
    auto second = makeRef<TracedTownState>("second", trace, 0, false);
    Weak<QVTownViewController> weakTown(town.get());
    first->onEnter = [weakTown, second] { weakTown.lock()->switchToIsoState(second); };
    town->switchToIsoState(first);
    EXPECT_EQ(town->currentState(), second.get());
    std::vector<std::string> hooks;
    for (const std::string& line : withoutAnnouncements(trace))
        if (line.ends_with("enter") || line.ends_with("exit"))
            hooks.push_back(line);
    EXPECT_EQ(hooks, (std::vector<std::string> { "first enter", "first exit", "second enter" }));
}

TEST_F(Town_Screen, AnUnknownMenuLayerIsAProgrammingError)
{
    auto screen = makeRef<QVPlaceholderScreenViewController>(
        QVHostedScreenServices::Request { "Popup", { "closeClicked" }, {} });
    town->runSpecialAlertView_onLayer(screen, 1);
    EXPECT_EQ(town->townMenuVCs()[1]->menuStackVcArray().size(), 1u);
    EXPECT_ANY_THROW(town->runSpecialAlertView_onLayer(screen, 2));
    EXPECT_ANY_THROW(town->popAllSpecialAlertViews(2));
}

// The town screen is one of the game's screens: its clean-up takes the menu layers off the
// screen when the view unloads, and when the screen goes while its view is loaded.
TEST_F(Town_Screen, TheCleanUpTakesTheMenuLayersOffAtUnloadAndWhenTheScreenGoes)
{
    EXPECT_NE(dynamic_cast<QVViewController*>(town.get()), nullptr);
    std::vector<Ref<platform::View>> layers;
    for (const Ref<QVTownMenuViewController>& menus : town->townMenuVCs())
        layers.push_back(Ref<platform::View>(menus->view()));
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_EQ(layers[0]->superview(), town->view());

    Weak<QVTownViewController> gone { town.get() };
    town->dispose();
    town = nullptr;
    ASSERT_FALSE(gone.lock()) << "nothing else keeps the screen";
    for (const Ref<platform::View>& layer : layers)
        EXPECT_EQ(layer->superview(), nullptr);

    town = makeRef<QVTownViewController>();
    ASSERT_NE(town->view(), nullptr);
    Ref<platform::View> layer(town->townMenuVCs().at(1)->view());
    town->viewDidUnload();
    EXPECT_EQ(layer->superview(), nullptr);
    EXPECT_TRUE(town->townMenuVCs().empty());
}

TEST_F(Town_Screen, StartUpWithNothingToOfferReachesTheDefaultStateAtOnce)
{
    // The survey has run before; no ads, no absence, no gifts and no message.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);
    town->switchToIsoState(makeRef<QVIsoStateStartup>());
    EXPECT_NE(dynamic_cast<QVIsoStateDefault*>(town->currentState()), nullptr);
}

TEST_F(Town_Screen, LinksOpenWhatTheyNameAndAnswerAsTheGameAlwaysHas)
{
    ModelWorld::loadDefinitions(R"([{"def_type": "StoreCategoryDef", "def_identifier": "housing"}])");
    struct Case {
        const char* url;
        bool answer;
        const std::type_info& state; // the state switched to (the resting one for none)
    };
    const Case cases[] = {
        { "quillvale://town/store/housing", true, typeid(QVIsoStateStore) },
        { "quillvale://town/store", false, typeid(TracedTownState) },
        { "quillvale://town/store/nothing", false, typeid(TracedTownState) },
        { "quillvale://town/settings", true, typeid(QVIsoStateSimpleDisplayVC) },
        { "quillvale://town/mypets/no_such_pet", true, typeid(QVIsoStatePetBook) },
        { "quillvale://town/house/12345", false, typeid(TracedTownState) },
        { "quillvale://town/pet/no_such_pet", false, typeid(TracedTownState) },
        { "quillvale://town/unknown", false, typeid(TracedTownState) },
    };
    for (const Case& c : cases) {
        town->switchToIsoState(makeRef<TracedTownState>("resting", trace, 0, false));
        EXPECT_EQ(town->openURL(c.url), c.answer) << c.url;
        QVIsoState* state = town->currentState();
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(typeid(*state) == c.state) << c.url;
        if (std::string(c.url).ends_with("housing"))
            EXPECT_EQ(hostedArguments(*town)["category"].stringValue(), "housing");
        if (std::string(c.url).ends_with("mypets/no_such_pet"))
            EXPECT_EQ(hostedArguments(*town)["pet"].stringValue(), "") << "the pet book opens with no pet selected";
    }
}

TEST(Town_Layouts, TheTownAndEditModeLayoutsMatchTheirOwners)
{
    QVTownViewController::registerLayoutClasses();
    for (const char* name : { "QVTown", "QVTown~iPad" })
        EXPECT_TRUE(testsupport::layoutMatchesOwner(name, *QVTownViewController::staticClass())) << name;
    for (const char* name : { "QVEditMode", "QVEditMode~iPad" })
        EXPECT_TRUE(testsupport::layoutMatchesOwner(name, *QVEditModeViewController::staticClass())) << name;
}

namespace {

platform::Value layoutRoot(const char* name)
{
    platform::Expected<std::string> text = platform::readTextFile(testsupport::layoutSourcePath(name));
    EXPECT_TRUE(text) << name;
    platform::Expected<platform::Value> json = platform::parseJSON(text ? *text : std::string("{}"));
    EXPECT_TRUE(json) << name;
    return json ? (*json)["root"] : platform::Value();
}

platform::Rect frameOf(const platform::Value& view, platform::Point origin = {})
{
    const platform::Value& f = view["frame"];
    return platform::Rect::make(
        origin.x + f[0].floatValue(), origin.y + f[1].floatValue(), f[2].floatValue(), f[3].floatValue());
}

const platform::Value* subviewWithOutlet(const platform::Value& parent, const std::string& outlet)
{
    for (const platform::Value& view : parent["subviews"].arrayItems())
        if (view["outlet"].stringValue() == outlet)
            return &view;
    return nullptr;
}

} // namespace

// Edit mode keeps the player's bars (level, money, check-in) on screen: its hint, its
// done button and its Hoplin stay clear of every one of them, on the phone and the tablet.
// The tablet's HUD art is drawn at twice the phone's size in points, so its player panel
// is the phone's doubled (its money bar takes its art's size and overran the level bar
// while the tablet used the phone's panel), and the town's mark gives the panel its size.
TEST(Town_Layouts, ThePlayerPanelKeepsItsSizeAndEditModeLeavesItsBarsUncovered)
{
    struct Device {
        const char* town;
        const char* player;
        const char* edit;
        float artScale;
    };
    const platform::Value phonePanel = layoutRoot("QVPlayerView");
    for (const Device& device : { Device { "QVTown", "QVPlayerView", "QVEditMode", 1 },
             Device { "QVTown~iPad", "QVPlayerView~iPad", "QVEditMode~iPad", 2 } }) {
        SCOPED_TRACE(device.town);
        const platform::Value town = layoutRoot(device.town);
        const platform::Value* playerView = subviewWithOutlet(town, "playerView");
        ASSERT_TRUE(playerView);
        const platform::Rect player = frameOf(*playerView);
        const platform::Value playerLayout = layoutRoot(device.player);
        EXPECT_EQ(player.size, frameOf(playerLayout).size) << "the mark is the panel's own size";
        EXPECT_LE(player.origin.x + player.size.width, frameOf(town).size.width) << "the panel fits the screen";

        // Every part of the panel at the art's scale of the phone's part, nested alike.
        std::vector<std::pair<const platform::Value*, const platform::Value*>> pending { { &phonePanel,
            &playerLayout } };
        while (!pending.empty()) {
            auto [phone, here] = pending.back();
            pending.pop_back();
            const platform::Rect a = frameOf(*phone), b = frameOf(*here);
            EXPECT_EQ(b,
                platform::Rect::make(a.origin.x * device.artScale, a.origin.y * device.artScale,
                    a.size.width * device.artScale, a.size.height * device.artScale))
                << (*here)["outlet"].stringValue();
            const auto& phoneSubviews = (*phone)["subviews"].arrayItems();
            const auto& subviews = (*here)["subviews"].arrayItems();
            ASSERT_EQ(phoneSubviews.size(), subviews.size()) << (*here)["outlet"].stringValue();
            for (size_t i = 0; i < subviews.size(); ++i) {
                EXPECT_EQ(phoneSubviews[i]["outlet"].stringValue(), subviews[i]["outlet"].stringValue());
                pending.emplace_back(&phoneSubviews[i], &subviews[i]);
            }
        }

        std::vector<std::pair<std::string, platform::Rect>> bars;
        for (const platform::Value& view : playerLayout["subviews"].arrayItems())
            bars.emplace_back(view["outlet"].stringValue(), frameOf(view, player.origin));
        ASSERT_FALSE(bars.empty());
        const platform::Value edit = layoutRoot(device.edit);
        for (const char* outlet : { "editDescriptionFrame", "editDoneFrame", "hoplinFrame" }) {
            const platform::Value* view = subviewWithOutlet(edit, outlet);
            ASSERT_TRUE(view) << outlet;
            const platform::Rect over = frameOf(*view);
            for (const auto& [bar, frame] : bars)
                EXPECT_FALSE(over.intersects(frame)) << outlet << " covers " << bar;
        }
    }
}

// The pet-book button stands in its cloud corner with its badge on the icon's corner
// rather than in the air beside it. The tablet's HUD is the phone's at twice the size (its
// menu button 108 points to the phone's 54): its pet book is twice the phone's too, the
// HD art, in proportion with the menu button, and so is its badge.
TEST(Town_Layouts, ThePetBookButtonIsTheSizeOfItsIconAndItsBadgeSitsOnIt)
{
    const platform::Value phone = layoutRoot("QVTown");
    const platform::Value* phoneButton = subviewWithOutlet(phone, "goalsFrame");
    ASSERT_TRUE(phoneButton);
    const platform::Size phoneIcon = frameOf(*phoneButton).size;
    const platform::Value* phoneBadge = subviewWithOutlet(*phoneButton, "goalBadge");
    const platform::Value* phoneMenu
        = subviewWithOutlet(*subviewWithOutlet(phone, "toolBarContainer"), "menuButtonFrame");
    ASSERT_TRUE(phoneBadge && phoneMenu);
    for (const char* name : { "QVTown", "QVTown~iPad" }) {
        SCOPED_TRACE(name);
        const float scale = std::string(name) == "QVTown" ? 1 : 2;
        const platform::Size icon { phoneIcon.width * scale, phoneIcon.height * scale };
        const platform::Value town = layoutRoot(name);
        const platform::Value* menu
            = subviewWithOutlet(*subviewWithOutlet(town, "toolBarContainer"), "menuButtonFrame");
        ASSERT_TRUE(menu);
        EXPECT_EQ(frameOf(*menu).size.width, frameOf(*phoneMenu).size.width * scale);
        const platform::Value* frame = subviewWithOutlet(town, "goalsFrame");
        const platform::Value* clouds = subviewWithOutlet(town, "goalsImageView");
        ASSERT_TRUE(frame && clouds);
        const platform::Rect button = frameOf(*frame);
        EXPECT_EQ(button.size, icon);
        const platform::Value* tap = subviewWithOutlet(*frame, "goalCheckButton");
        ASSERT_TRUE(tap);
        EXPECT_EQ(frameOf(*tap), platform::Rect::make(0, 0, icon.width, icon.height)) << "the whole icon takes taps";
        const platform::Rect corner = frameOf(*clouds);
        EXPECT_TRUE(
            corner.containsPoint(button.origin) && corner.containsPoint({ button.maxX() - 1, button.maxY() - 1 }))
            << "the button stands on its clouds";
        const platform::Value* badge = subviewWithOutlet(*frame, "goalBadge");
        ASSERT_TRUE(badge);
        const platform::Rect mark = frameOf(*badge);
        EXPECT_EQ(mark.size.height, frameOf(*phoneBadge).size.height * scale) << "the badge in proportion";
        const platform::Rect local = platform::Rect::make(0, 0, icon.width, icon.height);
        EXPECT_TRUE(mark.intersects(local)) << "the badge touches the icon";
        EXPECT_TRUE(local.containsPoint({ mark.minX(), mark.maxY() - 1 })) << "its lower left corner lies on the icon";
        EXPECT_GE(mark.maxX(), local.maxX()) << "it reaches the icon's right edge";
    }
}

// Full-screen views take the main screen's landscape frame: an empty frame would let no
// touch reach the edit-mode screen or the popups pushed over it.
TEST_F(Town_Screen, TheEditModeScreenAndTheWorldViewCoverTheWholeScreen)
{
    const platform::Rect screen = UIScreen::mainRotatedApplicationFrame();
    ASSERT_GT(screen.size.width, screen.size.height);
    Ref<QVEditModeViewController> edit = makeRef<QVEditModeViewController>();
    EXPECT_EQ(edit->view()->frame(), screen);
    EXPECT_EQ(town->isoViewController()->view()->frame().size, screen.size);
}

// The tablet shows the town's menus as the phone's screens at twice their size, as its
// HUD is, drawn with the pixels of that size: a phone screen stands doubled in the middle,
// a screen made to cover the phone's screen covers the tablet's, and a screen with a layout
// of its own for the tablet (edit mode) is shown as that layout is. The phone is as it was.
TEST_F(Town_Screen, OnTheTabletThePhonesScreensStandDoubledAndATabletLayoutAsItIs)
{
    class PhoneScreen : public LViewController {
    public:
        void loadView() override { setView(makeRef<platform::View>(platform::Rect::make(0, 0, 480, 320)).get()); }
    };
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        showTownOn(town, tablet);
        ASSERT_NE(town->view(), nullptr);
        platform::View& root = *town->view();
        QVTownMenuViewController& layer = *town->townMenuVCs().at(0);
        EXPECT_EQ(layer.stage() != nullptr, tablet);
        if (layer.stage())
            EXPECT_EQ(layer.stage()->subtreeContentsScale(), 2) << "drawn sharp at its size on the screen";

        auto phone = makeRef<PhoneScreen>();
        layer.pushMenuViewController_animated(*phone, false);
        platform::View& view = *phone->view();
        const float scale = tablet ? 2 : 1;
        const platform::Size whole = root.bounds().size;
        EXPECT_EQ(view.convertRect_toView(platform::Rect::make(0, 0, 480, 320), &root),
            platform::Rect::make(
                (whole.width - 480 * scale) / 2, (whole.height - 320 * scale) / 2, 480 * scale, 320 * scale));
        EXPECT_EQ(view.convertRect_toView(view.bounds(), &root), root.bounds()) << "it covers the screen";
        layer.popAllMenuViewControllersAnimated(false);

        auto edit = makeRef<QVEditModeViewController>();
        layer.pushMenuViewController_animated(*edit, false);
        EXPECT_EQ(edit->view()->convertRect_toView(edit->view()->bounds(), &root), root.bounds());
        layer.popAllMenuViewControllersAnimated(false);
    }
    platform::DeviceProfile::reset();
}

// Edit mode's hint runs along the whole bottom of the screen, its done button stands on the
// bar's right end inside the screen, and the hint's text (either help text, in its style)
// keeps clear of the done button and the Hoplin and fits the bar, on the phone and the tablet.
TEST_F(Town_Screen, EditModesHintRunsEdgeToEdgeAndItsTextKeepsClearOfTheDoneButton)
{
    struct Editing final : QVEditModeVCDelegate {
        bool displayDoneButton() override { return true; }
        std::string descriptionText() override { return text; }
        void exitEditModeClicked() override { }
        std::string text;
    };
    const platform::Value strings = testsupport::sampleStrings();
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        testsupport::DeviceScreen device(tablet);
        for (const char* key :
            { "editMode.editBuildingHelpText", "editMode.newBuildingHelpText", "editMode.moveInPetHelpText" }) {
            SCOPED_TRACE(key);
            Editing editing;
            editing.text = LStringTable::fillPlaceholders(strings[key].stringValue(),
                platform::Value::dictionary(
                    { { "petName", "Mo" }, { "houseName", "Cottage" }, { "price", "100 coins" } }));
            Ref<QVEditModeViewController> edit = makeRef<QVEditModeViewController>();
            ASSERT_NE(edit->view(), nullptr);
            edit->setDelegate(&editing);
            ASSERT_TRUE(edit->editDescriptionFrame() && edit->editDoneFrame() && edit->hoplinFrame());
            const platform::Rect screen = edit->view()->bounds();
            EXPECT_EQ(screen.size, device.screen.size);
            LFrame& hint = *edit->editDescriptionFrame();
            const platform::Rect bar = hint.frame(), done = edit->editDoneFrame()->frame();
            EXPECT_EQ(bar.minX(), 0);
            EXPECT_EQ(bar.maxX(), screen.maxX()) << "the hint reaches the screen's right edge";
            EXPECT_LE(bar.maxY(), screen.maxY());
            EXPECT_TRUE(bar.intersects(done)) << "the done button stands on the bar";
            EXPECT_TRUE(done.minX() >= 0 && done.maxX() <= screen.maxX() && done.maxY() <= screen.maxY());

            // Where the frame writes its text: from its margin and inset, to its margin.
            const float left = float(hint.textHorizontalMargin + hint.textHorizontalInset);
            const float width = bar.size.width - float(2 * hint.textHorizontalMargin + hint.textHorizontalInset);
            const platform::Rect text = platform::Rect::make(bar.minX() + left, bar.minY(), width, bar.size.height);
            EXPECT_GE(text.minX(), 0);
            EXPECT_FALSE(text.intersects(done)) << "the text runs under the done button";
            EXPECT_FALSE(text.intersects(edit->hoplinFrame()->frame())) << "the text runs under the Hoplin";
            EXPECT_EQ(hint.text(), editing.text);
            const platform::Size needed = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
                hint.text(), *hint.getFont(), { width, 1000 }, platform::LineBreakMode::WordWrap);
            EXPECT_LE(needed.height, bar.size.height);
            edit->setDelegate(nullptr);
        }
    }
    platform::DeviceProfile::reset();
}

// Every option of the opened tool bars takes a finger at its middle and stands clear of the
// pet-book button and its badge, on the phone and the tablet: options opening out past their
// bars' frames took no touch at all, and the tablet's settings button covered the pet book.
// Each label stands on the opened menu cloud: the labels' blue is meant for the white cloud,
// and on the grass beside a short cloud "Friends" and "Store" could hardly be read.
TEST_F(Town_Screen, EveryOpenedToolBarOptionTakesATouchAtItsMiddle)
{
    platform::ManualClock clock { 100 };
    platform::Clock::ScopedOverride useClock { clock };
    LStringTable::setSharedStrings(LStringTable::initWithStrings(testsupport::sampleStrings()));
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // A town of the device, its options named in the sample strings.
        showTownOn(town, tablet);
        ASSERT_NE(town->view(), nullptr);
        town->menuButtonOutlet()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        platform::RunLoop::main().runUntilDate(clock.now() + 3);
        ASSERT_EQ(town->toolBarState(), 0);
        platform::View& root = *town->view();
        for (QVToolBarMenuOptionView* option : { town->storeButtonView(), town->giftingButtonView(),
                 town->editButtonView(), town->settingsButtonView() }) {
            ASSERT_TRUE(option && town->optionButton(option));
            platform::View& button = *town->optionButton(option);
            const platform::Rect shown = button.convertRect_toView(button.bounds(), &root);
            const platform::Point middle { shown.minX() + shown.size.width / 2, shown.minY() + shown.size.height / 2 };
            EXPECT_TRUE(middle.x > 0 && middle.x < root.bounds().size.width) << "on screen";
            platform::View* hit = root.hitTest_withEvent(middle, nullptr);
            bool onButton = false;
            for (platform::View* view = hit; view && !onButton; view = view->superview())
                onButton = view == &button;
            EXPECT_TRUE(onButton) << "no touch reaches the option at " << middle.x << ", " << middle.y;
            Ref<QVFontLabel> label = option->buttonLabel();
            ASSERT_TRUE(label && label->zFont());
            EXPECT_LE(LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
                          label->text(), *label->zFont(), { 1000, 1000 }, platform::LineBreakMode::WordWrap)
                          .width,
                label->bounds().size.width)
                << label->text() << " is cut off";
            ASSERT_TRUE(town->menuCloudImageView());
            platform::View& cloud = *town->menuCloudImageView();
            const platform::Rect onCloud = cloud.convertRect_toView(cloud.bounds(), &root);
            const platform::Rect text = label->convertRect_toView(label->bounds(), &root);
            EXPECT_TRUE(text.minX() >= onCloud.minX() && text.maxX() <= onCloud.maxX() && text.minY() >= onCloud.minY()
                && text.maxY() <= onCloud.maxY())
                << label->text() << " stands past the cloud, at " << text.minX() << " to " << text.maxX()
                << " (the cloud: " << onCloud.minX() << " to " << onCloud.maxX() << ")";
            for (platform::View* petBook :
                { static_cast<platform::View*>(town->goalsFrame()), static_cast<platform::View*>(town->goalBadge()) }) {
                ASSERT_TRUE(petBook);
                EXPECT_FALSE(shown.intersects(petBook->convertRect_toView(petBook->bounds(), &root)))
                    << "the option covers the pet book at " << middle.x << ", " << middle.y;
            }
        }
    }
    LStringTable::setSharedStrings({});
    platform::DeviceProfile::reset();
}

// The gift alert stands beside the menu button on its cloud, clear of it and of the opened
// tool bars' options, on the phone and the tablet: it overlapped the menu button's corner,
// on the tablet by half the alert, so the gift covered the menu and took the touches meant
// for it. Its button is the gift icon's size (the icon of the friends option) so that the
// whole drawn gift takes a touch, with the badge on its corner.
TEST_F(Town_Screen, TheGiftAlertStandsClearOfTheMenuButtonAndTheOpenedOptions)
{
    platform::ManualClock clock { 100 };
    platform::Clock::ScopedOverride useClock { clock };
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        showTownOn(town, tablet);
        ASSERT_NE(town->view(), nullptr);
        platform::View& root = *town->view();
        auto* alert = dynamic_cast<QVGiftAlertView*>(town->giftAlertView());
        ASSERT_TRUE(alert && alert->giftView() && alert->badgeFrame() && town->menuButtonFrame());
        auto inRoot = [&root](platform::View& view) { return view.convertRect_toView(view.bounds(), &root); };
        auto within = [](const platform::Rect& inner, const platform::Rect& outer) {
            return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY()
                && inner.maxY() <= outer.maxY();
        };
        const platform::Rect gift = inRoot(*alert), menu = inRoot(*town->menuButtonFrame());
        EXPECT_FALSE(gift.intersects(menu))
            << "the gift at " << gift.minX() << ", " << gift.minY() << " (" << gift.size.width << " x "
            << gift.size.height << ") covers the menu button at " << menu.minX() << ", " << menu.minY();
        EXPECT_TRUE(within(gift, root.bounds())) << "off the screen";
        EXPECT_TRUE(within(alert->frame(), alert->superview()->bounds())) << "out of its container's touches";

        ASSERT_TRUE(town->giftingButtonView() && town->giftingButtonView()->buttonFrame());
        const platform::Size icon = town->giftingButtonView()->buttonFrame()->frame().size;
        const platform::Rect button = inRoot(*alert->giftView()), badge = inRoot(*alert->badgeFrame());
        EXPECT_GE(button.size.width, icon.width);
        EXPECT_GE(button.size.height, icon.height);
        EXPECT_TRUE(within(badge, button)) << "the badge sits on the gift's corner";
        EXPECT_EQ(badge.maxX(), button.maxX());
        EXPECT_EQ(badge.minY(), button.minY());

        town->menuButtonOutlet()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        platform::RunLoop::main().runUntilDate(clock.now() + 3);
        ASSERT_EQ(town->toolBarState(), 0);
        for (QVToolBarMenuOptionView* option :
            { town->storeButtonView(), town->giftingButtonView(), town->editButtonView(), town->settingsButtonView() })
            EXPECT_FALSE(inRoot(*option).intersects(gift)) << "an opened option covers the gift";
    }
    platform::DeviceProfile::reset();
}

// The "pet" link of a pet whose full delight waits pays the reward like a tap on the pet
// (without the fully-delighted event) and starts the pet's brain over: a second link finds
// nothing to pay.
TEST_F(Town_Screen, APetLinkPaysAWaitingDelightOnceAndStartsThePetsBrainOver)
{
    for (const char* file : { "behaviour", "buildings", "dreams", "pets", "rewards", "tasks", "tuning" }) {
        platform::Expected<std::string> text = platform::readTextFile(
            std::filesystem::path(QV_CONTENT_DIR) / "definitions" / (std::string(file) + ".json"));
        ASSERT_TRUE(text) << file;
        ModelWorld::loadDefinitions(*text);
    }
    QVIsoViewController* view = town->isoViewController();
    ASSERT_NE(view, nullptr);
    Ref<QVPetModel> pip = QVPetStableModel::localPetStable()->addNewPet(
        LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_pip"));
    ASSERT_NE(pip, nullptr);
    Ref<QVPetIsoObject> body = view->addPetToGrid(*pip);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(view->getPetIsoObjectForModel(*pip), body.get());
    ASSERT_NE(body->rootGoal(), nullptr);
    Ref<QVPetDelightCompleteGoal> waiting = QVPetDelightCompleteGoal::create();
    body->rootGoal()->resetWithGoal(waiting);
    body->update(0.1f);
    ASSERT_EQ(body->petState(), int32_t(QVPetState::DelightRewardWaiting));

    int rewards = 0, fullyDelighted = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    Ref<platform::Object> rewardToken = center.addObserverForName_object_usingBlock(
        QVGameEvent::kGrantReward, nullptr, [&](platform::Notification&) { ++rewards; });
    Ref<platform::Object> delightToken = center.addObserverForName_object_usingBlock(
        "qv_goal_pet_fully_delighted", nullptr, [&](platform::Notification&) { ++fullyDelighted; });
    EXPECT_FALSE(town->openURL("quillvale://town/pet/pet_pip"));
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(fullyDelighted, 0) << "a link does not count as delighting the pet";
    body->update(0.1f);
    EXPECT_NE(body->petState(), int32_t(QVPetState::DelightRewardWaiting));
    town->openURL("quillvale://town/pet/pet_pip");
    EXPECT_EQ(rewards, 1) << "nothing more to pay";
    center.removeObserver(*rewardToken);
    center.removeObserver(*delightToken);
}

// The pet book's badge bounces for a fulfilled dream while the town shows; under a screen
// that covers the town it rests (its endless bounce would have that screen drawn at every
// frame for nothing to see), and it bounces again when the town comes back.
TEST_F(Town_Screen, ThePetBookBadgeRestsWhileAScreenCoversTheTown)
{
    for (const char* file : { "buildings", "dreams", "pets" }) {
        platform::Expected<std::string> text = platform::readTextFile(
            std::filesystem::path(QV_CONTENT_DIR) / "definitions" / (std::string(file) + ".json"));
        ASSERT_TRUE(text) << file;
        ModelWorld::loadDefinitions(*text);
    }
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    Ref<QVPetModel> mo = stable->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_mo"));
    ASSERT_NE(mo, nullptr);
    Ref<QVBuildingModel> house = QVBuildingModel::createForBuildingDef(
        LGameDefinitionProxy::proxyForType_andIdentifier("HousingDef", "house_cottage"));
    house->setGridLocation(6, 14);
    QVTownModel::localTown()->addBuildingToCity(*house);
    dynamicRefCast<QVHousingModel>(house)->setOwner(mo->petId());
    mo->assignToHouse(house->buildingId());
    if (!mo->finishedMovingIn())
        mo->informMoveInComplete();
    ASSERT_FALSE(mo->getAllDreams().empty());
    mo->getAllDreams().front()->setDreamState(QVDreamModel::kAwaitingCollection);
    ASSERT_GT(stable->totalPendingCompletedPetDreams(), 0);

    LFrame* badge = town->goalBadge();
    auto bouncing = [&] { return badge->layer().animationForKey(UIView::kBounceAnimationKey) != nullptr; };
    town->switchToDefaultState();
    town->updatePetBookBadge();
    EXPECT_FALSE(badge->isHidden());
    EXPECT_TRUE(bouncing());

    for (bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) {
            showTownOn(town, true);
            ASSERT_NE(town->view(), nullptr);
            badge = town->goalBadge();
            ASSERT_NE(badge, nullptr);
            town->switchToDefaultState();
            town->updatePetBookBadge();
            ASSERT_TRUE(bouncing());
        }
        auto cover = makeRef<TracedTownState>("cover", trace, 0, true);
        cover->setCoversTheTown(true);
        town->switchToIsoState(cover);
        EXPECT_FALSE(bouncing()) << "at rest under the screen";
        // The dreams change under the screen (one collected in the pet book): still at rest.
        town->updatePetBookBadge();
        EXPECT_FALSE(bouncing());
        EXPECT_FALSE(badge->layer().hasRunningAnimations());
        town->switchToDefaultState();
        EXPECT_FALSE(badge->isHidden());
        EXPECT_TRUE(bouncing()) << "bouncing again in the town";
    }
    showTownOn(town, false);
}
