// The anchor a rig sprite is drawn with: sprites are whole pixels, so the anchor moves with the
// rounding to stay on the same point of the art.

#include "view/world/rig/LGRigSprites.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RigSpritesTest, AnchorStaysOnThePointOfTheArtAfterRounding)
{
    struct Case {
        float width, height, anchorX, anchorY, scale;
    };
    const Case cases[] = {
        { 30, 20, 0.5f, 0.25f, 1.0f }, // whole pixels: the anchor as given
        { 25, 21, 0.5f, 0.25f, 0.3f }, // 7.5 x 6.3 pixels, drawn 8 x 7
        { 25, 21, 0.1f, 0.9f, 2.0f / 3 }, // a thin part and a tablet-like scale
    };
    for (const Case& c : cases) {
        auto gfx = makeRef<LGRigModelGfxDef>();
        ASSERT_TRUE(gfx->initWithDictionary(platform::Value::dictionary({ { "identifier", "part" },
            { "width", c.width }, { "height", c.height }, { "anchorX", c.anchorX }, { "anchorY", c.anchorY } })));
        const CGPoint anchor = LGRigSpriteAnchor(*gfx, c.scale);
        const float w = c.width * c.scale, h = c.height * c.scale;
        SCOPED_TRACE(testing::Message() << w << " x " << h << " pixels");
        EXPECT_NEAR(anchor.x * std::ceil(w), c.anchorX * w, 1e-4);
        EXPECT_NEAR(anchor.y * std::ceil(h), c.anchorY * h, 1e-4);
    }
    auto sizeless = makeRef<LGRigModelGfxDef>();
    ASSERT_TRUE(sizeless->initWithDictionary(
        platform::Value::dictionary({ { "identifier", "dot" }, { "anchorX", 0.3f }, { "anchorY", 0.7f } })));
    EXPECT_EQ(LGRigSpriteAnchor(*sizeless, 1.0f), (CGPoint { 0.3f, 0.7f })) << "no size: the anchor as given";
}

} // namespace
