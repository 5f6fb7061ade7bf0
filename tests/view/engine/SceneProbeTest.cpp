#include "support/ShellCommand.h"

#include "platform/gl/GLImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The probe as a command. It is a program test, not a leak test: LeakSanitizer's
// stop of the world at exit can crash while Mesa's threads wind down (seen on two cores).
std::string sceneProbeCommand()
{
    return "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 " + testsupport::shellQuoted(QV_SCENE_PROBE);
}

std::filesystem::path home()
{
    return std::getenv("QUILLVALE_HOME");
}

std::string runScript(const std::string& script, int* status)
{
    std::filesystem::path path = home() / "touches.txt";
    std::ofstream(path) << script;
    return testsupport::runShellCommand(sceneProbeCommand() + " --touch-script "
            + testsupport::shellQuoted(path.string()) + " --output " + testsupport::shellQuoted(home().string())
            + " 2>&1",
        status);
}

::testing::AssertionResult near(platform::GLPixel p, int r, int g, int b, int tolerance)
{
    // The game's view is RGB565: channels come back in steps of 8 (green 4).
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ") is not near ("
                                         << r << ", " << g << ", " << b << ")";
}

} // namespace

TEST(Engine_SceneProbe, ScriptedTouchesActivateTheButtonsTheyEndOn)
{
    int status = -1;
    std::string output = runScript("# tap red; slide off green; press and release blue\n"
                                   "10 down 140 100\n"
                                   "12 up 141 101\n"
                                   "30 down 240 100\n"
                                   "32 move 240 200\n"
                                   "34 up 240 200\n"
                                   "40 down 340 100\n"
                                   "44 up 340 100\n"
                                   "60 end\n",
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("frame 12: activated red\nframe 44: activated blue\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("green"), std::string::npos) << output;
    EXPECT_NE(output.find("60 frames at 60 fps"), std::string::npos) << output;
}

TEST(Engine_SceneProbe, FramesShowTheGradientThePanelCornersAndThePressedButton)
{
    int status = -1;
    std::string output = runScript("5 png idle.png\n6 down 340 100\n7 png pressed.png\n", &status);
    ASSERT_EQ(status, 0) << output;
    auto idle = platform::readPNG((home() / "idle.png").string());
    auto pressed = platform::readPNG((home() / "pressed.png").string());
    ASSERT_TRUE(idle && pressed);
    ASSERT_EQ(idle->width, 960u);
    ASSERT_EQ(idle->height, 640u);

    // Gradient: night blue at the top, amber at the bottom, halfway between in the middle.
    EXPECT_TRUE(near(idle->pixelAt(900, 0), 30, 30, 120, 10));
    EXPECT_TRUE(near(idle->pixelAt(900, 639), 200, 120, 40, 10));
    EXPECT_TRUE(near(idle->pixelAt(900, 320), 115, 75, 80, 10));
    for (uint32_t y = 8; y < 640; y += 8)
        EXPECT_GE(idle->pixelAt(900, y).r, idle->pixelAt(900, y - 8).r) << "row " << y;

    // The panel (20, 20) to (220, 140) points: pixels 40..439 across, rows 360..599.
    for (auto [x, y] : { std::pair { 40u, 360u }, { 439u, 360u }, { 40u, 599u }, { 439u, 599u } })
        EXPECT_TRUE(near(idle->pixelAt(x, y), 240, 240, 240, 10)) << "corner " << x << "," << y;
    for (auto [x, y] : { std::pair { 39u, 360u }, { 440u, 599u }, { 40u, 359u }, { 439u, 600u } })
        EXPECT_LT(idle->pixelAt(x, y).b, 200) << "outside " << x << "," << y;

    // The blue button shows its white selected image while the finger is down.
    EXPECT_TRUE(near(idle->pixelAt(680, 200), 40, 80, 230, 10));
    EXPECT_TRUE(near(pressed->pixelAt(680, 200), 255, 255, 255, 8));
}

TEST(Engine_SceneProbe, RefusesScriptsThatAreMalformedOrWriteOutsideTheOutputFolder)
{
    for (const char* script :
        { "5 png ../escape.png\n", "5 png sub/x.png\n", "5 tap 1 2\n", "9 end\n5 end\n", "5 down 900 10\n" }) {
        int status = -1;
        std::string output = runScript(script, &status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << script << output;
        EXPECT_NE(output.find("line "), std::string::npos) << output;
        EXPECT_NE(output.find("touches.txt"), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(home().parent_path() / "escape.png"));
}

TEST(Engine_SceneProbe, LabelSceneDrawsEveryKindOfLabel)
{
    int status = -1;
    // The font libraries keep their caches to the end of the process; the probe is not a leak test.
    std::string output = testsupport::runShellCommand(
        sceneProbeCommand() + " --labels --output " + testsupport::shellQuoted((home() / "labels").string()) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;
    auto frame = platform::readPNG((home() / "labels" / "qv-scene-labels.png").string());
    ASSERT_TRUE(frame) << frame.error().description();
    ASSERT_EQ(frame->width, 960u);
    // Pixels (top left origin) where text shows brighter than the boxes and background behind it.
    auto inkIn = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        int bright = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                bright += frame->pixelAt(x, y).r > 150 ? 1 : 0;
        return bright;
    };
    struct Region {
        const char* what;
        uint32_t x0, y0, x1, y1;
    };
    const Region regions[] = {
        { "title", 320, 20, 640, 70 },
        { "wrapped, third line", 32, 152, 200, 180 },
        { "tail truncation", 32, 258, 450, 290 },
        { "right alignment", 820, 192, 920, 230 },
        { "Chinese through the fallback", 32, 364, 140, 404 },
        { "outlined", 590, 400, 760, 440 },
        { "bitmap font, second line", 32, 522, 240, 552 },
        { "frame counter", 0, 596, 120, 636 },
    };
    for (const Region& region : regions)
        EXPECT_GT(inkIn(region.x0, region.y0, region.x1, region.y1), 40) << region.what;
    // Nothing is drawn past the wrapped box's last line, or beside the right-aligned word.
    EXPECT_EQ(inkIn(32, 190, 450, 228), 0);
    EXPECT_EQ(inkIn(502, 192, 800, 230), 0);
}

TEST(Engine_SceneProbe, SpriteSceneDrawsTheSameHalfSelfDrawnAndBatchDrawnAndAnimates)
{
    int status = -1;
    std::string output = testsupport::runShellCommand(
        sceneProbeCommand() + " --sprites --frames 30 --output " + testsupport::shellQuoted(home().string()) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("25 in one batch node"), std::string::npos) << output;
    auto first = platform::readPNG((home() / "qv-scene-sprites-1.png").string());
    auto last = platform::readPNG((home() / "qv-scene-sprites-30.png").string());
    ASSERT_TRUE(first && last);
    ASSERT_EQ(first->width, 960u);
    size_t differing = 0;
    size_t changed = 0;
    for (uint32_t y = 0; y < 640; ++y) {
        for (uint32_t x = 0; x < 480; ++x) {
            differing += !(last->pixelAt(x, y) == last->pixelAt(x + 480, y));
            changed += !(first->pixelAt(x, y) == last->pixelAt(x, y));
        }
    }
    // The spinner stands at an arbitrary angle: its corners, computed by GL's matrices on
    // one side and by the batch update on the other, may round an edge pixel apart. The
    // byte-for-byte comparison of exact transforms is in the batch node's own tests.
    EXPECT_LE(differing, 16u) << "the batch node draws what the sprites draw by themselves";
    EXPECT_GT(changed, 100u) << "the animation and the spinner moved";
}

TEST(Engine_SceneProbe, ParticleSceneRunsEveryPresetAndTheSampleFileTheSameWayTwice)
{
    auto runParticles = [](const std::filesystem::path& output, int* status) {
        std::filesystem::create_directories(output);
        return testsupport::runShellCommand(sceneProbeCommand() + " --particles --frames 45 --output "
                + testsupport::shellQuoted(output.string()) + " 2>&1",
            status);
    };
    int status = -1;
    std::string output = runParticles(home() / "first", &status);
    ASSERT_EQ(status, 0) << output;
    int again = -1;
    ASSERT_EQ((runParticles(home() / "second", &again), again), 0);
    for (const char* name : { "fireworks", "fire", "sun", "galaxy", "flower", "meteor", "spiral", "explosion", "smoke",
             "snow", "rain", "file" }) {
        SCOPED_TRACE(name);
        std::string file = std::string("qv-scene-particles-") + name + ".png";
        auto first = platform::readPNG((home() / "first" / file).string());
        auto second = platform::readPNG((home() / "second" / file).string());
        ASSERT_TRUE(first && second);
        size_t lit = 0;
        bool same = true;
        for (uint32_t y = 0; y < first->height; ++y) {
            for (uint32_t x = 0; x < first->width; ++x) {
                platform::GLPixel p = first->pixelAt(x, y);
                lit += p.r + p.g + p.b > 120;
                same = same && p == second->pixelAt(x, y);
            }
        }
        if (std::string(name) != "snow") { // snow starts above the screen and falls slowly
            EXPECT_GT(lit, 20u) << "particles show";
        }
        EXPECT_TRUE(same) << "a seeded run draws the same frame";
    }
}

TEST(Engine_SceneProbe, TileMapStreakAndProgressScenesDraw)
{
    auto run = [](const std::string& mode) {
        int status = -1;
        std::string output = testsupport::runShellCommand(
            sceneProbeCommand() + " " + mode + " --output " + testsupport::shellQuoted(home().string()) + " 2>&1",
            &status);
        EXPECT_EQ(status, 0) << output;
        return output;
    };
    std::string maps = run("--tilemaps");
    EXPECT_NE(maps.find("orthogonal map of 20 x 12 tiles"), std::string::npos) << maps;
    EXPECT_NE(maps.find("tile (1, 1) is now 4"), std::string::npos) << maps;
    for (const char* name : { "orthogonal", "isometric", "hexagonal" })
        EXPECT_TRUE(platform::readPNG((home() / (std::string("qv-scene-map-") + name + ".png")).string())) << name;
    auto orthogonal = platform::readPNG((home() / "qv-scene-map-orthogonal.png").string());
    ASSERT_TRUE(orthogonal);
    EXPECT_TRUE(near(orthogonal->pixelAt(208, 176), 60, 120, 210, 30)) << "the changed tile shows water";

    run("--progress");
    auto progress = platform::readPNG((home() / "qv-scene-progress.png").string());
    ASSERT_TRUE(progress);
    // The left-to-right bar at 75 %, centred at (404, 396) from the top: its left part shows, its right does not.
    EXPECT_FALSE(near(progress->pixelAt(380, 396), 31, 31, 41, 12));
    EXPECT_TRUE(near(progress->pixelAt(430, 396), 31, 31, 41, 12));

    std::string streak = run("--streak --frames 60");
    EXPECT_NE(streak.find("segment(s); 2 PNGs"), std::string::npos) << streak;
}
