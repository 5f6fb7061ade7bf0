// Frame data read from the frame data file's array: anchors, sizes, attach
// points, shapes and drawing switches, the later entry of a name winning, and
// entries from damaged files skipped or read without their broken parts.

#include "view/world/nodes/LGFrameData.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

namespace {

using platform::Value;

// The shared cache and the content scale factor are global and outlive a test. The cache is reset
// before and after each one, so frames neither come in from elsewhere nor leak out.
class LGFrameDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ccContentScaleFactor = 1;
        LGFrameDataCache::resetSharedCache();
    }
    void TearDown() override { LGFrameDataCache::resetSharedCache(); }
    LGFrameDataCache& cache() { return *LGFrameDataCache::sharedCache(); }
};

// EXPECT is used because ASSERT works only in functions returning void. On bad JSON the test is
// marked failed and goes on with a null value instead of reading an empty result.
Value parse(const char* json)
{
    auto value = platform::parseJSON(json);
    EXPECT_TRUE(value);
    return value ? *value : Value();
}

// The triangles 0-1-2 and 3-2-1 share the edge from vertex 1 to 2 and fill a box of 20 by 10, the
// size given to the frame that uses this shape below.
constexpr const char* kQuadShape = R"({"vertexCount": 4, "vertices": [{"x": 0, "y": 10}, {"x": 0, "y": 0},
    {"x": 20, "y": 10}, {"x": 20, "y": 0}], "indices": [0, 1, 2, 3, 2, 1]})";

TEST_F(LGFrameDataTest, ReadsEveryFieldOfAnEntry)
{
    std::string json = std::string(R"([{"name": "house", "anchorX": 0.5, "anchorY": 0.25, "width": 20, "height": 10,
        "attachPoints": [{"name": "smoke", "x": 0.1, "y": 0.9}, {"name": "door", "x": 0.5, "y": 0}],
        "shape": )")
        + kQuadShape + R"(, "outline": )" + kQuadShape + "}]";
    EXPECT_EQ(cache().addFramesFromFrameInfoArray(parse(json.c_str())), 1u);
    LGFrameData* data = cache().frameDataForKey("house");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->anchor(), (CGPoint { 0.5f, 0.25f }));
    EXPECT_EQ(data->bounds(), (CGSize { 20, 10 }));
    ASSERT_EQ(data->attachPoints().size(), 2u);
    // Attach points keep the order they have in the file.
    EXPECT_EQ(data->attachPoints()[1]->name(), "door");
    ASSERT_TRUE(data->attachPointWithName("smoke"));
    EXPECT_EQ(data->attachPointWithName("smoke")->offset(), (CGPoint { 0.1f, 0.9f }));
    EXPECT_FALSE(data->attachPointWithName("chimney"));
    ASSERT_TRUE(data->shape());
    ASSERT_TRUE(data->outline());
    EXPECT_EQ(data->outline()->scale(), 1.0f);
    // The entry has no "drawing" part, which has to stay distinguishable from one that sets
    // something.
    EXPECT_TRUE(LGDrawingInfoIsNull(data->drawingInfo()));
    EXPECT_FALSE(cache().frameDataForKey("barn"));
}

TEST_F(LGFrameDataTest, DrawingSwitchesTakeTheLowestBit)
{
    struct Case {
        const char* drawing;
        bool isNull;
        bool opaque, alphaTest, depthTest;
    };
    // Only the lowest bit counts: 2 is binary 10 and so off, while 3 (11) and 5 (101) are on.
    // Values that are not numbers count as off. A shader key alone makes the info non-null even
    // with every switch off.
    const Case cases[] = {
        { R"({"opaque": 1})", false, true, false, false },
        { R"({"opaque": 2})", true, false, false, false },
        { R"({"alpha": 3, "depth": 5})", false, false, true, true },
        { R"({"shaderKey": "glow"})", false, false, false, false },
        { R"({"opaque": "yes", "alpha": null})", true, false, false, false },
    };
    for (const Case& c : cases) {
        // Every case uses the name "f", so the entry of the case before must not be left to answer
        // for this one.
        cache().purgeData();
        std::string json = std::string(R"([{"name": "f", "drawing": )") + c.drawing + "}]";
        cache().addFramesFromFrameInfoArray(parse(json.c_str()));
        LGFrameData* data = cache().frameDataForKey("f");
        ASSERT_TRUE(data) << c.drawing;
        const LGDrawingInfo& info = data->drawingInfo();
        EXPECT_EQ(LGDrawingInfoIsNull(info), c.isNull) << c.drawing;
        EXPECT_EQ(info.opaque, c.opaque) << c.drawing;
        EXPECT_EQ(info.alphaTest, c.alphaTest) << c.drawing;
        EXPECT_EQ(info.depthTest, c.depthTest) << c.drawing;
        EXPECT_EQ(info.layer, 0) << c.drawing;
    }
}

TEST_F(LGFrameDataTest, LaterEntryOfANameWins)
{
    cache().addFramesFromFrameInfoArray(parse(R"([{"name": "a", "width": 1}, {"name": "a", "width": 2}])"));
    ASSERT_TRUE(cache().frameDataForKey("a"));
    EXPECT_EQ(cache().frameDataForKey("a")->bounds().width, 2);
    // The second entry replaced the first under the same key, so the two do not count twice.
    EXPECT_EQ(cache().count(), 1u);
    cache().purgeData();
    EXPECT_FALSE(cache().frameDataForKey("a"));
}

TEST_F(LGFrameDataTest, DamagedEntriesAreSkippedOrLoseTheirBrokenParts)
{
    // The shape of a frame without a size would rescale by a division by zero.
    std::string json = std::string(R"([{"name": "sizeless", "shape": )") + kQuadShape + R"(},
        {"anchorX": 1}, 17, {"name": ""}, {"name": 5},
        {"name": "odd", "anchorX": "left", "width": "wide", "attachPoints": [{"x": 1}, 3, {"name": "p"}],
         "shape": {}, "drawing": []}])";
    // Six entries go in and two are taken. One has no name, one is a bare number, one has an empty
    // name and one a number for its name.
    EXPECT_EQ(cache().addFramesFromFrameInfoArray(parse(json.c_str())), 2u);
    LGFrameData* sizeless = cache().frameDataForKey("sizeless");
    ASSERT_TRUE(sizeless);
    EXPECT_FALSE(sizeless->shape());

    LGFrameData* odd = cache().frameDataForKey("odd");
    ASSERT_TRUE(odd);
    // An anchor that is not a number reads as 0; the entry itself is kept.
    EXPECT_EQ(odd->anchor().x, 0);
    EXPECT_FALSE(odd->shape());
    // Of the three attach points one has no name and one is not a dictionary. The remaining "p"
    // has no coordinates and lands at zero.
    ASSERT_EQ(odd->attachPoints().size(), 1u);
    EXPECT_EQ(odd->attachPoints()[0]->offset(), CGPointZero);
    EXPECT_TRUE(LGDrawingInfoIsNull(odd->drawingInfo()));

    // The top level has to be an array: a single entry on its own adds nothing, although it has a
    // valid name.
    EXPECT_EQ(cache().addFramesFromFrameInfoArray(parse(R"({"name": "x"})")), 0u);
}

} // namespace
