// The train screen's strip: where the train stands and how it moves at each point of a
// trip, the scenery it scrolls, and the background kept for an equal configuration;
// then the probe drawing the strip end to end. The train's rig and looks come from the
// sample pack the content tool writes.

#include "support/ShellCommand.h"

#include "base/core/LZip.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitions.h"
#include "platform/foundation/FileUtil.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLImage.h"
#include "platform/graphics/Image.h"
#include "screens/travel/QVTrackNode.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/rig/LRigAnimSetDef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

#if defined(QV_TRAINS_PROBE) && defined(QV_CONTENT_TOOL)
// Steps a train strip through simulated frames and compares the train's position, animation and
// scenery with values worked out from the trip's progress. The content tool builds the pack once
// per process, its definitions and rig are loaded before each fixture test, and a hand-made state
// object feeds the track its train, progress and background. Some tests read pack files directly
// instead, and the probe test runs a separate program, then parses its printed rows and opens its
// pictures. Without the tools they need, the tests skip.
const char* const kTrainsProbe = QV_TRAINS_PROBE;
const char* const kContentTool = QV_CONTENT_TOOL;
#else
// The two macros count only as a pair: a build that defines just one of them gets neither path, so
// the fixture tests skip along with the probe.
const char* const kTrainsProbe = "";
const char* const kContentTool = "";
#endif

namespace fs = std::filesystem;

// Runs the content tool on the first call and hands the remembered folder to later callers.
// QUILLVALE_HOME must be set, because its value goes straight into a path.
fs::path samplePack()
{
    static fs::path pack;
    if (pack.empty()) {
        fs::path folder = fs::path(std::getenv("QUILLVALE_HOME")) / "trains-pack";
        int status = -1;
        std::string output = testsupport::runShellCommand(
            testsupport::shellQuoted(kContentTool) + " --out " + testsupport::shellQuoted(folder.string()) + " 2>&1",
            &status);
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        // The folder is remembered even when the tool fails, so the tool is not run again for
        // every later test.
        EXPECT_EQ(status, 0) << output;
        pack = folder;
    }
    return pack;
}

// Loads in steps: the gameplay definitions, then the rig's animation set, then the rig's graphics
// table. The last two are inflated here by hand, while the definitions loader is given the file's
// path. A failed ASSERT leaves only this function, but it still counts as a fatal failure in
// SetUp, so the test body does not run.
void loadTrainRig(const fs::path& pack)
{
    QVDefinitions::definitionSetup();
    ASSERT_TRUE(LGameDefinition::loadDefinitionsFromFile((pack / "GameplayResources.json.gz").string()));
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(pack / "trains.rigAnimSet.gz");
    ASSERT_TRUE(bytes);
    platform::Expected<std::vector<uint8_t>> set = NSData::inflate(std::span(bytes->data(), bytes->size()));
    ASSERT_TRUE(set);
    Ref<LRigAnimSetDef> def = makeRef<LRigAnimSetDef>();
    ASSERT_TRUE(def->initWithData(std::move(*set)));
    LGameDefinition::registerDefinition(def);
    platform::Expected<std::vector<uint8_t>> gfx = platform::readFile(pack / "trains_gfx_info.json.gz");
    ASSERT_TRUE(gfx);
    platform::Expected<std::vector<uint8_t>> gfxJSON = NSData::inflate(std::span(gfx->data(), gfx->size()));
    ASSERT_TRUE(gfxJSON);
    LGRigModelGfxDef::rigModelGfxDeserializeFromData(*gfxJSON);
}

// Stands in for a trip's state with fixed answers. The constructor looks up "train_steam" among
// the loaded definitions, so an object can only be made after the fixture's set-up. The same two
// config objects are returned on each call, and m_percentage is open to the tests so that progress
// can be changed during a trip.
class TripState final : public QVTrackNodeState {
public:
    TripState(int32_t type, double percentage, double travelSeconds)
        : m_percentage(percentage)
    {
        m_config = makeRef<QVTrainNodeConfig>();
        m_config->setTrainType(type);
        m_config->setTrainDef(QVTrainDef::definition("train_steam"));
        m_config->setTotalTravelTime(travelSeconds);
        m_background = makeRef<QVTrackBackgroundConfig>();
    }
    Ref<QVTrainNodeConfig> config() const override { return m_config; }
    double currentPercentage() const override { return m_percentage; }
    Ref<QVTrackBackgroundConfig> engineNodeBackgroundConfig() const override { return m_background; }

    double m_percentage;
    Ref<QVTrainNodeConfig> m_config;
    Ref<QVTrackBackgroundConfig> m_background;
};

class Travel_TrainTrackNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!*kContentTool)
            GTEST_SKIP() << "quillvale-content was not built";
        loadTrainRig(samplePack());
    }
    // Runs even after a skipped or failed set-up, when there is no track yet. The track leaves the
    // stage and is cleaned up first, while the action manager and scheduler that its actions and
    // timers are registered with still exist. Purging those two afterwards keeps leftovers from
    // being ticked in the next test.
    void TearDown() override
    {
        if (m_track) {
            m_track->onExit();
            m_track->cleanup();
        }
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        LGameDefinition::clearDefinitions();
    }

    // Brings a track to life in the order the tests depend on: one-time init, then the state, then
    // onEnter, so the state is already in place when the track enters. The track is given the
    // address of the caller's object, not a new one, and is kept in m_track for later calls and
    // for TearDown.
    Ref<QVTrainNode> show(TripState& state)
    {
        m_track = QVTrackNode::node();
        m_track->doOneTimeInit();
        m_track->installedState(&state);
        m_track->onEnter();
        return m_track->trainNode();
    }
    // Advances simulated time in frames of a sixtieth of a second without waiting. Part of a frame
    // counts as a whole one. The small margin stops rounding in the summed t from adding a tick:
    // one second gives 60 ticks, not 61.
    static void runFor(double seconds)
    {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60)
            CCScheduler::sharedScheduler()->tick(1.0f / 60);
    }

    Ref<QVTrackNode> m_track;
};

} // namespace

TEST_F(Travel_TrainTrackNodes, AQuarterDoneMissionCatchesUpThenRollsOnOverTheRestOfTheTrip)
{
    TripState state(QVTrainNodeConfig::Mission, 0.25, 600);
    Ref<QVTrainNode> train = show(state);
    // The track runs from x 36 to x 444, 408 points. A quarter of the trip is therefore x 36 + 102
    // = 138, but the train enters at 36 and has to cover those 102 points first.
    EXPECT_FLOAT_EQ(train->position().x, 36);
    EXPECT_EQ(train->trainAnimationName(), "loco_walk_fr");
    // 102 points at 68 points a second, then the remaining 450 s less the catch-up.
    EXPECT_NEAR(train->catchUpSeconds(), 1.5, 1e-6);
    EXPECT_NEAR(train->steadySeconds(), 448.5, 1e-6);
    EXPECT_FALSE(train->beSpeedy());
    runFor(1.55); // an action takes its first step a frame late
    EXPECT_NEAR(train->position().x, 138, 0.5);
    EXPECT_FLOAT_EQ(train->position().y, 32);
    // The scenery scrolled three times the distance behind it, and keeps scrolling.
    EXPECT_NEAR(m_track->parallaxNode()->position().x, -306, 4);
    // Half of the steady time should cover half of the remaining way, so the train is expected
    // near 138 + 153 = 291. This catches a roll that eases in or out or runs at the wrong pace.
    runFor(448.5 / 2);
    EXPECT_NEAR(train->position().x, 138 + (444 - 138) / 2.0, 1);
    // The extra tenth of a second absorbs the late first steps of the actions. After it the train
    // must stand exactly at the end and have changed from walking to idling.
    runFor(448.5 / 2 + 0.1);
    EXPECT_FLOAT_EQ(train->position().x, 444);
    EXPECT_EQ(train->trainAnimationName(), "loco_idle_fr");
}

TEST_F(Travel_TrainTrackNodes, NearlyDoneWithTooLittleTimeLeftHeadsStraightForTheEndAndStaysFast)
{
    // 99 % of 200 s: 2 s left, but catching up from x 36 would take about 5.9 s.
    TripState state(QVTrainNodeConfig::Mission, 0.99, 200);
    Ref<QVTrainNode> train = show(state);
    EXPECT_TRUE(train->flags() & QVTrainNode::WasPausedNearEnd);
    EXPECT_TRUE(train->beSpeedy());
    // The duration comes from the distance to the 99 % point, 403.92 points at 68 a second or
    // about 5.94 s, although the train ends at 444. No steady part follows, because the time left
    // is already used up.
    EXPECT_NEAR(train->catchUpSeconds(), (36 + 0.99 * 408 - 36) / 68.0, 1e-4);
    EXPECT_DOUBLE_EQ(train->steadySeconds(), 0);
    runFor(train->catchUpSeconds() + 0.05);
    EXPECT_FLOAT_EQ(train->position().x, 444);
    EXPECT_EQ(train->trainAnimationName(), "loco_idle_fr");
}

// Tries the three situations in which nothing may move: a finished mission at the right end, an
// idle train at the left end, and no train at all, which has neither a model nor an animation
// name. One simulated second is enough for a stray action to shift the train or the scenery.
TEST_F(Travel_TrainTrackNodes, FinishedIdleAndEmptyTracksStandStill)
{
    struct Case {
        int32_t type;
        double percentage;
        float x;
        const char* animation;
    };
    for (const Case& c : { Case { QVTrainNodeConfig::Mission, 1.0, 444, "loco_idle_fr" },
             Case { QVTrainNodeConfig::Idle, 0.0, 36, "loco_idle_fr" },
             Case { QVTrainNodeConfig::None, 0.0, 36, "" } }) {
        SCOPED_TRACE(c.type);
        TripState state(c.type, c.percentage, 600);
        Ref<QVTrainNode> train = show(state);
        runFor(1);
        EXPECT_FLOAT_EQ(train->position().x, c.x);
        EXPECT_EQ(train->trainAnimationName(), c.animation);
        EXPECT_EQ(bool(train->trainModel()), c.type != QVTrainNodeConfig::None);
        EXPECT_FLOAT_EQ(m_track->parallaxNode()->position().x, 0);
        // Each case takes down its own track, since show() would replace m_track without calling
        // onExit or cleanup on the old one, and this state object ends with the iteration.
        // Clearing m_track also keeps TearDown from doing it twice.
        m_track->onExit();
        m_track->cleanup();
        m_track = nullptr;
    }
}

TEST_F(Travel_TrainTrackNodes, HurryingDashesToTheEndRunning)
{
    TripState state(QVTrainNodeConfig::Mission, 0.5, 600);
    Ref<QVTrainNode> train = show(state);
    // At half the trip the target is x 240, so the catch-up takes 204 / 68 = 3 s. The boost
    // therefore comes about when the catch-up ends, and has to switch the train to the running
    // animation itself.
    runFor(3);
    m_track->notifyTrainBoosted();
    EXPECT_TRUE(train->beSpeedy());
    EXPECT_EQ(train->trainAnimationName(), "loco_run_fr");
    // The row was paged (the director paused): the train re-plans from where it stands.
    state.m_percentage = 0.6;
    m_track->endedScrolling();
    // Planning again from new progress must not drop the boost, or the train would fall back to
    // walking.
    EXPECT_EQ(train->trainAnimationName(), "loco_run_fr");
}

TEST_F(Travel_TrainTrackNodes, AnEqualBackgroundIsKeptAndAMissingFieldIsNeverEqual)
{
    // Builds a new object with the same values on each call, so two results are equal by content
    // but are different objects. That is what separates isEqual from a comparison of addresses
    // below.
    auto full = [] {
        Ref<QVTrackBackgroundConfig> config = makeRef<QVTrackBackgroundConfig>();
        config->backgroundSpriteName = "bg";
        config->endCapFrontSpriteName = "front";
        config->endCapBackSpriteName = "back";
        config->hillsTexture = "/none/hills.png";
        config->tracksTexture = "/none/tracks.png";
        return config;
    };
    Ref<QVTrackBackgroundConfig> first = full();
    Ref<QVTrackBackgroundConfig> second = full();
    EXPECT_TRUE(first->isEqual(*second));
    Ref<QVTrackBackgroundConfig> partial = full();
    partial->endCapBackSpriteName.reset();
    // Compared with itself on purpose: even the same object is unequal once one field is unset, so
    // a partial configuration cannot pass as already built.
    EXPECT_FALSE(partial->isEqual(*partial));

    Ref<QVTrackNode> track = QVTrackNode::node();
    track->doOneTimeInit();
    track->setBackgroundConfig(first);
    // Holding a reference to the first parallax node keeps it alive, so a rebuilt node cannot get
    // the same address and pass for the old one.
    Ref<CCParallaxNode> built = track->parallaxNode();
    track->setBackgroundConfig(second);
    EXPECT_EQ(track->backgroundBuilds(), 1);
    EXPECT_EQ(track->parallaxNode(), built);
    // The newer configuration object is taken over even though the nodes built for the first one
    // stay.
    EXPECT_EQ(track->backgroundConfig(), second);
    track->setBackgroundConfig(partial);
    EXPECT_EQ(track->backgroundBuilds(), 2);
    EXPECT_NE(track->parallaxNode(), built);
    // After a rebuild the child found by tag must be the new node; a leftover old one under the
    // same tag would be found here.
    EXPECT_EQ(track->getChildByTag(QVTrackNode::kParallaxTag), track->parallaxNode().get());
}

// The screen's own background behind a blank row shows only the row's part of it, so
// it never hides the rows above; a row-sized picture is shown whole.
TEST_F(Travel_TrainTrackNodes, ABackgroundTallerThanTheRowShowsOnlyItsBottomRow)
{
    // Pictures become textures in this test, which needs a current GL context; the 8 by 8 size
    // does not matter because nothing is read back from it.
    platform::Expected<Ref<platform::GLContext>> context = platform::GLContext::createHeadless(8, 8);
    ASSERT_TRUE(context) << context.error().description();
    // The game's retina scale, at which the pack's pictures are drawn.
    g_ccContentScaleFactor = 2;
    fs::path cacheDir = fs::path(std::getenv("QUILLVALE_HOME")) / "trains-node-cache";
    fs::create_directories(cacheDir);
    Ref<LResourceCache> cache = makeRef<LResourceCache>(cacheDir.string());
    cache->addResourcesFromBundle(samplePack().string());
    cache->updateCacheContents();
    LResourceCache::setSharedCache(cache);
    struct Case {
        const char* sprite;
        CGRect shown;
    };
    // The rectangles are in points. The first begins at 260 and is 60 high, so it ends at 320, the
    // bottom of the tall picture; the second begins at 0 because that picture is only as high as
    // the row.
    for (const Case& c : { Case { "Trains_Background", CGRectMake(0, 260, 480, 60) },
             Case { "Trains_Tunnel", CGRectMake(0, 0, 480, 60) } }) {
        SCOPED_TRACE(c.sprite);
        Ref<QVTrackBackgroundConfig> config = makeRef<QVTrackBackgroundConfig>();
        config->backgroundSpriteName = c.sprite;
        Ref<QVTrackNode> track = QVTrackNode::node();
        track->doOneTimeInit();
        track->setBackgroundConfig(config);
        ASSERT_NE(track->backgroundSprite(), nullptr);
        EXPECT_EQ(track->backgroundSprite()->textureRect(), c.shown);
        EXPECT_EQ(track->backgroundSprite()->contentSize(), CGSizeMake(480, 60));
    }
    // Undone in order: the shared cache is let go and the textures are purged while the GL context
    // is still current, as deleting textures needs one. The scale factor is global, so it goes
    // back to 1 for the tests that follow.
    LResourceCache::setSharedCache({});
    CCTextureCache::purgeSharedTextureCache();
    platform::GLContext::clearCurrent();
    g_ccContentScaleFactor = 1;
    fs::remove_all(cacheDir);
}

// Every sample pet's head (the train rows and the pet book show it) is in the pack, at
// both scales, and is drawn (not empty).
TEST_F(Travel_TrainTrackNodes, TheSamplePetsHeadsAreInThePack)
{
    for (const char* head : { "head_pip", "head_mo", "head_kiki" })
        for (auto [folder, pixels] : { std::pair { "ui_assets", 56u }, std::pair { "ui_assets-hd", 112u } }) {
            SCOPED_TRACE(std::string(folder) + "/" + head);
            platform::Expected<std::vector<uint8_t>> bytes
                = platform::readFile(samplePack() / folder / (std::string(head) + ".png"));
            ASSERT_TRUE(bytes);
            platform::Expected<Ref<platform::Image>> image = platform::Image::decode(*bytes, 1);
            ASSERT_TRUE(image);
            EXPECT_EQ((*image)->pixelWidth(), pixels);
            EXPECT_EQ((*image)->pixelHeight(), pixels);
            bool drawn = false;
            const std::vector<uint8_t>& rgba = (*image)->pixels();
            // Looks at every fourth byte from index 3, the alpha of each RGBA pixel, and stops at
            // the first one above zero. A fully transparent picture of the right size would fail
            // here.
            for (size_t i = 3; i < rgba.size() && !drawn; i += 4)
                drawn = rgba[i] > 0;
            EXPECT_TRUE(drawn);
        }
}

TEST_F(Travel_TrainTrackNodes, TheDreamButtonsTextsAreInTheSampleStrings)
{
    platform::Expected<platform::Value> strings
        = LStringTable::readStringsFile((samplePack() / "strings_EN.json.gz").string());
    ASSERT_TRUE(strings);
    // Every wording of a dream row's button: active (by dream type), awaiting collection, done.
    for (const char* key : { "petbook.getNow", "petbio.upgrade", "petbio.dreamBusiness.assign",
             "petbio.dreamBusiness.purchase", "pet.delight", "pet.vacationDream.costButton.go",
             "pet.vacationDream.costButton.inProgress", "petbook.collectReward", "petbook.complete" })
        EXPECT_TRUE(strings->get(key).isString()) << key;
}

TEST(Travel_TrainsProbe, DrawsTheStripAtFourPointsOfATrip)
{
    if (!*kTrainsProbe || !*kContentTool)
        GTEST_SKIP() << "qv-trains or quillvale-content was not built";
    const fs::path out = fs::path(std::getenv("QUILLVALE_HOME")) / "trains-png";
    int status = -1;
    // The child process runs without leak detection, and with LP_NUM_THREADS=0 Mesa's software
    // renderer draws without worker threads. Error output is merged into the captured text, so the
    // checks below see it too.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(kTrainsProbe) + " --pack " + testsupport::shellQuoted(samplePack().string())
            + " --out " + testsupport::shellQuoted(out.string()) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;
    // The texts must match the probe's columns, spaces included. "138." ends at the point so that
    // any fraction passes, and it agrees with 36 + 0.25 * 408. A rise of 0.7 in one second fits
    // the slow steady pace: 408 points over 600 s is 0.68 a second.
    for (const char* line : { "0     start x   36.0  after  1.00 s x   36.7",
             "25    start x   36.0  after  1.60 s x  138.", "100   start x  444.0", "idle  start x   36.0" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    EXPECT_NE(output.find("near-end"), std::string::npos) << output;
    // The added newline lets a marker on the very first line be found, while the same characters
    // in the middle of a line do not count.
    EXPECT_EQ(("\n" + output).find("\nE ["), std::string::npos) << "the sample pack loads without an error\n" << output;
    // Standing at either end, the whole train shows between the tunnel's end caps drawn in
    // front of it: at the right end its nose stood under the right-hand cap.
    const std::string lines = "\n" + output;
    for (const char* name : { "0", "100", "idle" }) {
        // The newline before the name and the space after it pin the match to a whole first
        // column; a bare "0 " would also be found inside "100 ".
        const size_t line = lines.find(std::string("\n") + name + " ");
        ASSERT_NE(line, std::string::npos) << name;
        // Cuts out one row, starting at its leading newline. If no newline follows, the length
        // becomes very large and substr stops at the end of the text.
        const std::string row = lines.substr(line, lines.find('\n', line + 1) - line);
        float left = 0, right = 0, capLeft = 0, capRight = 0;
        const size_t at = row.find("train from");
        ASSERT_NE(at, std::string::npos) << row;
        ASSERT_EQ(std::sscanf(row.c_str() + at, "train from %f to %f front caps inside %f to %f", &left, &right,
                      &capLeft, &capRight),
            4)
            << row;
        // Rules out an empty or reversed span, which could meet both cap limits without a train
        // being drawn.
        EXPECT_LT(left, right) << row;
        EXPECT_GE(left, capLeft) << "the train's tail stands under the left cap: " << row;
        EXPECT_LE(right, capRight) << "the train's nose stands under the right cap: " << row;
    }
    // Covers the 99 % and empty strips too, which have no row check above. 960 by 120 pixels is
    // the 480 by 60 point row at scale 2.
    for (const char* name : { "0", "25", "99", "100", "idle", "empty" }) {
        platform::Expected<platform::GLImage> image
            = platform::readPNG((out / (std::string("qv-trains-") + name + ".png")).string());
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->width, 960u);
        EXPECT_EQ(image->height, 120u);
    }
}
