/*
 * Draws a cloud and a raindrop in code and writes them, with a particle description for rain, into
 * a bundle directory. writeBundleFiles runs the steps in order: the pictures go out first through
 * writeBundlePictures, then the plist text, and the plist's name joins the returned list only once
 * its file is written. The plist names the drop's picture as RainDrop.png, so that texture name
 * and the ContentPicture called RainDrop have to change together.
 */
#include "ContentWeatherArt.h"

#include "ContentPictures.h"

#include "platform/foundation/FileUtil.h"
#include "platform/ui/GraphicsContext.h"

#include <cstdio>
#include <span>
#include <utility>

using namespace platform;

namespace fs = std::filesystem;

namespace {

Color weatherRGB(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

// A puffy cloud: a grey underside under overlapping white puffs, lit from above.
void cloud(GraphicsContext& c, float w, float h)
{
    // Fractions of the picture's size; the lowest puffs end at 0.9 h, so their copy shifted down
    // by 0.08 h still ends inside, at 0.98 h.
    const Rect puffs[] = {
        Rect::make(w * 0.02f, h * 0.4f, w * 0.36f, h * 0.5f),
        Rect::make(w * 0.2f, h * 0.14f, w * 0.38f, h * 0.7f),
        Rect::make(w * 0.44f, h * 0.06f, w * 0.34f, h * 0.66f),
        Rect::make(w * 0.62f, h * 0.36f, w * 0.36f, h * 0.54f),
    };
    c.setFillColor(weatherRGB(200, 210, 225, 0.9f));
    for (const Rect& puff : puffs)
        c.fillEllipseInRect(Rect::make(puff.origin.x, puff.origin.y + h * 0.08f, puff.size.width, puff.size.height));
    // White goes on second and covers the grey except for the strip the shift leaves showing
    // below.
    c.setFillColor(weatherRGB(255, 255, 255, 0.95f));
    for (const Rect& puff : puffs)
        c.fillEllipseInRect(puff);
}

// A soft blue drop: light in the middle, fading out.
void drop(GraphicsContext& c, float w, float h)
{
    auto gradient = Gradient::gradientWithColors(
        { weatherRGB(220, 235, 255), weatherRGB(120, 170, 240, 0.8f), weatherRGB(90, 140, 220, 0) }, { 0, 0.4f, 1 });
    // The outer circle's radius is half the width, 4 of the drop's 8, and the last stop has alpha
    // 0, so the colour has faded out where the circle meets the square's edges.
    c.drawRadialGradient(*gradient, { w / 2, h / 2 }, 0, { w / 2, h / 2 }, w / 2, 0);
}

std::string rainParticlesPlist()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n";
    // Rain falls for as long as its cloud flies (a duration of -1 never ends); the layer
    // sets the source position and its spread from the cloud's size.
    const std::pair<const char*, double> values[] = {
        { "maxParticles", 40 }, { "duration", -1 }, { "emitterType", 0 }, { "angle", 270 }, { "angleVariance", 4 },
        { "speed", 110 }, { "speedVariance", 20 }, { "gravityx", 0 }, { "gravityy", -160 }, { "radialAcceleration", 0 },
        { "tangentialAcceleration", 0 }, { "particleLifespan", 0.8 }, { "particleLifespanVariance", 0.2 },
        { "startParticleSize", 6 }, { "startParticleSizeVariance", 2 }, { "finishParticleSize", 4 },
        { "startColorRed", 0.7 }, { "startColorGreen", 0.82 }, { "startColorBlue", 1 }, { "startColorAlpha", 0.9 },
        { "finishColorRed", 0.55 }, { "finishColorGreen", 0.7 }, { "finishColorBlue", 0.95 },
        { "finishColorAlpha", 0.2 }, { "blendFuncSource", 1 }, // GL_ONE
        { "blendFuncDestination", 771 }, // GL_ONE_MINUS_SRC_ALPHA
    };
    for (const auto& [key, value] : values) {
        char line[160];
        // %g prints the short form, so 40 is written as 40 and 0.82 as 0.82; snprintf would cut a
        // line longer than the buffer, which the keys above stay well under.
        std::snprintf(line, sizeof line, "  <key>%s</key><real>%g</real>\n", key, value);
        text += line;
    }
    text += "  <key>textureFileName</key><string>RainDrop.png</string>\n</dict>\n</plist>\n";
    return text;
}

} // namespace

namespace ContentWeatherArt {

Expected<std::vector<std::string>> writeBundleFiles(const fs::path& bundleDir)
{
    Expected<std::vector<std::string>> written = writeBundlePictures(
        { ContentPicture { "Cloud1", 128, 64, cloud }, ContentPicture { "RainDrop", 8, 8, drop } }, bundleDir);
    if (!written)
        return written;
    const std::string plist = rainParticlesPlist();
    // Nothing here removes the pictures when the plist cannot be written; the caller gets the
    // error alone.
    if (Expected<void> done = writeFileAtomically(bundleDir / kRainParticlesFile,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plist.data()), plist.size()));
        !done)
        return done.error();
    written->push_back(kRainParticlesFile);
    return written;
}

} // namespace ContentWeatherArt
