// The UI library's style-drawn frames: one frame of each kind redrawn whole at the
// device scale (2), and a screen of 50 frames (badges, counters, bars) where 5 change
// their number each frame, as a HUD does: only those 5 redraw, then their backings go
// up as textures and the tree is composited. The target for the changing screen is
// under 2 ms of a 16.7 ms frame.

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LProgressFrame.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Times frame drawing at two levels. The first benchmark picks a FrameKind from kinds() by its
// argument, styles one frame outside the timed loop and draws it directly into a bitmap context.
// The second needs a GL context: it fills a window with numbered frames, renders it once, then
// times label changes together with the compositor's render. Both check the result, by a pixel's
// alpha or by the number of views drawn, so that a run that drew too little is not taken for a
// fast one.
struct FrameKind {
    const char* name;
    Rect frame;
    std::function<void(LFrame&)> style;
};

// Alpha depends on the pixel's column, i % 48: pixel 39 is opaque, 40 to 47 are transparent, and
// 48 starts the next row opaque again. The right sixth of the icon is therefore empty.
Ref<Image> benchIcon()
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 48 * 48; ++i)
        pixels.insert(pixels.end(), { 240, 190, 40, uint8_t(i % 48 < 40 ? 255 : 0) });
    return makeRef<Image>(48, 48, std::move(pixels), 2);
}

// Built on the first call and kept for the whole run, so the reference a benchmark takes stays
// valid. The position in the list is the benchmark's argument.
const std::vector<FrameKind>& kinds()
{
    static const std::vector<FrameKind> all {
        { "ok_preset", Rect::make(0, 0, 80, 40), [](LFrame& f) { LFramePresets::setupAsOKFrame(f); } },
        { "gradient_panel", Rect::make(0, 0, 200, 120),
            [](LFrame& f) {
                f.setCornerRadius(10);
                f.borderWidth = 2;
                f.borderColor = whiteColor();
                f.gradient().startColor = Color { 1, 0.9f, 0.5f, 1 };
                f.gradient().endColor = Color { 0.9f, 0.4f, 0.1f, 1 };
                f.innerFrameInset = { 8, 8 };
                f.innerFrameBackgroundColor = Color { 1, 1, 1, 0.4f };
                f.hasCurvedShine = true;
            } },
        { "badge", Rect::make(0, 0, 30, 22),
            [](LFrame& f) {
                LFramePresets::setupAsBadgeFrame(f, redColor());
                f.setText("42");
            } },
        { "outlined_text", Rect::make(0, 0, 200, 44),
            [](LFrame& f) {
                f.textStyle = 22;
                f.textColor = whiteColor();
                f.textOutlineColor = Color { 0.1f, 0.1f, 0.3f, 1 };
                f.textEmbossColor = Color { 0, 0, 0, 0.5f };
                f.setText("Level up!");
            } },
        { "image_button", Rect::make(0, 0, 60, 60),
            [](LFrame& f) {
                LFramePresets::setupAsCancelFrame(f);
                f.setImage(benchIcon());
                f.drawButtonHighlight = true;
                f.useImageAsHighlight = true;
            } },
        { "grey_button", Rect::make(0, 0, 80, 40),
            [](LFrame& f) {
                LFramePresets::setupAsActionButton(f);
                f.setText("Buy");
                f.grayed = true;
            } },
    };
    return all;
}

void BM_FrameRedrawAtDeviceScale(benchmark::State& state)
{
    const FrameKind& kind = kinds()[size_t(state.range(0))];
    state.SetLabel(kind.name);
    auto frame = makeRef<LFrame>(kind.frame);
    kind.style(*frame);
    // The bitmap is sized in pixels, twice the frame's points: an 80 by 40 frame gets 160 by 80.
    auto context
        = GraphicsContext::bitmapContext(uint32_t(kind.frame.size.width * 2), uint32_t(kind.frame.size.height * 2), 2);
    // drawRect is called directly here, with no compositor to supply a context, so this one must
    // be current for the whole loop and popped after it.
    pushGraphicsContext(*context);
    for (auto _ : state) {
        // Without the clear, translucent parts would pile up over the previous iteration's
        // drawing.
        context->clearRect(frame->bounds());
        frame->drawRect(frame->bounds());
    }
    popGraphicsContext();
    // The frame's size in points, read as pixels, is the centre of the doubled bitmap: (80, 40) in
    // one of 160 by 80.
    if (context->pixelAt(uint32_t(kind.frame.size.width), uint32_t(kind.frame.size.height)).a == 0)
        state.SkipWithError("the frame drew nothing in its middle");
}
// Both ends are included, so 0 to 5 covers the six kinds; a new kind needs a wider range to be
// run.
BENCHMARK(BM_FrameRedrawAtDeviceScale)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_Screen50Frames5Changing(benchmark::State& state)
{
    auto context = GLContext::createHeadless(960, 640);
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    auto window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    window->setBackgroundColor(Color { 0.2f, 0.3f, 0.4f, 1 });
    std::vector<Ref<LFrame>> frames;
    for (int i = 0; i < 50; ++i) {
        // Ten columns of 48 points and five rows of 64 fill the 480 by 320 window; frame 23 lands
        // at (144, 128).
        Rect at = Rect::make(float(i % 10) * 48, float(i / 10) * 64, 44, 30);
        Ref<LFrame> frame;
        if (i % 5 == 4) {
            auto bar = makeRef<LProgressFrame>(at);
            bar->setFrameBackgroundColor(blackColor());
            bar->setCornerRadius(4);
            bar->progressTopColor = Color { 0.5f, 1, 0.5f, 1 };
            bar->progressBottomColor = Color { 0.1f, 0.6f, 0.2f, 1 };
            bar->setupAsType(0);
            bar->setProgress(0.5f);
            frame = bar;
        } else {
            frame = makeRef<LFrame>(at);
            LFramePresets::setupAsBadgeFrame(*frame, i % 2 ? redColor() : Color { 0.2f, 0.5f, 0.9f, 1 });
            frame->textStyle = 10;
        }
        frame->setText(std::to_string(i));
        window->addSubview(*frame);
        frames.push_back(frame);
    }
    auto compositor = makeRef<Compositor>(960, 640, 2);
    // Draws all the new frames before timing starts, so the first timed render finds only the
    // changed ones to redraw.
    compositor->renderWindow(*window);
    double drawing = 0, upload = 0, compositing = 0;
    int next = 0, counter = 100;
    for (auto _ : state) {
        // Five numbers change: each setter redraws only its own frame (a progress bar with
        // its tick layer).
        uint32_t bars = 0;
        // 7 shares no factor with 50, so the walk reaches all the frames before repeating. The
        // first iteration changes 0, 7, 14, 21 and 28, of which 14 is a bar, and the next one goes
        // on from 35.
        for (int i = 0; i < 5; ++i, next = (next + 7) % 50) {
            bars += next % 5 == 4;
            frames[size_t(next)]->setText(std::to_string(++counter));
        }
        compositor->renderWindow(*window);
        const auto& frame = compositor->lastFrame();
        // A bar may count twice, once for itself and once for its tick layer, hence the upper
        // limit of 5 + bars.
        if (frame.viewsDrawn < 5 || frame.viewsDrawn > 5 + bars)
            state.SkipWithError("the frame did not redraw exactly the five changed frames");
        drawing += frame.drawing;
        upload += frame.upload;
        compositing += frame.compositing;
    }
    double count = double(state.iterations());
    state.counters["drawing_ms"] = drawing * 1000 / count;
    state.counters["upload_ms"] = upload * 1000 / count;
    state.counters["compositing_ms"] = compositing * 1000 / count;
    // Called while the GL context, declared first and so destroyed last, is still alive.
    compositor->purge();
}
BENCHMARK(BM_Screen50Frames5Changing)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_MAIN()
