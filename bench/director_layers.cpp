// The headless director drawing 2,000 colour layers of 16 x 16 points per frame in
// the game's own view (960 x 640 pixels, RGB565 with depth, landscape) on Mesa's
// software renderer. Each frame is drawScene plus glFinish, so the driver's
// rasterisation counts in the frame. Two figures:
//   fps           frames per second
//   outside_gl    the share of a frame spent outside GL: the frame's time less the time
//                 inside the layers' draw calls and the final glFinish (the draw calls
//                 are almost only GL: client state, pointers, glDrawArrays).

#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/layers/CCScene.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

double s_insideGL = 0; // seconds inside the layers' draw calls

class TimedLayer : public CCLayerColor {
public:
    void draw() override
    {
        double start = platform::RealClock::instance().now();
        CCLayerColor::draw();
        s_insideGL += platform::RealClock::instance().now() - start;
    }
};

CCDirectorIOS* director()
{
    static CCDirectorIOS* shared = [] {
        auto* made = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
        // Headless directors draw only the frames that are read; a benchmark draws each one.
        made->setDrawsOnlyFramesRead(false);
        if (!made->openGLView()) {
            std::fprintf(stderr, "no GL view\n");
            std::exit(1);
        }
        made->enableRetinaDisplay(true);
        Ref<CCScene> scene = CCScene::node();
        for (int i = 0; i < 2000; ++i) {
            Ref<TimedLayer> layer = makeRef<TimedLayer>();
            layer->initWithColor_width_height(ccc4(uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 13), 255), 16, 16);
            layer->setPosition(ccp(float(i % 50) * 9.3f, float(i / 50) * 7.6f));
            scene->addChild(layer);
        }
        made->pushScene(scene);
        made->drawScene(); // switch to the scene
        glFinish();
        return made;
    }();
    return shared;
}

void BM_DirectorFrame2000ColourLayers(benchmark::State& state)
{
    CCDirectorIOS* d = director();
    double frameTime = 0, insideGL = 0;
    for (auto _ : state) {
        s_insideGL = 0;
        double start = platform::RealClock::instance().now();
        d->drawScene();
        double finishStart = platform::RealClock::instance().now();
        glFinish();
        double end = platform::RealClock::instance().now();
        frameTime += end - start;
        insideGL += s_insideGL + (end - finishStart);
    }
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    double frames = double(state.iterations());
    double fps = frames / frameTime;
    double outside = (frameTime - insideGL) / frameTime;
    state.counters["fps"] = fps;
    state.counters["outside_gl"] = outside;
    std::printf("director, 2000 colour layers of 16x16 points, 960x640 RGB565: %.1f frames per second, %.1f%% of a "
                "frame outside the GL driver\n",
        fps, outside * 100);
}
BENCHMARK(BM_DirectorFrame2000ColourLayers)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

} // namespace

QV_BENCH_MAIN()
