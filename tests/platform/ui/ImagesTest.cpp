/*
 * Checks images that stretch between fixed caps, mirroring, the lookup of image files by name and
 * the packed form of colours. A three-pixel image with a different colour in each column serves
 * most tests, as any column that moves or spreads shows up in a single pixel. The lookup test
 * writes its own files into a scoped bundle and pins a device profile, because the screen's scale
 * decides which file is taken.
 */
#include "platform/ui/Images.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewRendering.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

// Red, green, blue from left to right.
Ref<Image> threeColumns()
{
    return makeRef<Image>(3, 1, std::vector<uint8_t> { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255 });
}

TEST(Images, StretchableImageKeepsItsCaps)
{
    // A left cap of 1 in a width of 3 leaves one column to stretch and one as the right cap: over
    // 40 pixels, red takes column 0, green 1 to 38 and blue 39.
    auto stretched = StretchableImage::stretchableImageWithLeftCapWidth_topCapHeight(threeColumns(), 1, 0);
    auto context = GraphicsContext::bitmapContext(40, 4);
    stretched->drawInRect(*context, Rect::make(0, 0, 40, 4));
    EXPECT_EQ(context->pixelAt(0, 2), (Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(context->pixelAt(20, 2), (Color4B { 0, 255, 0, 255 }));
    EXPECT_EQ(context->pixelAt(39, 2), (Color4B { 0, 0, 255, 255 }));
}

// A stretchable image is an image: an image view and a button's image stretch it too,
// as does drawing it flipped.
TEST(Images, StretchableImagesStretchWhereverAnImageIsDrawn)
{
    Ref<Image> stretchable = threeColumns()->stretchableImageWithLeftCapWidth_topCapHeight(1, 0);
    EXPECT_TRUE(stretchable->isStretchable());
    // Being stretchable doesn't change the natural size; only the rectangle drawn into does the
    // stretching.
    EXPECT_EQ(stretchable->size(), (Size { 3, 1 }));
    auto imageView = makeRef<ImageView>(Rect::make(0, 0, 40, 4));
    imageView->setImage(stretchable);
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect::make(0, 0, 40, 4));
    button->setBackgroundImage_forState(stretchable, ControlStateNormal);
    // The casts give both entries one type, which the braced list needs. The Refs above keep the
    // views alive during the loop.
    for (View* view : { static_cast<View*>(imageView.get()), static_cast<View*>(button.get()) }) {
        auto context = GraphicsContext::bitmapContext(40, 4);
        renderViewInContext(*view, *context);
        EXPECT_EQ(context->pixelAt(0, 2), (Color4B { 255, 0, 0, 255 })) << view->description();
        EXPECT_EQ(context->pixelAt(20, 2), (Color4B { 0, 255, 0, 255 })) << view->description();
        EXPECT_EQ(context->pixelAt(39, 2), (Color4B { 0, 0, 255, 255 })) << view->description();
    }
    auto flipped = GraphicsContext::bitmapContext(40, 4);
    // The flip turns the image upside down and not left to right, so blue is still on the right.
    flipped->drawImage(Rect::make(0, 0, 40, 4), *stretchable, true);
    EXPECT_EQ(flipped->pixelAt(20, 1), (Color4B { 0, 255, 0, 255 }));
    EXPECT_EQ(flipped->pixelAt(39, 1), (Color4B { 0, 0, 255, 255 }));
}

TEST(Images, MirroredImageTurnsColumns)
{
    Ref<Image> mirrored = Images::mirroredImage(*threeColumns());
    const auto& px = mirrored->pixels();
    // Byte 2 is the blue of the first pixel, byte 5 the green of the second and byte 8 the red of
    // the third.
    EXPECT_EQ(px[2], 255); // blue first
    EXPECT_EQ(px[5], 255); // green stays in the middle
    EXPECT_EQ(px[8], 255); // red last
}

TEST(Images, NamedImagesPreferTheDoubleFileOnARetinaScreen)
{
    testsupport::ScopedBundle bundle("ui-images");
    auto write = [&](const char* name, const Image& image) {
        auto data = image.pngData();
        // In a lambda ASSERT returns from the lambda alone, and it needs one that returns nothing.
        ASSERT_TRUE(data);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before it is looked up.
        std::ofstream(bundle.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data->data()), std::streamsize(data->size()));
    };
    write("hut.png", *threeColumns());
    // Twice the pixels of hut.png each way, so both files come to 3 x 1 points.
    write("hut@2x.png", *makeRef<Image>(6, 2, std::vector<uint8_t>(6 * 2 * 4, 255)));
    std::ofstream(bundle.path() / "broken.png") << "not a picture";

    DeviceProfile::pin(DeviceProfile::phone());
    Ref<Image> hut = Images::imageNamed("hut");
    ASSERT_TRUE(hut);
    EXPECT_EQ(hut->scale(), 2);
    EXPECT_EQ(hut->size(), (Size { 3, 1 }));
    EXPECT_EQ(Images::imageNamed("hut.png")->scale(), 2); // the type may be given
    EXPECT_EQ(Images::imageNamed("hut"), hut); // cached
    EXPECT_FALSE(Images::imageNamed("broken"));
    EXPECT_FALSE(Images::imageNamed("../hut"));
    // Empties the cache before the profile changes, so that the next lookup can't be answered with
    // the image loaded for the phone.
    Images::purgeNamedImages();

    DeviceProfile::pin(DeviceProfile::tablet());
    Ref<Image> single = Images::imageNamed("hut");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->scale(), 1);
    Images::purgeNamedImages();
    // The pinned profile outlives the test unless it is reset, and would reach the tests run after
    // it.
    DeviceProfile::reset();
}

TEST(Colors, PackedFormRoundTrips)
{
    // Red is in the highest byte and alpha in the lowest: green is 0x66, 102 / 255 = 0.4.
    Color c = colorWithRGBA(0x336699cc);
    EXPECT_NEAR(c.green, 0.4f, 1e-6);
    EXPECT_EQ(packedRGBA(c), 0x336699ccu);
    // Taking alpha to 0 must keep the colour itself, so the white bytes stay.
    EXPECT_EQ(packedRGBA(colorWithAlphaComponent(whiteColor(), 0)), 0xffffff00u);
    EXPECT_EQ(colorComponents(colorWithWhite_alpha(0.5f, 1))[2], 0.5f);
}

} // namespace
