// The atmosphere layer with its real resources: cloud sprites from "Cloud1.png" and
// rain from "RainParticles.plist", read from the bundle on a headless GL context, both
// from files written here and from the sample pack's bundle.

#include "view/world/view/LGAtmosphereLayer.h"
#include "view/world/view/LGWeatherNode.h"

#include "ScrollTestSupport.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "support/ScopedEnvironment.h"
#include "support/ShellCommand.h"
#include "support/SpriteTestSupport.h"
#include "support/TemporaryFolder.h"
#include "view/engine/particles/CCParticleSystemQuad.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/textures/CCTextureCache.h"

#include <fstream>

namespace {

// Gives the atmosphere layer a temporary bundle, starts weather conditions on it and walks the
// node tree below: weather node, cluster, cloud, and rain hanging from the cloud. The fixture
// points QUILLVALE_BUNDLE at the folder, writes a cloud image and a rain description there, and
// only then loads the conditions; TearDown undoes this so later tests see neither the folder nor
// its textures. A derived fixture swaps the two files for those written by the content tool and is
// built only when QV_CONTENT_TOOL is defined. The first test checks sizes worked out from the
// cloud image, the second that the rain keeps emitting.
class World_LGAtmosphereLayerGL : public WorldViewTest {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void SetUp() override
    {
        DirectorTest::SetUp(); // no director: nothing here asks one
        // A plain white 40 x 20 image; the sizes the first test expects all come from these two
        // numbers.
        platform::Image cloud(40, 20, std::vector<uint8_t>(40 * 20 * 4, 255));
        auto png = cloud.pngData();
        ASSERT_TRUE(png);
        // The unnamed stream closes at the end of the statement, so the file is complete on disk
        // before anything reads it.
        std::ofstream(bundle / "Cloud1.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        std::ofstream(bundle / "RainParticles.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>maxParticles</key><integer>20</integer><key>duration</key><real>-1</real>"
               "<key>particleLifespan</key><real>1</real><key>speed</key><real>30</real>"
               "<key>angle</key><real>270</real><key>startParticleSize</key><real>2</real>"
               "<key>textureFileName</key><string>Cloud1.png</string></dict></plist>\n";
        // Forgets paths worked out earlier, so that the lookups from here on go to the temporary
        // bundle.
        platform::Paths::reset();
        LGAtmosphereLayer::loadResources(platform::Value::array({ condition("partly_cloudy"), condition("rain") }));
    }
    void TearDown() override
    {
        // Null when a test or SetUp stopped before making the layer.
        if (layer) {
            layer->onExit();
            layer->cleanup();
        }
        // Loaded resources and cached textures outlast a test, and a later one would otherwise get
        // this test's Cloud1.png.
        LGAtmosphereLayer::resetResources();
        CCTextureCache::purgeSharedTextureCache();
        WorldViewTest::TearDown();
        // The variable goes back first and the paths are reset after it, so the next lookup starts
        // from the restored value.
        environment.restore();
        platform::Paths::reset();
    }
    static platform::Value condition(const char* name)
    {
        // Equal minimum and maximum fix the number of clouds at 2, so the counts in the tests do
        // not hang on the random source.
        return platform::Value::dictionary(
            { { "condition_name", name }, { "max_clouds", 2u }, { "min_clouds", 2u }, { "cloud_scale", 1.0 },
                { "cloud_scale_variance", 0.5 }, { "cloud_speed", 40.0 }, { "cloud_speed_variance", 0.1 } });
    }
    static std::vector<CCNode*> childrenOf(const CCNode& node)
    {
        std::vector<CCNode*> list;
        // A node without children may have no array at all, which gives an empty list.
        if (CCArray* children = node.children()) {
            for (uint32_t i = 0; i < children->count(); ++i)
                list.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        }
        return list;
    }
    // The clouds of a weather node's first cluster.
    static std::vector<CCNode*> firstClouds(CCNode& weather) { return childrenOf(*childrenOf(weather).at(0)); }

    testsupport::TemporaryFolder bundle { "atmosphere" };
    // Declared after bundle because members are built in that order and this one needs the
    // folder's path.
    testsupport::ScopedEnvironment environment { "QUILLVALE_BUNDLE", bundle.string() };
    Ref<LGAtmosphereLayer> layer;
};

} // namespace

TEST_F(World_LGAtmosphereLayerGL, CloudsAreSpritesOfTheCloudImageAndRainCloudsCarryTheRain)
{
    layer = LGAtmosphereLayer::layerWithFrame(CGRectMake(0, 0, 480, 320));
    layer->seedRandomSource(5);
    layer->onEnter();
    layer->partlyCloudy();
    layer->rain();
    // The weather nodes stand in the order the conditions were started: partly cloudy at 0, rain
    // at 1.
    std::vector<CCNode*> weathers = childrenOf(*layer->weatherNode());
    ASSERT_EQ(weathers.size(), 2u);

    std::vector<CCNode*> clouds = firstClouds(*weathers[0]);
    ASSERT_EQ(clouds.size(), 2u);
    for (CCNode* cloud : clouds) {
        ASSERT_TRUE(dynamic_cast<CCSprite*>(cloud));
        // The content size is that of the image; the random cloud scale does not enter into it.
        EXPECT_EQ(cloud->contentSize(), CGSizeMake(40, 20));
        EXPECT_TRUE(childrenOf(*cloud).empty());
    }

    std::vector<CCNode*> rainClouds = firstClouds(*weathers[1]);
    ASSERT_EQ(rainClouds.size(), 2u);
    for (CCNode* cloud : rainClouds) {
        std::vector<CCNode*> below = childrenOf(*cloud);
        ASSERT_EQ(below.size(), 1u);
        auto* rain = dynamic_cast<CCParticleSystemQuad*>(below[0]);
        ASSERT_TRUE(rain);
        EXPECT_EQ(rain->anchorPoint(), ccp(0, -0.4f));
        // The rain hangs at half the cloud's width, 40 / 2 = 20, and takes the cloud's content
        // size. Its source lies half the height lower, 20 / 2 = 10.
        EXPECT_EQ(rain->position(), ccp(20, 0));
        EXPECT_EQ(rain->contentSize(), CGSizeMake(40, 20));
        EXPECT_EQ(rain->sourcePosition(), ccp(0, -10));
        // 10 is a quarter of the cloud's width and, for an image twice as wide as high, also half
        // its height.
        EXPECT_EQ(rain->posVar(), ccp(10, 10));
    }

    // The clouds fly, the rain falls, and clearing takes all of it away.
    frames(120);
    layer->clear();
    // The check allows two frames after the clear for the nodes to go.
    frames(2);
    EXPECT_TRUE(childrenOf(*layer->weatherNode()).empty());
}

#ifdef QV_CONTENT_TOOL

namespace {

// The weather of the sample pack: the content tool writes the cloud, the rain and its drop
// into the bundle the game ships.
class World_SamplePackWeather : public World_LGAtmosphereLayerGL {
protected:
    void SetUp() override
    {
        World_LGAtmosphereLayerGL::SetUp();
        // The base SetUp wrote its own two files; with them gone, what the test finds in the
        // bundle can only come from the tool.
        std::filesystem::remove(bundle / "Cloud1.png");
        std::filesystem::remove(bundle / "RainParticles.plist");
        // Starts as a failure, so the check below passes only if the command really reported 0.
        int status = -1;
        // Leak detection is turned off for the tool's process, since a leak report would change
        // its exit status. Error output is merged into the text, so a failed run prints its reason
        // in the assertion.
        std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 "
                + testsupport::shellQuoted(QV_CONTENT_TOOL) + " --out " + testsupport::shellQuoted(pack.string())
                + " --bundle " + testsupport::shellQuoted(bundle.string()) + " 2>&1",
            &status);
        ASSERT_EQ(status, 0) << output;
    }

    testsupport::TemporaryFolder pack { "atmosphere-pack" };
};

} // namespace

TEST_F(World_SamplePackWeather, CloudsAndRainComeFromTheBundle)
{
    layer = LGAtmosphereLayer::layerWithFrame(CGRectMake(0, 0, 480, 320));
    layer->seedRandomSource(5);
    layer->onEnter();
    layer->partlyCloudy();
    layer->rain();
    std::vector<CCNode*> weathers = childrenOf(*layer->weatherNode());
    ASSERT_EQ(weathers.size(), 2u);

    std::vector<CCNode*> clouds = firstClouds(*weathers[0]);
    ASSERT_EQ(clouds.size(), 2u);
    for (CCNode* cloud : clouds) {
        auto* sprite = dynamic_cast<CCSprite*>(cloud);
        ASSERT_TRUE(sprite);
        EXPECT_TRUE(sprite->texture());
        // Differs from the 40 x 20 of the base fixture, which shows that the sprites took the
        // tool's image although the conditions were loaded before it was written.
        EXPECT_EQ(sprite->contentSize(), CGSizeMake(128, 64));
    }

    // Plain pointers, good only while the clouds stay in the tree; nothing clears the layer before
    // the last check.
    std::vector<CCParticleSystemQuad*> rains;
    for (CCNode* cloud : firstClouds(*weathers[1])) {
        std::vector<CCNode*> below = childrenOf(*cloud);
        ASSERT_EQ(below.size(), 1u);
        auto* rain = dynamic_cast<CCParticleSystemQuad*>(below[0]);
        ASSERT_TRUE(rain);
        EXPECT_TRUE(rain->texture());
        // In cocos2d a duration of -1 means that the emitter runs without end.
        EXPECT_EQ(rain->duration(), -1.0f);
        // The same rule as for the small cloud: 128 / 4 = 32, which is also 64 / 2.
        EXPECT_EQ(rain->posVar(), ccp(32, 32));
        rains.push_back(rain);
    }
    ASSERT_EQ(rains.size(), 2u);

    // The rain keeps falling while its cloud flies.
    frames(30);
    // The first check shows that the rain has started, the second, 90 frames later, that it has
    // not run dry.
    for (CCParticleSystemQuad* rain : rains)
        EXPECT_GT(rain->particleCount(), 0u);
    frames(90);
    for (CCParticleSystemQuad* rain : rains)
        EXPECT_GT(rain->particleCount(), 0u);
}

#endif
