/*
 * Runs particle systems one after another in a headless GL frame and saves the last frame of each
 * that succeeds. The run function stages the particle file, installs a director and a cached dot
 * texture, then goes through a table of named factories. For each entry the random generator is
 * reseeded, the system is created and entered into a scene, and the shared scheduler is ticked in
 * fixed steps. A system that fails marks the whole run as failed but does not stop the rest.
 */
#include "ParticleScene.h"

#include "SceneDrawing.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Image.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/particles/CCParticleExamples.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/support/ccRandom.h"
#include "view/engine/textures/CCTextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kParticleSceneWidth = 480, kParticleSceneHeight = 320; // points; pixels are twice that
// Applied afresh before each system, so a system's picture does not depend on which ones ran
// before it.
constexpr uint32_t kParticleSceneSeed = 2026;

// A white dot, opaque in the middle and fading to nothing at the rim.
Ref<platform::Image> softDotImage()
{
    // The buffer starts at 255 throughout, so the loop writes alpha only and the colour stays
    // white.
    constexpr uint32_t side = 32;
    std::vector<uint8_t> pixels(size_t(side) * side * 4, 255);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // 15.5 is the midpoint of the pixel indices 0 to 31. Squaring the falloff softens the
            // rim: pixel (15, 15) has d of about 0.044 and alpha 232, while a corner has d of
            // about 1.37 and is clamped to 0.
            float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f) / 16.0f;
            float a = std::max(0.0f, 1.0f - d);
            pixels[(size_t(y) * side + x) * 4 + 3] = uint8_t(255 * a * a);
        }
    }
    return makeRef<platform::Image>(side, side, std::move(pixels));
}

// Holds a factory, not a finished system, so that creation happens after the reseeding. The name
// goes into the messages and the PNG's file name.
struct ParticleRun {
    std::string name;
    std::function<Ref<CCParticleSystem>()> make;
};

// One system alone on a dark sky: `frames` updates and visits; writes the last frame.
bool runOneParticleSystem(
    platform::GLContext& context, const ParticleRun& run, int frames, const std::filesystem::path& output)
{
    ccRandomSeed(kParticleSceneSeed);
    Ref<CCParticleSystem> system = run.make();
    if (!system) {
        std::fprintf(stderr, "qv-scene: the %s particle system was refused (see the log)\n", run.name.c_str());
        return false;
    }
    Ref<CCNode> root = CCNode::node();
    root->addChild(system);
    // Entering the scene resumes the system's scheduled updates; without it the ticks below would
    // not move any particles.
    root->onEnter();
    root->onEnterTransitionDidFinish();
    uint32_t most = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        // Time is virtual: a step is 1/60 second however long the drawing takes, so the result
        // does not depend on the machine's speed.
        CCScheduler::sharedScheduler()->tick(1.0f / 60);
        // Burst systems may have few or no particles left at the end, so the peak is recorded as
        // well.
        most = std::max(most, system->particleCount());
        glClearColor(0.05f, 0.06f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        root->visit();
    }
    std::filesystem::path png = output / ("qv-scene-particles-" + run.name + ".png");
    // The frame buffer still holds the last visit here. The result is looked at only after the
    // exit and cleanup, so the node leaves the scheduler whether or not the write worked.
    auto written = context.writePNG(png.string());
    root->onExit();
    root->cleanup();
    if (!written) {
        std::fprintf(stderr, "qv-scene: %s\n", written.error().description().c_str());
        return false;
    }
    std::printf("  %-10s capacity %5u, rate %8.2f/s, %5u live at the end (at most %u); %s\n", run.name.c_str(),
        system->totalParticles(), double(system->emissionRate()), system->particleCount(), most, png.c_str());
    return true;
}

// The file is copied into the data root first: particle files are resources, resolved
// in the bundle or under the data root only.
std::string stageParticleFile(const std::filesystem::path& file)
{
    std::string folder = platform::Paths::join(platform::Paths::temporaryDirectory(), "qv-scene-particles");
    if (!platform::createDirectories(folder))
        return {};
    // Only the last path component is kept: "a/b/embers.plist" is staged as "embers.plist",
    // replacing a copy from an earlier run. An empty result means that the folder or the copy
    // failed.
    std::string staged = platform::Paths::join(folder, file.filename().string());
    std::error_code error;
    std::filesystem::copy_file(file, staged, std::filesystem::copy_options::overwrite_existing, error);
    return error ? std::string() : staged;
}

} // namespace

int runParticleScene(const std::filesystem::path& output, const std::filesystem::path& particleFile, float seconds)
{
    g_ccContentScaleFactor = 2;
    auto created
        = platform::GLContext::createHeadless(uint32_t(kParticleSceneWidth * 2), uint32_t(kParticleSceneHeight * 2));
    if (!created) {
        std::fprintf(stderr, "qv-scene: no GL context: %s\n", created.error().description().c_str());
        return 1;
    }
    Ref<platform::GLContext> context = *created;
    std::string staged = stageParticleFile(particleFile);
    if (staged.empty()) {
        std::fprintf(stderr, "qv-scene: cannot read the particle file %s\n", particleFile.c_str());
        return 1;
    }
    // The presets place themselves by the window size.
    Ref<CCDirector> director = makeRef<CCDirector>();
    // Must be in place, with its size set, before the first preset is created. It is reset to null
    // at the end, before `director` goes out of scope.
    CCDirector::setSharedDirector(director);
    director->reshapeProjection(CGSizeMake(kParticleSceneWidth, kParticleSceneHeight));
    Ref<platform::Image> dot = softDotImage();
    // Stored under the name the presets ask for, so the lookup finds this image in the cache and
    // needs no file.
    CCTextureCache::sharedTextureCache()->addCGImage_forKey(dot.get(), "fire.png");

    setUpEngineSceneDrawing(kParticleSceneWidth * 2, kParticleSceneHeight * 2);

    // The last entry captures `staged` by reference, which is fine because the string outlives the
    // table.
    const std::vector<ParticleRun> runs = {
        { "fireworks", [] { return CCParticleFireworks::node(); } },
        { "fire", [] { return CCParticleFire::node(); } },
        { "sun", [] { return CCParticleSun::node(); } },
        { "galaxy", [] { return CCParticleGalaxy::node(); } },
        { "flower", [] { return CCParticleFlower::node(); } },
        { "meteor", [] { return CCParticleMeteor::node(); } },
        { "spiral", [] { return CCParticleSpiral::node(); } },
        { "explosion", [] { return CCParticleExplosion::node(); } },
        { "smoke", [] { return CCParticleSmoke::node(); } },
        { "snow", [] { return CCParticleSnow::node(); } },
        { "rain", [] { return CCParticleRain::node(); } },
        { "file", [&] { return CCParticleSystemQuad::particleWithFile(staged); } },
    };
    // Rounded to whole frames and never below one: 2.5 seconds give 150 frames, and zero or a
    // negative time still gives a single frame to save.
    int frames = std::max(1, int(std::lround(seconds * 60)));
    std::printf(
        "qv-scene: %d frames (%.2f s) of each particle system, seed %u\n", frames, double(seconds), kParticleSceneSeed);
    int status = 0;
    for (const ParticleRun& run : runs) {
        if (!runOneParticleSystem(*context, run, frames, output))
            status = 1;
    }
    // The action manager gets its updates from the scheduler, so it goes first. The textures are
    // dropped while `context` is still held.
    CCActionManager::purgeSharedManager();
    CCScheduler::purgeSharedScheduler();
    CCTextureCache::purgeSharedTextureCache();
    CCDirector::setSharedDirector(nullptr);
    return status;
}
