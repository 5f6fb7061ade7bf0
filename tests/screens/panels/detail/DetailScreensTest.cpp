// The detail panels and popups over the town: the task button of a house, a business
// and a plot (hurry, collect, close; no hurry under the minimum time but during
// construction; free in the intro), the owner picker's dream owner, the delight meter's
// lights and headline, the pet detail's dream bar, the sale confirmation and the
// expansion popups' purchases, and every layout against its owner.

#include "../../../game/store/StoreGameFixture.h"
#include "support/BuildTree.h"
#include "support/DeviceScreens.h"
#include "support/LayoutFiles.h"
#include "support/SampleStrings.h"
#include "support/ScopedEnvironment.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Window.h"
#include "screens/panels/detail/QVAssignBusinessOwnerViewController.h"
#include "screens/panels/detail/QVBuildingDetailViewController.h"
#include "screens/panels/detail/QVDetailScreens.h"
#include "screens/panels/detail/QVPetScreens.h"
#include "screens/panels/detail/QVSellAndExpansionPopups.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "view/uilib/LViewController.h"
#include "view/widgets/QVAlertView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// These are file stems: the fixture's constructor copies each one into the temporary bundle as
// layouts/<name>.json. A test that loads a screen whose layout is not listed here would not find
// it in that bundle.
constexpr const char* kLayouts[] = { "QVBuildingDetail", "QVAssignBusinessOwner", "QVPetHeadCellView", "QVPetDelight",
    "QVPetDetail", "QVSellBuildingConfirmation", "QVExpansionStatusView" };

// What the panels asked of their host.
class RecordingHost final : public platform::Object,
                            public QVBusinessDetailVCDelegate,
                            public QVSellBuildingProtocol,
                            public QVPetDetailVCDelegate {
public:
    // Calls are appended in the order they arrive, and the tests compare the entire vector. A
    // surplus call therefore fails a test just as a missing one does.
    void switchToDefaultState() override { calls.push_back("default"); }
    void switchToAddMoneyState() override { calls.push_back("add money"); }
    void changeOwnerClicked() override { calls.push_back("change owner"); }
    using QVBuildingDetailVCDelegate::switchToPetBioState;
    // The using-declaration above keeps any other overload of this name in the base visible, which
    // this override would otherwise hide. Just the form without arguments is recorded.
    void switchToPetBioState() override { calls.push_back("pet bio"); }
    void buildingSold(QVBuildingModel&) override { calls.push_back("sold"); }
    void buildingSellCanceled(QVBuildingModel&) override { calls.push_back("cancelled"); }
    // Starts empty with each new host, so a test that wants a clean record makes its own host
    // rather than clearing a shared one.
    std::vector<std::string> calls;
};

// The intro running: hurries and the dream-house upgrade are free.
class IntroRunning final : public QVDetailTutorialHooks {
public:
    // House and business panels ask through separate overloads, so both have to answer yes for the
    // intro to cover both kinds. The answer does not depend on the panel passed in. A test turns
    // the intro on by putting an instance into platform::Services.
    bool isHurryTutorialActive(QVHousingDetailViewController&) override { return true; }
    bool isHurryTutorialActive(QVBusinessDetailViewController&) override { return true; }
};

// The shared ground of the panel tests: a new game on the store fixture, a temporary bundle
// holding the layouts, and helpers that bring a building or pet into the state a test needs.
// Panels are made from models by the tests themselves, and their views load the layouts from the
// bundle.
class DetailScreens : public StoreGameFixture {
protected:
    DetailScreens()
    {
        // The directory has to exist first, because copy_file does not create parent directories.
        // It also fails on a target that is already there, so the bundle must start empty and a
        // name listed twice in kLayouts would throw.
        std::filesystem::create_directories(m_bundle.path() / "layouts");
        for (const char* name : kLayouts)
            std::filesystem::copy_file(
                testsupport::layoutSourcePath(name), m_bundle.path() / "layouts" / (std::string(name) + ".json"));
        // The game starts once the layouts are in place, so a view made from here on can find its
        // layout.
        newStoreGame();
    }

    // Puts a new building into the town without starting any task. A test that wants construction
    // has to call startConstructionTask itself, and the test of a business without owner or task
    // relies on this idle state.
    static Ref<QVBuildingModel> place(const char* type, const char* identifier)
    {
        Ref<QVBuildingModel> building
            = QVBuildingModel::createForBuildingDef(LGameDefinitionProxy::proxyForType_andIdentifier(type, identifier));
        QVTownModel::localTown()->addBuildingToCity(*building);
        return building;
    }
    // The table is looked up at each call, so the expected text follows whichever shared strings
    // are set at that moment. Two tests and the price tag helper replace them along the way.
    static std::string text(const char* key) { return LStringTable::sharedStrings()->stringForKey(key); }
    static Ref<QVPlayerModel> player() { return QVPlayerModel::localPlayer(); }
    // The building's running task done and collected.
    static void finishTask(QVBuildingModel& building)
    {
        // The Ref keeps the task alive through its own completion, so the pointer comparison below
        // stays meaningful. A building without a task is left as it is, which lets callers use
        // this without checking first.
        Ref<QVTaskModel> task = building.activeTask();
        if (!task)
            return;
        task->prepForCompletion();
        // Preparing the task may already have led to its completion and to a following task taking
        // its place. Comparing with the task held above makes sure that just the original one is
        // completed here, not its successor.
        if (building.activeTask() == task)
            building.completeTask();
    }
    // The starting pet, its house built and moved in.
    static Ref<QVPetModel> movedInPet()
    {
        // Relies on the new game having at least one pet. The tests that take pets().at(0)
        // directly use the same pet but leave its house and move as the game set them up.
        Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().at(0);
        if (Ref<QVBuildingModel> home = pet->getHomeBuilding())
            finishTask(*home);
        // The guard makes the helper repeatable: ownedBakery calls it for each new bakery, and a
        // pet that has already moved in must not be told so again.
        if (!pet->finishedMovingIn())
            pet->informMoveInComplete();
        return pet;
    }
    // A new bakery run by the starting pet (its product baking).
    Ref<QVBusinessModel> ownedBakery()
    {
        // The bakery gets its owner straight after being placed, without a construction task in
        // between, and assigning the owner is what starts the baking. The cast result is used
        // unchecked, so the definition must be one that makes a QVBusinessModel.
        Ref<QVBuildingModel> bakery = place("BusinessDef", "biz_bakery");
        auto* business = dynamic_cast<QVBusinessModel*>(bakery.get());
        business->assignOwner(movedInPet());
        return Ref<QVBusinessModel>(business);
    }
    static void sell(QVBuildingModel& building)
    {
        // Removing the building from the town may drop the last other reference to it, while the
        // caller's reference is still in use. This one keeps the object alive until both steps are
        // done. The cleanup comes first, while the building still belongs to the town.
        Ref<QVBuildingModel> protect(building);
        building.cleanupOnSale();
        QVTownModel::localTown()->removeBuildingFromCity(building);
    }
    // The panel's task bar after `seconds` of its task.
    struct Bar {
        // Empty when the panel gives no configuration. Some tests assert that it is set before
        // reading it, the others dereference it directly.
        std::optional<QVTaskProgressBarConfig> config;
        // The caption the button carries after configure has run on it.
        std::string button;
    };
    // Reads the task bar as a player would see it now. Loading the view comes first because the
    // progress bar view belongs to it, and configure comes before the caption is read because it
    // writes the caption on the button. Calling this again after a change of clock or task gives
    // the new state.
    static Bar bar(QVBuildingDetailViewController& panel)
    {
        panel.view();
        QVButtonFrame* button = panel.taskProgressBarView->taskButtonFrame();
        std::optional<QVTaskProgressBarConfig> config = panel.configure(*button);
        return { config, button->text() };
    }

    // Members are built before the constructor's body runs, so the bundle is there when the
    // layouts are copied into it, and it lasts until the fixture is destroyed.
    testsupport::ScopedBundle m_bundle { "detail-screens-bundle" };
};

TEST_F(DetailScreens, EveryLayoutLoadsAgainstItsOwner)
{
    struct Case {
        const char* layout;
        const platform::Class* owner;
    };
    // Six of the seven names in kLayouts have an owner class to be matched against; the seventh,
    // the head cell, is handled at the end. A new layout needs an entry here as well as in
    // kLayouts to be covered.
    const Case cases[] = {
        { "QVBuildingDetail", QVBuildingDetailViewController::staticClass() },
        { "QVAssignBusinessOwner", QVAssignBusinessOwnerViewController::staticClass() },
        { "QVPetDelight", QVPetDelightViewController::staticClass() },
        { "QVPetDetail", QVPetDetailViewController::staticClass() },
        { "QVSellBuildingConfirmation", QVSellBuildingConfirmationVC::staticClass() },
        { "QVExpansionStatusView", QVExpansionStatusView::staticClass() },
    };
    makeRef<QVBuildingDetailViewController>();
    makeRef<QVAssignBusinessOwnerViewController>();
    makeRef<QVPetDelightViewController>();
    QVExpansionStatusView::loadFromNib();
    for (const Case& c : cases)
        EXPECT_TRUE(testsupport::layoutMatchesOwner(c.layout, *c.owner)) << c.layout;
    // The head cell's layout is loaded with a null owner, so the check is that it loads, not that
    // it matches a class.
    EXPECT_TRUE(testsupport::layoutLoads("QVPetHeadCellView", nullptr));
}

// A panel's title bubble (the owner picker's question too) is white at 150/255 by its style,
// and it stands out over the top of the wood panel: every point under it is covered by
// something opaque drawn before it (the panel's picture, or a plate in the panel's colour),
// so the town never shows through.
TEST_F(DetailScreens, ThePanelTitlesStandOnOpaqueGround)
{
    // Subviews are drawn in their order in the list, so the walk stops with false on reaching the
    // title: what comes later lies above it and cannot be its ground. Sibling frames and the point
    // share the parent's coordinates. The title must have a parent, which check asserts before
    // calling this.
    auto coveredBefore = [](const platform::View& title, platform::Point p) {
        const platform::View* parent = title.superview();
        for (const Ref<platform::View>& view : parent->subviews()) {
            if (view.get() == &title)
                return false;
            if (view->isHidden() || !view->frame().containsPoint(p))
                continue;
            // An image view counts as soon as it has a picture, without looking at the picture's
            // own transparency. A plain plate counts when its colour is fully opaque. Hidden
            // siblings and those beside the point were skipped above.
            auto* image = dynamic_cast<const platform::ImageView*>(view.get());
            if ((image && image->image()) || (view->backgroundColor() && view->backgroundColor()->alpha >= 1))
                return true;
        }
        return false;
    };
    // An ASSERT leaves just this lambda, so one failing panel does not keep the next ones from
    // being checked. The trace adds the panel's name to each failure.
    auto check = [&](const char* panel, LFrame* title) {
        SCOPED_TRACE(panel);
        ASSERT_TRUE(title && title->superview());
        ASSERT_TRUE(title->frameBackgroundColor());
        // The premise of the check: were the style opaque, what lies underneath would not matter
        // and the grid below would prove nothing.
        ASSERT_LT(title->frameBackgroundColor()->alpha, 1) << "the style lets what is under it through";
        const platform::Rect r = title->frame();
        // The rounded corners aside, a point every two.
        for (float x = r.origin.x + 6; x <= r.origin.x + r.size.width - 6; x += 2)
            for (float y = r.origin.y + 1; y <= r.origin.y + r.size.height - 1; y += 2)
                ASSERT_TRUE(coveredBefore(*title, { x, y })) << "the town shows at " << x << ", " << y;
    };
    Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().at(0);
    Ref<QVHousingDetailViewController> house
        = QVHousingDetailViewController::initWithBuilding(pet->getHomeBuilding().get());
    // Asking for the view loads the layout and fills the outlets, so it has to come before the
    // title label is read. The other panels below follow the same order.
    house->view();
    check("house", house->buildingTitleLabel.get());
    Ref<QVBusinessDetailViewController> business
        = QVBusinessDetailViewController::initWithBuilding(ownedBakery().get());
    business->view();
    check("business", business->buildingTitleLabel.get());
    Ref<QVPetDetailViewController> detail = QVPetDetailViewController::initForPet(*pet);
    detail->view();
    check("pet", detail->titleFrame.get());
    Ref<QVPetDelightViewController> delight = QVPetDelightViewController::initForPet_petSize(*pet, { 40, 40 });
    delight->view();
    check("delight", delight->titleFrame.get());
    // A second bakery, left without an owner, because the picker is the panel that assigns one.
    Ref<QVBuildingModel> unowned = place("BusinessDef", "biz_bakery");
    Ref<QVAssignBusinessOwnerViewController> picker
        = QVAssignBusinessOwnerViewController::initWithBusiness(dynamic_cast<QVBusinessModel&>(*unowned));
    picker->view();
    check("owner picker", picker->blurbFrame.get());
}

// The delight panel's close button is not drawn over the pet's picture, nor the picture over
// the panel's title.
TEST_F(DetailScreens, TheDelightPanelsPetStandsClearOfItsCloseButtonAndTitle)
{
    Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().at(0);
    Ref<QVPetDelightViewController> delight = QVPetDelightViewController::initForPet_petSize(*pet, { 40, 40 });
    delight->view();
    // Checked before the frames are read, since a missing outlet would be a null dereference
    // below. The frames are compared as they stand, which holds as long as the three views share
    // one parent.
    ASSERT_TRUE(delight->petFullBodyImageView && delight->closeButtonFrame && delight->titleFrame);
    const platform::Rect petRect = delight->petFullBodyImageView->frame();
    EXPECT_FALSE(petRect.intersects(delight->closeButtonFrame->frame()));
    EXPECT_FALSE(petRect.intersects(delight->titleFrame->frame()));
}

// Every delight subtitle of the sample pack, with the longest pet name and the longest name of
// a building or pet it may wish for, shows whole in the panel's title, clear of its right-hand
// edge as of its left (the title starts after its inset; its outline stands out of the glyphs).
TEST_F(DetailScreens, EveryDelightSubtitleFitsThePanelsTitle)
{
    const platform::Value strings = testsupport::sampleStrings();
    // A building's wish names its skin, a pet's names a pet.
    std::string longestPet, longestSkin;
    // The second half points at the longest name rather than copying it. The keys come in their
    // own order, so a longer name may still turn up after a subtitle was stored; the pointer is
    // read once the loop has seen them all.
    std::vector<std::pair<std::string, const std::string*>> subtitles;
    for (const std::string& key : strings.keys()) {
        // This local hides the fixture's text helper inside the loop. Lengths are compared in
        // bytes, which picks the longest string but not necessarily the widest one when drawn.
        const std::string text = strings.get(key).stringValue();
        if (key.starts_with("pet.delight.subtitle.building."))
            subtitles.emplace_back(text, &longestSkin);
        else if (key.starts_with("pet.delight.subtitle.pet."))
            subtitles.emplace_back(text, &longestPet);
        else if (key.starts_with("PetDef.") && key.ends_with(".display_name") && text.size() > longestPet.size())
            longestPet = text;
        else if (key.starts_with("SkinDef.") && key.ends_with(".display_name") && text.size() > longestSkin.size())
            longestSkin = text;
    }
    // Without these three checks a change of key names would leave the lists empty, and the test
    // would pass without having measured anything.
    ASSERT_FALSE(subtitles.empty());
    ASSERT_FALSE(longestPet.empty());
    ASSERT_FALSE(longestSkin.empty());
    // Replaces each occurrence and resumes the search behind the inserted value, so a value that
    // contains the placeholder cannot loop forever. With "Bo" for {petName}, "{petName} likes
    // {petName}" is replaced at 0, then at 9, and becomes "Bo likes Bo". A text without the
    // placeholder comes back unchanged.
    auto fill = [](std::string text, const std::string& name, const std::string& value) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
        return text;
    };
    Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().at(0);
    Ref<QVPetDelightViewController> delight = QVPetDelightViewController::initForPet_petSize(*pet, { 40, 40 });
    delight->view();
    LFrame* title = delight->titleFrame.get();
    ASSERT_TRUE(title);
    // The right edge gets half the left inset as its margin. With an inset of 20, a title 300
    // points wide leaves 300 - 20 - 10 = 270 points for the text.
    const float room = float(title->textHorizontalInset) / 2;
    for (const auto& [subtitle, target] : subtitles) {
        const std::string text = fill(fill(subtitle, "{petName}", longestPet), "{targetName}", *target);
        // The size is left at zero so that the result is the width of the full text on one line,
        // not that of a text already cut to the title.
        const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
            text, *title->getFont(), platform::Size {}, platform::LineBreakMode::Clip)
                                .width;
        EXPECT_LE(float(title->textHorizontalInset) + width + room, title->frame().size.width)
            << "\"" << text << "\" is " << width << " points wide";
    }
}

TEST_F(DetailScreens, NoHurryUnderTheMinimumTaskTimeExceptDuringConstruction)
{
    // The sample's minimum is 2 seconds; the bakery builds in 45 and bakes in 120.
    struct Case {
        bool construction;
        double elapsed;
        bool hurry;
    };
    // The time left decides: 35 and 1 seconds for construction, 110 and 1 for baking. Both cases
    // with 1 second left are under the minimum of 2, yet construction still offers the hurry and
    // baking does not.
    const Case cases[] = { { true, 10, true }, { true, 44, true }, { false, 10, true }, { false, 119, false } };
    for (const Case& c : cases) {
        Ref<QVBusinessModel> bakery = ownedBakery();
        if (c.construction) {
            // The owned bakery is already baking, so the construction cases sell it and place a
            // fresh one without an owner. The new Ref is made before the temporary returned by
            // place is released.
            sell(*bakery);
            bakery = Ref<QVBusinessModel>(dynamic_cast<QVBusinessModel*>(place("BusinessDef", "biz_bakery").get()));
            bakery->startConstructionTask();
        }
        ASSERT_TRUE(bakery->activeTask());
        ASSERT_EQ(bakery->isUnderConstruction(), c.construction);
        // Just the clock moves; the task's timer is not fired, so the task stays active and the
        // panel works out its progress from the time.
        m_clock.advance(c.elapsed);
        Ref<QVBusinessDetailViewController> panel = QVBusinessDetailViewController::initWithBuilding(bakery.get());
        Bar shown = bar(*panel);
        ASSERT_TRUE(shown.config);
        EXPECT_EQ(bool(panel->speedBoostForBuildingTask()), c.hurry) << c.elapsed;
        // Compares two truths: the caption must be the close text exactly when no hurry is
        // expected. A close caption beside a hurry fails, and so does any other caption without
        // one.
        EXPECT_EQ(shown.button == text("building.mgmt.taskButton.close"), !c.hurry) << c.elapsed;
        EXPECT_NEAR(shown.config->completionPercentage, bakery->activeTask()->completionPercentage(), 1e-4);
        // Without a hurry the button closes the panel.
        RecordingHost host;
        // The carrots are read before the tap, to show that closing costs nothing. The cases with
        // a hurry are not tapped here; buying is left to the next test.
        panel->setDelegate(&host);
        const int64_t hard = player()->hardCash();
        if (!c.hurry) {
            EXPECT_TRUE(panel->taskBoostRequested());
            EXPECT_EQ(host.calls, std::vector<std::string> { "default" });
            EXPECT_EQ(player()->hardCash(), hard);
        }
        // The host is declared after the panel and so is destroyed before it. Clearing the
        // delegate keeps the panel from pointing at a host that is gone. The bakery is then sold
        // so that the next case starts without it.
        panel->setDelegate(nullptr);
        sell(*bakery);
    }
}

TEST_F(DetailScreens, AHurryIsBoughtAndCompletesTheTaskOrShowsTheWayToMoreMoney)
{
    Ref<QVBusinessModel> bakery = ownedBakery();
    m_clock.advance(30);
    Ref<QVTaskModel> task = bakery->activeTask();
    Ref<QVBusinessDetailViewController> panel = QVBusinessDetailViewController::initWithBuilding(bakery.get());
    RecordingHost host;
    panel->setDelegate(&host);
    // Taken before the taps and kept, because its price is needed further down for the expected
    // carrots. The clock stands still until after the purchase, so the price still fits.
    Ref<LStoreObject> hurry = panel->speedBoostForBuildingTask();
    ASSERT_TRUE(hurry);

    // Too poor: nothing bought, the task runs on, and the alert names the carrots.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(testsupport::sampleStrings()));
    // The alert is pushed on the menu stack the panel stands on, so the panel needs a stack of its
    // own. The alert is then the last entry, which the cast below confirms.
    Ref<LViewController> stack = makeRef<LViewController>();
    stack->pushMenuViewController_animated(*panel, false);
    player()->setHardCash(0);
    // The tap reports true even though nothing was bought, so the result alone does not tell a
    // purchase from a refusal. The unchanged task and its not being ready are what show the
    // refusal.
    EXPECT_TRUE(panel->taskBoostRequested());
    EXPECT_EQ(bakery->activeTask(), task);
    EXPECT_FALSE(task->readyForCompletion());
    auto* alert = dynamic_cast<QVAlertViewVC*>(stack->menuStackVcArray().back().get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->config()->headerText, std::optional<std::string>("Out of carrots!"));
    stack->popAllMenuViewControllersAnimated(false);

    // Ten carrots are meant to cover the price, and the exact remainder is checked, so a double
    // charge would show.
    player()->setHardCash(10);
    const int64_t price = hurry->price()->value().intValue();
    EXPECT_TRUE(panel->taskBoostRequested());
    EXPECT_EQ(player()->hardCash(), 10 - price);
    // Completing a product starts the next one at once, so the sign of success is a different
    // active task, not the absence of one.
    EXPECT_NE(bakery->activeTask(), task) << "the hurried product was completed and the next one started";

    // In the intro the hurry is free, even without carrots.
    platform::Services::set<QVDetailTutorialHooks>(makeRef<IntroRunning>());
    player()->setHardCash(0);
    m_clock.advance(30);
    // The variable still holds the product completed above. Without fetching the running task
    // again, the last comparison would hold whatever the tap did.
    task = bakery->activeTask();
    EXPECT_EQ(bar(*panel).button, text("tutorial.hurry.button.free"));
    EXPECT_TRUE(panel->taskBoostRequested());
    EXPECT_EQ(player()->hardCash(), 0);
    EXPECT_NE(bakery->activeTask(), task);
    panel->setDelegate(nullptr);
}

TEST_F(DetailScreens, ABadgedPriceEndsWhereTheBadgeBegins)
{
    // A cost button as the task bar has it, its badge over the top right.
    Ref<QVButtonFrame> button = makeRef<QVButtonFrame>();
    // The button spans x 0 to 100 and the badge covers 40 to 100, reaching 10 points above the top
    // edge. The text must therefore end at 40 or before.
    button->setFrame(platform::Rect::make(0, 0, 100, 27));
    button->setupAsTrainCellButton();
    Ref<platform::View> badge = makeRef<platform::View>();
    // The fitting function receives the button alone, so the badge has to be recognisable among
    // its subviews; the tag is its mark.
    badge->setTag(QVButtonFrame::kBadgeTag);
    badge->setFrame(platform::Rect::make(40, -10, 60, 20));
    button->addSubview(*badge);
    // Font, inset and text are read afresh at each call, so the same lambda measures the text
    // before and after it has been fitted.
    auto textEnd = [&] {
        return float(button->textHorizontalInset)
            + LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
                button->text(), *button->getFont(), platform::Size {}, platform::LineBreakMode::Clip)
                  .width;
    };

    // The intro's free text is drawn smaller to end left of the badge.
    button->setText(text("tutorial.hurry.button.free"));
    ASSERT_GT(textEnd(), 40) << "the case needs a text wider than the room";
    QVBuildingDetailViewController::fitPriceLeftOfBadge(*button);
    // A text size above 0 shows that the fitting set a size of its own on the button.
    EXPECT_GT(button->textSize, 0);
    EXPECT_LE(textEnd(), 40);

    // A short price keeps its own size.
    button->textSize = 0;
    button->setText("5");
    QVBuildingDetailViewController::fitPriceLeftOfBadge(*button);
    EXPECT_EQ(button->textSize, 0);
    EXPECT_LE(textEnd(), 40);
}

TEST_F(DetailScreens, AFinishedTaskCollectsWithoutAPurchase)
{
    Ref<QVBusinessModel> bakery = ownedBakery();
    Ref<QVTaskModel> task = bakery->activeTask();
    // One second past the 120 of the bake. Moving the clock does not by itself make the task ready
    // here; the timer call on the next line lets the task notice that its time is over.
    m_clock.advance(121);
    task->timerFired(1);
    ASSERT_TRUE(task->readyForCompletion());
    Ref<QVBusinessDetailViewController> panel = QVBusinessDetailViewController::initWithBuilding(bakery.get());
    Bar shown = bar(*panel);
    EXPECT_EQ(shown.config->progressString, text("building.mgmt.taskDone"));
    EXPECT_EQ(shown.button, text("building.mgmt.taskCollect"));
    const int64_t hard = player()->hardCash();
    // The task stays active, although finished, until this tap collects it. The next product then
    // takes its place, and the carrots stay as they were.
    EXPECT_TRUE(panel->taskBoostRequested());
    EXPECT_EQ(player()->hardCash(), hard);
    EXPECT_NE(bakery->activeTask(), task);
}

TEST_F(DetailScreens, HousesWithoutATaskShowTheirOccupantsWayToTheDreamHouse)
{
    Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().at(0);
    Ref<QVBuildingModel> building = pet->getHomeBuilding();
    ASSERT_TRUE(building);
    auto& house = dynamic_cast<QVHousingModel&>(*building);
    // The panel is about a house without a task, so any construction still running is finished
    // first. The cast above throws if the home is not a house.
    finishTask(house);
    Ref<QVHousingDetailViewController> panel = QVHousingDetailViewController::initWithBuilding(building.get());
    ASSERT_EQ(house.occupant(), pet);
    ASSERT_FALSE(house.activeTask());

    // Depends on the state the new game and the finished house leave the pet in. If it is still on
    // its way, the in-transit text is checked first, and the pet then arrives so that the upgrade
    // prompt can appear.
    if (!pet->finishedMovingIn()) {
        Bar moving = bar(*panel);
        EXPECT_EQ(moving.config->progressString, text("building.mgmt.progressBarPetInTransit"));
        EXPECT_EQ(moving.button, text("building.mgmt.taskButton.close"));
        pet->informMoveInComplete();
    }
    Bar upgrade = bar(*panel);
    EXPECT_EQ(upgrade.config->progressString, text("building.mgmt.progressBarUpgradeHousePrompt"));
    EXPECT_FLOAT_EQ(upgrade.config->completionPercentage, 0);

    // In the intro the upgrade is free.
    platform::Services::set<QVDetailTutorialHooks>(makeRef<IntroRunning>());
    EXPECT_EQ(bar(*panel).button, text("tutorial.hurry.button.free"));
    // Both balances are noted because the test leaves open which currency the upgrade would
    // otherwise cost.
    const int64_t soft = player()->softCash(), hard = player()->hardCash();
    panel->taskBoostRequested();
    EXPECT_EQ(player()->softCash(), soft);
    EXPECT_EQ(player()->hardCash(), hard);
    // Either outcome shows that the tap worked: the dream house may be there at once or may still
    // have a task running.
    EXPECT_TRUE(pet->hasDreamHouse() || house.activeTask()) << "the upgrade started";
}

TEST_F(DetailScreens, APetWithoutAHouseDreamIsOfferedNoUpgrade)
{
    // Mo dreams of trees, land, carrots and the beach, never of another house.
    Ref<QVBuildingModel> cottage = place("HousingDef", "house_cottage");
    auto& house = dynamic_cast<QVHousingModel&>(*cottage);
    Ref<QVPetModel> mo = QVPetStableModel::localPetStable()->addNewPet(
        LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_mo"));
    ASSERT_TRUE(mo);
    // The owner is set before construction begins, so that finishing the house leaves it occupied
    // by this pet rather than empty.
    house.setOwner(mo->petId());
    house.startConstructionTask();
    finishTask(house);
    if (!mo->finishedMovingIn())
        mo->informMoveInComplete();
    // The premise of the test. If the pet's dreams in the sample ever came to include a house,
    // this fails first and names the cause.
    ASSERT_FALSE(house.canUpgradeToDreamHouse());

    Ref<QVHousingDetailViewController> panel = QVHousingDetailViewController::initWithBuilding(cottage.get());
    RecordingHost host;
    panel->setDelegate(&host);
    Bar shown = bar(*panel);
    EXPECT_EQ(shown.button, text("building.mgmt.taskButton.close"));
    EXPECT_EQ(shown.config->progressString, text("building.mgmt.progressBarHappyAtHome"));
    // Looks for a fixed English phrase, so the check says something only while the strings use
    // that wording for pets that want a better house. The blurb is printed on failure.
    EXPECT_EQ(panel->getSubtextBlurb().find("dreams of a better house"), std::string::npos) << panel->getSubtextBlurb();

    const int64_t soft = player()->softCash(), hard = player()->hardCash();
    panel->taskBoostRequested();
    EXPECT_EQ(host.calls, std::vector<std::string> { "default" }) << "the button closes the panel";
    EXPECT_EQ(player()->softCash(), soft);
    EXPECT_EQ(player()->hardCash(), hard);
    EXPECT_FALSE(house.activeTask());
    panel->setDelegate(nullptr);
}

TEST_F(DetailScreens, ABusinessWithoutOwnerOrTaskAsksForAnOwner)
{
    Ref<QVBuildingModel> bakery = place("BusinessDef", "biz_bakery");
    Ref<QVBusinessDetailViewController> panel = QVBusinessDetailViewController::initWithBuilding(bakery.get());
    RecordingHost host;
    panel->setDelegate(&host);
    Bar shown = bar(*panel);
    EXPECT_EQ(shown.config->progressString, text("buliding.mgmt.progressBarBusinessNoOwner"));
    EXPECT_EQ(shown.button, text("building.mgmt.assignOwner"));
    // With neither owner nor task the page reports "shift". Once construction runs it reports
    // "business", although there is still no owner.
    EXPECT_EQ(panel->pageAnalyticsName(), "shift");
    // False here, unlike the taps that buy, collect or close, which return true. The request goes
    // to the host instead, as a single call to change the owner.
    EXPECT_FALSE(panel->taskBoostRequested());
    EXPECT_EQ(host.calls, std::vector<std::string> { "change owner" });
    bakery->startConstructionTask();
    EXPECT_EQ(panel->pageAnalyticsName(), "business");
    panel->setDelegate(nullptr);
}

TEST_F(DetailScreens, TheOwnerPickerOpensOnThePetWhoDreamsOfTheBusiness)
{
    // A second pet who dreams of the bakery.
    loadDefinitions(R"([{"def_type": "PetDef", "def_identifier": "pet_baker", "species": "bunny", "rig_type": "quad",
        "head_icon": "head_pip", "pet_dream_defs": [{"dream_def_type": "DreamBusinessDef", "dream_def_id": "dream_pip_bakery"}]}])");
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    Ref<QVPetModel> pip = stable->petForPetDefIdentifier("pet_pip");
    ASSERT_TRUE(pip);
    Ref<QVPetModel> baker = stable->addNewPet(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "pet_baker"));
    ASSERT_TRUE(baker);
    movedInPet();
    Ref<QVBuildingModel> bakersHouse = place("HousingDef", "house_cottage");
    // The second pet gets a finished house and moves in, as the first one did through movedInPet,
    // so that the two differ in nothing but who runs the bakery.
    baker->assignToHouse(bakersHouse->buildingId());
    finishTask(*bakersHouse);
    if (!baker->finishedMovingIn())
        baker->informMoveInComplete();
    Ref<QVBuildingModel> building = place("BusinessDef", "biz_bakery");
    auto& bakery = dynamic_cast<QVBusinessModel&>(*building);

    struct Case {
        bool pipRunsIt;
        QVPetModel* expected;
    };
    // With the bakery unowned both pets still have the dream open, and the picker is expected to
    // open on pip. Once pip runs it, his dream is fulfilled, and the choice must pass to the
    // baker.
    for (const Case c : { Case { false, pip.get() }, Case { true, baker.get() } }) {
        // An empty Ref leaves the bakery without an owner. The assertion after it confirms that
        // the pet's fulfilled dream follows the assignment.
        bakery.assignOwner(c.pipRunsIt ? pip : Ref<QVPetModel>());
        ASSERT_EQ(pip->hasDreamBusiness(), c.pipRunsIt);
        Ref<QVAssignBusinessOwnerViewController> picker = QVAssignBusinessOwnerViewController::initWithBusiness(bakery);
        picker->view();
        EXPECT_EQ(picker->dreamOwner(), c.expected) << c.pipRunsIt;
        // Both glow: each dreams of this business.
        for (size_t i = 0; i < picker->petList().size(); ++i) {
            Ref<QVPetHeadCellView> cell = makeRef<QVPetHeadCellView>(platform::Rect::make(0, 0, 56, 56));
            QVSimplePageView page;
            // The cell is filled by calling the list's callback directly, with a new cell for each
            // pet so that no glow carries over from the one before.
            picker->configureCell_cell_atIndex_inPage(*picker->petHeadListView, *cell, int32_t(i), page);
            // The glow goes by the dream alone, not by whether it has come true: in the second
            // case pip runs the bakery and still glows.
            const bool dreamer = picker->petList()[i] == pip || picker->petList()[i] == baker;
            EXPECT_EQ(cell->flairEnabled(), dreamer);
        }
    }
}

TEST_F(DetailScreens, TheDelightLightsFollowTheirThresholds)
{
    QVPetDelightProgressBar meter(platform::Rect::make(0, 0, 240, 20));
    // The lights are made here, so this has to run before nodes are counted or lit.
    meter.oneTimeInit();
    ASSERT_EQ(meter.nodes().size(), 13u);
    auto lit = [&meter] {
        size_t on = 0;
        for (const auto& node : meter.nodes())
            on += node->isOn() ? 1 : 0;
        return on;
    };
    struct Case {
        float delight;
        size_t on;
    };
    // Light i turns on at i * 100 / 12.
    for (const Case c : { Case { 0, 1 }, Case { 100.0f / 12.0f - 0.01f, 1 }, Case { 100.0f / 12.0f, 2 }, Case { 50, 7 },
             Case { 99.9f, 12 }, Case { 100, 13 } }) {
        meter.updateForPercentage(c.delight);
        EXPECT_EQ(lit(), c.on) << c.delight;
    }
    // Every third light is big, starting with the first: 0, 3, 6, 9 and 12, so the bar both begins
    // and ends with a big one.
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(meter.nodes()[i]->isBigLight(), i % 3 == 0);
    // Each node starts one point after the one before.
    for (size_t i = 1; i < 13; ++i)
        EXPECT_FLOAT_EQ(meter.nodes()[i]->frame().origin.x,
            meter.nodes()[i - 1]->frame().origin.x + meter.nodes()[i - 1]->frame().size.width + 1);
}

TEST_F(DetailScreens, TheDelightSubtitleIsPickedOnlyWhenTheWishChanges)
{
    Ref<QVPetModel> pet = movedInPet();
    // Takes the type first, as the other helpers do, and swaps the two for the lookup, which wants
    // the identifier first.
    auto wish = [](const char* type, const char* identifier) {
        return Ref<LGameDefinition>(LGameDefinition::definition_withType(identifier, type));
    };
    pet->setCurrentDelightTarget(wish("SkinDef", "skin_cottage"));
    pet->delightEventOccurred();
    Ref<QVPetDelightViewController> panel = QVPetDelightViewController::initForPet_petSize(*pet, { 40, 60 });
    panel->view();
    ASSERT_TRUE(panel->titleFrame);
    EXPECT_FALSE(panel->titleFrame->text().empty());
    // The same wish a second later: the title is left as it stands.
    panel->titleFrame->setText("kept");
    panel->refreshAll();
    EXPECT_EQ(panel->titleFrame->text(), "kept");
    // Another wish: a subtitle for its kind.
    pet->setCurrentDelightTarget(wish("PetDef", "pet_mo"));
    // The refresh has to notice the changed target by itself; the test just sets it on the pet and
    // does not tell the panel.
    panel->refreshAll();
    EXPECT_NE(panel->titleFrame->text(), "kept");
    EXPECT_FALSE(panel->titleFrame->text().empty());
    // No wish: no title.
    pet->setCurrentDelightTarget(nullptr);
    panel->refreshAll();
    EXPECT_EQ(panel->titleFrame->text(), "");
}

// A panel asked for a building or pet the town does not hold, or of another kind, is not
// made: the town shows its placeholder for that name instead.
TEST_F(DetailScreens, APanelForAMissingOrWrongThingIsLeftToThePlaceholder)
{
    QVDetailScreens::registerScreens();
    const int64_t bakery = ownedBakery()->buildingId();
    // In order: a house panel for an id the town does not hold, a house panel and an expansion
    // panel for a bakery, a sale without any building given, and a pet detail for an unknown pet.
    // Each must end in the placeholder rather than in a null screen or a crash.
    const struct {
        const char* screen;
        platform::Value arguments;
    } cases[] = {
        { "QVHousingDetailViewController",
            platform::Value::dictionary({ { "building", platform::Value(int64_t(987654)) } }) },
        { "QVHousingDetailViewController", platform::Value::dictionary({ { "building", platform::Value(bakery) } }) },
        { "QVExpansionDetailViewController", platform::Value::dictionary({ { "building", platform::Value(bakery) } }) },
        { "QVSellBuildingConfirmationVC", platform::Value::dictionary() },
        { "QVPetDetailViewController", platform::Value::dictionary({ { "pet", platform::Value("pet_nobody") } }) },
    };
    for (const auto& c : cases) {
        Ref<LViewController> screen = QVHostedScreenServices::shared()->screenFor(
            { c.screen, { "closeClicked" }, [](const std::string&) {}, c.arguments });
        EXPECT_TRUE(dynamic_cast<QVPlaceholderScreenViewController*>(screen.get())) << c.screen;
    }
    // The panel itself for the bakery.
    Ref<LViewController> panel
        = QVHostedScreenServices::shared()->screenFor({ "QVBusinessDetailViewController", { "closeClicked" },
            [](const std::string&) {}, platform::Value::dictionary({ { "building", platform::Value(bakery) } }) });
    EXPECT_TRUE(dynamic_cast<QVBusinessDetailViewController*>(panel.get()));
    // Registration is static and outlives the test, so the names are cleared for the tests that
    // follow. The checks above are EXPECTs, which do not return early, so a failed one does not
    // skip this. A screen added to the registration needs its name here too.
    for (const char* name :
        { "QVHousingDetailViewController", "QVBusinessDetailViewController", "QVExpansionDetailViewController",
            "QVAssignBusinessOwnerViewController", "QVPetDelightViewController", "QVPetDetailViewController",
            "QVSellBuildingConfirmationVC", "QVExpansionConfirmVC", "QVExpansionLockedVC" })
        QVHostedScreenServices::registerScreen(name, nullptr);
}

// The bottom panels stand at the bottom of the screen, centred across it, when the town
// pushes them as menus: on the tablet too, whose screen is larger than the panels.
TEST_F(DetailScreens, BottomPanelsStandAtTheBottomOfTheScreen)
{
    Ref<QVPetModel> pet = movedInPet();
    Ref<QVBuildingModel> house = pet->getHomeBuilding();
    ASSERT_TRUE(house);
    Ref<QVBuildingModel> bakery = place("BusinessDef", "biz_bakery");
    for (const bool tablet : { false, true }) {
        // Made anew in each round, and before the panels, so that these are created and laid out
        // under the device they are tested on.
        testsupport::DeviceScreen device(tablet);
        const float width = device.screen.size.width, height = device.screen.size.height;
        // The tablet shows the phone's panel at twice its size.
        const float scale = tablet ? 2 : 1;
        LViewController* host = device.host.get();
        const std::pair<const char*, Ref<LViewController>> panels[] = {
            { "house", QVHousingDetailViewController::initWithBuilding(house.get()) },
            { "owner picker",
                QVAssignBusinessOwnerViewController::initWithBusiness(dynamic_cast<QVBusinessModel&>(*bakery)) },
            { "delight", QVPetDelightViewController::initForPet_petSize(*pet, { 40, 60 }) },
            { "pet", QVPetDetailViewController::initForPet(*pet) },
        };
        for (const auto& [name, panel] : panels) {
            host->pushMenuViewController_animated(*panel, false);
            const platform::Size size { 480 * scale, 320 * scale };
            // The panel's own 480 by 320 rectangle is converted to window coordinates, so any
            // scaling on the way is included. On a tablet screen of 1024 by 768, for example, the
            // expected panel is 960 by 640 at x 32 and y 128.
            EXPECT_EQ(device.inWindow(*panel->view(), platform::Rect::make(0, 0, 480, 320)),
                platform::Rect::make((width - size.width) / 2, height - size.height, size.width, size.height))
                << name << (tablet ? " on the tablet" : " on the phone");
            // Each panel is taken off before the next is pushed, so that it is measured as the
            // single menu on the stack.
            host->popAllMenuViewControllersAnimated(false);
        }
    }
    // The device profile is shared by the whole process, so it is put back for the tests that
    // follow.
    platform::DeviceProfile::reset();
}

// The sale confirmation covers the screen (on the tablet the stage its menus stand on) with
// its board in the middle: every other part keeps its place beside the board as on the
// phone, so the popup holds together, and all of it is on the screen.
TEST_F(DetailScreens, TheSaleConfirmationHoldsTogetherAroundItsBoard)
{
    Ref<QVBuildingModel> house = movedInPet()->getHomeBuilding();
    ASSERT_TRUE(house);
    // Filled in the phone round and compared in the tablet round, so the phone has to come first
    // in the loop.
    std::vector<platform::Point> phoneOffsets;
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        testsupport::DeviceScreen device(tablet);
        const platform::Rect& screen = device.layout;
        LViewController* host = device.host.get();
        Ref<QVSellBuildingConfirmationVC> popup = QVSellBuildingConfirmationVC::initWithBuilding(*house);
        host->pushMenuViewController_animated(*popup, false);
        ASSERT_TRUE(popup->background);
        // Two coordinate systems are checked: the popup fills the layout area its menus stand on,
        // and that same area, converted to the window, fills the real screen.
        EXPECT_EQ(popup->view()->frame(), screen);
        EXPECT_EQ(device.inWindow(*popup->view(), popup->view()->bounds()), device.screen);
        const platform::Rect board = popup->background->frame();
        std::vector<platform::Point> offsets;
        for (platform::View* part : std::initializer_list<platform::View*> { popup->titleLabel.get(),
                 popup->contentFrame.get(), popup->imageView.get(), popup->petFrame.get(), popup->amountImageView.get(),
                 popup->amountLabel.get(), popup->okFrame.get(), popup->cancelFrame.get() }) {
            ASSERT_TRUE(part);
            const platform::Rect frame = part->frame();
            EXPECT_TRUE(frame.minX() >= 0 && frame.minY() >= 0 && frame.maxX() <= screen.maxX()
                && frame.maxY() <= screen.maxY())
                << frame.origin.x << ", " << frame.origin.y;
            // Positions are taken relative to the board, so that moving the whole popup cancels
            // out. A label at 120, 70 on a board at 100, 50 gives 20, 20; with the board at 200,
            // 150 the label must then stand at 220, 170.
            offsets.push_back({ frame.origin.x - board.origin.x, frame.origin.y - board.origin.y });
        }
        if (!tablet)
            phoneOffsets = offsets;
        else
            EXPECT_EQ(offsets, phoneOffsets);
        host->popAllMenuViewControllersAnimated(false);
    }
    platform::DeviceProfile::reset();
}

// The sale confirmation's close button sits in its title board's top right-hand corner, as
// on the expansion popups: clear of the title's frame, which a long building name fills.
TEST_F(DetailScreens, TheSaleConfirmationsCloseButtonSitsInItsBoardsCornerClearOfTheTitle)
{
    Ref<QVBuildingModel> house = movedInPet()->getHomeBuilding();
    ASSERT_TRUE(house);
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        testsupport::DeviceScreen device(tablet);
        LViewController* host = device.host.get();
        Ref<QVSellBuildingConfirmationVC> popup = QVSellBuildingConfirmationVC::initWithBuilding(*house);
        host->pushMenuViewController_animated(*popup, false);
        ASSERT_TRUE(popup->background && popup->titleLabel && popup->cancelFrame);
        const platform::Rect board = popup->background->frame(), close = popup->cancelFrame->frame(),
                             title = popup->titleLabel->frame();
        EXPECT_FALSE(close.intersects(title))
            << "the close button at " << close.origin.x << ", " << close.origin.y << " lies on the title";
        // The centre is tested rather than the full frame, so the button may hang over the board's
        // edge. Inside the board, above its middle and right of it, the centre must lie in the
        // upper right quarter.
        const platform::Point middle = popup->cancelFrame->center();
        EXPECT_TRUE(board.containsPoint(middle)) << "the close button has left its board";
        EXPECT_LT(middle.y, board.origin.y + board.size.height / 2) << "the close button stands low on its board";
        EXPECT_GT(middle.x, board.origin.x + board.size.width / 2);
        host->popAllMenuViewControllersAnimated(false);
    }
    platform::DeviceProfile::reset();
}

TEST_F(DetailScreens, ThePetDetailBarCountsDreams)
{
    Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().at(0);
    Ref<QVPetDetailViewController> panel = QVPetDetailViewController::initForPet(*pet);
    RecordingHost host;
    panel->setDelegate(&host);
    panel->view();
    QVButtonFrame* button = panel->taskProgressBarView->taskButtonFrame();
    std::optional<QVTaskProgressBarConfig> config = panel->configure(*button);
    ASSERT_TRUE(config);
    EXPECT_EQ(button->text(), text("pet.detail.button.title"));
    const int32_t total = pet->totalDreamCount();
    // The first condition also keeps the division below from dividing by zero. A pet without
    // dreams, or one that has met the reward's requirements, shows a full bar; otherwise 1 dream
    // of 4 gives 0.25.
    if (total < 1 || pet->hasCompletedDreamRewardRequirements())
        EXPECT_FLOAT_EQ(config->completionPercentage, 1);
    else
        EXPECT_FLOAT_EQ(config->completionPercentage, float(pet->dreamsCompletedCount()) / float(total));
    // This button leads to the pet's biography through the host, and the tap counts as handled.
    EXPECT_TRUE(panel->taskBoostRequested());
    EXPECT_EQ(host.calls, std::vector<std::string> { "pet bio" });
    panel->setDelegate(nullptr);
}

TEST_F(DetailScreens, TheSaleShowsAHousesPetAndAnotherBuildingsPrice)
{
    Ref<QVBuildingModel> building = movedInPet()->getHomeBuilding();
    ASSERT_TRUE(building);
    Ref<QVSellBuildingConfirmationVC> house = QVSellBuildingConfirmationVC::initWithBuilding(*building);
    house->view();
    // For a house the pet takes the place of the price, so exactly one of the two is visible; the
    // shop below shows the reverse.
    EXPECT_TRUE(house->amountLabel->isHidden());
    EXPECT_FALSE(house->petFrame->isHidden());

    Ref<QVBuildingModel> bakery = place("BusinessDef", "biz_bakery");
    bakery->setSoftCurrencySellPrice(1250);
    Ref<QVSellBuildingConfirmationVC> shop = QVSellBuildingConfirmationVC::initWithBuilding(*bakery);
    RecordingHost host;
    shop->setDelegate(&host);
    shop->view();
    EXPECT_TRUE(shop->petFrame->isHidden());
    EXPECT_FALSE(shop->amountLabel->isHidden());
    // Searches for the last three digits alone, because the amount may be written with a thousands
    // separator, as in 1,250.
    EXPECT_NE(shop->amountLabel->text().find("250"), std::string::npos) << shop->amountLabel->text();
    // Both buttons are pressed on the same popup to check that each reports its own call to the
    // host, in the order pressed.
    shop->okClicked();
    shop->cancelClicked();
    EXPECT_EQ(host.calls, (std::vector<std::string> { "sold", "cancelled" }));

    // Bought for real money: its stored sell price is 0, and 0 is what it shows.
    Ref<QVBuildingModel> paid = place("BusinessDef", "biz_carrot_stand");
    paid->setSoftCurrencySellPrice(0);
    Ref<QVSellBuildingConfirmationVC> free = QVSellBuildingConfirmationVC::initWithBuilding(*paid);
    free->view();
    EXPECT_EQ(free->amountLabel->text(), "0");
}

// The sample's first clearing costs 500 coins and is locked until level 2; its lock
// opens for 10 carrots.
class ExpansionPopups : public DetailScreens {
protected:
    ExpansionPopups()
    {
        // Takes the first visible plot that is not being cleared. If there is none, plot stays
        // null, which is why the tests assert it before anything else. The base fixture has
        // started the game by the time this runs.
        for (const Ref<QVTownExpansion>& expansion :
            QVTownModel::localTown()->getAllBuildingsOfClass<QVTownExpansion>())
            if (expansion->visibleExpansion() && !expansion->activeTask()) {
                plot = expansion;
                break;
            }
    }
    // Taps the popup's price tag with that much money; whether the popup closed. The
    // header of an out-of-money alert it showed goes to `shortOf`.
    bool tapPriceTag(QVExpansionPopupBase& popup, int64_t soft, int64_t hard, std::string* shortOf = nullptr)
    {
        // Both balances are overwritten, not added to, so the caller's expected remainders do not
        // depend on earlier taps.
        player()->setSoftCash(soft);
        player()->setHardCash(hard);
        bool closed = false;
        LStringTable::setSharedStrings(LStringTable::initWithStrings(testsupport::sampleStrings()));
        Ref<LViewController> stack = makeRef<LViewController>();
        stack->pushMenuViewController_animated(popup, false);
        // Set before the tap, since this callback is how the popup reports that it wants to close.
        // It refers to a local variable and is therefore taken back after the tap, before that
        // variable goes out of scope.
        popup.setPopAllMenusAndSetDefaultState([&closed] { closed = true; });
        popup.view();
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the return below keeps the null view from being used.
        EXPECT_TRUE(popup.confirmView());
        if (!popup.confirmView())
            return false;
        QVPriceFrame& tag = *popup.confirmView()->expandButtonFrame;
        tag.buttonClicked(*tag.frameView());
        popup.setPopAllMenusAndSetDefaultState(nullptr);
        // The last entry may be the popup itself when no alert was shown. The cast then yields
        // null and shortOf keeps what the caller put in. It has to be read before the stack is
        // emptied.
        if (shortOf && !stack->menuStackVcArray().empty())
            if (auto* alert = dynamic_cast<QVAlertViewVC*>(stack->menuStackVcArray().back().get()))
                *shortOf = alert->config()->headerText.value_or("");
        stack->popAllMenuViewControllersAnimated(false);
        return closed;
    }
    Ref<QVTownExpansion> plot;
};

TEST_F(ExpansionPopups, TheLockedPopupBuysTheUnlockAndStartsTheClearing)
{
    ASSERT_TRUE(plot);
    ASSERT_FALSE(plot->canUpgrade());
    std::string shortOf;
    // One carrot short of the price of 10. The 500 coins would pay for the clearing itself, so the
    // alert must name the carrots, and neither the plot nor the balance may change.
    EXPECT_FALSE(tapPriceTag(*QVExpansionLockedVC::initWithExpansion(*plot), 500, 9, &shortOf));
    EXPECT_EQ(shortOf, "Out of carrots!");
    EXPECT_FALSE(plot->activeTask());
    EXPECT_EQ(player()->hardCash(), 9);

    // A new popup with exactly enough. The unlock takes the 10 carrots and includes the clearing,
    // so the 500 coins it would otherwise cost are still there afterwards.
    EXPECT_TRUE(tapPriceTag(*QVExpansionLockedVC::initWithExpansion(*plot), 500, 10));
    EXPECT_TRUE(plot->activeTask()) << "the clearing started without a further purchase";
    EXPECT_EQ(player()->softCash(), 500);
    EXPECT_EQ(player()->hardCash(), 0);
}

TEST_F(ExpansionPopups, TheConfirmationsPriceTagBuysTheClearing)
{
    ASSERT_TRUE(plot);
    // Meets the level condition directly through the inventory, so the player's level need not be
    // raised. The plot then counts as open, and the confirmation popup applies instead of the
    // locked one.
    QVPlayerInventoryModel::localInventory()->addStoreLock("level_2");
    ASSERT_TRUE(plot->canUpgrade());
    std::string shortOf;
    // One coin short, with no carrots either, so the header shows that the confirmation charges
    // coins. The balance of 499 must stay whole.
    EXPECT_FALSE(tapPriceTag(*QVExpansionConfirmVC::initWithExpansion(*plot), 499, 0, &shortOf));
    EXPECT_EQ(shortOf, "Out of coins!");
    EXPECT_FALSE(plot->activeTask());
    EXPECT_EQ(player()->softCash(), 499);

    // Exactly 500 is enough, which fixes the comparison as inclusive, and the balance ends at 0.
    EXPECT_TRUE(tapPriceTag(*QVExpansionConfirmVC::initWithExpansion(*plot), 500, 0));
    EXPECT_TRUE(plot->activeTask());
    EXPECT_EQ(player()->softCash(), 0);
}

} // namespace
