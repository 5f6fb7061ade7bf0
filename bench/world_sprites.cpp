// 2,000 world sprites of 32 x 32 pixels on two textures through one batch pool
// (sort mode 0: two batches, depth test on), in a 960 x 640 headless frame on
// Mesa's software renderer, against a hand-written loop drawing the same polygons
// from two vertex buffers with one glDrawElements per texture. Each frame clears,
// draws and ends with glFinish, so rasterisation counts. Figures: frames per second
// of each and their ratio (hand-written / pool; 1.0 means the pool costs nothing
// extra), taken from alternating frames so that a busy machine weighs on both, and the pool's CPU share of its frame:
// its own work (walk, collection, sort and placement, timed up to the first batch) and its whole visit (with the draw
// calls handed to the driver), each against the whole frame with its finish.

#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawing2D.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/nodes/LGTextureAtlas.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWorldBenchSprites = 2000;
constexpr uint32_t kWorldBenchWidth = 960, kWorldBenchHeight = 640;
double s_poolFPS = 0;
double s_handFPS = 0;

Ref<CCTexture2D> worldBenchTexture(uint8_t tint)
{
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (size_t i = 0; i < 32 * 32; ++i) {
        pixels[i * 4 + 0] = uint8_t(i * 7);
        pixels[i * 4 + 1] = tint;
        pixels[i * 4 + 2] = uint8_t(i / 4);
        pixels[i * 4 + 3] = 255;
    }
    auto texture = makeRef<CCTexture2D>();
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        pixels.data(), kTexturePixelFormat_RGBA8888, 32, 32, CGSizeMake(32, 32));
    return texture;
}

void worldBenchFrameState()
{
    platform::setUpTexturedDrawing2D(kWorldBenchWidth, kWorldBenchHeight, 1024);
    glClearColor(0, 0, 0, 1);
}

struct WorldBenchScene {
    Ref<platform::GLContext> context;
    std::vector<Ref<CCTexture2D>> textures;
    Ref<LGBatchPool> pool;
};

WorldBenchScene& worldBenchScene()
{
    static WorldBenchScene shared = [] {
        WorldBenchScene made;
        g_ccContentScaleFactor = 1;
        auto created = platform::GLContext::createHeadless(kWorldBenchWidth, kWorldBenchHeight);
        if (!created) {
            qvbench::fail("no GL context: " + created.error().description());
            std::exit(qvbench::exitStatus());
        }
        made.context = *created;
        made.textures = { worldBenchTexture(40), worldBenchTexture(220) };
        made.pool = LGBatchPool::pool();
        for (int i = 0; i < kWorldBenchSprites; ++i) {
            auto sprite = makeRef<LGSprite>();
            sprite->initWithTexture_shape_rotated(
                made.textures[size_t(i % 2)], LGShape::rectangleWithBounds(CGRectMake(0, 0, 32, 32)), false);
            sprite->setPosition(ccp(16 + float(i % 50) * 18.6f, 16 + float(i / 50) * 15.2f));
            sprite->setVertexZ(float(i / 50));
            made.pool->addChild(sprite);
        }
        worldBenchFrameState();
        made.pool->visit();
        glFinish();
        if (made.pool->nodeCount() != uint32_t(kWorldBenchSprites) || made.pool->batchCount() != 2)
            qvbench::fail("the pool did not collect every sprite into two batches");
        return made;
    }();
    return shared;
}

void BM_BatchPool2000WorldSprites(benchmark::State& state)
{
    WorldBenchScene& scene = worldBenchScene();
    worldBenchFrameState();
    double frameTime = 0, visitTime = 0, ownTime = 0;
    double visitStart = 0;
    bool firstBatch = false;
    // Called before each batch is drawn: the first call ends the pool's own work.
    scene.pool->setBatchWillDrawBlock([&](const LGDrawingInfo&) {
        if (!firstBatch)
            return;
        firstBatch = false;
        ownTime += platform::RealClock::instance().now() - visitStart;
    });
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        firstBatch = true;
        visitStart = platform::RealClock::instance().now();
        scene.pool->visit();
        visitTime += platform::RealClock::instance().now() - visitStart;
        glFinish();
        frameTime += platform::RealClock::instance().now() - start;
    }
    scene.pool->setBatchWillDrawBlock(nullptr);
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    s_poolFPS = double(state.iterations()) / frameTime;
    state.counters["fps"] = s_poolFPS;
    state.counters["own_share"] = ownTime / frameTime;
    state.counters["visit_share"] = visitTime / frameTime;
    const double frames = double(state.iterations());
    std::printf("batch pool, 2000 world sprites on two textures: %.1f frames per second\n", s_poolFPS);
    std::printf("the pool's CPU share of a frame: its own work (walk, collection, sort, placement) %.1f%% "
                "(%.3f ms), its whole visit with the draw calls %.1f%% (%.3f ms), of %.3f ms\n",
        100 * ownTime / frameTime, 1000 * ownTime / frames, 100 * visitTime / frameTime, 1000 * visitTime / frames,
        1000 * frameTime / frames);
}
BENCHMARK(BM_BatchPool2000WorldSprites)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

// The pool's polygons (already in window pixels), drawn by hand from vertex buffers.
void BM_HandWrittenLoop2000Polygons(benchmark::State& state)
{
    WorldBenchScene& scene = worldBenchScene();
    worldBenchFrameState();
    struct Run {
        GLuint buffers[2] = {};
        GLsizei indexCount = 0;
        GLuint texture = 0;
    };
    std::vector<Run> runs;
    for (const Ref<CCTexture2D>& texture : scene.textures) {
        LGTextureAtlas& atlas = *scene.pool->atlasForTexture(texture.get());
        Run run;
        run.indexCount = GLsizei(atlas.totalIndices());
        run.texture = texture->name();
        glGenBuffers(2, run.buffers);
        glBindBuffer(GL_ARRAY_BUFFER, run.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(atlas.totalVertices() * sizeof(ccV3F_C4B_T2F)), atlas.vertices(),
            GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, run.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(atlas.totalIndices() * 2), atlas.indices(), GL_STATIC_DRAW);
        runs.push_back(run);
    }
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);

    // Hand-written and pool frames alternate, so both see the same machine load.
    double frameTime = 0, poolTime = 0;
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.05f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const Run& run : runs) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glBindBuffer(GL_ARRAY_BUFFER, run.buffers[0]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, run.buffers[1]);
            glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, vertices)));
            glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, colors)));
            glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, texCoords)));
            glDrawElements(GL_TRIANGLES, run.indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        frameTime += platform::RealClock::instance().now() - start;
        glDisable(GL_ALPHA_TEST);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        start = platform::RealClock::instance().now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.pool->visit();
        glFinish();
        poolTime += platform::RealClock::instance().now() - start;
    }
    GLenum error = glGetError();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (Run& run : runs)
        glDeleteBuffers(2, run.buffers);
    glDisable(GL_ALPHA_TEST);
    if (error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    s_handFPS = double(state.iterations()) / frameTime;
    const double poolFPS = double(state.iterations()) / poolTime;
    state.counters["fps"] = s_handFPS;
    state.counters["pool_fps"] = poolFPS;
    std::printf("hand-written loop, the same 2000 polygons, one glDrawElements per texture: %.1f frames per second; "
                "batch pool in alternate frames: %.1f\n",
        s_handFPS, poolFPS);
    std::printf("ratio hand-written / batch pool: %.2f (target: within 1.2)\n", s_handFPS / poolFPS);
}
BENCHMARK(BM_HandWrittenLoop2000Polygons)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

} // namespace

QV_BENCH_MAIN()
