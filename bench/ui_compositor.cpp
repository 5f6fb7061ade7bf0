// A screen of 200 views over the GL scene, 20 of them marked for redraw each frame,
// as a busy menu of counters and badges: each frame redraws those 20 (Cairo: a
// gradient rounded card with a shadow), uploads their backings as textures and
// composites the whole tree over the scene. Prints the time per frame and, as
// counters, the milliseconds a frame spends drawing, uploading and compositing.
// The same screen with nothing redrawn (64, 96 and 200 drawn views: a store list at
// rest), and a screen of 60 rounded views clipping their contents (portraits in
// rounded frames), time the compositing alone. Clips whose contents move (portraits
// sliding in rounded frames, turned cards, a rounded panel over a scrolling list) time
// a frame of clips that cannot stand still in one backing. The redrawn and resting screens
// also count the pixels a frame draws (`screens`: the scene's clear and the quads, in
// screens of the framebuffer; support/PixelCounter.h).

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

#include "support/BenchCheck.h"
#include "support/PixelCounter.h"

#include <benchmark/benchmark.h>

#include <limits>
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

// The pixels a frame draws (the scene's clear and every quad, as the pixel counter sums
// them), in screens of the framebuffer, over a few frames after `change`.
template <typename Change> double screensDrawn(Compositor& compositor, Window& window, Change change)
{
    constexpr int kFrames = 5;
    qvbench::pixels::start();
    for (int i = 0; i < kFrames; ++i) {
        change();
        compositor.renderWindow(window);
    }
    qvbench::pixels::stop();
    return qvbench::pixels::total() / kFrames / (960.0 * 640.0);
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
    state.counters["screens"] = screensDrawn(*compositor, *window, [&] {
        for (int i = 0; i < kRedrawnPerFrame; ++i, next = (next + 1) % kViews)
            badges[size_t(next)]->setNeedsDisplay();
    });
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
    state.counters["screens"] = screensDrawn(compositor, window, [] {});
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

// The welcome's shade: a full-screen view at alpha 0.6 whose background and drawing are
// one colour, so two full-screen passes over the scene (the dialog over it left out).
class BenchShadeView : public View {
public:
    using View::View;
    void drawRect(const Rect& rect) override
    {
        if (GraphicsContext* context = currentGraphicsContext()) {
            context->setFillColor({ 0, 0, 0, 1 });
            context->fillRect(rect);
        }
    }
};

void BM_CompositorFullScreenShade(benchmark::State& state)
{
    std::optional<BenchScreen> screen = openBenchScreen(state);
    if (!screen)
        return;
    auto shade = makeRef<BenchShadeView>(Rect::make(0, 0, 480, 320));
    shade->setBackgroundColor(Color { 0, 0, 0, 1 });
    shade->setAlpha(0.6f);
    screen->window->addSubview(*shade);
    auto compositor = makeRef<Compositor>(960, 640, 2);
    compositor->renderWindow(*screen->window);
    compositor->renderWindow(*screen->window); // its alpha in its texels
    compositeUnchanged(state, *compositor, *screen->window);
    compositor->purge();
}
BENCHMARK(BM_CompositorFullScreenShade)->Unit(benchmark::kMillisecond);

// A rounded frame clipping a drawn portrait that spills over its corners, the i-th of a
// page of them ten to a row; returns the portrait.
View& addFramedPortrait(Window& window, int i)
{
    auto frame = View::viewWithFrame(Rect::make(float(i % 10) * 48 + 2, float(i / 10) * 52 + 4, 44, 44));
    frame->setCornerRadius(10);
    frame->setClipsToBounds(true);
    frame->setBackgroundColor(Color { 0.9f, 0.85f, 0.7f, 1 });
    auto portrait = makeRef<BenchBadgeView>(Rect::make(-4, -4, 52, 52));
    frame->addSubview(*portrait);
    window.addSubview(*frame);
    return *portrait;
}

void BM_Compositor60RoundedClips(benchmark::State& state)
{
    std::optional<BenchScreen> screen = openBenchScreen(state);
    if (!screen)
        return;
    Ref<Window> window = screen->window;
    for (int i = 0; i < 60; ++i)
        addFramedPortrait(*window, i);
    auto compositor = makeRef<Compositor>(960, 640, 2);
    compositor->renderWindow(*window);
    compositeUnchanged(state, *compositor, *window);
    compositor->purge();
}
BENCHMARK(BM_Compositor60RoundedClips)->Unit(benchmark::kMillisecond);

// Slides a view back and forth for ever (`keyPath` "position.x" or "position.y"): its clip
// cannot hold it in one backing.
void slideForever(View& view, const char* keyPath, float from, float to, double duration)
{
    auto slide = BasicAnimation::animationWithKeyPath(keyPath);
    slide->setFromValue(from);
    slide->setToValue(to);
    slide->setDuration(duration);
    slide->setAutoreverses(true);
    slide->setRepeatCount(std::numeric_limits<float>::infinity());
    view.layer().addAnimation_forKey(*slide, "slide");
}

// Every frame composites clips whose contents move, laid over the scene by `addViews`; a
// frame that redrew a backing fails. The argument: 1 draws them through smooth masks
// (offscreen), 0 cuts them through the stencil (pixel by pixel, as a driver without
// texture targets does).
template <typename AddViews> void compositeMovingClips(benchmark::State& state, AddViews addViews)
{
    std::optional<BenchScreen> screen = openBenchScreen(state);
    if (!screen)
        return;
    Window& window = *screen->window;
    addViews(window);
    auto owned = makeRef<Compositor>(960, 640, 2);
    Compositor& compositor = *owned;
    compositor.renderWindow(window);
    compositor.setMasksShapedClips(state.range(0) != 0);
    compositor.renderWindow(window); // the masks made, the targets sized
    double compositing = 0, stencil = 0, masked = 0;
    for (auto _ : state) {
        compositor.renderWindow(window);
        const auto& frame = compositor.lastFrame();
        if (frame.viewsDrawn != 0 || frame.texturesUploaded != 0)
            state.SkipWithError("a moving clip redrew a backing");
        compositing += frame.compositing;
        stencil += frame.stencilClips;
        masked += frame.maskedClips;
    }
    double frames = double(state.iterations());
    state.counters["compositing_ms"] = compositing * 1000 / frames;
    state.counters["stencil_clips"] = stencil / frames;
    state.counters["masked_clips"] = masked / frames;
    compositor.purge();
}

// Twenty portraits sliding in rounded frames (a pet book page while its portraits animate).
void BM_Compositor20RoundedClipsMoving(benchmark::State& state)
{
    compositeMovingClips(state, [](Window& window) {
        for (int i = 0; i < 20; ++i)
            slideForever(addFramedPortrait(window, i), "position.x", 10, 34, 0.7);
    });
}
BENCHMARK(BM_Compositor20RoundedClipsMoving)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Eight turned cards (rounded or square) clipping a sliding strip of badges.
void BM_Compositor8TurnedClipsMoving(benchmark::State& state)
{
    compositeMovingClips(state, [](Window& window) {
        for (int i = 0; i < 8; ++i) {
            auto card = View::viewWithFrame(Rect::make(float(i % 4) * 118 + 6, float(i / 4) * 150 + 20, 100, 120));
            card->setTransform(AffineTransform::rotation(0.12f * float(i + 1)));
            card->setCornerRadius(i % 2 ? 12.0f : 0.0f);
            card->setClipsToBounds(true);
            auto strip = View::viewWithFrame(Rect::make(-40, 0, 180, 120));
            for (int b = 0; b < 6; ++b)
                strip->addSubview(*makeRef<BenchBadgeView>(Rect::make(float(b) * 30, float(b % 3) * 40, 28, 38)));
            card->addSubview(*strip);
            window.addSubview(*card);
            slideForever(*strip, "position.x", 40, 80, 0.7);
        }
    });
}
BENCHMARK(BM_Compositor8TurnedClipsMoving)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A rounded panel most of the screen large over a list of 40 badges scrolling under it.
void BM_CompositorLargeRoundedPanelScrolling(benchmark::State& state)
{
    compositeMovingClips(state, [](Window& window) {
        auto panel = View::viewWithFrame(Rect::make(20, 20, 440, 280));
        panel->setCornerRadius(14);
        panel->setClipsToBounds(true);
        panel->setBackgroundColor(Color { 0.95f, 0.93f, 0.85f, 1 });
        auto list = View::viewWithFrame(Rect::make(0, 0, 440, 400));
        for (int i = 0; i < 40; ++i)
            list->addSubview(*makeRef<BenchBadgeView>(Rect::make(float(i % 8) * 55, float(i / 8) * 80, 52, 76)));
        panel->addSubview(*list);
        window.addSubview(*panel);
        slideForever(*list, "position.y", 200, 80, 1.3);
    });
}
BENCHMARK(BM_CompositorLargeRoundedPanelScrolling)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_MAIN()
