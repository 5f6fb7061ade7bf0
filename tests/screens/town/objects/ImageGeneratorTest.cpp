// Store icons and portraits drawn off screen: a building skin's picture holds the
// sprite's own pixels, whether asked of the generator or of the definition.

#include "../TownTestSupport.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "platform/foundation/Services.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVImageGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace towntest;

namespace {

class TownImageGenerator : public TownTest {
protected:
    void TearDown() override
    {
        platform::Services::remove<QVImageGeneratorServices>();
        LGImageGenerator::resetSharedGenerator();
    }

    // Pixels of the frames' grey (the cottage's sprite), and fully clear ones.
    struct Count {
        size_t sprite = 0, clear = 0;
    };
    static Count count(const platform::Image& image)
    {
        Count found;
        const std::vector<uint8_t>& pixels = image.pixels();
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            found.sprite += pixels[i] == 200 && pixels[i + 1] == 200 && pixels[i + 2] == 200 && pixels[i + 3] == 255;
            found.clear += pixels[i + 3] == 0;
        }
        return found;
    }
};

struct SkinPictureCase {
    const char* name;
    LGImageGeneratorParams params;
    uint32_t width, height; // the image
    size_t spritePixels; // the 100 x 80 sprite as fitted
};

class TownImageGeneratorSizes : public TownImageGenerator, public testing::WithParamInterface<SkinPictureCase> { };

TEST_P(TownImageGeneratorSizes, ASkinsPictureHoldsItsSpritesPixels)
{
    const SkinPictureCase& c = GetParam();
    Ref<QVSkinDef> skin = QVHousingDef::definition("house_slow")->skinDef();
    ASSERT_TRUE(skin);
    Ref<QVImageGenerator> generator = QVImageGenerator::sharedGenerator();
    ASSERT_TRUE(generator);
    EXPECT_EQ(LGImageGenerator::sharedGenerator().get(), generator.get()) << "the shared generator is the town's";

    // Asked while the views are composited: their projection (points, y down), no
    // texturing, no colour array. The picture is drawn all the same, and the caller's
    // state is left as it was.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 16, 16, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GLfloat projection[16], projectionAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);

    int calls = 0;
    Ref<platform::Image> picture;
    generator->generateImageForSkin_withParams_completionBlock(*skin, c.params, [&](Ref<platform::Image> image) {
        picture = image;
        ++calls;
    });
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    EXPECT_TRUE(std::equal(projection, projection + 16, projectionAfter)) << "the caller's projection is back";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    ASSERT_EQ(calls, 1) << "the completion comes before the call returns";
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), c.width);
    EXPECT_EQ(picture->pixelHeight(), c.height);
    Count found = count(*picture);
    // The sprite whole (its edge rows may blend), and clear around it: not an empty image.
    EXPECT_GE(found.sprite, c.spritePixels * 95 / 100);
    EXPECT_LE(found.sprite, c.spritePixels);
    EXPECT_GT(found.clear, 0u);
    EXPECT_GE(found.sprite + found.clear, size_t(c.width) * c.height * 99 / 100)
        << "nothing but the sprite and the clear around it";
}

LGImageGeneratorParams portrait()
{
    return LGImageGeneratorParamsMake(160, 160);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TownImageGeneratorSizes,
    testing::Values(
        // At most at scale 1: the sprite as it is, standing in the 100 x 130 icon.
        SkinPictureCase { "StoreIcon", QVImageGenerator::standardStoreParams(1), 100, 130, 100 * 80 },
        // A portrait fits it to the width: 1.6 times (below the largest scale, 2).
        SkinPictureCase { "Portrait", portrait(), 160, 160, 160 * 128 }),
    [](const testing::TestParamInfo<SkinPictureCase>& info) { return std::string(info.param.name); });

// The definitions ask for their pictures through the registered service: the store icon
// of a skin is the town generator's picture of it.
TEST_F(TownImageGenerator, TheDefinitionsMenuIconIsTheGeneratorsPicture)
{
    QVTownImageGeneratorServices::registerServices();
    Ref<QVSkinDef> skin = QVHousingDef::definition("house_slow")->skinDef();
    ASSERT_TRUE(skin);
    QVImageGeneratorParams store = platform::Services::get<QVImageGeneratorServices>()->standardStoreParams(1);
    EXPECT_EQ(store.width, 100);
    EXPECT_EQ(store.height, 130);
    Ref<platform::Image> icon = skin->menuIconImage();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixelWidth(), 100u);
    EXPECT_EQ(icon->pixelHeight(), 130u);
    EXPECT_GE(count(*icon).sprite, 100u * 80 * 95 / 100);
}

} // namespace
