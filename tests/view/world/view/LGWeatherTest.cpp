/*
 * Drives weather nodes directly and through an atmosphere layer, checking how many clouds they
 * spawn, where the clouds fly and when spawning stops. Parameter dictionaries go in, clusters come
 * out as children of the weather node, and stepping frames moves the clouds and brings new
 * clusters. The table of conditions belongs to the layer's class, not to an instance, so it
 * outlives a test and is reset after each. Nodes entered on screen are kept in a list that
 * teardown exits and cleans up.
 */
#include "view/world/view/LGAtmosphereLayer.h"
#include "view/world/view/LGWeatherNode.h"

#include "ScrollTestSupport.h"
#include "view/engine/nodes/CCParallaxNode.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccCArray.h"

#include "platform/foundation/Random.h"
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The larger bound comes first, unlike the usual min, max order. Speed is fixed at 20 with a
// variance of 0.25, so clouds fly at 15 to 25 points per second.
platform::Value cloudParameters(uint32_t most, uint32_t least, float scale = 1.0f, float scaleVariance = 0.4f)
{
    return platform::Value::dictionary({ { "max_clouds", platform::Value(uint64_t(most)) },
        { "min_clouds", platform::Value(uint64_t(least)) }, { "cloud_scale", platform::Value(double(scale)) },
        { "cloud_scale_variance", platform::Value(double(scaleVariance)) }, { "cloud_speed", platform::Value(20.0) },
        { "cloud_speed_variance", platform::Value(0.25) } });
}

class World_Weather : public WorldViewTest {
protected:
    // Nodes leave the screen and drop their actions while the base fixture is still up, so its own
    // teardown comes last. Without the reset of the table, a "rain" loaded by one test would be
    // found by those that expect none.
    void TearDown() override
    {
        for (const Ref<CCNode>& node : running) {
            node->onExit();
            node->cleanup();
        }
        running.clear();
        LGAtmosphereLayer::resetResources();
        WorldViewTest::TearDown();
    }
    // A weather node of plain cloud nodes, on screen (its first cluster starts at once).
    Ref<LGWeatherNode> weatherOnScreen(const platform::Value& parameters, uint64_t seed = 1)
    {
        Ref<LGWeatherNode> weather
            = LGWeatherNode::nodeWithParameters_generateChildBlock(parameters, [] { return CCNode::node(); });
        // Seeding must come before onEnter, because entering spawns the first cluster and that
        // already draws from the source.
        weather->randomSource().reseed(seed);
        weather->onEnter();
        running.push_back(weather);
        return weather;
    }
    // Gives a snapshot in child order, so a caller can go on while the node's children change. The
    // pointers do not keep the nodes alive: hold a Ref to any that is looked at after it may have
    // been removed.
    static std::vector<CCNode*> childrenOf(const CCNode& node)
    {
        std::vector<CCNode*> list;
        if (CCArray* children = node.children()) {
            for (uint32_t i = 0; i < children->count(); ++i)
                list.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        }
        return list;
    }

    std::vector<Ref<CCNode>> running;
};

} // namespace

TEST_F(World_Weather, ClusterSizesFollowTheCloudBounds)
{
    struct Case {
        const char* name;
        uint32_t most, least;
        uint32_t fewest, most_seen; // inclusive range of clouds per cluster
    };
    // With 5 and 2 the most seen is 2, one below their difference of 3, not 5. With 2 and 5 an
    // unsigned difference would wrap to 4294967293, so that case guards the subtraction.
    const Case cases[] = {
        { "equal bounds: exactly that many", 3, 3, 3, 3 },
        { "max 5, min 2: 0, 1 or 2", 5, 2, 0, 2 },
        { "max below min: none, not four billion", 2, 5, 0, 0 },
        { "equal and huge: capped", 1000000, 1000000, LGWeatherNode::kMaximumCloudsPerCluster,
            LGWeatherNode::kMaximumCloudsPerCluster },
    };
    for (const Case& c : cases) {
        Ref<LGWeatherNode> weather = LGWeatherNode::nodeWithParameters_generateChildBlock(
            cloudParameters(c.most, c.least), [] { return CCNode::node(); });
        weather->randomSource().reseed(7);
        for (int i = 0; i < 40; ++i) {
            // The node is not on screen; clusters are asked for by hand, with the node as its own
            // target. The newest cluster is the last child, and one without clouds may have no
            // children array at all.
            weather->addChildrenToTarget(weather.get());
            uint32_t clouds
                = childrenOf(*weather).back()->children() ? childrenOf(*weather).back()->children()->count() : 0;
            EXPECT_GE(clouds, c.fewest) << c.name;
            EXPECT_LE(clouds, c.most_seen) << c.name;
        }
        // This node was not put in the running list, so teardown will not clean it up.
        weather->cleanup();
    }
}

TEST_F(World_Weather, CloudsDriftRightAndUpAlongRandomPathsAtScalesWithinTheirRange)
{
    Ref<LGWeatherNode> weather = weatherOnScreen(cloudParameters(3, 3));
    for (int i = 0; i < 200; ++i) {
        LGWeatherMotionPath path = weather->randomMotionPath();
        EXPECT_GE(path.start.x, -220);
        EXPECT_LE(path.start.x, 220);
        if (path.start.x > 0) {
            EXPECT_EQ(path.start.y, -60);
        } else {
            EXPECT_GE(path.start.y, -20);
            EXPECT_LE(path.start.y, 200);
        }
        EXPECT_EQ(path.end.x, 600);
        // The path rises one point for every two across: from (-100, 50) it covers 700 points to x
        // = 600 and ends at y = 400.
        EXPECT_FLOAT_EQ(path.end.y, path.start.y + (600 - path.start.x) * 0.5f);
    }

    std::vector<CCNode*> clusters = childrenOf(*weather);
    ASSERT_EQ(clusters.size(), 1u);
    for (CCNode* cloud : childrenOf(*clusters[0])) {
        // The variance only shrinks a cloud: scale 1.0 with variance 0.4 gives 0.6 to 1.0, and the
        // tolerance allows for float rounding.
        EXPECT_GE(cloud->scaleX(), 0.6f - 1e-6f);
        EXPECT_LE(cloud->scaleX(), 1.0f + 1e-6f);
        EXPECT_EQ(cloud->numberOfRunningActions(), 1u);
    }
    // Clouds fly at 20 +/- 25% points per second over at most ~1000 points: all gone
    // within 70 seconds, while new clusters keep coming.
    CCNode* first = clusters[0];
    // Held so that its parent can still be asked for once the weather has let go of it.
    Ref<CCNode> firstHeld { *first };
    // The longest path runs from x = -220 to 600, 820 across and 410 up, about 917 points. At the
    // slowest 15 points per second that takes some 61 seconds.
    frames(70 * 60, 1.0f / 60);
    EXPECT_EQ(firstHeld->parent(), nullptr);
    EXPECT_FALSE(childrenOf(*weather).empty());
}

TEST_F(World_Weather, ASeededSourceGivesTheSameSkyWhateverElseDrawsFromRandom)
{
    // Leaves the global generator in a different state on each call, while the weather's own seed
    // stays 42.
    auto sky = [&](uint32_t otherDraws) {
        platform::Random::seed(otherDraws); // as particles would
        for (uint32_t i = 0; i < otherDraws; ++i)
            (void)platform::Random::next();
        Ref<LGWeatherNode> weather = weatherOnScreen(cloudParameters(6, 1), 42);
        std::vector<float> seen;
        for (CCNode* cloud : childrenOf(*childrenOf(*weather)[0])) {
            seen.push_back(cloud->position().x);
            seen.push_back(cloud->position().y);
            seen.push_back(cloud->scaleX());
        }
        return seen;
    };
    std::vector<float> first = sky(3);
    // Unequal bounds allow a cluster of no clouds, and two empty skies would compare equal without
    // proving anything.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(sky(1000), first);

    // An atmosphere layer's weather shares the layer's one source.
    Ref<LGAtmosphereLayer> layer = LGAtmosphereLayer::layerWithFrame(CGRectMake(0, 0, 480, 320));
    layer->partlyCloudy();
    layer->rain();
    std::vector<CCNode*> weathers = childrenOf(*layer->weatherNode());
    ASSERT_EQ(weathers.size(), 2u);
    // Addresses are compared, not values: a draw by one weather must advance the source for the
    // other.
    for (CCNode* node : weathers)
        EXPECT_EQ(&static_cast<LGWeatherNode*>(node)->randomSource(), &layer->randomSource());
}

TEST_F(World_Weather, AConditionWithoutParametersSpawnsEmptyClustersFrameByFrame)
{
    Ref<LGWeatherNode> weather = weatherOnScreen(LGAtmosphereLayer::parametersForConditionName("rain"));
    ASSERT_TRUE(weather->parameters().isNull());
    frames(20);
    std::vector<CCNode*> clusters = childrenOf(*weather);
    EXPECT_LE(clusters.size(), 3u) << "each empty cluster goes as the next one comes";
    for (CCNode* cluster : clusters)
        EXPECT_EQ(cluster->children() ? cluster->children()->count() : 0u, 0u);
    // The chain of clusters goes on even though there is nothing to put in them.
    EXPECT_EQ(weather->numberOfRunningActions(), 1u);
}

TEST_F(World_Weather, WithoutACloudNodeTheWeatherStopsQuietly)
{
    // As when the cloud image is missing: the block has nothing to give.
    Ref<LGWeatherNode> weather
        = LGWeatherNode::nodeWithParameters_generateChildBlock(cloudParameters(3, 3), [] { return Ref<CCNode>(); });
    // Entered by hand, since weatherOnScreen brings a block that does give a node. Unlike null
    // parameters, a block that gives none must end the chain.
    weather->onEnter();
    running.push_back(weather);
    frames(10);
    EXPECT_TRUE(childrenOf(*weather).empty());
    EXPECT_EQ(weather->numberOfRunningActions(), 0u);
}

TEST_F(World_Weather, EnteringTheSceneAgainDoesNotStartASecondChainOfClusters)
{
    Ref<LGWeatherNode> weather = weatherOnScreen(cloudParameters(2, 2));
    EXPECT_EQ(weather->numberOfRunningActions(), 1u);
    // Leaving without clean-up keeps the spawning action, so entering again must find it rather
    // than add another.
    weather->onExit();
    weather->onEnter();
    EXPECT_EQ(weather->numberOfRunningActions(), 1u);
    EXPECT_EQ(childrenOf(*weather).size(), 1u);

    // Taken off with clean-up and put back, it starts again.
    weather->onExit();
    weather->cleanup();
    EXPECT_EQ(weather->numberOfRunningActions(), 0u);
    weather->onEnter();
    EXPECT_EQ(weather->numberOfRunningActions(), 1u);
}

TEST_F(World_Weather, TheLayerHoldsItsWeatherInAParallaxScrollerAndClearStopsIt)
{
    // Only "partly_cloudy" is loaded, and before the layer asks for it; "rain" stays without
    // parameters, so the two weathers below can be told apart.
    LGAtmosphereLayer::loadResources(platform::Value::array({ [] {
        platform::Value v = cloudParameters(3, 3);
        v.set("condition_name", platform::Value("partly_cloudy"));
        return v;
    }() }));
    Ref<LGAtmosphereLayer> layer = LGAtmosphereLayer::layerWithFrame(CGRectMake(10, 20, 480, 320));
    EXPECT_EQ(layer->position(), ccp(10, 20));
    EXPECT_EQ(layer->contentSize(), CGSizeMake(480, 320));
    EXPECT_EQ(layer->anchorPoint(), ccp(0, 0));
    EXPECT_EQ(layer->weatherNode()->vertexZ(), LGAtmosphereLayer::kWeatherVertexZ);
    EXPECT_EQ(layer->weatherNode()->parent(), layer->weatherScroller());
    auto* record = static_cast<CGPointObject*>(layer->weatherScroller()->parallaxArray()->items[0]);
    // The weather follows scrolling 1.2 times as far across and not at all up or down: 100 points
    // of scroll move it 120.
    EXPECT_EQ(record->ratio(), ccp(1.2f, 0));

    // Resizes only the weather node. The layer's position stays, and viewFrame() still gives the
    // frame the layer was made with.
    layer->setViewFrame(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(layer->weatherNode()->contentSize(), CGSizeMake(200, 100));
    EXPECT_EQ(layer->viewFrame(), CGRectMake(10, 20, 480, 320));
    EXPECT_EQ(layer->position(), ccp(10, 20));

    layer->onEnter();
    running.push_back(layer);
    layer->partlyCloudy();
    layer->rain();
    std::vector<CCNode*> weathers = childrenOf(*layer->weatherNode());
    ASSERT_EQ(weathers.size(), 2u);
    EXPECT_EQ(static_cast<LGWeatherNode*>(weathers[0])->parameters()["min_clouds"].unsignedIntValue(), 3u);
    EXPECT_EQ(weathers[0]->contentSize(), CGSizeMake(200, 100));
    // Without parameters a weather is not given the view's size.
    EXPECT_EQ(weathers[1]->contentSize(), CGSizeZero);
    std::vector<Ref<CCNode>> held;
    for (CCNode* node : weathers)
        held.push_back(Ref<CCNode>(node));

    layer->clear();
    EXPECT_TRUE(childrenOf(*layer->weatherNode()).empty());
    // Time enough for an action left over from before clear() to show itself.
    frames(120);
    for (const Ref<CCNode>& node : held) {
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        EXPECT_EQ(node->parent(), nullptr);
    }
}

TEST_F(World_Weather, ConditionsAreFiledByNameAndALaterOneReplacesAnEarlierOne)
{
    EXPECT_TRUE(LGAtmosphereLayer::parametersForConditionName("rain").isNull());
    // Both bounds get the same number, so max_clouds tells which load an entry came from.
    auto condition = [](const char* name, uint32_t clouds) {
        platform::Value v = cloudParameters(clouds, clouds);
        v.set("condition_name", platform::Value(name));
        return v;
    };
    LGAtmosphereLayer::loadResources(platform::Value::array({ condition("rain", 1), condition("rain", 2) }));
    // A second load adds to the table: "rain" must still be there afterwards, with the 2 of its
    // later entry.
    LGAtmosphereLayer::loadResources(platform::Value::array({ condition("partly_cloudy", 3) }));
    EXPECT_EQ(LGAtmosphereLayer::parametersForConditionName("rain")["max_clouds"].unsignedIntValue(), 2u);
    EXPECT_EQ(LGAtmosphereLayer::parametersForConditionName("partly_cloudy")["max_clouds"].unsignedIntValue(), 3u);
    EXPECT_TRUE(LGAtmosphereLayer::parametersForConditionName("snow").isNull());

    // Read while another thread loads (the thread sanitizer build checks the table's lock).
    std::thread loader([&] {
        for (uint32_t i = 0; i < 200; ++i)
            LGAtmosphereLayer::loadResources(
                platform::Value::array({ condition(i % 2 ? "fog" : "rain", i), condition("hail", i) }));
    });
    for (int i = 0; i < 200; ++i)
        (void)LGAtmosphereLayer::parametersForConditionName(i % 2 ? "hail" : "rain");
    // The last load must be finished before the final read. "hail" is loaded on every turn, so it
    // ends with the last i, 199.
    loader.join();
    EXPECT_EQ(LGAtmosphereLayer::parametersForConditionName("hail")["max_clouds"].unsignedIntValue(), 199u);
}
