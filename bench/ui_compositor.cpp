// A screen of 200 views over the GL scene, 20 of them marked for redraw each frame,
// as a busy menu of counters and badges: each frame redraws those 20 (Cairo: a
// gradient rounded card with a shadow), uploads their backings as textures and
// composites the whole tree over the scene. Prints the time per frame and, as
// counters, the milliseconds a frame spends drawing, uploading and compositing.
// The same screen with nothing redrawn (64, 96 and 200 drawn views: a store list at
// rest), and a screen of 60 rounded views clipping their contents (portraits in
// rounded frames), time the compositing alone.

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

using namespace platform;

namespace {

constexpr int kViews = 200;
constexpr int kRedrawnPerFrame = 20;

class BenchBadgeView : public View {
public:
    using View::View;
    void drawRect(const Rect&) override
    {
        GraphicsContext* context = currentGraphicsContext();
        if (!context)
            return;
        Rect card = Rect::make(2, 2, bounds().size.width - 4, bounds().size.height - 4);
        context->saveGState();
        context->setShadowWithColor({ 1, 1 }, 2, { 0, 0, 0, 0.5f });
        context->addRoundedRect(card, 5);
        context->clip();
        ++m_shade;
        auto gradient = Gradient::gradientWithColors(
            { { 1, float(m_shade % 10) / 10, 0.2f, 1 }, { 0.6f, 0.2f, float(m_shade % 7) / 7, 1 } });
        context->drawLinearGradient(*gradient, card.origin, { card.origin.x, card.maxY() }, 0);
        context->restoreGState();
    }

private:
    int m_shade = 0;
};

class BenchScene : public GLScene {
public:
    void drawSceneInViewport(GLSceneView&, int32_t, int32_t, int32_t, int32_t) override
    {
        glClearColor(0.2f, 0.5f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// A headless GL context and a window of the phone's size showing the GL scene, which
// the views of each benchmark are laid over.
struct BenchScreen {
    Ref<GLContext> context;
    Ref<BenchScene> scene;
    Ref<Window> window;
};

std::optional<BenchScreen> openBenchScreen(benchmark::State& state)
{
    auto context = GLContext::createHeadless(960, 640);
    if (!context) {
        state.SkipWithError("no GL context");
        return std::nullopt;
    }
    BenchScreen screen { *context, makeRef<BenchScene>(), Window::windowWithFrame(Rect::make(0, 0, 480, 320)) };
    auto sceneView = makeRef<GLSceneView>(Rect::make(0, 0, 480, 320));
    sceneView->setScene(screen.scene.get());
    screen.window->addSubview(*sceneView);
    return screen;
}

void BM_Compositor200Views20Redrawn(benchmark::State& state)
{
    std::optional<BenchScreen> screen = openBenchScreen(state);
    if (!screen)
        return;
    Ref<Window> window = screen->window;
    std::vector<Ref<View>> badges;
    for (int i = 0; i < kViews; ++i) {
        auto badge = makeRef<BenchBadgeView>(Rect::make(float(i % 20) * 24, float(i / 20) * 32, 24, 30));
        badge->setAlpha(0.9f);
        window->addSubview(*badge);
        badges.push_back(badge);
    }
    auto compositor = makeRef<Compositor>(960, 640, 2);
    compositor->renderWindow(*window); // every backing drawn once

    double drawing = 0, upload = 0, compositing = 0;
    int next = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRedrawnPerFrame; ++i, next = (next + 1) % kViews)
            badges[size_t(next)]->setNeedsDisplay();
        compositor->renderWindow(*window);
        const auto& frame = compositor->lastFrame();
        if (frame.viewsDrawn != kRedrawnPerFrame || frame.texturesUploaded != kRedrawnPerFrame)
            state.SkipWithError("the frame did not redraw exactly the marked views");
        drawing += frame.drawing;
        upload += frame.upload;
        compositing += frame.compositing;
    }
    double frames = double(state.iterations());
    state.counters["drawing_ms"] = drawing * 1000 / frames;
    state.counters["upload_ms"] = upload * 1000 / frames;
    state.counters["compositing_ms"] = compositing * 1000 / frames;
    compositor->purge();
}
BENCHMARK(BM_Compositor200Views20Redrawn)->Unit(benchmark::kMillisecond);

// Counts what the frames composited; a frame that redrew anything fails the run.
void compositeUnchanged(benchmark::State& state, Compositor& compositor, Window& window)
{
    double compositing = 0, quads = 0;
    for (auto _ : state) {
        compositor.renderWindow(window);
        const auto& frame = compositor.lastFrame();
        if (frame.viewsDrawn != 0 || frame.texturesUploaded != 0)
            state.SkipWithError("a frame with nothing marked redrew");
        compositing += frame.compositing;
        quads += frame.quadsDrawn;
    }
    double frames = double(state.iterations());
    state.counters["compositing_ms"] = compositing * 1000 / frames;
    state.counters["quads"] = quads / frames;
}

void BM_CompositorTexturedViewsAtRest(benchmark::State& state)
{
    std::optional<BenchScreen> screen = openBenchScreen(state);
    if (!screen)
        return;
    Ref<Window> window = screen->window;
    int count = int(state.range(0));
    std::vector<Ref<View>> badges;
    for (int i = 0; i < count; ++i) {
        auto badge = makeRef<BenchBadgeView>(Rect::make(float(i % 20) * 24, float(i / 20) * 32, 24, 30));
        window->addSubview(*badge);
        badges.push_back(badge);
    }
    auto compositor = makeRef<Compositor>(960, 640, 2);
    compositor->renderWindow(*window);
    compositeUnchanged(state, *compositor, *window);
    compositor->purge();
}
BENCHMARK(BM_CompositorTexturedViewsAtRest)->Arg(64)->Arg(96)->Arg(200)->Unit(benchmark::kMillisecond);

// A rounded frame clipping a drawn portrait that spills over its corners.
void BM_Compositor60RoundedClips(benchmark::State& state)
{
    std::optional<BenchScreen> screen = openBenchScreen(state);
    if (!screen)
        return;
    Ref<Window> window = screen->window;
    std::vector<Ref<View>> frames;
    for (int i = 0; i < 60; ++i) {
        auto frame = View::viewWithFrame(Rect::make(float(i % 10) * 48 + 2, float(i / 10) * 52 + 4, 44, 44));
        frame->setCornerRadius(10);
        frame->setClipsToBounds(true);
        frame->setBackgroundColor(Color { 0.9f, 0.85f, 0.7f, 1 });
        auto portrait = makeRef<BenchBadgeView>(Rect::make(-4, -4, 52, 52));
        frame->addSubview(*portrait);
        window->addSubview(*frame);
        frames.push_back(frame);
    }
    auto compositor = makeRef<Compositor>(960, 640, 2);
    compositor->renderWindow(*window);
    compositeUnchanged(state, *compositor, *window);
    compositor->purge();
}
BENCHMARK(BM_Compositor60RoundedClips)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_MAIN()
