/*
 * Builds a short movie from code alone and passes it to the movie writer. picture() draws one
 * frame from its index and tune() computes the whole sound track as 16-bit samples;
 * writeBundleFiles() puts both, with their sizes and rates, into a MovieToWrite. Both lengths come
 * from kSeconds, so picture and sound end together. A frame depends on nothing but its index.
 */
#include "ContentIntroMovie.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/MovieWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWidth = 480;
constexpr uint32_t kHeight = 320;
// tune() turns seconds into samples with this rate and the movie is labelled with it; if the two
// differed, pitch and length would shift.
constexpr int kSoundRate = 22050;

Color introRGB(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// Holds at `to` once `t` passes 1. picture() relies on this when it scales `t` up to finish a
// movement early.
float mix(float from, float to, float t)
{
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

Color mixColor(const Color& from, const Color& to, float t)
{
    return Color { mix(from.red, to.red, t), mix(from.green, to.green, t), mix(from.blue, to.blue, t),
        mix(from.alpha, to.alpha, t) };
}

// Frame `index`: the sky warms from night to morning as the sun rises behind two hills,
// a quill crosses the sky and the title fades in under it.
Ref<Image> picture(int index)
{
    const float w = kWidth, h = kHeight;
    // Runs from 0 at the first frame to 0.99 at frame 99, the last of 100.
    const float t = float(index) / (ContentIntroMovie::kFramesPerSecond * ContentIntroMovie::kSeconds);
    auto c = GraphicsContext::bitmapContext(kWidth, kHeight, 1);
    // The factor 1.3 completes the change of sky at about frame 77; the sun, with 1.2, stops
    // rising at about frame 84.
    c->setFillColor(mixColor(introRGB(30, 24, 64), introRGB(120, 190, 240), t * 1.3f));
    c->fillRect(Rect::make(0, 0, w, h));
    // The sun.
    const float sunY = mix(h * 0.95f, h * 0.3f, t * 1.2f);
    c->setFillColor(introRGB(255, 220, 120, 0.35f));
    c->fillEllipseInRect(Rect::make(w * 0.5f - 70, sunY - 70, 140, 140));
    c->setFillColor(introRGB(255, 200, 90));
    c->fillEllipseInRect(Rect::make(w * 0.5f - 44, sunY - 44, 88, 88));
    // The hills.
    c->setFillColor(introRGB(70, 140, 80));
    // Drawn after the sun so that it comes up from behind them. The ellipses reach past the
    // picture's edges, leaving only their upper curves in view.
    c->fillEllipseInRect(Rect::make(-w * 0.2f, h * 0.62f, w * 0.9f, h * 0.7f));
    c->setFillColor(introRGB(90, 165, 90));
    c->fillEllipseInRect(Rect::make(w * 0.35f, h * 0.68f, w * 0.9f, h * 0.6f));
    // Three little houses on the near hill.
    for (int i = 0; i < 3; ++i) {
        const float x = w * (0.55f + 0.1f * float(i)), y = h * (0.74f + 0.01f * float(i));
        c->setFillColor(introRGB(250, 236, 200));
        c->fillRect(Rect::make(x, y, 22, 16));
        c->setFillColor(introRGB(200, 80, 70));
        c->beginPath();
        c->moveToPoint({ x - 4, y });
        c->addLineToPoint({ x + 11, y - 12 });
        c->addLineToPoint({ x + 26, y });
        c->closePath();
        c->fillPath();
    }
    // The quill, from the left across the sky.
    const float quillX = mix(-40, w * 0.82f, t * 1.4f);
    // Three full swings of 10 points over the movie; they go on after the crossing ends at about
    // frame 72.
    const float quillY = h * 0.22f + std::sin(t * 6 * std::numbers::pi_v<float>) * 10;
    // The move comes before the turn, so the quill tilts about its own origin. Restoring the state
    // afterwards keeps both away from the title.
    c->saveGState();
    c->translateCTM(quillX, quillY);
    c->rotateCTM(-0.6f);
    c->setFillColor(introRGB(250, 250, 255));
    c->setStrokeColor(introRGB(70, 36, 40));
    c->setLineWidth(2);
    c->beginPath();
    c->moveToPoint({ 0, 40 });
    c->addQuadCurveToPoint({ -12, 12 }, { 0, -10 });
    c->addQuadCurveToPoint({ 12, 12 }, { 0, 40 });
    c->closePath();
    c->drawPath(PathDrawingMode::FillStroke);
    c->restoreGState();
    // The title, fading in.
    const float titleAlpha = std::clamp((t - 0.3f) * 2.5f, 0.0f, 1.0f);
    // The title starts at about frame 30 and is opaque from about frame 70; before that the font
    // and text work is skipped.
    if (titleAlpha > 0) {
        Ref<Font> font = Label::boldSystemFontOfSize(52);
        c->saveGState();
        c->setAlpha(titleAlpha);
        c->setTextDrawingMode(TextDrawingMode::FillStroke);
        c->setLineWidth(4);
        c->setLineJoin(LineJoin::Round);
        c->setStrokeColor(introRGB(70, 36, 40));
        c->setFillColor(introRGB(255, 220, 120));
        c->drawText("Quillvale", *font, Rect::make(0, h * 0.36f, w, 70), TextAlignment::Center);
        c->restoreGState();
    }
    return c->makeImage();
}

// A short tune: three rising notes, then a chord held to the end, each note with a soft
// start and a fading tail.
std::vector<int16_t> tune()
{
    const size_t total = size_t(ContentIntroMovie::kSeconds * kSoundRate);
    std::vector<float> mixed(total, 0.0f);
    struct Note {
        double start, length, frequency;
    };
    const Note notes[] = { { 0.2, 0.6, 523.25 }, { 0.8, 0.6, 659.25 }, { 1.4, 0.6, 783.99 }, { 2.0, 1.8, 523.25 },
        { 2.0, 1.8, 659.25 }, { 2.0, 1.8, 783.99 } };
    // Notes are summed as floats because the last three sound together; their peaks add up to at
    // most 0.66, within the range of -1 to 1.
    for (const Note& note : notes) {
        const size_t first = size_t(note.start * kSoundRate);
        // Cuts a note off at the end of the track. The subtraction is unsigned, so a note must
        // start within the movie's length.
        const size_t count = std::min(total - first, size_t(note.length * kSoundRate));
        for (size_t i = 0; i < count; ++i) {
            const double time = double(i) / kSoundRate;
            // The volume rises over 20 ms, which avoids a click, then decays to about 8 percent at
            // the note's end, whatever its length.
            const double envelope = std::min(1.0, time / 0.02) * std::exp(-2.5 * time / note.length);
            mixed[first + i] += float(0.22 * envelope * std::sin(2 * std::numbers::pi * note.frequency * time));
        }
    }
    std::vector<int16_t> samples(total);
    // Clamping before scaling keeps the result within 16 bits.
    for (size_t i = 0; i < total; ++i)
        samples[i] = int16_t(std::lrint(std::clamp(mixed[i], -1.0f, 1.0f) * 32767));
    return samples;
}

} // namespace

namespace ContentIntroMovie {

Expected<std::vector<std::string>> writeBundleFiles(const fs::path& bundleDir)
{
    std::error_code error;
    // kFileName includes a folder, which has to exist before the movie file can be opened in it.
    fs::create_directories((bundleDir / kFileName).parent_path(), error);
    MovieToWrite movie;
    movie.width = kWidth;
    movie.height = kHeight;
    movie.framesPerSecond = kFramesPerSecond;
    // 100 frames, the same product that picture() divides the index by.
    movie.pictureCount = int(kSeconds * kFramesPerSecond);
    movie.picture = picture;
    movie.sound = tune();
    movie.soundRate = kSoundRate;
    if (Expected<void> written = writeMovieFile((bundleDir / kFileName).string(), movie); !written)
        return written.error();
    return std::vector<std::string> { kFileName };
}

} // namespace ContentIntroMovie
