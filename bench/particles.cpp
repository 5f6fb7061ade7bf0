// A quad particle system of 5,000 live particles (radius mode: every particle circles the
// centre, so the frame stays full however long the benchmark runs; each quad turned) on a headless 960 x 640 GL surface
// with Mesa's software renderer: one frame is the simulation step with its vertex upload, then the draw, ended by
// glFinish so rasterisation counts. Figures: time per frame for the update alone and for update plus draw.

#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/particles/CCParticleSystemQuad.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/support/ccRandom.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Two benchmarks share one lazily built scene: a GL context, a fixed-function blend and texture
// set-up, and a particle system already filled by one step. Each benchmark steps that system by
// 1/60 s per iteration, sums its own clock readings, then checks the result before it reports
// milliseconds per frame. The particles are not reset between runs, so a later run goes on from
// where the earlier one left them.
constexpr uint32_t kBenchParticles = 5000;

// Members are destroyed in reverse order, so the system's reference is released before that of the
// context its GL objects need.
struct ParticleBenchScene {
    Ref<platform::GLContext> context;
    Ref<CCParticleSystemQuad> system;
};

Ref<CCTexture2D> benchParticleTexture()
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 255);
    // Row 0 and column 0 get alpha 0, the rest 200: i = 16 is column 0 of row 1 and gives 0, i =
    // 17 is column 1 and gives 200.
    for (size_t i = 0; i < 16 * 16; ++i)
        pixels[i * 4 + 3] = uint8_t((i % 16 == 0 || i / 16 == 0) ? 0 : 200);
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        pixels.data(), kTexturePixelFormat_RGBA8888, 16, 16, CGSizeMake(16, 16));
    return texture;
}

ParticleBenchScene& particleBenchScene()
{
    // The function-local static runs the set-up once, on the first call, so its cost stays outside
    // both timing loops.
    static ParticleBenchScene shared = [] {
        ParticleBenchScene made;
        auto created = platform::GLContext::createHeadless(960, 640);
        // Every GL call below needs a current context, so a failure here ends the process with the
        // recorded status.
        if (!created) {
            qvbench::fail("no GL context: " + created.error().description());
            std::exit(qvbench::exitStatus());
        }
        made.context = *created;
        g_ccContentScaleFactor = 2;
        glViewport(0, 0, 960, 640);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel. With the content scale of 2, the emitter at (240, 160) lands on
        // pixel (480, 320), the middle of the surface.
        glOrthof(0, 960, 0, 640, -1024, 1024);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);

        // Seeded before the first particle is emitted, so the random variances repeat from run to
        // run.
        ccRandomSeed(11);
        made.system = CCParticleSystemQuad::particleWithTotalParticles(kBenchParticles);
        CCParticleSystemQuad& s = *made.system;
        s.setTexture(benchParticleTexture());
        s.setDuration(kCCParticleDurationInfinity);
        s.setPosition(ccp(240, 160));
        s.setLife(1e6f); // every particle stays: the frame always holds 5,000
        s.setEmissionRate(1e6f);
        s.setAngleVar(180);
        s.setEmitterMode(kCCParticleModeRadius);
        s.setStartRadius(80);
        s.setStartRadiusVar(70);
        // The radius stays as drawn at birth, 80 ± 70, so 10 to 150 points, or at most 300 pixels
        // of the 320 from centre to top edge.
        s.setEndRadius(kCCParticleStartRadiusEqualToEndRadius);
        s.setRotatePerSecond(20);
        s.setRotatePerSecondVar(40);
        s.setStartSize(6);
        s.setStartSizeVar(3);
        s.setEndSize(2);
        s.setStartSpinVar(180);
        s.setEndSpinVar(180);
        s.setStartColor({ 0.8f, 0.5f, 0.2f, 1 });
        s.setStartColorVar({ 0.2f, 0.2f, 0.2f, 0 });
        s.setEndColor({ 0.1f, 0.2f, 0.9f, 0.5f });
        // One step fills the system: 1e6 particles per second for 1/60 s makes about 16,667 due,
        // more than the 5,000 it can hold.
        s.update(1.0f / 60);
        if (s.particleCount() != kBenchParticles)
            qvbench::fail("the system does not hold 5,000 live particles");
        return made;
    }();
    return shared;
}

void BM_ParticleUpdate5000Quads(benchmark::State& state)
{
    ParticleBenchScene& scene = particleBenchScene();
    double frameTime = 0;
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        scene.system->update(1.0f / 60);
        frameTime += platform::RealClock::instance().now() - start;
    }
    // Checked after the loop so the test adds nothing to the time; on a mismatch the run is marked
    // as an error and no figure is printed.
    if (scene.system->particleIdx() != kBenchParticles) {
        state.SkipWithError("not every particle was written");
        return;
    }
    // Seconds over iterations, times 1e3: 0.5 s for 100 iterations gives 5 ms.
    double perFrame = frameTime / double(state.iterations()) * 1e3;
    state.counters["ms_per_frame"] = perFrame;
    std::printf("update and upload of 5000 quad particles: %.3f ms per frame\n", perFrame);
}
BENCHMARK(BM_ParticleUpdate5000Quads)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

void BM_ParticleUpdateAndDraw5000Quads(benchmark::State& state)
{
    ParticleBenchScene& scene = particleBenchScene();
    double frameTime = 0;
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        scene.system->update(1.0f / 60);
        glClear(GL_COLOR_BUFFER_BIT);
        // The set-up left the modelview matrix selected, so each frame's transforms start from
        // identity and cannot build up.
        glLoadIdentity();
        scene.system->visit();
        glFinish();
        frameTime += platform::RealClock::instance().now() - start;
    }
    // Read once after the loop, as GL keeps an error flag until it is queried; a query per frame
    // would add to the measured time.
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    if (scene.system->particleIdx() != kBenchParticles) {
        state.SkipWithError("not every particle was drawn");
        return;
    }
    double perFrame = frameTime / double(state.iterations()) * 1e3;
    state.counters["ms_per_frame"] = perFrame;
    std::printf("update and draw of 5000 quad particles (960x640, glFinish): %.3f ms per frame\n", perFrame);
}
BENCHMARK(BM_ParticleUpdateAndDraw5000Quads)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

} // namespace

QV_BENCH_MAIN()
