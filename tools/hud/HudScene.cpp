// qv-hud's HUD scene: the town HUD over a plain GL scene, played by a run script.

#include "HudProbe.h"

#include "base/core/LSynchronizedDate.h"
#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVLandmarkModel.h"
#include "game/model/saved/QVPetCheckIn.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlaceProtocol.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GLSceneView.h"
#include "view/uilib/LViewController.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVPlayerView.h"
#include "view/widgets/QVToolBar.h"
#include "view/widgets/QVToolBarMenuOptionView.h"

#include <cmath>

using namespace platform;

namespace {

// The point 446 282 is menuCentre in buildToolBars(), so the two must change together. The numbers
// in the PNG names are seconds since the finger lifted: the first tap ends at 1.05, so
// opening-0.20 is taken at 1.25, and the closing tap ends at 2.55, so closing-0.15 is taken at
// 2.70.
constexpr const char* kHudScript
    = R"(# the menu button opens the tool bars, a second tap during the animation is ignored,
# a third closes them
0.50 png closed
1.00 down 1 446 282
1.05 up 1 446 282
1.10 png opening-0.05
1.15 down 1 446 282
1.18 up 1 446 282
1.25 png opening-0.20
1.40 png opening-0.35
2.00 png open
2.50 down 1 446 282
2.55 up 1 446 282
2.70 png closing-0.15
2.95 png closing-0.40
3.50 png closed-again
3.60 end
)";

// The town's stand-in: grass with a few plots, drawn by GL under the views.
class PlainTown final : public GLScene {
public:
    void drawSceneInViewport(GLSceneView&, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        // Paints a rectangle by clearing inside a scissor box, so the scissor test has to be on;
        // without it each clear would cover the whole target. Positions and sizes are fractions of
        // the viewport, with y counted from the bottom as GL does. In a 480 x 320 viewport the
        // first plot starts at 48, 48 and is 105 x 80, the fraction of 105.6 being cut off.
        auto fill = [&](float fx, float fy, float fw, float fh, float r, float g, float b) {
            glScissor(x + int32_t(fx * float(width)), y + int32_t(fy * float(height)), int32_t(fw * float(width)),
                int32_t(fh * float(height)));
            glClearColor(r, g, b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        };
        // Later fills cover earlier ones, so the grass comes first. The grey strip comes last and
        // hides the top of the second plot, which reaches from 0.30 to 0.52 of the height while
        // the strip covers 0.48 to 0.52.
        fill(0, 0, 1, 1, 0.38f, 0.62f, 0.30f);
        fill(0.1f, 0.15f, 0.22f, 0.25f, 0.72f, 0.55f, 0.35f);
        fill(0.45f, 0.30f, 0.18f, 0.22f, 0.80f, 0.40f, 0.35f);
        fill(0.70f, 0.12f, 0.15f, 0.18f, 0.55f, 0.60f, 0.80f);
        fill(0, 0.48f, 1, 0.04f, 0.62f, 0.62f, 0.58f);
        // Puts the scissor box back to the whole viewport, so later drawing is not cut to the last
        // strip.
        glScissor(x, y, width, height);
    }
};

class HudWitness final : public Object, public QVToolBarContainerDelegate {
public:
    void toolBarWillToggle(QVToolBarContainer& container) override
    {
        // The call comes before the change, so state 0 here means closed now and about to open.
        printCall("tool bars", container.toolBarState() == 0 ? "will toggle: open" : "will toggle: closed");
    }
};

// A place the player checked in at.
class ProbePlace final : public QVPlaceProtocol {
public:
    int64_t poiID() const override { return -7; }
    std::string name() const override { return "Harbour Cafe"; }
    double latitude() const override { return 47.25; }
    double longitude() const override { return -1.5; }
    Ref<LGameDefinitionProtocol> categoryDef() const override { return {}; }
};

// The pet's body in the town, as far as check-ins see it: never busy.
class ProbePetBody final : public Object, public QVPetModelDelegate {
public:
    void snapPetAway() override { }
    void updateVisuals() override { }
    int32_t petState() override { return 13; }
    void petIsBeingDestroyed() override { }
    void sendPetAway_timeout(QVLandmarkModel&, double) override { printCall("pet", "walks off to its check-in"); }
    void bringPetBack(QVLandmarkModel&) override { printCall("pet", "comes back"); }
};

// Holds a reference to each main object for the length of the scene. The town's scene and the
// witness are handed on as plain pointers, so their references here must last as long as the views
// that use them. The panel is null when its layout did not load, and runHudScene() checks that
// before anything reads it.
struct Hud {
    Ref<Window> window;
    Ref<LViewController> host;
    Ref<GLSceneView> town;
    Ref<PlainTown> scene;
    Ref<QVPlayerView> panel;
    Ref<QVToolBarContainer> container;
    Ref<QVButtonFrame> menuButton;
    Ref<HudWitness> witness;
};

// The buttons bar opens to the left of the menu button, the cloud bar upwards from it.
void buildToolBars(Hud& hud, Rect bounds)
{
    hud.container = makeRef<QVToolBarContainer>(bounds);
    hud.container->oneTimeInit();
    hud.host->view()->addSubview(*hud.container);
    Point menuCentre { 446, 282 };
    auto buttons = makeRef<QVToolBar>(bounds);
    auto clouds = makeRef<QVToolBar>(bounds);
    // The cloud bar is added second and so lies above the buttons bar where the two overlap.
    for (const Ref<QVToolBar>& bar : { buttons, clouds })
        hud.container->addSubview(*bar);
    buttons->oneTimeInit_toggleVis(1, true);
    buttons->setOffset(2);
    // The options open beside the menu button, their labels above the screen's edge.
    buttons->setFixedGlobalOffset({ -30, -8 });
    clouds->oneTimeInit_toggleVis(8, true);
    clouds->setOffset(4);
    struct Option {
        const char* key;
        const char* image;
    };
    for (Option o : { Option { "main.toolbar.button.store", "Icon_Shop" },
             Option { "main.toolbar.button.friends", "Icon_Gift" }, Option { "main.toolbar.button.edit", "Icon_Edit" },
             Option { "main.toolbar.button.settings", "Icon_Settings" } }) {
        Ref<QVToolBarMenuOptionView> option = QVToolBarMenuOptionView::loadFromLayout();
        // An option whose layout does not load is left out, and the rest of the bar is still
        // built.
        if (!option)
            continue;
        option->configLabel(o.key);
        std::string name = o.key;
        option->buttonFrame()->configToolBarButtonFrame(o.image);
        // The block runs at a later tap, when this turn of the loop is long over, so it takes its
        // own copy of the name.
        option->buttonFrame()->addBlock([name](Control&, Event*) { printCall("option", name + " tapped"); });
        option->buttonFrame()->finishToolBarButtonFrame();
        // Options and clouds alike start centred on the menu button, the point the bars open from.
        option->setCenter(menuCentre);
        buttons->addItem(*option);
    }
    for (const char* image : { "UI_Collections", "HUD_CheckIn" }) {
        QVFramePresets::ToolBarButton cloud = QVFramePresets::createToolBarButton(image);
        cloud.frame->setCenter(menuCentre);
        clouds->addItem(*cloud.frame);
    }
    hud.container->registerToolBar_delay(*buttons, 0);
    hud.container->registerToolBar_delay(*clouds, 0.2f);
    hud.witness = makeRef<HudWitness>();
    hud.container->setContainerDelegate(hud.witness.get());

    // A 56-point square around the centre: x from 418 to 474, y from 254 to 310, which holds the
    // script's tap point.
    hud.menuButton = makeRef<QVButtonFrame>(Rect::make(menuCentre.x - 28, menuCentre.y - 28, 56, 56));
    hud.menuButton->configToolBarButtonFrame_target_sel(
        "Icon_Settings", *hud.container, &QVToolBarContainer::toggleOpenCloseState);
    // Added after the container, which spans the whole bounds, so the button stays on top of it
    // and can be tapped while the bars are open.
    hud.host->view()->addSubview(*hud.menuButton);
}

// The order of the addSubview calls is the drawing order: the town at the bottom, then the player
// panel, the tool bar container and the menu button. The tool bars are built even when the panel
// is missing; the caller reports that.
Hud buildHud(Rect bounds)
{
    Hud hud;
    hud.window = Window::windowWithFrame(bounds);
    hud.host = makeRef<LViewController>();
    hud.window->setRootViewController(hud.host.get());
    hud.window->makeKeyAndVisible();
    hud.host->view()->setFrame(bounds);
    hud.town = makeRef<GLSceneView>(bounds);
    hud.scene = makeRef<PlainTown>();
    hud.town->setScene(hud.scene.get());
    hud.host->view()->addSubview(*hud.town);
    hud.panel = QVPlayerView::create();
    if (hud.panel) {
        hud.host->view()->addSubview(*hud.panel);
        hud.panel->bind(true);
    }
    buildToolBars(hud, bounds);
    return hud;
}

// Plays the script's touches and PNGs in virtual time from now on.
bool playScript(HudProbe& probe, Hud& hud, FramesScript& script)
{
    // Script times count from this moment, not from the start of the program, and the printed
    // calls are given the same origin.
    double origin = runSeconds();
    setCallOrigin(origin);
    size_t nextPng = 0;
    // Steps of 0.01 s, so an entry is served at the first step that reaches its time. Adding 0.01
    // over and over picks up rounding errors; the small margins keep an entry at 1.10 on the 110th
    // step and the last step at the script's end from being missed.
    for (double t = 0; t <= script.end + 1e-9; t += 0.01) {
        runUntil(origin + t);
        script.playTouchesUntil(t + 1e-6, *hud.window);
        // Touches of the same step are already delivered, so a PNG sharing a time with a touch
        // shows the state after it. The PNGs must be in time order, because the loop stops at the
        // first one not yet due.
        while (nextPng < script.pngs.size() && script.pngs[nextPng].first <= t + 1e-6)
            if (!probe.shoot(*hud.window, "hud-" + script.pngs[nextPng++].second))
                return false;
    }
    return true;
}

// Reads the text on the labels, not the player's balance, so the line reports what the HUD really
// shows at that moment. The panel must have loaded.
std::string moneyLine(const Hud& hud)
{
    QVMoneyView& money = *hud.panel->moneyView();
    return stringWithFormat(
        "money bar: soft %@, hard %@", money.softCurrencyLabel()->text(), money.hardCurrencyLabel()->text());
}

// After the script: the player's money and experience change, a pet checks in, the
// out-of-money popup comes and goes.
bool playGame(HudProbe& probe, Hud& hud)
{
    Ref<QVSaveGame> game = QVSaveGame::localSaveGame();
    Ref<QVPlayerModel> player = game->player();
    // Runs on from the present time, which gives the HUD frames to take up a change before its
    // labels are read or a PNG is taken.
    auto step = [&](double seconds) { runUntil(runSeconds() + seconds); };
    printCall("hud", moneyLine(hud));
    player->modifySoftCash(2500);
    step(0.2);
    printCall("hud", "coins earned: " + moneyLine(hud));
    if (!probe.shoot(*hud.window, "hud-coins"))
        return false;
    // More than a signed 32-bit number can hold (2147483647); cut to 32 bits it would show as
    // -1294967296.
    player->setSoftCash(int64_t(3000000000));
    step(0.2);
    printCall("hud", "a balance above 2^31: " + moneyLine(hud));
    if (!probe.shoot(*hud.window, "hud-big-balance"))
        return false;
    int32_t before = player->level();
    // Grants what is missing to the next level plus 3, so the level is passed and the bar has
    // something to show. With 100 needed and 40 held that is 60 + 3 = 63; with nothing missing it
    // is 1 + 3 = 4.
    player->grantXP(int32_t(std::max<int64_t>(player->xpForNextLevel() - player->xp(), 1)) + 3);
    step(0.2);
    printCall("hud",
        stringWithFormat("level %d -> %d, level frame \"%@\", experience bar %.2f (\"%@\")", before + 1,
            player->level() + 1, hud.panel->playerLevelFrame()->text(),
            double(hud.panel->xpProgressFrame()->progress()), hud.panel->xpProgressFrame()->topFrame()->text()));
    if (!probe.shoot(*hud.window, "hud-level-up"))
        return false;

    // A pet checks in at the player's place; the button shows within the timer's 10 s.
    ProbePlace cafe;
    player->addCheckinPlaceToHistory(cafe);
    std::vector<Ref<QVCheckinPlace>> places = player->checkinData()->getCheckinPlaceSetFromHistory();
    std::vector<Ref<QVPetModel>> pets = game->stable()->pets();
    // Without a place or a pet the check-in is skipped and a line says so, but the PNG is still
    // taken and the scene goes on.
    if (!places.empty() && !pets.empty()) {
        double now = LSynchronizedDate::sharedDate().timeIntervalSince1970();
        // Static, because the pet keeps this delegate after the function returns; nothing here
        // takes it off again.
        static Ref<ProbePetBody> body = makeRef<ProbePetBody>();
        pets.front()->setModelDelegate(body.get());
        pets.front()->setPetCheckin(QVPetCheckIn::createForCheckin_time(places.front(), now + 1));
        // The check-in lies 1 s ahead and the button's timer may take 10 s more, so 12 s covers
        // both with 1 s to spare.
        step(12);
    }
    bool shown = !hud.panel->petCheckinButton()->parentFrame()->isHidden();
    if (places.empty() || pets.empty())
        printCall("hud", stringWithFormat("no check-in: %d places, %d pets", int(places.size()), int(pets.size())));
    printCall("hud",
        stringWithFormat("pets at places %d, pet check-in button %@", int(game->stable()->numPetsForCheckinStatus(2)),
            shown ? "shown" : "hidden"));
    if (!probe.shoot(*hud.window, "hud-pet-checkin"))
        return false;

    Ref<QVAlertViewVC> popup = QVAlertViewVC::configureForOutOfMoney();
    popup->setOkClickedBlock([] { printCall("popup", "OK block ran"); });
    hud.host->pushMenuViewController_animated(*popup, true);
    step(1);
    printCall("popup",
        stringWithFormat(
            "pushed: \"%@\", menus %d", popup->backgroundFrame()->text(), int(hud.host->menuStackVcArray().size())));
    if (!probe.shoot(*hud.window, "hud-popup"))
        return false;
    LFrame* ok = popup->okButton()->parentFrame();
    // The centre is worked out in the button frame's own coordinates, (40, 20) for a frame of 80 x
    // 40, then converted to the window's, which a null view stands for and which handleFingers()
    // takes.
    Point centre = ok->convertPoint_toView({ ok->bounds().size.width / 2, ok->bounds().size.height / 2 }, nullptr);
    double t = runSeconds();
    hud.window->handleFingers({ { 1, TouchPhase::Began, centre } }, t);
    step(0.05);
    // The same finger number ties the lift to the press, and its time matches the 0.05 s just run.
    hud.window->handleFingers({ { 1, TouchPhase::Ended, centre } }, t + 0.05);
    step(1);
    printCall("popup", stringWithFormat("after OK: menus %d", int(hud.host->menuStackVcArray().size())));
    return probe.shoot(*hud.window, "hud-popup-closed");
}

} // namespace

bool runHudScene(HudProbe& probe)
{
    Rect bounds = Screen::mainScreen().landscapeBounds();
    // Parsed before any view is made, so a bad script fails early. A given script replaces only
    // the built-in touches and PNGs; playGame() follows either way.
    Expected<FramesScript> script = FramesScript::parse(
        probe.script.empty() ? kHudScript : probe.script, probe.script.empty() ? "built-in" : probe.scriptName);
    if (!script) {
        std::fprintf(stderr, "qv-hud: %s\n", script.error().localizedDescription().c_str());
        return false;
    }
    Hud hud = buildHud(bounds);
    if (!hud.panel) {
        std::fprintf(stderr, "qv-hud: the player panel's layout did not load\n");
        return false;
    }
    // playGame() starts only when every PNG of the script was written.
    return playScript(probe, hud, *script) && playGame(probe, hud);
}
