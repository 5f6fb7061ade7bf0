// The drawing presets by tag and what counts as no drawing information.

#include "view/world/render/LGDrawingInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(LGDrawingInfoTest, PresetTable)
{
    struct Row {
        bool alphaTest, depthTest, blend, opaque;
        uint8_t layer;
    };
    // The row index is the tag, so the order matters: tag 4 expects blend alone on layer 10, tag 8
    // all three tests on layer 110. A larger table count would leave the added rows all false with
    // layer 0, while a smaller one would not compile.
    const Row rows[kLGDrawingInfoTableCount] = {
        { false, false, false, false, 0 },
        { false, false, false, true, 1 },
        { false, false, true, false, 10 },
        { false, false, true, false, 20 },
        { false, false, true, false, 10 },
        { true, true, true, false, 100 },
        { true, true, true, false, 100 },
        { true, true, true, false, 100 },
        { true, true, true, false, 110 },
        { true, true, true, false, 200 },
        { true, true, true, false, 240 },
        { true, true, true, false, 250 },
    };
    for (uint32_t tag = 0; tag < kLGDrawingInfoTableCount; ++tag) {
        const LGDrawingInfo& info = LGDrawingInfoTable(tag);
        EXPECT_EQ(info.alphaTest, rows[tag].alphaTest) << tag;
        EXPECT_EQ(info.depthTest, rows[tag].depthTest) << tag;
        EXPECT_EQ(info.blend, rows[tag].blend) << tag;
        EXPECT_EQ(info.opaque, rows[tag].opaque) << tag;
        EXPECT_EQ(info.layer, rows[tag].layer) << tag;
        // Blend factors stay 0 even in the presets that turn blend on.
        EXPECT_EQ(info.blendSrc, 0u) << tag;
        EXPECT_EQ(info.blendDst, 0u) << tag;
        EXPECT_TRUE(info.shaderKey.empty()) << tag;
    }
    // Tags beyond the table read the default preset rather than memory past it.
    EXPECT_EQ(LGDrawingInfoTable(12), LGDrawingInfoTable(kLGDrawingTagDefault));
}

TEST(LGDrawingInfoTest, NullIgnoresBlendFactorsOnly)
{
    // Preset 0 has every switch off, layer 0 and no shader key, so it counts as null.
    EXPECT_TRUE(LGDrawingInfoIsNull(LGDrawingInfoTable(0)));
    LGDrawingInfo factors;
    factors.blendSrc = 1;
    factors.blendDst = 0x303;
    EXPECT_TRUE(LGDrawingInfoIsNull(factors));
    // From here each value departs from the default in one field, so a failure points at the field
    // that was ignored.
    LGDrawingInfo opaque;
    opaque.opaque = true;
    EXPECT_FALSE(LGDrawingInfoIsNull(opaque));
    LGDrawingInfo shader;
    shader.shaderKey = "water";
    EXPECT_FALSE(LGDrawingInfoIsNull(shader));
    LGDrawingInfo layered;
    layered.layer = 3;
    EXPECT_FALSE(LGDrawingInfoIsNull(layered));
}

TEST(LGDrawingInfoTest, ColorTransformMakers)
{
    // Eight different arguments expose a swapped position: the third must land in colors.b and the
    // eighth in colorOffsets.alpha.
    LGColorTransform t = LGColorTransformMake(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(t.colors.b, 3);
    EXPECT_EQ(t.colorOffsets.alpha, 8);
    // Given only a colour, the maker must leave the offsets equal to a value-initialised
    // LGColorOffset.
    LGColorTransform plain = LGColorTransformWithColor4ub(9, 8, 7, 6);
    EXPECT_EQ(plain.colors.a, 6);
    EXPECT_EQ(plain.colorOffsets, LGColorOffset {});
}

} // namespace
