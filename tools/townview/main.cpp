// qv-townview: the town screen over the sample town, headless on the world director in
// virtual time at 60 frames a second (or, with --window, in a desktop window on the
// real clock). A run script drives it: its touch lines go to the window, "png NAME"
// writes the frame as NAME.png, "end" stops, and "do STEP" runs one of the steps below
// (the built-in script runs them all in this order):
//
//   tap-house      a finger taps a house: its focus (a placeholder screen) opens
//   close-focus    the focus screen's close button: back to the default state
//   open-toolbar   the menu button opens the tool bars
//   edit           the tool bar's edit button: edit mode
//   pick-tree      a long press on a tree selects it (drawn light, tinted by whether it fits)
//   drag-edge      the finger drags it to the window's right edge, where the town scrolls
//                  under it, then onto a house, where it does not fit, and lets go
//   deselect       (after done: leaving edit mode lets the tree go) where the tree stands now
//   turn           a house is selected and turned: 9 gives 5
//   sell-tree      another tree is selected, sold through the sell popup (a placeholder)
//   done           the done button leaves edit mode
//   roads          three roads bought one after another from the store join up
//   grant          a grant-reward event drops its loot in the town
//   gifts          (not in the built-in script) the intro is complete and two friends'
//                  gifts wait: the gift alert shows its button and badge by the menu
//
// It prints each state's exit and entry, the HUD mask and pause changes, and what each
// step did.
//
//   $ qv-townview [--output DIR] [--content DIR] [--script FILE] [--device phone|tablet]
//   $ qv-townview --window

#include "ScreenProbe.h"
#include "TownScriptPlayer.h"
#include "TownWorldSetup.h"

#include "base/network/LMessage.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/DesktopWindowInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/town/QVGiftAlertView.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVRoadIsoObject.h"
#include "screens/town/states/QVIsoStateEdit.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/menus/CCMenuItemSprite.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"

#include "game/model/analytics/QVNetPromoter.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {

// A run script's "do" lines reach Probe::step, which hands the step table to the base class's
// player, and the chosen step then acts on the town as a player would, by queued touches, by
// pressing controls or by calling the current state. Steps lean on one another through the Probe's
// fields: pick-tree leaves the tree and the finger's place for drag-edge and deselect, and
// sell-tree leaves the coin count for sell-confirm. Edit steps need the town in an edit state, so
// the script's order matters. Work that must wait is put off with later(). With --window no script
// or Probe is involved: the desktop's events go to the town until the window is closed.
constexpr const char* kProgram = "qv-townview";

// Times are seconds from the start of the run. Several steps go on working after their line has
// run, so the next line that depends on them has to leave room: drag-edge starts at 3.4 and lifts
// the finger 1.5 s later, at 4.9, well before done at 5.6. The finger drags near the end each
// cover y 100 to 300 in ten moves of 20 within 0.2 s.
constexpr const char* kScript = R"(# the town screen at work
0.5 png town
0.6 do tap-house
1.2 png house-focus
1.3 do close-focus
1.6 do open-toolbar
2.0 png toolbar-open
2.1 do edit
2.6 png edit-mode
2.7 do pick-tree
3.3 png tree-picked
3.4 do drag-edge
4.6 png drag-at-edge
5.6 do done
5.8 do deselect
6.0 png tree-back
6.02 do open-toolbar
6.05 do edit
6.1 do turn
6.5 do sell-tree
6.8 png sell-popup
6.9 do sell-confirm
7.3 do done
7.6 do roads
8.2 png roads
8.3 do grant
8.8 png loot
# three drags down in the middle of the screen, below the HUD on both devices: the camera
# at the top of the town, the sky above the hills
8.90 down 1 240 100
8.92 move 1 240 120
8.94 move 1 240 140
8.96 move 1 240 160
8.98 move 1 240 180
9.00 move 1 240 200
9.02 move 1 240 220
9.04 move 1 240 240
9.06 move 1 240 260
9.08 move 1 240 280
9.10 move 1 240 300
9.14 up 1 240 300
9.20 down 1 240 100
9.22 move 1 240 120
9.24 move 1 240 140
9.26 move 1 240 160
9.28 move 1 240 180
9.30 move 1 240 200
9.32 move 1 240 220
9.34 move 1 240 240
9.36 move 1 240 260
9.38 move 1 240 280
9.40 move 1 240 300
9.44 up 1 240 300
9.50 down 1 240 100
9.52 move 1 240 120
9.54 move 1 240 140
9.56 move 1 240 160
9.58 move 1 240 180
9.60 move 1 240 200
9.62 move 1 240 220
9.64 move 1 240 240
9.66 move 1 240 260
9.68 move 1 240 280
9.70 move 1 240 300
9.74 up 1 240 300
9.9 png sky-top
10.1 end
)";

// Gives text such as "house_cottage at 12,8". The cell comes from the object on screen, not from
// its saved model, so during a drag the two may differ. A building without a model or definition
// is named "?".
std::string describe(QVBuildingIsoObject& building)
{
    QVBuildingModel* model = building.building();
    Ref<QVBuildingDef> definition = model ? model->buildingDef() : Ref<QVBuildingDef>();
    return platform::stringWithFormat("%@ at %.0f,%.0f",
        definition ? definition->definitionIdentifier() : std::string("?"), double(building.gridLocation().x),
        double(building.gridLocation().y));
}

// A step whose needs are not met mostly prints why and returns, so one failed step does not stop
// the script; the steps after it must cope with what it left unset. The pointers kept between
// steps own nothing.
class Probe final : public toolsupport::TownScriptPlayer {
public:
    Probe(LGDirector& director, platform::Window& window, QVTownViewController& town, std::string outDir)
        : TownScriptPlayer(kProgram, director, window, town, std::move(outDir))
    {
    }

private:
    // Finds by exact identifier in the order of the world's object list, wherever the building
    // stands, in view or not. Null when there are not enough matches.
    QVBuildingIsoObject* building(const std::string& identifier, int skip = 0)
    {
        for (const Ref<LGObject>& object : world().objects()) {
            auto* found = dynamic_cast<QVBuildingIsoObject*>(object.get());
            // The skip test must stay last: && stops at the first false part, so skip is counted
            // down by matching buildings alone. With skip 2, two matches are passed over (2, then
            // 1) and the third, met at 0, is returned.
            if (found && found->building() && found->building()->buildingDef()
                && found->building()->buildingDef()->definitionIdentifier() == identifier && skip-- == 0)
                return found;
        }
        return nullptr;
    }
    // A window point well inside the window where a touch lands on a building of the
    // definition (found the way touches are: window point, world point, grid cell), the
    // nearest the middle first; the building goes to `found`.
    bool windowPointOnBuilding(const std::string& identifier, CGPoint& point, QVBuildingIsoObject*& found,
        QVBuildingIsoObject* except = nullptr)
    {
        // On failure neither output is written, so callers must look at the result before they use
        // point or found.
        QVIsoViewController& view = *m_town.isoViewController();
        const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
        // Rings grow outwards from the middle by 8 points, which is why the first hit is close to
        // the nearest one, to within the spacing of the rings.
        for (float radius = 0; radius < w / 2; radius += 8) {
            // Dividing 8 by the radius keeps samples about 8 points apart along any ring: radius 8
            // steps by 1 radian (7 samples), radius 80 by 0.1. At radius 0 the step of 7 exceeds a
            // full turn, so the middle is tried once and nothing is divided by zero.
            for (float angle = 0; angle<6.283f; angle += radius> 0 ? 8 / radius : 7) {
                CGPoint at = CGPointMake(w / 2 + radius * std::cos(angle), h / 2 + radius * std::sin(angle));
                // Points within 60 of the sides or bottom, or 70 of the top, are passed over. The
                // rings are as wide as the window, so on a window wider than it is high this also
                // drops samples that fall above or below it.
                if (at.x < 60 || at.x > w - 60 || at.y < 70 || at.y > h - 60)
                    continue;
                CGPoint cell = world().gridPointFromWorldPoint(view.worldPointForWindowPoint(at));
                Ref<LGObject> object = world().objectOverlappingGridPoint_incFlags_excFlags(cell, 0, 0);
                auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
                // The cell may hold nothing or an object that is not a building; the cast turns
                // both into null. The excepted building lets a caller look past the one being
                // dragged.
                if (!building || building == except || !building->building() || !building->building()->buildingDef())
                    continue;
                // A prefix names a kind ("house_"); empty takes any building.
                if (!building->building()->buildingDef()->definitionIdentifier().starts_with(identifier))
                    continue;
                point = at;
                found = building;
                return true;
            }
        }
        return false;
    }
    // Null whenever the town is in another kind of state, which is how the edit steps find out
    // that edit mode is not on. Ask again in delayed calls, as the state can change in between.
    QVIsoStateEdit* editState() { return dynamic_cast<QVIsoStateEdit*>(m_town.currentState()); }
    // The last entry of the stack is the screen on top. The host is a parameter because focus
    // screens are stacked on the town's menu controller, while the sell popup is on the edit
    // mode's own controller. Null for an empty stack or when the top screen is not a placeholder.
    QVPlaceholderScreenViewController* topPlaceholder(LViewController& host)
    {
        const auto& stack = host.menuStackVcArray();
        return stack.empty() ? nullptr : dynamic_cast<QVPlaceholderScreenViewController*>(stack.back().get());
    }
    void pressOption(QVToolBarMenuOptionView* option, const char* name)
    {
        // The action is sent straight to the control, so where the button lies on the window plays
        // no part. If the option has no button, nothing is pressed and nothing is printed.
        if (platform::Control* button = m_town.optionButton(option)) {
            say(std::string("press ") + name);
            button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        }
    }

    void step(const std::string& name, size_t line) override { playStep(steps(), name, line); }

    using Step = void (Probe::*)();
    static const std::map<std::string, Step>& steps()
    {
        // Built once, on the first call, and shared from then on. A new step needs both a method
        // without parameters and a row here, under the name the script uses.
        static const std::map<std::string, Step> table { { "tap-house", &Probe::tapHouse },
            { "close-focus", &Probe::closeFocus }, { "open-toolbar", &Probe::openToolbar }, { "edit", &Probe::edit },
            { "pick-tree", &Probe::pickTree }, { "drag-edge", &Probe::dragEdge }, { "deselect", &Probe::deselect },
            { "turn", &Probe::turn }, { "sell-tree", &Probe::sellTree }, { "sell-confirm", &Probe::sellConfirm },
            { "done", &Probe::done }, { "roads", &Probe::roads }, { "grant", &Probe::grant },
            { "gifts", &Probe::gifts } };
        return table;
    }

    void tapHouse()
    {
        QVBuildingIsoObject* house = nullptr;
        CGPoint at;
        if (!windowPointOnBuilding("house_", at, house))
            return say("no house to tap");
        say(platform::stringWithFormat("tap %@ (window %.0f,%.0f)", describe(*house), double(at.x), double(at.y)));
        // The finger goes down now and up 0.05 s later, so this is a short tap. The long press in
        // pickTree queues no "up" at all.
        queueTouch(0, "down", at);
        queueTouch(0.05, "up", at);
    }
    void closeFocus()
    {
        if (QVPlaceholderScreenViewController* screen = topPlaceholder(*m_town.townMenuVCs()[0])) {
            // A detail popup closes by sending the town back to its default state.
            const auto& calls = screen->calls();
            // closeClicked wins when the screen lists it among its calls; otherwise
            // switchToDefaultState is pressed.
            const std::string call = std::find(calls.begin(), calls.end(), "closeClicked") != calls.end()
                ? "closeClicked"
                : "switchToDefaultState";
            say("press " + screen->screenName() + " " + call);
            screen->press(call);
        } else {
            say("no focus screen is showing");
        }
    }
    void openToolbar()
    {
        platform::Button* menu = m_town.menuButtonOutlet().get();
        if (!menu)
            return say("no menu button");
        say("press menu");
        menu->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        // Read after the press, so it reports the outcome: 0 is printed as open, any other value
        // as closed.
        say(platform::stringWithFormat("tool bars %@", m_town.toolBarState() == 0 ? "open" : "closed"));
    }
    void edit() { pressOption(m_town.editButtonView(), "edit"); }
    void pickTree()
    {
        QVBuildingIsoObject* tree = nullptr;
        // The point goes straight into m_fingerAt, because dragEdge has to start its moves where
        // the finger is already resting.
        if (!windowPointOnBuilding("deco_tree", m_fingerAt, tree))
            return say("no tree to pick");
        m_picked = tree;
        say(platform::stringWithFormat("long press %@", describe(*tree)));
        // No "up" follows: the finger stays down until dragEdge lifts it. Running another touch
        // step in between would mix two gestures of the same finger.
        queueTouch(0, "down", m_fingerAt);
        // The selection is checked 0.4 s on, once the press has been held for a while; checked at
        // once, it would be too early to tell a long press from a tap.
        later(0.4, [this] {
            QVIsoStateEdit* state = editState();
            say(platform::stringWithFormat(
                "selected: %@", state && state->selectedObject() == m_picked ? "the tree" : "nothing"));
            say("menu buttons:" + menuButtons(*m_picked));
        });
    }
    // The sizes of the pictures of the object's placement menu (tag 100).
    static std::string menuButtons(QVIsoObject& object)
    {
        std::string sizes;
        // Goes down from the accessory node to the tagged container, its menus, their items and
        // each item's normal picture. A missing link ends the walk quietly, and nodes of other
        // types are skipped, so an object without a placement menu gives " none".
        CCNode* container = object.accessoryNode() ? object.accessoryNode()->getChildByTag(100) : nullptr;
        CCArray* parts = container ? container->children() : nullptr;
        for (uint32_t i = 0; parts && i < parts->count(); ++i) {
            auto* menu = dynamic_cast<CCMenu*>(parts->objectAtIndex(i));
            CCArray* items = menu ? menu->children() : nullptr;
            for (uint32_t j = 0; items && j < items->count(); ++j) {
                auto* item = dynamic_cast<CCMenuItemSprite*>(items->objectAtIndex(j));
                CCNode* picture = item ? item->normalImage() : nullptr;
                if (picture)
                    sizes += platform::stringWithFormat(
                        " %.0f x %.0f", double(picture->contentSize().width), double(picture->contentSize().height));
            }
        }
        return sizes.empty() ? " none" : sizes;
    }
    // Continues the touch that pickTree left down and does nothing if no tree was found. The whole
    // gesture is laid out at once by delays from this moment: moves until 0.30 s, a look at 0.35,
    // the way back at 1.2 and the lift at 1.5.
    void dragEdge()
    {
        if (!m_picked)
            return;
        // Steps to the right edge, a second held there while the town scrolls, then back
        // onto the house at the start of the row and up.
        const CGRect window = CGRectMake(0, 0, m_window.bounds().size.width, m_window.bounds().size.height);
        CGPoint from = m_fingerAt;
        // Stops 20 points short of the border so that the finger is still inside the window while
        // the town scrolls. The height is kept, so the drag is purely sideways.
        CGPoint edge = CGPointMake(window.size.width - 20, from.y);
        for (int i = 1; i <= 10; ++i) {
            float t = float(i) / 10;
            // Ten even moves, 0.03 s apart. From x 200 to an edge at 460 each one adds 26: 226 at
            // 0.03 s, 252 at 0.06 s and 460 at 0.30 s.
            queueTouch(0.03 * i, "move", CGPointMake(from.x + (edge.x - from.x) * t, from.y));
        }
        later(0.35, [this] {
            say(platform::stringWithFormat("at the edge: tree at %.0f,%.0f", double(m_picked->gridLocation().x),
                double(m_picked->gridLocation().y)));
        });
        later(1.2, [this] {
            say(platform::stringWithFormat("after a second at the edge: tree at %.0f,%.0f",
                double(m_picked->gridLocation().x), double(m_picked->gridLocation().y)));
            QVBuildingIsoObject* house = nullptr;
            CGPoint onHouse;
            // The search has to wait until now: the town has scrolled since the drag began, so a
            // window point worked out earlier would lie over other cells. The picked tree is left
            // out, or the finger could be sent back onto the tree it carries.
            if (windowPointOnBuilding("", onHouse, house, m_picked)) {
                say("onto " + describe(*house));
                // A stop halfway between the right border and the house makes the return two moves
                // instead of one jump: in a window 480 wide with the house at x 240, it is at 360.
                touch("move", 1, CGPointMake((m_window.bounds().size.width + onHouse.x) / 2, onHouse.y));
                touch("move", 1, onHouse);
                // Kept for the lift 0.3 s later, which must come at the point of the last move.
                m_dropAt = onHouse;
            }
        });
        later(1.5, [this] {
            touch("up", 1, m_dropAt);
            // The cell is tested again for the tree where it now lies. "no" is also printed if the
            // town is no longer in an edit state.
            say(platform::stringWithFormat("dropped: tree at %.0f,%.0f (fits: %@)", double(m_picked->gridLocation().x),
                double(m_picked->gridLocation().y),
                editState() && editState()->canPlaceObject_atGridLocation(*m_picked, m_picked->gridLocation()) ? "yes"
                                                                                                               : "no"));
        });
    }
    void deselect()
    {
        // Prints the cell of the object on screen beside the cell in the saved model, so a drag
        // that changed one without the other can be seen.
        if (m_picked)
            say(platform::stringWithFormat("let go: tree back at %.0f,%.0f, model at %.0f,%.0f",
                double(m_picked->gridLocation().x), double(m_picked->gridLocation().y),
                double(m_picked->building()->gridLocation().x), double(m_picked->building()->gridLocation().y)));
    }
    void turn()
    {
        QVIsoStateEdit* state = editState();
        // The third cottage in the world's list; with fewer than three the step gives up.
        QVBuildingIsoObject* house = building("house_cottage", 2);
        if (!state || !house)
            return say("nothing to turn");
        // flipBuilding takes no argument and works on the state's selection, so the house must be
        // selected first. It is given orientation 9 by hand to make the turn start from a known
        // value.
        state->setSelectedObject(house);
        house->setOrientation(9);
        state->flipBuilding();
        // The first number is the object's orientation and the second the model's, which shows
        // whether the turn reached the saved town.
        say(platform::stringWithFormat("turn %@: 9 gives %d (saved %d)", describe(*house), house->orientation(),
            house->building()->gridOrientation()));
        // Clears the selection so that the next edit step does not start with the house still
        // held.
        state->setSelectedObject(nullptr);
    }
    void sellTree()
    {
        // Selling needs the narrower edit-building state; an edit state of another kind is turned
        // away here, though editState() accepts it.
        auto* state = dynamic_cast<QVIsoStateEditBuilding*>(editState());
        QVBuildingIsoObject* tree = building("deco_tree", 1);
        if (!state || !tree)
            return say("nothing to sell");
        // Taken before the sale begins, because the sale ends in a later step and sellConfirm
        // prints the coins before and after.
        m_cashBefore = QVPlayerModel::localPlayer()->softCash();
        say("sell " + describe(*tree)
            + platform::stringWithFormat(" for %d", tree->building()->softCurrencySellPrice()));
        state->setSelectedObject(tree);
        // This only opens the sale; the building goes when sellConfirm presses the popup.
        state->sellBuilding();
    }
    void sellConfirm()
    {
        QVIsoStateEdit* state = editState();
        QVPlaceholderScreenViewController* popup
            = state && state->editModeVC() ? topPlaceholder(*state->editModeVC()) : nullptr;
        if (!popup)
            return say("no sell popup");
        // The building count is taken just before the press, while the coin count comes from
        // sellTree. Without that step first, the "before" coins would be the field's starting 0.
        size_t before = QVTownModel::localTown()->buildings().size();
        say("press " + popup->screenName() + " buildingSold");
        popup->press("buildingSold");
        say(platform::stringWithFormat("buildings %zu -> %zu, coins %lld -> %lld", before,
            QVTownModel::localTown()->buildings().size(), (long long)m_cashBefore,
            (long long)QVPlayerModel::localPlayer()->softCash()));
    }
    void done()
    {
        QVIsoStateEdit* state = editState();
        // The exit button hangs on the edit mode's controller, so the state, the controller and
        // the button are checked in that order before the press.
        if (!state || !state->editModeVC() || !state->editModeVC()->exitEditButton())
            return say("not in edit mode");
        say("press done");
        state->editModeVC()->exitEditButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }
    void roads()
    {
        Ref<LStore> store = LStore::sharedStore();
        Ref<LStoreItem> road
            = store ? dynamicRefCast<LStoreItem>(store->storeObjectForIdentifier("road_dirt")) : nullptr;
        if (!road)
            return say("no road in the store");
        say("buy roads");
        // Starting the state by hand stands in for choosing the road in the store; from here the
        // placing state offers the roads one by one.
        m_town.switchToIsoState(makeRef<QVIsoStateNewBuilding>(*road));
        for (int i = 0; i < 3; ++i) {
            // Asked for afresh on each turn, as confirming a purchase can put another state in
            // place of the last one.
            auto* placing = dynamic_cast<QVIsoStateNew*>(m_town.currentState());
            if (!placing || !placing->buildingIso())
                return say("no road to place");
            QVBuildingIsoObject* placed = placing->buildingIso();
            if (auto* road = dynamic_cast<QVRoadIsoObject*>(placed))
                m_roads.push_back(road);
            // The chain offers each road beside the last one placed, so that they join.
            const CGPoint offered = placed->gridLocation();
            // The offer is compared before the road is moved. Side by side means the two
            // differences add up to exactly 1: after 12,8 an offer of 13,8 gives 1 and "yes",
            // while the diagonal 13,9 gives 2 and "no".
            if (i > 0)
                say(platform::stringWithFormat("road %d offered at %.0f,%.0f, beside the last: %s", i + 1,
                    double(offered.x), double(offered.y),
                    std::abs(offered.x - m_lastRoad.x) + std::abs(offered.y - m_lastRoad.y) == 1 ? "yes" : "no"));
            // The player drags each road beside the last: the first row of three free cells.
            if (i == 0)
                m_roadRow = freeRow(*placing, *placed);
            // The row is chosen once, with the first road, and the others follow it: a row at 4,7
            // puts the roads at 4,7, 5,7 and 6,7. When no row was found x is -1 and each road
            // stays where it was offered.
            if (m_roadRow.x >= 0)
                placed->setGridLocation(CGPointMake(m_roadRow.x + float(i), m_roadRow.y));
            // Read after the move and before the confirmation, so the next offer is measured from
            // where this road really lies.
            m_lastRoad = placed->gridLocation();
            placing->confirmPurchase();
            say(platform::stringWithFormat("road %d placed at %.0f,%.0f: %@", i + 1, double(placed->gridLocation().x),
                double(placed->gridLocation().y), placed->nodeKey()));
        }
        // If the chain is still offering a road after the last purchase, that offer is cancelled
        // instead of being left open.
        if (auto* placing = dynamic_cast<QVIsoStateNew*>(m_town.currentState()))
            placing->cancelPurchase();
        // The pictures are printed a second time because a road's picture depends on its
        // neighbours: the key printed on placing could not yet take account of the roads that came
        // after it.
        for (QVRoadIsoObject* road : m_roads)
            say(platform::stringWithFormat("road at %.0f,%.0f shows %@", double(road->gridLocation().x),
                double(road->gridLocation().y), road->nodeKey()));
    }
    // Tries up to 100 starts, row by row with y going down, and returns the first that has room.
    // From 20,20 it tries 15,20 (cells 15, 16 and 17), then 16,20 and so on to 24,20, and after
    // that 15,19.
    CGPoint freeRow(QVIsoStateNew& placing, QVBuildingIsoObject& road)
    {
        CGPoint start = road.gridLocation();
        for (int dy = 0; dy < 10; ++dy)
            for (int dx = -5; dx < 5; ++dx) {
                CGPoint cell = CGPointMake(start.x + float(dx), start.y - float(dy));
                bool free = true;
                // Stops at the first cell that does not fit. Each cell is tested for a single
                // road, before any of the three is bought.
                for (int i = 0; i < 3 && free; ++i)
                    free = placing.canPlaceObject_atGridLocation(road, CGPointMake(cell.x + float(i), cell.y));
                if (free)
                    return cell;
            }
        // A negative x is the sign for "no row", which roads() tests before it moves anything.
        return CGPointMake(-1, -1);
    }
    void grant()
    {
        Ref<LGameDefinition> reward = LGameDefinition::definition_withType("reward_level_up", "LRewardDef");
        if (!reward)
            return say("no reward definition");
        say("grant reward_level_up at 10,10");
        Ref<QVGrantRewardNotificationData> data = QVGrantRewardNotificationData::createForDef_gridLocation(
            Ref<platform::Object>(reward), CGPointMake(10, 10));
        data->setStagger(true);
        // The reward goes out as a game event, not by a call to the loot layer, so the path from
        // event to loot is exercised too. The count below is read straight after it.
        QVGameNotifications::notifyGrantReward(data);
        if (LLootLayer* loot = m_town.isoViewController()->lootLayer())
            say(platform::stringWithFormat("loot layer holds %zu items", loot->loot().size()));
    }

    void gifts()
    {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
        auto* alert = dynamic_cast<QVGiftAlertView*>(m_town.giftAlertView());
        if (!player || !tracker || !alert)
            return say("no player, gift tracker or gift alert");
        player->startTutorialForKey(QVPlayerModel::kIntroTutorialId);
        // Completing acts on the current tutorial, so the intro has to be started first.
        player->completeCurrentTutorial();
        const std::pair<int64_t, const char*> senders[] = { { 77, "Mira" }, { 78, "Tobin" } };
        for (const auto& [from, alias] : senders) {
            Ref<LMessage> gift = makeRef<LMessage>();
            // For Mira the message has id 9077 and its body is the text
            // {"als":"Mira","uid":77,"rwd":"reward_gift"}. The body is JSON inside a string, not a
            // nested dictionary. Adding the sender to 9000 keeps the two message ids apart.
            gift->initWithDict(platform::Value::dictionary({ { "id", 9000 + from }, { "fromUserId", from },
                { "toUserId", 1 }, { "messageType", "GrantFriendGift" },
                { "body",
                    platform::stringWithFormat(
                        R"({"als":"%@","uid":%lld,"rwd":"reward_gift"})", alias, (long long)from) } }));
            tracker->cachePendingGift(*gift);
        }
        // Refreshed after both gifts are stored, so that the badge and the visibility printed
        // below take them into account.
        alert->refreshAlertView();
        const platform::Rect shown = alert->convertRect_toView(alert->bounds(), nullptr);
        say(platform::stringWithFormat("gift alert %@, badge \"%@\", at %.0f,%.0f %.0f x %.0f",
            alert->giftView()->isHidden() ? "hidden" : "shown", alert->badgeFrame()->text(), double(shown.minX()),
            double(shown.minY()), double(shown.size.width), double(shown.size.height)));
    }

    // Set by pick-tree and read by drag-edge and deselect. It does not keep the tree alive, so a
    // step that removes this tree must not be followed by one that reads it.
    QVBuildingIsoObject* m_picked = nullptr;
    CGPoint m_fingerAt;
    CGPoint m_dropAt;
    int64_t m_cashBefore = 0;
    // Gathered as the roads are placed, for the second print at the end of the roads step; not
    // owned.
    std::vector<QVRoadIsoObject*> m_roads;
    CGPoint m_lastRoad = CGPointZero;
    // First cell of the free row; a negative x means none has been found.
    CGPoint m_roadRow = CGPointMake(-1, -1);
};

int runHeadless(const toolsupport::ProbeOptions& options)
{
    return toolsupport::runScreenProbe(kProgram, options, { .script = kScript, .scriptName = "townview.run" },
        [&](const toolsupport::ScreenProbeStage& stage) {
            // The town is filled before it is shown, so the screen starts up over finished data.
            townworld::sampleTown();
            return townworld::playOverTown(kProgram, {}, [&](platform::Window& window, QVTownViewController& town) {
                // The Probe is a temporary that lives until run() returns. Its delayed calls hold
                // a plain pointer to it, so none of them may run after that.
                return Probe(stage.director, window, town, options.output).run(stage.script);
            });
        });
}

// The same town screen in a desktop window on the real clock: the mouse is the finger;
// close the window to end.
int runInWindow(const std::string& contentDir)
{
    constexpr int kWidth = 960, kHeight = 640;
    platform::Expected<std::unique_ptr<platform::WindowSurface>> surface = platform::WindowSurface::open(
        { .title = kProgram, .width = kWidth, .height = kHeight, .unpacedSwaps = true });
    // Nothing has been set up at this point, so this return can skip the clearing at the end; the
    // later failures set status and go through it.
    if (!surface)
        return platform::CommandLine::fail(kProgram, surface.error().localizedDescription());
    // The window's context is put in place before the director is fetched and asked for its view,
    // so that it draws into this window.
    ES1Renderer::setThreadContext(EAGLContext::windowContext(**surface));
    int status = 0;
    LGDirector* director = LGDirector::lorvexDirector();
    std::string error;
    if (!director->openGLView()) {
        status = platform::CommandLine::fail(kProgram, "no OpenGL ES 1 view could be made (see the log)");
    } else if (director->enableRetinaDisplay(true), !townworld::loadContent(contentDir, error)) {
        // The condition above uses the comma operator: the retina display is switched on first,
        // and loadContent alone decides the branch, leaving its reason in error.
        status = platform::CommandLine::fail(kProgram, error);
        director->end();
    } else {
        townworld::useUIAssets(kProgram, contentDir);
        platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);
        townworld::sampleTown();
        // Installed before the town is shown, so that state changes during start-up are printed as
        // well.
        QVTownViewController::setTrace([](const std::string& line) { std::printf("%s\n", line.c_str()); });
        auto [window, town] = townworld::showTown(false);
        platform::RunLoop& loop = platform::RunLoop::main();
        platform::DesktopWindowInput input(*window, kWidth, kHeight);
        // Events are fetched on the run loop itself, 120 times a second. The callback holds the
        // input and the loop by reference; both are locals that outlive loop.run().
        loop.scheduleRepeating(1.0 / 120, [&] {
            const double now = platform::Clock::shared().now();
            platform::WindowSurface::pollEvents([&](const platform::WindowEvent& event) {
                // The input has first claim on an event; a Quit it did not take stops the loop,
                // and that lets loop.run() return.
                if (!input.sendEvent(event, now) && event.kind == platform::WindowEvent::Kind::Quit)
                    loop.stop();
            });
        });
        loop.run();
        // Taken down from the outside in: the window lets go of the town, the town is disposed,
        // and the director ends last. The trace is removed after dispose so that lines from
        // leaving the last state are still printed.
        window->setRootViewController(nullptr);
        town->dispose();
        QVTownViewController::setTrace({});
        director->end();
    }
    // Reached by each path once the window is open. The director is cleared before the context it
    // drew with is purged, and the surface, a local, is destroyed after both, on return.
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    toolsupport::ProbeCommandLine commandLine(
        kProgram, "The town screen: HUD, start-up, a focus, edit mode, roads, a sale and loot");
    commandLine.addScript();
    commandLine.addDevice();
    bool window = false;
    // The parser keeps a reference to the variable and fills it in while run() reads the
    // arguments; the lambda below also refers to it, so it sees the parsed value.
    commandLine.app().add_flag("--window", window, "Show the town screen in a desktop window");
    return commandLine.run(argc, argv, [&](const toolsupport::ProbeOptions& options) {
        // The desktop window takes just the content directory from the options; the script and the
        // output directory are not passed on to it.
        return window ? runInWindow(options.content) : runHeadless(options);
    });
}
