#include "support/ShellCommand.h"

#include "platform/gl/GLImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// qv-scene --transition runs a transition (or a grid effect) between a red scene with
// a blue square at the bottom left and a green scene with a yellow square at the top
// right, and writes the frames at progress 0, 0.5 and the end (960 x 640 pixels, RGB565).

namespace {

// The probe as a command. It is a program test, not a leak test: LeakSanitizer's
// stop of the world at exit can crash while Mesa's threads wind down (seen on two cores).
std::string sceneProbeCommand()
{
    return "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 " + testsupport::shellQuoted(QV_SCENE_PROBE);
}

std::filesystem::path probeHome()
{
    return std::getenv("QUILLVALE_HOME");
}

struct ProbeFrames {
    platform::GLImage start, middle, end;
};

ProbeFrames runTransitionProbe(const std::string& name)
{
    int status = -1;
    std::string output = testsupport::runShellCommand(sceneProbeCommand() + " --transition "
            + testsupport::shellQuoted(name) + " --output " + testsupport::shellQuoted(probeHome().string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    std::string file = name.rfind("effect:", 0) == 0 ? "effect-" + name.substr(7) : name;
    ProbeFrames frames;
    for (auto [image, label] :
        { std::pair { &frames.start, "start" }, { &frames.middle, "middle" }, { &frames.end, "end" } }) {
        auto read = platform::readPNG((probeHome() / (file + "-" + label + ".png")).string());
        EXPECT_TRUE(read) << file << "-" << label << "\n" << output;
        if (read)
            *image = std::move(*read);
    }
    return frames;
}

enum class Shade { Red, Green, Yellow, Blue, Black };

::testing::AssertionResult shows(const platform::GLImage& image, uint32_t x, uint32_t y, Shade shade)
{
    static const int rgb[][3] = { { 200, 40, 40 }, { 40, 160, 60 }, { 240, 220, 40 }, { 40, 60, 220 }, { 0, 0, 0 } };
    const int* want = rgb[int(shade)];
    if (image.width == 0 || x >= image.width || y >= image.height)
        return ::testing::AssertionFailure() << "no pixel (" << x << ", " << y << ")";
    platform::GLPixel p = image.pixelAt(x, y);
    if (std::abs(p.r - want[0]) <= 12 && std::abs(p.g - want[1]) <= 12 && std::abs(p.b - want[2]) <= 12)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(p.r) << ", " << int(p.g)
                                         << ", " << int(p.b) << "), not (" << want[0] << ", " << want[1] << ", "
                                         << want[2] << ")";
}

} // namespace

TEST(Engine_TransitionProbe, TransitionsStartOnTheOldSceneAndEndOnTheNewOne)
{
    // Image rows run from the top: the blue square covers about (60..300, 340..580),
    // the yellow one (660..900, 60..300).
    for (const char* name : { "Fade", "SlideInL", "TurnOffTiles", "PageTurn", "CrossFade", "FlipX", "RadialCW" }) {
        ProbeFrames frames = runTransitionProbe(name);
        EXPECT_TRUE(shows(frames.start, 480, 320, Shade::Red)) << name;
        EXPECT_TRUE(shows(frames.start, 180, 460, Shade::Blue)) << name;
        EXPECT_TRUE(shows(frames.end, 480, 320, Shade::Green)) << name;
        EXPECT_TRUE(shows(frames.end, 780, 180, Shade::Yellow)) << name;
    }
}

TEST(Engine_TransitionProbe, MiddleFramesShowEachChoreography)
{
    // Fading through black: all black half way.
    ProbeFrames fade = runTransitionProbe("Fade");
    EXPECT_TRUE(shows(fade.middle, 480, 320, Shade::Black));

    // Sliding in from the left: the new scene on the left, the old one pushed right.
    ProbeFrames slide = runTransitionProbe("SlideInL");
    EXPECT_TRUE(shows(slide.middle, 100, 320, Shade::Green));
    EXPECT_TRUE(shows(slide.middle, 940, 100, Shade::Red));

    // Turning off tiles: exactly half of the 18 x 12 tiles show the new scene, each tile whole.
    ProbeFrames tiles = runTransitionProbe("TurnOffTiles");
    int green = 0, old = 0; // new scene's tiles, old scene's tiles
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 12; ++j) {
            uint32_t x = uint32_t((i + 0.5) * 960 / 18), y = uint32_t((j + 0.5) * 640 / 12);
            platform::GLPixel p = tiles.middle.pixelAt(x, y);
            green += (p.g > 120 && p.r < 100) || (p.r > 150 && p.g > 150); // ground or square
            old += (p.r > 150 && p.g < 100) || (p.b > 150 && p.g < 100);
        }
    EXPECT_EQ(green + old, 216) << "no tile shows anything else";
    EXPECT_EQ(green, 108);

    // The radial wipe: the snapshot of the old scene is what remains of a sector swept
    // counter-clockwise from 12 o'clock; half way, the left half, upright.
    ProbeFrames radial = runTransitionProbe("RadialCCW");
    EXPECT_TRUE(shows(radial.middle, 240, 200, Shade::Red));
    EXPECT_TRUE(shows(radial.middle, 180, 460, Shade::Blue));
    EXPECT_TRUE(shows(radial.middle, 720, 440, Shade::Green));
    EXPECT_TRUE(shows(radial.middle, 780, 180, Shade::Yellow));
}

TEST(Engine_TransitionProbe, GridEffectsDeformTheScene)
{
    // Nine columns split apart by half the window height at the middle: even columns go
    // down, odd ones up.
    ProbeFrames split = runTransitionProbe("effect:SplitCols");
    EXPECT_TRUE(shows(split.start, 50, 100, Shade::Red));
    EXPECT_TRUE(shows(split.middle, 50, 100, Shade::Black));
    EXPECT_TRUE(shows(split.middle, 50, 500, Shade::Red));
    EXPECT_TRUE(shows(split.middle, 370, 100, Shade::Red));
    EXPECT_TRUE(shows(split.middle, 370, 500, Shade::Black));

    // Tiles fading out from the bottom left: gone there at the end, shown at the top right.
    ProbeFrames fade = runTransitionProbe("effect:FadeOutTRTiles");
    EXPECT_TRUE(shows(fade.end, 20, 620, Shade::Black));
    EXPECT_TRUE(shows(fade.end, 940, 20, Shade::Red));
}
