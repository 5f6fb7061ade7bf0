// Drawing 200 short labels into textures, as a screen of name plates and loot texts does:
// each iteration makes 200 CCLabelTTF labels of different short strings in three fonts and
// sizes (text engine layout and rasterising, A8 upload to GL). Prints the time per label;
// the text engine's own part (measuring and drawing the same texts in the same fonts and
// sizes into a bitmap, no GL) is measured beside it.

#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/TextEngine.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/labels/CCLabelTTF.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kLabels = 200;

const std::vector<std::string>& texts()
{
    static std::vector<std::string> made = [] {
        const char* words[] = { "Bakery", "+25 wood", "Mill", "Level 3", "Pet shop", "x2", "Tavern", "120 coins" };
        std::vector<std::string> list;
        for (int i = 0; i < kLabels; ++i)
            list.push_back(platform::stringWithFormat("%s %d", words[i % 8], i));
        return list;
    }();
    return made;
}

// The labels' fonts and sizes, one of each in turn.
const char* const kFonts[] = { "Helvetica-Bold", "vaground", "Arial" };
const float kSizes[] = { 14, 16, 8 };

void BM_LabelTTF200(benchmark::State& state)
{
    const auto& fonts = kFonts;
    const auto& sizes = kSizes;
    for (auto _ : state) {
        for (int i = 0; i < kLabels; ++i) {
            Ref<CCLabelTTF> label
                = CCLabelTTF::labelWithString_fontName_fontSize(texts()[size_t(i)], fonts[i % 3], sizes[i % 3]);
            if (!label || !label->texture())
                state.SkipWithError("a label was not made");
            benchmark::DoNotOptimize(label.get());
        }
        glFinish();
    }
}
BENCHMARK(BM_LabelTTF200)->Unit(benchmark::kMillisecond);

void BM_TextEngineOnly200(benchmark::State& state)
{
    Ref<platform::Font> fonts[3];
    for (int i = 0; i < 3; ++i)
        fonts[i] = platform::Font::fontWithName_size(kFonts[i], kSizes[i]);
    constexpr uint32_t kWidth = 256, kHeight = 64; // room for the longest text in the biggest size
    std::vector<uint8_t> pixels(kWidth * kHeight);
    for (auto _ : state) {
        for (int i = 0; i < kLabels; ++i) {
            const std::string& text = texts()[size_t(i)];
            const platform::Font& font = *fonts[i % 3];
            platform::Size size = platform::TextEngine::sizeOfText(text, font);
            std::fill(pixels.begin(), pixels.end(), 0);
            platform::TextBitmap bitmap { pixels.data(), kWidth, kHeight, kWidth,
                platform::TextBitmap::Format::Alpha8 };
            platform::TextEngine::drawText(
                text, font, platform::Rect::make(0, 0, size.width, size.height), platform::TextStyle {}, bitmap);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
}
BENCHMARK(BM_TextEngineOnly200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    auto context = platform::GLContext::createHeadless(16, 16);
    if (!context) {
        std::fprintf(stderr, "no GL context: %s\n", context.error().description().c_str());
        return 1;
    }
    CCEngineRenderingServices::install();
    benchmark::Initialize(&argc, argv);
    qvbench::TimesReporter reporter;
    qvbench::runBenchmarks(&reporter);
    double labels = reporter.time("BM_LabelTTF200");
    double engine = reporter.time("BM_TextEngineOnly200");
    if (labels > 0)
        std::printf("200 CCLabelTTF into textures: %8.2f ms, %7.1f us per label\n", labels, labels * 1000 / kLabels);
    if (engine > 0)
        std::printf("text engine alone (no GL):    %8.2f ms, %7.1f us per label\n", engine, engine * 1000 / kLabels);
    CCConfiguration::purgeSharedConfiguration();
    benchmark::Shutdown();
    return qvbench::exitStatus();
}
