// qv-scene: builds a small scene, runs it headless for a number of frames of
// virtual time (1/60 s each: one scheduler tick, then a visit) and writes the
// last frame as "qv-scene.png" and the node positions of every frame as
// "qv-scene-trace.txt" into the output folder (the working folder by default).
// With a touch script it runs the scripted-touch scene instead (see TouchScript.h); with
// --labels it draws one frame of every kind of label (see LabelScene.h); with --sprites,
// sprites alone and in a batch node from a sprite-frame list, with a frame animation
// (see SpriteScene.h); with --particles, every preset particle system and one from a particle
// file (see ParticleScene.h).
// With --transition, a scene transition or grid effect (see TransitionScene.h). With
// --world-sprites, world sprites through a batch pool in both sort modes (see WorldSpriteScene.h).
//
//   qv-scene [--frames N] [--output DIR]
//   qv-scene --touch-script FILE [--output DIR]
//   qv-scene --labels [--output DIR]
//   qv-scene --sprites [--frames N] [--output DIR]
//   qv-scene --particles [--particle-file FILE] [--frames N] [--output DIR]
//   qv-scene --tilemaps | --streak [--frames N] | --progress [--output DIR]  (see TileMapScene.h)
//   qv-scene --transition NAME|all|list [--output DIR]
//   qv-scene --world-sprites [--output DIR]

#include "ColorQuadNode.h"
#include "LabelScene.h"
#include "ParticleScene.h"
#include "SpriteScene.h"
#include "TileMapScene.h"
#include "TouchScript.h"
#include "TransitionScene.h"
#include "WorldSpriteScene.h"

#include "platform/foundation/CommandLine.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/actions/CCEaseInOut.h"
#include "view/engine/actions/CCFadeTo.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCRotateBy.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCTintTo.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/ccMacros.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float kFrameSeconds = 1.0f / 60;
constexpr float kScreenWidth = 480, kScreenHeight = 320; // points; pixels are twice that

// A quad that flies a curve by its own per-frame update (the scheduler's update path).
class FlyingQuad : public ColorQuadNode {
public:
    using ColorQuadNode::ColorQuadNode;
    void update(ccTime dt) override
    {
        m_elapsed += dt;
        setPosition(ccp(60 + 90 * m_elapsed, 250 + 30 * std::sin(m_elapsed * 3.0f)));
    }

private:
    float m_elapsed = 0;
};

// A quad that grows once after a delay (the scheduler's timer path).
class GrowingQuad : public ColorQuadNode {
public:
    using ColorQuadNode::ColorQuadNode;
    void grow(ccTime) { setScale(1.5f); }
};

struct Scene {
    Ref<CCNode> root;
    Ref<ColorQuadNode> cart, blades, bird, sun, cloud, house;
    std::vector<ColorQuadNode*> traced;
};

Scene buildScene()
{
    Scene scene;
    scene.root = CCNode::node();
    scene.root->setContentSize(CGSizeMake(kScreenWidth, kScreenHeight));

    Ref<ColorQuadNode> sky = ColorQuadNode::quad("sky", CGSizeMake(kScreenWidth, kScreenHeight), ccc3(120, 180, 235));
    scene.root->addChild_z(sky, -10);
    Ref<ColorQuadNode> ground = ColorQuadNode::quad("ground", CGSizeMake(kScreenWidth, 60), ccc3(70, 150, 60));
    scene.root->addChild_z(ground, -1);

    scene.house = ColorQuadNode::quad("house", CGSizeMake(80, 60), ccc3(150, 100, 60));
    scene.house->setAnchorPoint(ccp(0.5f, 0));
    scene.house->setPosition(ccp(120, 60));
    scene.root->addChild(scene.house);
    Ref<ColorQuadNode> roof = ColorQuadNode::quad("roof", CGSizeMake(96, 24), ccc3(190, 40, 40));
    roof->setPosition(ccp(-8, 60));
    scene.house->addChild_z(roof, 1);
    Ref<ColorQuadNode> chimney = ColorQuadNode::quad("chimney", CGSizeMake(12, 30), ccc3(90, 60, 50));
    chimney->setPosition(ccp(58, 66));
    scene.house->addChild_z(chimney, -1); // behind the house, poking out above the roof
    Ref<ColorQuadNode> door = ColorQuadNode::quad("door", CGSizeMake(18, 30), ccc3(80, 50, 30));
    door->setPosition(ccp(31, 0));
    scene.house->addChild_z(door, 2);

    Ref<ColorQuadNode> post = ColorQuadNode::quad("post", CGSizeMake(10, 100), ccc3(200, 200, 200));
    post->setPosition(ccp(395, 60));
    scene.root->addChild(post);
    scene.blades = ColorQuadNode::quad("blades", CGSizeMake(110, 10), ccc3(250, 250, 250));
    scene.blades->setAnchorPoint(ccp(0.5f, 0.5f));
    scene.blades->setPosition(ccp(5, 100));
    post->addChild_z(scene.blades, 1);

    scene.cart = ColorQuadNode::quad("cart", CGSizeMake(50, 30), ccc3(40, 60, 200));
    scene.cart->setPosition(ccp(40, 62));
    scene.root->addChild_z(scene.cart, 3);

    Ref<FlyingQuad> bird = makeRef<FlyingQuad>("bird", CGSizeMake(16, 12), ccc3(250, 220, 40));
    scene.bird = bird;
    scene.root->addChild_z(bird, 5);

    Ref<GrowingQuad> sun = makeRef<GrowingQuad>("sun", CGSizeMake(40, 40), ccc3(255, 200, 0));
    sun->setAnchorPoint(ccp(0.5f, 0.5f));
    sun->setPosition(ccp(430, 280));
    scene.sun = sun;
    scene.root->addChild_z(sun, -5);

    scene.cloud = ColorQuadNode::quad("cloud", CGSizeMake(120, 30), ccc3(255, 255, 255));
    scene.cloud->setPosition(ccp(200, 230));
    scene.root->addChild_z(scene.cloud, 4);

    scene.traced = { scene.house.get(), scene.cart.get(), scene.blades.get(), scene.bird.get(), scene.sun.get(),
        scene.cloud.get() };
    return scene;
}

// The scheduler's own paths: a per-frame update and a one-off timer.
void scheduleCalls(Scene& scene)
{
    scene.bird->scheduleUpdate();
    scene.sun->scheduleOnce_delay(CC_SELECTOR(GrowingQuad::grow), 1.0f);
}

// Actions: the cart drives back and forth, the blades turn, the sun reddens and the cloud thins.
void runActions(Scene& scene)
{
    Ref<CCActionInterval> there
        = CCEaseInOut::actionWithAction_rate(CCMoveBy::actionWithDuration_position(1, ccp(300, 0)), 2);
    Ref<CCActionInterval> back = CCMoveBy::actionWithDuration_position(1, ccp(-300, 0));
    scene.cart->runAction(CCRepeatForever::actionWithAction(CCSequence::actionOne_two(there, back)));
    scene.blades->runAction(CCRepeatForever::actionWithAction(CCRotateBy::actionWithDuration_angle(2, 360)));
    scene.sun->runAction(CCTintTo::actionWithDuration_red_green_blue(2, 255, 80, 0));
    scene.cloud->runAction(CCFadeTo::actionWithDuration_opacity(2, 120));
}

void writeTraceLines(FILE* trace, int frame, float time, const Scene& scene)
{
    for (ColorQuadNode* node : scene.traced) {
        CGPoint world = node->convertToWorldSpaceAR(CGPointZero);
        std::fprintf(trace, "%d %.4f %s %.2f %.2f %.2f %.2f %.2f\n", frame, time, node->name().c_str(),
            node->position().x, node->position().y, node->rotation(), world.x, world.y);
    }
}

struct Options {
    int frames = 120;
    std::filesystem::path output = ".";
    std::filesystem::path touchScript;
    bool labels = false;
    bool sprites = false;
    bool particles = false;
    std::filesystem::path particleFile = QV_SCENE_SAMPLE_PARTICLES;
    bool tilemaps = false, streak = false, progress = false;
    std::string transition;
    bool worldSprites = false;
};

// Nothing when the run goes on; otherwise the exit status (help, version, usage error).
std::optional<int> parseSceneOptions(int argc, char** argv, Options& options)
{
    CLI::App app("A headless run of a small scene: writes its last frame as PNG and a position trace; or plays a "
                 "touch script; or draws every kind of label; or draws sprites, batched and animated; or runs a "
                 "particle system; or draws tile maps, a motion streak or progress timers.",
        "qv-scene");
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--frames", options.frames, "Frames to run (1..100000, default 120)")->check(CLI::Range(1, 100000));
    app.add_option("--output", options.output, "Folder for the PNG and trace files (default: .)")->type_name("DIR");
    app.add_option("--touch-script", options.touchScript, "Play the touches of this script")->type_name("FILE");
    app.add_flag("--labels", options.labels, "Draw one frame of every kind of label");
    app.add_flag("--sprites", options.sprites, "Draw sprites alone and in a batch node, with a frame animation");
    app.add_flag("--particles", options.particles, "Draw every preset particle system and one from a file");
    app.add_option("--particle-file", options.particleFile, "The particle system's property list (default: the sample)")
        ->type_name("FILE");
    app.add_flag("--tilemaps", options.tilemaps, "Draw each sample tile map (orthogonal, isometric, hexagonal)");
    app.add_flag("--streak", options.streak, "Draw a motion streak following a moving node");
    app.add_flag("--progress", options.progress, "Draw every progress-timer type at several percentages");
    app.add_option("--transition", options.transition,
           "Run a scene transition or grid effect by name (all: every one; list: the names)")
        ->type_name("NAME");
    app.add_flag("--world-sprites", options.worldSprites, "Draw world sprites through a batch pool in both sort modes");
    return platform::CommandLine::parse(app, argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (std::optional<int> status = parseSceneOptions(argc, argv, options))
        return *status;
    if (std::error_code error; !std::filesystem::create_directories(options.output, error) && error)
        return platform::CommandLine::fail("qv-scene", options.output.string() + ": " + error.message());
    if (options.labels)
        return runLabelScene(options.output);
    if (options.sprites)
        return runSpriteScene(options.output, options.frames);
    if (options.particles)
        return runParticleScene(options.output, options.particleFile, float(options.frames) / 60);
    if (options.tilemaps)
        return runTileMapScene(options.output);
    if (options.streak)
        return runStreakScene(options.output, options.frames);
    if (options.progress)
        return runProgressScene(options.output);
    if (options.worldSprites)
        return runWorldSpriteScene(options.output);
    if (!options.transition.empty())
        return runTransitionScene(options.transition, options.output);
    if (!options.touchScript.empty()) {
        platform::Expected<TouchScript> script = TouchScript::load(options.touchScript);
        if (!script) {
            // A script that cannot be read or played is a bad input file, not a bad command line.
            std::fprintf(stderr, "qv-scene: %s: %s\n", options.touchScript.string().c_str(),
                script.error().localizedDescription().c_str());
            return 1;
        }
        return script->run(options.output);
    }

    g_ccContentScaleFactor = 2;
    auto created = platform::GLContext::createHeadless(uint32_t(kScreenWidth * 2), uint32_t(kScreenHeight * 2));
    if (!created) {
        std::fprintf(stderr, "qv-scene: no GL context: %s\n", created.error().description().c_str());
        return 1;
    }
    Ref<platform::GLContext> context = *created;
    std::printf("qv-scene: %s, %s (%s display)\n", context->capabilities().renderer.c_str(),
        context->capabilities().version.c_str(), platform::describeDisplayKind(context->displayKind()));

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, kScreenWidth * 2, 0, kScreenHeight * 2, -1024, 1024);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    Scene scene = buildScene();
    scene.root->onEnter();
    scene.root->onEnterTransitionDidFinish();
    scheduleCalls(scene);
    runActions(scene);

    std::filesystem::path tracePath = options.output / "qv-scene-trace.txt";
    FILE* trace = std::fopen(tracePath.c_str(), "w");
    if (!trace) {
        std::fprintf(stderr, "qv-scene: cannot write %s\n", tracePath.c_str());
        return 1;
    }
    std::fprintf(trace, "# frame time node x y rotation worldX worldY (points; the anchor point's place)\n");
    float time = 0;
    for (int frame = 1; frame <= options.frames; ++frame) {
        CCScheduler::sharedScheduler()->tick(kFrameSeconds);
        time += kFrameSeconds;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        scene.root->visit();
        writeTraceLines(trace, frame, time, scene);
    }
    std::fclose(trace);

    std::filesystem::path pngPath = options.output / "qv-scene.png";
    if (auto written = context->writePNG(pngPath.string()); !written) {
        std::fprintf(stderr, "qv-scene: %s\n", written.error().description().c_str());
        return 1;
    }
    std::printf("qv-scene: %d frames of %.4f s; last frame %s; trace %s\n", options.frames, kFrameSeconds,
        pngPath.c_str(), tracePath.c_str());
    for (ColorQuadNode* node : scene.traced)
        std::printf("  %-7s at (%7.2f, %7.2f) rotation %7.2f\n", node->name().c_str(), node->position().x,
            node->position().y, node->rotation());

    scene.root->onExit();
    scene.root->cleanup();
    CCActionManager::purgeSharedManager();
    CCScheduler::purgeSharedScheduler();
    return 0;
}
