/*
 * Runs named scene transitions and grid effects one at a time and saves a picture near the start,
 * middle and end of each. Two tables map names to factories, and the entry point at the bottom
 * picks one entry, all of them or just a listing. Each run sets up a manual clock, a director and
 * two probe scenes, then tears the director down so that the next run can begin with a new one. A
 * transition run also checks that the director ended on the incoming scene and that the outgoing
 * one was exited and cleaned up exactly once.
 */
#include "TransitionScene.h"
#include "FramePNG.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "view/engine/actions/CCAccelDeccelAmplitude.h"
#include "view/engine/actions/CCFadeOutBLTiles.h"
#include "view/engine/actions/CCFadeOutDownTiles.h"
#include "view/engine/actions/CCFadeOutTRTiles.h"
#include "view/engine/actions/CCFadeOutUpTiles.h"
#include "view/engine/actions/CCFlipX3D.h"
#include "view/engine/actions/CCFlipY3D.h"
#include "view/engine/actions/CCJumpTiles3D.h"
#include "view/engine/actions/CCLens3D.h"
#include "view/engine/actions/CCLiquid.h"
#include "view/engine/actions/CCPageTurn3D.h"
#include "view/engine/actions/CCRipple3D.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCShaky3D.h"
#include "view/engine/actions/CCShakyTiles3D.h"
#include "view/engine/actions/CCShatteredTiles3D.h"
#include "view/engine/actions/CCShuffleTiles.h"
#include "view/engine/actions/CCSplitCols.h"
#include "view/engine/actions/CCSplitRows.h"
#include "view/engine/actions/CCTurnOffTiles.h"
#include "view/engine/actions/CCTwirl.h"
#include "view/engine/actions/CCWaves.h"
#include "view/engine/actions/CCWaves3D.h"
#include "view/engine/actions/CCWavesTiles3D.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/transitions/CCTransitionCrossFade.h"
#include "view/engine/transitions/CCTransitionFade.h"
#include "view/engine/transitions/CCTransitionFadeBL.h"
#include "view/engine/transitions/CCTransitionFadeDown.h"
#include "view/engine/transitions/CCTransitionFadeTR.h"
#include "view/engine/transitions/CCTransitionFadeUp.h"
#include "view/engine/transitions/CCTransitionFlipAngular.h"
#include "view/engine/transitions/CCTransitionFlipX.h"
#include "view/engine/transitions/CCTransitionFlipY.h"
#include "view/engine/transitions/CCTransitionJumpZoom.h"
#include "view/engine/transitions/CCTransitionMoveInB.h"
#include "view/engine/transitions/CCTransitionMoveInL.h"
#include "view/engine/transitions/CCTransitionMoveInR.h"
#include "view/engine/transitions/CCTransitionMoveInT.h"
#include "view/engine/transitions/CCTransitionPageTurn.h"
#include "view/engine/transitions/CCTransitionRadialCCW.h"
#include "view/engine/transitions/CCTransitionRadialCW.h"
#include "view/engine/transitions/CCTransitionRotoZoom.h"
#include "view/engine/transitions/CCTransitionScene.h"
#include "view/engine/transitions/CCTransitionSceneOriented.h"
#include "view/engine/transitions/CCTransitionShrinkGrow.h"
#include "view/engine/transitions/CCTransitionSlideInB.h"
#include "view/engine/transitions/CCTransitionSlideInL.h"
#include "view/engine/transitions/CCTransitionSlideInR.h"
#include "view/engine/transitions/CCTransitionSlideInT.h"
#include "view/engine/transitions/CCTransitionSplitCols.h"
#include "view/engine/transitions/CCTransitionSplitRows.h"
#include "view/engine/transitions/CCTransitionTurnOffTiles.h"
#include "view/engine/transitions/CCTransitionZoomFlipAngular.h"
#include "view/engine/transitions/CCTransitionZoomFlipX.h"
#include "view/engine/transitions/CCTransitionZoomFlipY.h"

#include <cstdio>
#include <functional>
#include <map>

namespace {

// The frame marks below depend on this length. Counted from the request, a transition starts at
// frame 1, ends at 61 and has handed over by 63, so the last picture at 66 has three frames to
// spare. A longer duration needs later marks.
constexpr float kEffectSeconds = 1.0f;
// Frames after the switch request: the director switches at the next frame, where
// the choreography starts (progress 0); it ends 60 frames later and the director
// switches to the incoming scene two frames after that.
constexpr uint32_t kStartFrame = 2, kMiddleFrame = 32, kEndFrame = 66;

// A scene that counts how often it is exited and cleaned up.
class CountingScene : public CCScene {
public:
    void onExit() override
    {
        // Only counts and then forwards; without the base call the children would not be told that
        // the scene has left the stage.
        ++exits;
        CCScene::onExit();
    }
    void cleanup() override
    {
        // Counted apart from onExit because the two are separate steps: a scene can exit without
        // being cleaned up, for instance when another is pushed over it.
        ++cleanups;
        CCScene::cleanup();
    }
    // Read by runOneTransition after the last picture, where a transition must have left both
    // counters of the outgoing scene at exactly 1.
    int exits = 0;
    int cleanups = 0;
};

// Two scenes told apart at a glance: red with a blue square at the bottom left, and
// green with a yellow square at the top right.
Ref<CountingScene> transitionProbeScene(bool incoming)
{
    Ref<CountingScene> scene = makeRef<CountingScene>();
    ccColor4B ground = incoming ? ccc4(40, 160, 60, 255) : ccc4(200, 40, 40, 255);
    // Added before the square at the same z order, so the square draws on top of it.
    scene->addChild(CCLayerColor::layerWithColor(ground));
    ccColor4B mark = incoming ? ccc4(240, 220, 40, 255) : ccc4(40, 60, 220, 255);
    Ref<CCLayerColor> square = CCLayerColor::layerWithColor_width_height(mark, 120, 120);
    // Both squares keep 30 points from their corner of the 480 x 320 screen: the first covers
    // 30..150 on both axes, the second x 330..450 and y 170..290. The off-centre mark makes a flip
    // or a wrong direction visible, which a plain colour would hide.
    square->setPosition(incoming ? ccp(330, 170) : ccp(30, 30));
    scene->addChild(square);
    return scene;
}

using TransitionMaker = std::function<Ref<CCScene>(ccTime, const Ref<CCScene>&)>;
using EffectMaker = std::function<Ref<CCActionInterval>()>;

// Wraps a transition class in the signature shared by the table. Nothing is built here; the
// transition is created when runOneTransition calls the maker with the incoming scene.
template <typename T> TransitionMaker plainTransition()
{
    return [](ccTime d, const Ref<CCScene>& s) { return CCTransitionScene::transitionWithDuration_scene<T>(d, s); };
}

template <typename T> TransitionMaker orientedTransition(int32_t orientation)
{
    // The orientation is captured by value because the maker stays in the static table long after
    // this call has returned.
    return [orientation](ccTime d, const Ref<CCScene>& s) {
        return CCTransitionSceneOriented::transitionWithDuration_scene_orientation<T>(d, s, orientation);
    };
}

const std::vector<std::pair<std::string, TransitionMaker>>& transitionMakers()
{
    // Built once, on the first call. A vector rather than a map keeps the written order, which is
    // also the order of the listing and of an "all" run. A new entry needs a unique name, since
    // the name selects it and starts its picture file names.
    static const std::vector<std::pair<std::string, TransitionMaker>> makers = {
        { "RotoZoom", plainTransition<CCTransitionRotoZoom>() },
        { "JumpZoom", plainTransition<CCTransitionJumpZoom>() },
        { "MoveInL", plainTransition<CCTransitionMoveInL>() },
        { "MoveInR", plainTransition<CCTransitionMoveInR>() },
        { "MoveInT", plainTransition<CCTransitionMoveInT>() },
        { "MoveInB", plainTransition<CCTransitionMoveInB>() },
        { "SlideInL", plainTransition<CCTransitionSlideInL>() },
        { "SlideInR", plainTransition<CCTransitionSlideInR>() },
        { "SlideInT", plainTransition<CCTransitionSlideInT>() },
        { "SlideInB", plainTransition<CCTransitionSlideInB>() },
        { "ShrinkGrow", plainTransition<CCTransitionShrinkGrow>() },
        { "FlipX", orientedTransition<CCTransitionFlipX>(kOrientationRightOver) },
        { "FlipY", orientedTransition<CCTransitionFlipY>(kOrientationUpOver) },
        { "FlipAngular", orientedTransition<CCTransitionFlipAngular>(kOrientationRightOver) },
        { "ZoomFlipX", orientedTransition<CCTransitionZoomFlipX>(kOrientationLeftOver) },
        { "ZoomFlipY", orientedTransition<CCTransitionZoomFlipY>(kOrientationDownOver) },
        { "ZoomFlipAngular", orientedTransition<CCTransitionZoomFlipAngular>(kOrientationLeftOver) },
        { "Fade", plainTransition<CCTransitionFade>() },
        { "FadeWhite",
            [](ccTime d, const Ref<CCScene>& s) {
                // Same class as the "Fade" entry, but with the colour given explicitly.
                return CCTransitionFade::transitionWithDuration_scene_withColor(d, s, ccWHITE);
            } },
        { "CrossFade", plainTransition<CCTransitionCrossFade>() },
        { "TurnOffTiles", plainTransition<CCTransitionTurnOffTiles>() },
        { "SplitCols", plainTransition<CCTransitionSplitCols>() },
        { "SplitRows", plainTransition<CCTransitionSplitRows>() },
        { "FadeTR", plainTransition<CCTransitionFadeTR>() },
        { "FadeBL", plainTransition<CCTransitionFadeBL>() },
        { "FadeUp", plainTransition<CCTransitionFadeUp>() },
        { "FadeDown", plainTransition<CCTransitionFadeDown>() },
        { "PageTurn",
            [](ccTime d, const Ref<CCScene>& s) {
                // This entry and the next use one class and differ only in the backwards flag.
                return CCTransitionPageTurn::transitionWithDuration_scene_backwards(d, s, false);
            } },
        { "PageTurnBack",
            [](ccTime d, const Ref<CCScene>& s) {
                return CCTransitionPageTurn::transitionWithDuration_scene_backwards(d, s, true);
            } },
        { "RadialCCW", plainTransition<CCTransitionRadialCCW>() },
        { "RadialCW", plainTransition<CCTransitionRadialCW>() },
    };
    return makers;
}

const std::vector<std::pair<std::string, EffectMaker>>& effectMakers()
{
    // Each maker builds a new action when called, so no action is shared between runs. The grid
    // sets the cell size: 15 x 10 over 480 x 320 points gives square cells of 32 points, while 16
    // x 12 gives cells 30 wide and about 26.7 high.
    static const std::vector<std::pair<std::string, EffectMaker>> makers = {
        { "Waves3D",
            [] { return CCWaves3D::actionWithWaves_amplitude_grid_duration(2, 40, ccg(15, 10), kEffectSeconds); } },
        { "FlipX3D", [] { return CCFlipX3D::actionWithDuration(kEffectSeconds); } },
        { "FlipY3D", [] { return CCFlipY3D::actionWithDuration(kEffectSeconds); } },
        { "Lens3D",
            [] {
                // Centred on the screen. The radius of 240 reaches the left and right edges but
                // not the corners, which are about 288 points away.
                return CCLens3D::actionWithPosition_radius_grid_duration(
                    ccp(240, 160), 240, ccg(15, 10), kEffectSeconds);
            } },
        { "Ripple3D",
            [] {
                // Here the radius of 480 is well beyond the 288 points to a corner, so the ripple
                // covers the whole screen.
                return CCRipple3D::actionWithPosition_radius_waves_amplitude_grid_duration(
                    ccp(240, 160), 480, 4, 160, ccg(32, 24), kEffectSeconds);
            } },
        { "Shaky3D",
            [] { return CCShaky3D::actionWithRange_shakeZ_grid_duration(5, true, ccg(15, 10), kEffectSeconds); } },
        { "Liquid",
            [] { return CCLiquid::actionWithWaves_amplitude_grid_duration(4, 20, ccg(16, 12), kEffectSeconds); } },
        { "Waves",
            [] {
                return CCWaves::actionWithWaves_amplitude_horizontal_vertical_grid_duration(
                    4, 20, true, true, ccg(16, 12), kEffectSeconds);
            } },
        { "Twirl",
            [] {
                return CCTwirl::actionWithPosition_twirls_amplitude_grid_duration(
                    ccp(240, 160), 1, 2.5f, ccg(12, 8), kEffectSeconds);
            } },
        { "PageTurn3D", [] { return CCPageTurn3D::actionWithSize_duration(ccg(16, 12), kEffectSeconds); } },
        { "ShakyTiles3D",
            [] { return CCShakyTiles3D::actionWithRange_shakeZ_grid_duration(5, true, ccg(16, 12), kEffectSeconds); } },
        { "ShatteredTiles3D",
            [] {
                return CCShatteredTiles3D::actionWithRange_shatterZ_grid_duration(5, true, ccg(16, 12), kEffectSeconds);
            } },
        { "ShuffleTiles",
            [] { return CCShuffleTiles::actionWithSeed_grid_duration(25, ccg(16, 12), kEffectSeconds); } },
        { "FadeOutTRTiles", [] { return CCFadeOutTRTiles::actionWithSize_duration(ccg(16, 12), kEffectSeconds); } },
        { "FadeOutBLTiles", [] { return CCFadeOutBLTiles::actionWithSize_duration(ccg(16, 12), kEffectSeconds); } },
        { "FadeOutUpTiles", [] { return CCFadeOutUpTiles::actionWithSize_duration(ccg(16, 12), kEffectSeconds); } },
        { "FadeOutDownTiles", [] { return CCFadeOutDownTiles::actionWithSize_duration(ccg(16, 12), kEffectSeconds); } },
        { "TurnOffTiles",
            [] { return CCTurnOffTiles::actionWithSeed_grid_duration(25, ccg(16, 12), kEffectSeconds); } },
        { "WavesTiles3D",
            [] {
                return CCWavesTiles3D::actionWithWaves_amplitude_grid_duration(4, 120, ccg(15, 10), kEffectSeconds);
            } },
        { "JumpTiles3D",
            [] { return CCJumpTiles3D::actionWithJumps_amplitude_grid_duration(2, 30, ccg(15, 10), kEffectSeconds); } },
        { "SplitRows", [] { return CCSplitRows::actionWithRows_duration(9, kEffectSeconds); } },
        { "SplitCols", [] { return CCSplitCols::actionWithCols_duration(9, kEffectSeconds); } },
        { "AccelDeccelWaves3D",
            [] {
                // The wrapper varies the amplitude of the inner waves over time. Both get the same
                // duration so that the amplitude curve spans the whole wave action.
                return CCAccelDeccelAmplitude::actionWithAction_duration(
                    CCWaves3D::actionWithWaves_amplitude_grid_duration(4, 60, ccg(15, 10), kEffectSeconds),
                    kEffectSeconds);
            } },
    };
    return makers;
}

bool writeTransitionFrame(CCDirectorIOS& director, const std::filesystem::path& path)
{
    // The readback result is handed on without being unwrapped, so only the result of the write is
    // tested here.
    platform::Expected<platform::GLImage> frame = director.readFrame();
    platform::Expected<void> written = toolsupport::writeFramePNG(frame, path.string());
    if (!written) {
        std::fprintf(stderr, "qv-scene: %s\n", written.error().description().c_str());
        // Reports failure instead of stopping, so the caller can still take the remaining pictures
        // of the run.
        return false;
    }
    std::printf("  wrote %s\n", path.c_str());
    return true;
}

// One run: the outgoing scene, then either a transition to the incoming one or an
// effect on the outgoing one; frames at the fixed points.
int runOneTransition(const std::string& name, const TransitionMaker* transition, const EffectMaker* effect,
    const std::filesystem::path& output)
{
    // Clock and director belong to this one run. The override comes before the director is
    // fetched, so the director works in virtual time from its first frame.
    platform::ManualClock clock;
    platform::Clock::ScopedOverride virtualTime(clock);
    auto* director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
    if (!director->openGLView()) {
        std::fprintf(stderr, "qv-scene: no GL view\n");
        CCDirector::setSharedDirector(nullptr);
        return 1;
    }
    director->enableRetinaDisplay(true);
    // These references keep both scenes alive after the director lets go of them; the counters and
    // the pointer comparison below need that.
    Ref<CountingScene> outgoing = transitionProbeScene(false);
    Ref<CountingScene> incoming = transitionProbeScene(true);
    director->runWithScene(outgoing);
    platform::RunLoop& loop = platform::RunLoop::main();
    auto runTo = [&](uint32_t frame) { loop.runUntil([&] { return director->totalFrames() >= frame; }); };
    // Lets the outgoing scene run for two frames first, so that the frame count below starts from
    // a scene already on display.
    runTo(director->totalFrames() + 2);

    uint32_t base = director->totalFrames();
    // Callers pass exactly one of the two makers; with no transition, effect is dereferenced
    // without a check.
    if (transition)
        director->replaceScene((*transition)(kEffectSeconds, incoming));
    else
        outgoing->runAction((*effect)());
    // An effect starts at once, a transition one frame later.
    uint32_t shift = transition ? 0 : 1;
    bool written = true;
    for (auto [frame, label] :
        { std::pair { kStartFrame, "start" }, { kMiddleFrame, "middle" }, { kEndFrame, "end" } }) {
        // Transitions are captured at 2, 32 and 66 frames after base, effects at 1, 31 and 65. The
        // shift makes up for the frame a transition waits for its switch, so both kinds are shown
        // at the same progress.
        runTo(base + frame - shift);
        // The write stands on the left of && so that it still happens after an earlier failure;
        // the other way round, one failed picture would skip the rest.
        written = writeTransitionFrame(*director, output / (name + "-" + label + ".png")) && written;
    }
    int status = written ? 0 : 1;
    if (transition) {
        // Compares identity, so a transition scene that is still running counts as not switched
        // even though it is showing the incoming one.
        bool switched = director->runningScene() == incoming.get();
        std::printf("  running scene: %s; outgoing scene exited %d, cleaned up %d\n",
            switched ? "incoming" : "not the incoming one", outgoing->exits, outgoing->cleanups);
        // A count of 0 means a step of the handover was missed and 2 means it ran twice; either
        // fails the run even if the pictures were written. Effects skip this check because they
        // never change the scene.
        if (!switched || outgoing->exits != 1 || outgoing->cleanups != 1)
            status = 1;
    }
    director->end();
    // An "all" run goes through here for each entry, so the shared director must be cleared before
    // the next run asks for one.
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    return status;
}

} // namespace

std::vector<std::string> transitionSceneNames()
{
    std::vector<std::string> names;
    for (const auto& [name, maker] : transitionMakers())
        names.push_back(name);
    for (const auto& [name, maker] : effectMakers())
        names.push_back("effect:" + name);
    return names;
}

// Returns 0 when everything worked, 1 when a run failed and 2 when the name is unknown. "list" is
// answered before any director is created, so it needs no GL view.
int runTransitionScene(const std::string& name, const std::filesystem::path& output)
{
    if (name == "list") {
        for (const std::string& known : transitionSceneNames())
            std::printf("%s\n", known.c_str());
        return 0;
    }
    int status = 0;
    bool found = false;
    for (const auto& [known, maker] : transitionMakers()) {
        if (name != "all" && name != known)
            continue;
        found = true;
        std::printf("qv-scene: transition %s\n", known.c_str());
        // Runs return 0 or 1, so the OR keeps a failure from any run while the later ones still go
        // ahead.
        status |= runOneTransition(known, &maker, nullptr, output);
    }
    for (const auto& [known, maker] : effectMakers()) {
        // The name must carry the prefix here: "SplitRows" alone selects the transition,
        // "effect:SplitRows" the effect.
        if (name != "all" && name != "effect:" + known)
            continue;
        found = true;
        std::printf("qv-scene: effect %s\n", known.c_str());
        // File names use a hyphen instead of the colon, as in "effect-Waves3D-start.png", and so
        // do not clash with the pictures of a transition of the same name.
        status |= runOneTransition("effect-" + known, nullptr, &maker, output);
    }
    if (!found) {
        std::fprintf(stderr, "qv-scene: no transition or effect named %s (try --transition list)\n", name.c_str());
        return 2;
    }
    return status;
}
