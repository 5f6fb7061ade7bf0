// qv-detailscreens: the detail panels and popups over the sample town, headless on the
// world director in virtual time at 60 frames a second. A run script drives it: its
// touch lines go to the window, "png NAME" writes the frame as NAME.png, "end" stops,
// and "do STEP" runs one of the steps below (the built-in script runs them in order):
//
//   tap-house      a finger taps a cottage: the house panel
//   tap-business   a finger taps a bakery (the business of the starting pet's dream): its
//                  panel, or the owner picker without an owner
//   pick-owner     a finger taps the picker's first head: that pet runs the business
//   task-button    a finger taps the panel's task button (hurry, collect or close)
//   finish-task    the business's running task is made ready (as if its time had passed)
//   tap-ground     a finger taps open ground: back to the default state
//   tap-pet        a finger taps a pet that goes about freely (the town runs on until one
//                  does): the pet detail panel
//   delight        the pet wants a cottage: the pet delight panel
//   tap-plot       a finger taps a visible expansion plot: its popup
//   tap-clearing   a finger taps the plot being cleared: its panel-less detail screen
//   price-tag      a finger taps the expansion popup's price tag
//   alert-ok       a finger taps the OK of the alert on top
//   close          the placeholder on top (the store the alert led to) presses its close call
//   open-lock      the player's inventory gets the first clearing's lock (as at level 2)
//   edit           the town goes into edit mode
//   sell-house     edit mode selects a cottage and asks to sell it: the sale confirmation
//   sell-ok        a finger taps the confirmation's OK
//
// It prints the state changes, what each panel shows and what each step did. A step that
// cannot do its part (its target or the screen it opens missing) stops the run with exit 1.
//
//   $ qv-detailscreens [--output DIR] [--content DIR] [--script FILE] [--device phone|tablet]

#include "ScreenProbe.h"
#include "TownScriptPlayer.h"
#include "TownWorldSetup.h"

#include "base/core/LGameTimer.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/TextEngine.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/panels/detail/QVAssignBusinessOwnerViewController.h"
#include "screens/panels/detail/QVBuildingDetailViewController.h"
#include "screens/panels/detail/QVDetailScreens.h"
#include "screens/panels/detail/QVPetScreens.h"
#include "screens/panels/detail/QVSellAndExpansionPopups.h"
#include "screens/town/QVEditModeViewController.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"
#include "screens/town/objects/QVImageGenerator.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoStateEdit.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/widgets/QVAlertView.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {

constexpr const char* kProgram = "qv-detailscreens";
constexpr uint64_t kDefaultSeed = 2;

constexpr const char* kScript = R"(# the detail panels and popups over the town
0.5 png town
0.6 do tap-house
1.2 png house-panel
1.3 do tap-ground
1.7 do tap-business
2.3 png owner-picker
2.4 do pick-owner
3.0 png business-panel
3.1 do task-button
3.6 png business-hurried
3.7 do finish-task
4.3 png business-collect
4.4 do task-button
4.9 png business-collected
5.0 do tap-ground
5.4 do tap-pet
6.0 png pet-detail
6.1 do tap-ground
6.5 do delight
7.1 png pet-delight
7.2 do tap-ground
7.6 do tap-plot
8.2 png plot-locked
8.3 do price-tag
8.8 png plot-locked-refused
8.9 do alert-ok
9.2 png add-money
9.3 do close
9.4 do open-lock
9.5 do tap-plot
10.1 png plot-confirm
10.2 do price-tag
10.8 png plot-bought
10.85 do tap-clearing
11.3 png plot-clearing
11.4 do tap-ground
11.8 do edit
12.3 do sell-house
12.9 png sell-confirm
13.0 do sell-ok
13.6 png house-sold
13.7 end
)";

// Whether a view shows a picture (an image view's image or a button's).
const char* shows(platform::View* view)
{
    if (auto* image = dynamic_cast<platform::ImageView*>(view))
        return image->image() && !image->isHidden() ? "shown" : "none";
    if (auto* button = dynamic_cast<platform::Button*>(view))
        return button->imageForState(platform::ControlStateNormal) && !button->isHidden() ? "shown" : "none";
    return "none";
}

// Whether the label's text is drawn whole on its one line.
bool labelFits(const platform::Label& label)
{
    return platform::TextEngine::sizeOfText(label.text(), *label.fontForDrawing()).width <= label.bounds().size.width;
}

// Whether a button frame's badge (when shown) leaves the frame's text uncovered.
bool badgeClearOfText(const QVButtonFrame& frame)
{
    platform::View* badge = frame.viewWithTag(QVButtonFrame::kBadgeTag);
    if (!badge || badge->isHidden() || frame.text().empty())
        return true;
    const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        frame.text(), *frame.getFont(), platform::Size {}, platform::LineBreakMode::TailTruncation)
                            .width;
    const float frameWidth = frame.bounds().size.width;
    const float left = (frame.textJustification & LFrameJustificationLeft)
        ? float(frame.textHorizontalInset)
        : (frameWidth + float(frame.textHorizontalInset)) / 2 - width / 2;
    const platform::Rect over = badge->frame();
    return left + width <= over.origin.x || left >= over.origin.x + over.size.width;
}

using toolsupport::describe;
using toolsupport::identifierOf;

class Probe final : public toolsupport::TownScriptPlayer {
public:
    // Taps stay above the bottom panels.
    Probe(platform::ManualClock& clock, LGDirector& director, platform::Window& window, QVTownViewController& town,
        std::string outDir)
        : TownScriptPlayer(kProgram, director, window, town, std::move(outDir), 110)
        , m_clock(clock)
    {
    }

private:
    // A finger on the middle of a view on screen.
    bool tapView(platform::View* view, const std::string& what)
    {
        if (!view || view->isHidden() || !view->window()) {
            fault("no " + what + " on screen");
            return false;
        }
        platform::Rect bounds = view->bounds();
        platform::Point at
            = view->convertPoint_toView(platform::Point { bounds.size.width / 2, bounds.size.height / 2 }, nullptr);
        say(platform::stringWithFormat("tap %@ (window %.0f,%.0f)", what, double(at.x), double(at.y)));
        tapAt(at);
        return true;
    }
    // A step that could not do its part (its target or its screen missing): said, and the
    // probe stops with a failure, so a picture taken after it does not pass for the screen.
    void fault(const std::string& line)
    {
        say(line);
        if (!m_status)
            fail(platform::stringWithFormat("%.2f %@", seconds(), line));
    }
    void nothingToTap(const std::string& line) override { fault(line); }

    static Ref<QVPlayerModel> player() { return QVPlayerModel::localPlayer(); }
    std::string money()
    {
        Ref<QVPlayerModel> p = player();
        return p
            ? platform::stringWithFormat("%lld coins, %lld carrots", (long long)p->softCash(), (long long)p->hardCash())
            : std::string("no player");
    }

    // The screen on top of the town's first menu layer (or of edit mode's), or none.
    LViewController* topScreen()
    {
        if (auto* edit = dynamic_cast<QVIsoStateEdit*>(state()); edit && edit->editModeVC()) {
            const auto& stack = edit->editModeVC()->menuStackVcArray();
            if (!stack.empty())
                return stack.back().get();
        }
        const auto& stack = m_town.townMenuVCs()[0]->menuStackVcArray();
        return stack.empty() ? nullptr : stack.back().get();
    }
    template <typename T> T* top() { return dynamic_cast<T*>(topScreen()); }

    // What the panel on top shows; without one the step failed, unless it may end on the
    // town itself (`required` false).
    void showScreen(bool required = true)
    {
        later(0.3, [this, required] {
            LViewController* screen = topScreen();
            if (!screen)
                return required ? fault("no screen showing") : say("no screen showing");
            std::string line
                = "showing " + (screen->objectClass() ? screen->objectClass()->name() : std::string("a screen"));
            if (auto* panel = dynamic_cast<QVBuildingDetailViewController*>(screen);
                panel && panel->taskProgressBarView) {
                QVTaskProgressBarView& bar = *panel->taskProgressBarView;
                line += platform::stringWithFormat(": \"%@\", bar %.2f \"%@\", button \"%@\"",
                    panel->buildingTitleLabel ? panel->buildingTitleLabel->text() : std::string(),
                    double(bar.progressFrame()->progress()), bar.currentProgressLabel()->text(),
                    bar.taskButtonFrame()->text());
                line += platform::stringWithFormat(", picture %@, owner %@, %@, %@",
                    panel->buildingImageFrame && panel->buildingImageFrame->image() ? "shown" : "none",
                    panel->petOwnerFrame && !panel->petOwnerFrame->isHidden() ? "shown" : "none",
                    labelFits(*bar.currentProgressLabel()) ? "progress text whole" : "progress text cut",
                    badgeClearOfText(*bar.taskButtonFrame()) ? "badge clear of the price" : "badge over the price");
            } else if (auto* picker = dynamic_cast<QVAssignBusinessOwnerViewController*>(screen)) {
                QVPetModel* dream = picker->dreamOwner();
                line += platform::stringWithFormat(": %zu heads, dream owner %@", picker->petList().size(),
                    dream ? dream->definitionIdentifier() : std::string("none"));
            } else if (auto* detail = dynamic_cast<QVPetDetailViewController*>(screen);
                       detail && detail->subtextLabel) {
                QVTaskProgressBarView& bar = *detail->taskProgressBarView;
                line += platform::stringWithFormat(": \"%@\", bar %.2f \"%@\"", detail->subtextLabel->text(),
                    double(bar.progressFrame()->progress()), bar.currentProgressLabel()->text());
            } else if (auto* delight = dynamic_cast<QVPetDelightViewController*>(screen);
                       delight && delight->progressBar) {
                size_t lit = 0;
                for (const auto& node : delight->progressBar->nodes())
                    lit += node->isOn() ? 1 : 0;
                line += platform::stringWithFormat(": \"%@\" / \"%@\", %zu of 13 lights",
                    delight->titleFrame ? delight->titleFrame->text() : std::string(),
                    delight->thresholdLabel ? delight->thresholdLabel->text() : std::string(), lit);
                line += platform::stringWithFormat(", portrait %@, head %@, wish %@",
                    shows(delight->petFullBodyImageView.get()), shows(delight->petHeadButton.get()),
                    shows(delight->currentDelightGoalView.get()));
            } else if (auto* sale = dynamic_cast<QVSellBuildingConfirmationVC*>(screen); sale && sale->titleLabel) {
                line += platform::stringWithFormat(": \"%@\", %@", sale->titleLabel->text(),
                    sale->petFrame && !sale->petFrame->isHidden() ? std::string("the pet shown")
                                                                  : "price " + sale->amountLabel->text());
            }
            if (auto* placeholder = dynamic_cast<QVPlaceholderScreenViewController*>(screen))
                line += " " + placeholder->screenName();
            say(line);
        });
    }

    void step(const std::string& name, size_t line) override { playStep(steps(), name, line); }

    using Step = void (Probe::*)();
    static const std::map<std::string, Step>& steps()
    {
        static const std::map<std::string, Step> table { { "tap-house", &Probe::tapHouse },
            { "tap-business", &Probe::tapBusiness }, { "pick-owner", &Probe::pickOwner },
            { "task-button", &Probe::taskButton }, { "finish-task", &Probe::finishTask },
            { "tap-ground", &Probe::tapGround }, { "tap-pet", &Probe::tapPet }, { "delight", &Probe::delight },
            { "tap-plot", &Probe::tapPlot }, { "tap-clearing", &Probe::tapClearing }, { "price-tag", &Probe::priceTag },
            { "alert-ok", &Probe::alertOk }, { "open-lock", &Probe::openLock }, { "close", &Probe::closeScreen },
            { "edit", &Probe::edit }, { "sell-house", &Probe::sellHouse }, { "sell-ok", &Probe::sellOk } };
        return table;
    }

    void tapHouse()
    {
        if (tapBuilding("house", "house_cottage"))
            showScreen();
    }
    void tapBusiness()
    {
        if (tapBuilding("business", "biz_bakery"))
            showScreen();
    }
    void pickOwner()
    {
        auto* picker = top<QVAssignBusinessOwnerViewController>();
        if (!picker || !picker->petHeadListView)
            return fault("no owner picker showing");
        std::vector<Ref<platform::View>> cells = picker->petHeadListView->activeItemViews();
        auto* cell = cells.empty() ? nullptr : dynamic_cast<QVPetHeadCellView*>(cells.front().get());
        if (!cell || !cell->pet())
            return fault("no head to pick");
        m_business = Ref<QVBusinessModel>(picker->business());
        say("pick " + cell->pet()->definitionIdentifier() + (cell->flairEnabled() ? " (glowing)" : ""));
        tapView(cell->petHeadButton(), "the head");
        later(0.3, [this] {
            Ref<QVPetModel> owner = m_business ? m_business->owner() : nullptr;
            say("owner now " + (owner ? owner->definitionIdentifier() : std::string("none")));
        });
        showScreen();
    }
    void taskButton()
    {
        auto* panel = top<QVBuildingDetailViewController>();
        if (!panel || !panel->taskProgressBarView)
            return fault("no panel with a task button");
        Ref<QVBuildingModel> building(panel->building());
        Ref<QVTaskModel> before = building->activeTask();
        say("before: " + money() + ", task " + (before ? before->taskDef()->definitionIdentifier() : "none"));
        tapView(panel->taskProgressBarView->taskButtonFrame(),
            "the task button \"" + panel->taskProgressBarView->taskButtonFrame()->text() + "\"");
        later(0.3, [this, building, before] {
            Ref<QVTaskModel> after = building->activeTask();
            say("after: " + money() + ", task " + (after ? after->taskDef()->definitionIdentifier() : "none")
                + (after && after != before ? " (a new one)" : ""));
        });
        showScreen();
    }
    void finishTask()
    {
        auto* panel = top<QVBuildingDetailViewController>();
        Ref<QVTaskModel> task = panel && panel->building() ? panel->building()->activeTask() : nullptr;
        if (!task)
            return fault("no running task");
        // The script's own time does not move with it.
        const double skipped = std::max(task->remainingTime(), 0.0) + 1;
        m_clock.advance(skipped);
        m_start += skipped;
        task->timerFired(1);
        say(platform::stringWithFormat(
            "task %@ ready: %@", task->taskDef()->definitionIdentifier(), task->readyForCompletion() ? "yes" : "no"));
        showScreen();
    }
    void tapGround()
    {
        // Over the pet delight panel the way out is its close button.
        if (auto* panel = top<QVPetDelightViewController>(); panel && panel->closeButtonFrame)
            return void(tapView(panel->closeButtonFrame.get(), "the delight panel's close button"));
        // A point where the touch reaches the town (no panel over it) and picks no object,
        // picked the way touches are: an object's box alone does not take it.
        QVIsoViewController& view = *m_town.isoViewController();
        QVIsoState* current = m_town.currentState();
        const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
        for (float y = h * 0.3f; y < h * 0.65f && current; y += 5) {
            for (float x = w * 0.15f; x < w * 0.85f; x += 5) {
                CGPoint at = CGPointMake(x, y);
                platform::View* under = m_window.hitTest_withEvent(platform::Point { at.x, at.y }, nullptr);
                if (!under || !view.isViewLoaded() || !under->isDescendantOfView(*view.view()))
                    continue;
                current->updateLastWorldTouchPoint(view.worldPointForWindowPoint(at));
                if (current->isoObjectForLastTouchPt())
                    continue;
                say(platform::stringWithFormat("tap open ground (window %.0f,%.0f)", double(at.x), double(at.y)));
                tapAt(platform::Point { at.x, at.y });
                return;
            }
        }
        fault("no open ground in view");
    }
    // A pet a tap opens the panel of: one that goes about freely. A pet that went home stands
    // at its door for a while, and the town takes no tap on it then.
    static bool freePet(QVIsoObject& object)
    {
        auto* pet = dynamic_cast<QVPetIsoObject*>(&object);
        return pet && pet->pet() && pet->petState() == int32_t(QVPetState::Free);
    }
    // The town runs on (for at most a minute) until a pet is free; the script's later lines
    // keep their times from the moment the wait ends.
    void waitForFreePet()
    {
        const double began = seconds();
        const auto anyFree = [this] {
            for (const Ref<LGObject>& object : world().objects())
                if (auto* pet = dynamic_cast<QVIsoObject*>(object.get()); pet && freePet(*pet))
                    return true;
            return false;
        };
        while (!anyFree() && seconds() - began < 60 && !m_status)
            advanceTo(seconds() + 0.1);
        const double waited = seconds() - began;
        if (waited <= 0)
            return;
        m_start += waited;
        say(platform::stringWithFormat("waited %.1f s for a pet to go about freely", waited));
    }
    void tapPet()
    {
        waitForFreePet();
        if (tapObject("pet", &Probe::freePet))
            return showScreen();
        // The pets walk about; the first one is picked as a tap on it would.
        if (QVPetIsoObject* pet = firstPet()) {
            say("pet control of " + describe(*pet));
            m_town.switchToIsoState(makeRef<QVIsoStatePetControl>(*pet));
            showScreen();
        }
    }
    void delight()
    {
        QVPetIsoObject* pet = firstPet();
        if (!pet)
            return fault("no pet in the town");
        wishForCottage(*pet->pet());
        pet->pet()->delightEventOccurred();
        say(platform::stringWithFormat(
            "pet %@ wants a cottage, delight %.1f", describe(*pet), double(pet->pet()->currentDelight())));
        m_town.switchToIsoState(makeRef<QVIsoStatePetDelight>(*pet));
        showScreen();
    }
    void tapPlot()
    {
        if (tapObject("expansion plot", [](QVIsoObject& object) {
                auto* plot = dynamic_cast<QVExpansionBuildingIsoObject*>(&object);
                auto* model = plot ? dynamic_cast<QVTownExpansion*>(plot->building()) : nullptr;
                return model && model->visibleExpansion() && !model->activeTask();
            }))
            showScreen();
    }
    void tapClearing()
    {
        if (tapObject("plot being cleared", [](QVIsoObject& object) {
                auto* plot = dynamic_cast<QVExpansionBuildingIsoObject*>(&object);
                auto* model = plot ? dynamic_cast<QVTownExpansion*>(plot->building()) : nullptr;
                return model && model->activeTask();
            }))
            showScreen();
    }
    void priceTag()
    {
        auto* popup = top<QVExpansionPopupBase>();
        if (!popup || !popup->confirmView() || !popup->confirmView()->expandButtonFrame)
            return fault("no expansion popup showing");
        Ref<QVTownExpansion> plot(popup->expansion());
        say("before: " + money());
        tapView(popup->confirmView()->expandButtonFrame.get(), "the price tag");
        later(0.3, [this, plot] {
            say("after: " + money() + ", the plot "
                + (plot->activeTask() ? "is being cleared" : "is not being cleared"));
        });
        // Refused, an alert shows; bought, the popup closes onto the town.
        showScreen(false);
    }
    void alertOk()
    {
        auto* alert = top<QVAlertViewVC>();
        if (!alert || !alert->okButton())
            return fault("no alert showing");
        tapView(alert->okButton().get(), "the alert's OK");
        showScreen();
    }
    void closeScreen()
    {
        auto* screen = top<QVPlaceholderScreenViewController>();
        if (!screen)
            return fault("no placeholder to close");
        for (const char* call : { "exitStore_forCategory", "closeClicked", "switchToDefaultState" }) {
            const auto& calls = screen->calls();
            if (std::find(calls.begin(), calls.end(), call) == calls.end())
                continue;
            say("press " + screen->screenName() + " " + call);
            screen->press(call);
            return;
        }
        fault(screen->screenName() + " has no close call");
    }
    void openLock()
    {
        QVPlayerInventoryModel::localInventory()->addStoreLock("level_2");
        say("the first clearing's lock is open");
    }
    void edit()
    {
        say("edit mode");
        m_town.switchToEditState();
    }
    void sellHouse()
    {
        auto* edit = dynamic_cast<QVIsoStateEditBuilding*>(state());
        if (!edit)
            return fault("not in edit mode");
        for (const Ref<LGObject>& object : world().objects()) {
            auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
            if (!building || !buildingWithPrefix(*building, "house_cottage"))
                continue;
            m_sold = Ref<QVBuildingModel>(building->building());
            say("select " + describe(*building) + " and sell it; " + money() + ", "
                + std::to_string(QVTownModel::localTown()->buildings().size()) + " buildings");
            edit->setSelectedObject(building);
            edit->sellBuilding();
            showScreen();
            return;
        }
        fault("no cottage to sell");
    }
    void sellOk()
    {
        auto* sale = top<QVSellBuildingConfirmationVC>();
        if (!sale || !sale->okButton)
            return fault("no sale confirmation showing");
        // Edit mode's own view has no size (it is laid out over an empty application frame),
        // so no touch reaches the popups pushed on it: OK is pressed as its button would.
        platform::Point inside { 1, 1 };
        if (m_window.hitTest_withEvent(sale->okButton->convertPoint_toView(inside, nullptr), nullptr)
            == sale->okButton.get()) {
            tapView(sale->okButton.get(), "OK");
        } else {
            say("press OK (no touch reaches it over edit mode)");
            sale->okClicked();
        }
        later(0.4, [this] {
            Ref<QVTownModel> town = QVTownModel::localTown();
            const bool gone = m_sold && !town->buildingForId(m_sold->buildingId());
            say("after: " + money() + ", " + std::to_string(town->buildings().size()) + " buildings, the house "
                + (gone ? "sold" : "still there"));
        });
    }

    platform::ManualClock& m_clock;
    Ref<QVBusinessModel> m_business;
    Ref<QVBuildingModel> m_sold;
};

int runHeadless(const toolsupport::ProbeOptions& options)
{
    return toolsupport::runScreenProbe(kProgram, options,
        { .script = kScript, .scriptName = "detailscreens.run", .walkerArt = true },
        [&](const toolsupport::ScreenProbeStage& stage) {
            // Portraits and building pictures drawn from the town's own sprites, as in the game.
            QVTownImageGeneratorServices::registerServices();
            platform::Random::seed(options.seed);
            townworld::sampleTown();
            QVDetailScreens::registerScreens();
            return townworld::playOverTown(kProgram, { .pets = true, .gameTimer = true },
                [&](platform::Window& window, QVTownViewController& town) {
                    return Probe(*stage.clock, stage.director, window, town, options.output).run(stage.script);
                });
        });
}

} // namespace

int main(int argc, char** argv)
{
    toolsupport::ProbeCommandLine commandLine(kProgram, "The detail panels and popups over the town");
    commandLine.addScript();
    commandLine.addSeed(kDefaultSeed);
    commandLine.addDevice();
    return commandLine.run(argc, argv, runHeadless);
}
