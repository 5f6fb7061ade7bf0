/*
 * Checks the ribbon that draws a fading trail and the streak node that feeds it positions. The
 * ribbon's clock moves with update, and a point is stamped with that clock when it is added.
 * Points are stored as pairs, one vertex on either side of the path, in segments of 50 pairs; a
 * pair takes 6 floats of position, 4 of texture coordinates and 8 bytes of colour. Drawing works
 * out the alpha from a pair's age and moves the segment's begin past the pairs that have faded.
 */
#include "view/engine/effects/CCMotionStreak.h"

#include "platform/foundation/FileUtil.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/graphics/Image.h"
#include "support/SpriteTestSupport.h"
#include "support/TraceCapture.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/textures/CCTextureCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class Engine_CCMotionStreak : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    // Streak images reuse file names between tests, so the cache is emptied to have the next test
    // load its own file.
    void TearDown() override { CCTextureCache::purgeSharedTextureCache(); }

    static std::string streakImage()
    {
        // The environment variable has to be set before the suite runs, as a path cannot be built
        // from a null pointer.
        std::filesystem::path path = std::filesystem::path(std::getenv("QUILLVALE_HOME")) / "streak.png";
        // 8 x 8 pixels of 4 bytes make the 256 bytes, all opaque white. Both sides are powers of
        // two, so the texture can repeat.
        auto png = platform::Image(8, 8, std::vector<uint8_t>(256, 255)).pngData();
        EXPECT_TRUE(png && platform::writeFileAtomically(path, std::span<const uint8_t>(*png)));
        return path.string();
    }
    static Ref<CCRibbon> ribbon(float length = 64, float fade = 2)
    {
        return CCRibbon::ribbonWithWidth_image_length_color_fade(10, streakImage(), length, ccc4(255, 0, 0, 255), fade);
    }
};

TEST_F(Engine_CCMotionStreak, FirstPointDrawsNothingAndTheSecondAddsTwo)
{
    Ref<CCRibbon> strip = ribbon();
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->segments().size(), 1u);
    strip->update(0.5f);
    strip->addPointAt_width(ccp(0, 0), 10);
    // A single point has no direction, so there is nothing to lay the width across; it is only
    // remembered.
    EXPECT_EQ(strip->segments()[0]->end, 0u);
    strip->update(0.25f);
    strip->addPointAt_width(ccp(32, 0), 10);
    const CCRibbonSegment& seg = *strip->segments()[0];
    EXPECT_EQ(seg.end, 2u);
    EXPECT_FLOAT_EQ(seg.creationTime[0], 0.5f); // the widened first point, one interval back
    EXPECT_FLOAT_EQ(seg.creationTime[1], 0.75f);
    // Moving along x: the pair lies across the path, 5 either side.
    EXPECT_NEAR(seg.verts[7], 5, 1e-4);
    // Pair 1 starts at float 6, with x, y, z of one side and then of the other, so 7 and 10 are
    // its two y values.
    EXPECT_NEAR(seg.verts[10], -5, 1e-4);
    EXPECT_NEAR(seg.verts[6], 32, 1e-4);
    // With a texture length of 64, 32 pixels advance v by a half.
    EXPECT_FLOAT_EQ(strip->texVPos(), 0.5f);
    // Pair 1 has coords 4 to 7, so 5 is the v of its first side: 32 / 64 = 0.5. Pair 0 stays at 0.
    EXPECT_FLOAT_EQ(seg.coords[5], 0.5f);
    EXPECT_FLOAT_EQ(seg.coords[1], 0);
}

TEST_F(Engine_CCMotionStreak, PointsFadeAndFullSegmentsContinueWithoutAGap)
{
    Ref<CCRibbon> strip = ribbon(64, 2);
    strip->update(0.1f);
    // 51 points: the first adds no pair, the second adds two, later ones add one. Point 50
    // therefore fills the segment's 50 pairs, and point 51 has to open the next segment.
    for (int i = 0; i <= 50; ++i) {
        strip->update(0.1f);
        strip->addPointAt_width(ccp(float(i) * 4, 0), 6);
    }
    ASSERT_EQ(strip->segments().size(), 2u);
    const CCRibbonSegment& full = *strip->segments()[0];
    const CCRibbonSegment& next = *strip->segments()[1];
    EXPECT_EQ(full.end, 50u);
    EXPECT_EQ(next.end, 2u);
    // Pair 49, the last of the full segment, is repeated as pair 0 of the next. Place, texture
    // position and age must all match or the seam would show.
    EXPECT_FLOAT_EQ(next.verts[0], full.verts[49 * 6]);
    EXPECT_FLOAT_EQ(next.coords[1], full.coords[49 * 4 + 1]);
    EXPECT_FLOAT_EQ(next.creationTime[0], full.creationTime[49]);

    // At half the fade time a point's alpha is 127; past it, 0 and the segment moves on.
    CCRibbonSegment& segment = *strip->segments()[0];
    float t = segment.creationTime[10] + 1.0f;
    segment.draw_fadeTime_color(t, 2, ccc4(255, 0, 0, 255));
    // Pair 10 is 1 second old out of 2: 255 x 0.5 = 127.5, cut to 127. Bytes 83 and 87 are the
    // alphas of its two sides.
    EXPECT_EQ(segment.colors[10 * 8 + 3], 127);
    EXPECT_EQ(segment.colors[10 * 8 + 7], 127);
    // Pair 0 was stamped ten steps of 0.1 before pair 10, so it is 2 seconds old and its fade has
    // just run out.
    EXPECT_GT(segment.begin, 0u);
    EXPECT_EQ(segment.colors[0 * 8 + 3], 0);
    segment.draw_fadeTime_color(1000, 2, ccc4(255, 0, 0, 255));
    // At time 1000 the whole segment has faded, so begin catches up with end; a draw that finds
    // nothing left then has the segment marked finished.
    EXPECT_EQ(segment.begin, 50u);
    segment.draw_fadeTime_color(1000, 2, ccc4(255, 0, 0, 255));
    EXPECT_TRUE(segment.finished);
    // The next point recycles the finished segment.
    strip->addPointAt_width(ccp(300, 0), 6);
    // The finished segment moves to the deleted list, and the second one, far from full, is left
    // as the only live segment.
    EXPECT_EQ(strip->segments().size(), 1u);
    EXPECT_EQ(strip->deletedSegments().size(), 1u);
}

TEST_F(Engine_CCMotionStreak, StreakRecordsOnlyMovesPastTheThreshold)
{
    Ref<CCMotionStreak> streak = CCMotionStreak::streakWithFade_minSeg_image_width_length_color(
        1, 5, streakImage(), 8, 32, ccc4(0, 255, 0, 255));
    ASSERT_TRUE(streak);
    CCRibbon& strip = *streak->ribbon();
    streak->setPosition(ccp(20, 10));
    streak->update(1.0f / 60);
    // The ribbon sits at minus the streak's position, which cancels the streak's own move of 20.
    EXPECT_EQ(strip.position().x, -20); // ribbon points are world positions
    EXPECT_EQ(strip.segments()[0]->end, 0u); // the first point only
    streak->setPosition(ccp(23, 10));
    streak->update(1.0f / 60);
    // From x 20 to 23 is a move of 3, under the threshold of 5, so no point is added.
    EXPECT_EQ(strip.segments()[0]->end, 0u);
    streak->setPosition(ccp(40, 10));
    streak->update(1.0f / 60);
    EXPECT_EQ(strip.segments()[0]->end, 2u);
    // The clock advances on all three updates, including the one that recorded no point; otherwise
    // a streak standing still would not fade.
    EXPECT_FLOAT_EQ(strip.curTime(), 3.0f / 60);
}

TEST_F(Engine_CCMotionStreak, WithoutAFadeTimePointsAreGoneAtOnce)
{
    Ref<CCRibbon> strip = ribbon(64, 0);
    strip->update(0.1f);
    strip->addPointAt_width(ccp(0, 0), 6);
    strip->addPointAt_width(ccp(10, 0), 6);
    CCRibbonSegment& segment = *strip->segments()[0];
    // Both points carry the same time and the draw happens at that very time, so age and fade time
    // are both 0. Such points count as faded: alpha 0, and begin past both pairs.
    segment.draw_fadeTime_color(segment.creationTime[1], 0, ccc4(255, 255, 255, 255)); // 0 / 0 never reaches a byte
    EXPECT_EQ(segment.colors[1 * 8 + 3], 0);
    EXPECT_EQ(segment.begin, 2u);
}

// An image GL cannot repeat (not a power of two, kept at its size where the device takes
// such textures) is outside data: the strip clamps it, with a log line naming it.
TEST_F(Engine_CCMotionStreak, AnImageThatCannotRepeatIsClampedNotFatal)
{
    platform::GLCapabilities capabilities = SpriteGL::context()->capabilities();
    capabilities.supportsNPOT = true;
    platform::GLCapabilities::pin(capabilities);
    // Drops the shared configuration so that the next one is built from the pinned capabilities.
    CCConfiguration::purgeSharedConfiguration();
    struct Case {
        uint32_t width, height;
        GLint wrap;
    };
    // One bad side is enough to clamp both directions: 12 fails in width, 6 in height, while 16 x
    // 8 may repeat.
    const Case cases[] = { { 12, 8, GL_CLAMP_TO_EDGE }, { 8, 6, GL_CLAMP_TO_EDGE }, { 16, 8, GL_REPEAT } };
    for (const Case& c : cases) {
        std::string name = "streak-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        std::filesystem::path path = std::filesystem::path(std::getenv("QUILLVALE_HOME")) / name;
        auto png
            = platform::Image(c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height * 4, 255)).pngData();
        ASSERT_TRUE(png && platform::writeFileAtomically(path, std::span<const uint8_t>(*png)));
        // Opened anew for each image, so one case's log line cannot satisfy the next.
        testsupport::TraceCapture trace;
        Ref<CCMotionStreak> streak = CCMotionStreak::streakWithFade_minSeg_image_width_length_color(
            1, 5, path.string(), 8, 32, ccc4(0, 255, 0, 255));
        ASSERT_TRUE(streak) << name;
        CCTexture2D& texture = *streak->ribbon()->texture();
        EXPECT_EQ(texture.pixelsWide(), c.width) << name;
        GLint wrapS = 0, wrapT = 0;
        glBindTexture(GL_TEXTURE_2D, texture.name());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(wrapS, c.wrap) << name;
        EXPECT_EQ(wrapT, c.wrap) << name;
        // Compares two truths, so the test fails when a clamped image is not logged and also when
        // a repeating one is.
        EXPECT_EQ(trace.text().find(name + " is ") != std::string::npos, c.wrap == GL_CLAMP_TO_EDGE)
            << name << ": " << trace.text();
        // It still draws.
        streak->setPosition(ccp(10, 10));
        // The first update sets the starting point and the move of 30 below passes the threshold,
        // so the draw has a strip to send.
        streak->update(1.0f / 60);
        streak->setPosition(ccp(40, 10));
        streak->update(1.0f / 60);
        streak->ribbon()->draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << name;
    }
    // The pin is global. It goes before the configuration is dropped, so that later tests get one
    // built from the real device.
    platform::GLCapabilities::unpin();
    CCConfiguration::purgeSharedConfiguration();
}
