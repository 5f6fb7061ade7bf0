// The headless director drawing 2,000 sprites of 32 x 32 pixels in one batch node, in
// the game's own view (960 x 640 pixels, RGB565 with depth, landscape) on Mesa's
// software renderer, against a hand-written loop that draws the same quads from one
// vertex buffer with one glDrawElements per frame (clear, draw, glFinish). Both frames
// end with glFinish, so rasterisation counts. Figures: frames per second of each and
// their ratio (hand-written / batch node; 1.0 means the engine costs nothing extra).

#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/sprites/CCSpriteBatchNode.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSprites = 2000;
double s_batchFPS = 0;
double s_handFPS = 0;

Ref<CCTexture2D> benchSpriteTexture()
{
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (size_t i = 0; i < 32 * 32; ++i) {
        pixels[i * 4 + 0] = uint8_t(i * 7);
        pixels[i * 4 + 1] = uint8_t(i / 4);
        pixels[i * 4 + 2] = 200;
        pixels[i * 4 + 3] = (i % 32 < 2 || i / 32 < 2) ? 0 : 255;
    }
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        pixels.data(), kTexturePixelFormat_RGBA8888, 32, 32, CGSizeMake(32, 32));
    return texture;
}

struct BatchScene {
    CCDirectorIOS* director = nullptr;
    Ref<CCSpriteBatchNode> batch;
};

BatchScene& batchScene()
{
    static BatchScene shared = [] {
        BatchScene made;
        made.director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
        // Headless directors draw only the frames that are read; a benchmark draws each one.
        made.director->setDrawsOnlyFramesRead(false);
        if (!made.director->openGLView()) {
            qvbench::fail("no GL view");
            std::exit(qvbench::exitStatus());
        }
        made.director->enableRetinaDisplay(true);
        Ref<CCScene> scene = CCScene::node();
        made.batch = CCSpriteBatchNode::batchNodeWithTexture_capacity(benchSpriteTexture(), kSprites);
        for (int i = 0; i < kSprites; ++i) {
            Ref<CCSprite> sprite = CCSprite::spriteWithTexture(Ref<CCTexture2D>(made.batch->texture()));
            sprite->setPosition(ccp(8 + float(i % 50) * 9.3f, 8 + float(i / 50) * 7.6f));
            made.batch->addChild(sprite);
        }
        scene->addChild(made.batch);
        made.director->pushScene(scene);
        made.director->drawScene(); // switch to the scene
        made.director->drawScene(); // every quad written and uploaded
        glFinish();
        if (made.batch->textureAtlas()->totalQuads() != uint32_t(kSprites) || made.batch->textureAtlas()->dirty())
            qvbench::fail("the batch node does not hold every sprite's quad, uploaded");
        return made;
    }();
    return shared;
}

void BM_BatchNode2000Sprites(benchmark::State& state)
{
    BatchScene& scene = batchScene();
    double frameTime = 0;
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        scene.director->drawScene();
        glFinish();
        frameTime += platform::RealClock::instance().now() - start;
    }
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    s_batchFPS = double(state.iterations()) / frameTime;
    state.counters["fps"] = s_batchFPS;
    std::printf("batch node, 2000 sprites of 32x32 pixels through the director: %.1f frames per second\n", s_batchFPS);
}
BENCHMARK(BM_BatchNode2000Sprites)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

// The same quads (copied from the batch node's atlas, already in window pixels) drawn by hand.
void BM_HandWrittenLoop2000Quads(benchmark::State& state)
{
    BatchScene& scene = batchScene();
    CCTextureAtlas& atlas = *scene.batch->textureAtlas();
    uint32_t count = atlas.totalQuads();
    std::vector<ccV3F_C4B_T2F_Quad> quads(atlas.quadsForReading(), atlas.quadsForReading() + count);
    std::vector<uint16_t> indices(atlas.indices(), atlas.indices() + size_t(count) * 6);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(quads[0])), quads.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);

    // The director's projection stays; the hand loop draws with the scene's model-view
    // (the landscape turn), so the same pixels are filled.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    scene.director->applyOrientation();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, atlas.texture()->name());
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, colors)));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, texCoords)));

    double frameTime = 0;
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
        glFinish();
        frameTime += platform::RealClock::instance().now() - start;
    }
    GLenum error = glGetError();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glPopMatrix();
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }

    s_handFPS = double(state.iterations()) / frameTime;
    state.counters["fps"] = s_handFPS;
    std::printf(
        "hand-written loop, the same 2000 quads, one glDrawElements a frame: %.1f frames per second\n", s_handFPS);
    if (s_batchFPS > 0)
        std::printf("ratio hand-written / batch node: %.2f\n", s_handFPS / s_batchFPS);
}
BENCHMARK(BM_HandWrittenLoop2000Quads)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

} // namespace

QV_BENCH_MAIN()
